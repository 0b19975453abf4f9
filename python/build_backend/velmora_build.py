"""The build backend behind `pip install .`: builds the module with the project's CMake and
packs build/python/velmora into a wheel. It needs nothing beyond the standard library, so that
`pip install --no-build-isolation .` works without a package index.

The CMake build tree is build/wheel in the checkout (configured on first use, Release), or the
folder named by the environment variable VELMORA_BUILD_DIR or by
`--config-settings build-dir=FOLDER` (an existing tree, such as a developer's build/)."""

import base64
import hashlib
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tomllib
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
NAME = "velmora"


def _version():
    # The project's version is the newest entry of debian/changelog, as CMake reads it.
    with open(ROOT / "debian" / "changelog", encoding="utf-8") as changelog:
        found = re.match(r"velmora \(([0-9][0-9.]*)\)", changelog.readline())
    if not found:
        raise RuntimeError("debian/changelog does not begin with an entry \"velmora (VERSION)\"")
    return found.group(1)


def _metadata():
    project = tomllib.loads((ROOT / "pyproject.toml").read_text())["project"]
    lines = ["Metadata-Version: 2.1", f"Name: {NAME}", f"Version: {_version()}",
             f"Summary: {project['description']}",
             f"License: {project['license']['text']}",
             f"Requires-Python: {project['requires-python']}"]
    lines += [f"Requires-Dist: {d}" for d in project.get("dependencies", [])]
    for extra, deps in project.get("optional-dependencies", {}).items():
        lines.append(f"Provides-Extra: {extra}")
        lines += [f'Requires-Dist: {d}; extra == "{extra}"' for d in deps]
    readme = ROOT / project.get("readme", "README.md")
    lines.append("Description-Content-Type: text/markdown")
    return "\n".join(lines) + "\n\n" + (readme.read_text() if readme.exists() else "")


def _tag():
    python = f"cp{sys.version_info.major}{sys.version_info.minor}"
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"{python}-{python}-{platform}"


def _dist_info():
    return f"{NAME}-{_version()}.dist-info"


def _wheel_text():
    return ("Wheel-Version: 1.0\nGenerator: velmora_build\nRoot-Is-Purelib: false\n"
            f"Tag: {_tag()}\n")


def _build_tree(config_settings):
    given = (config_settings or {}).get("build-dir") or os.environ.get("VELMORA_BUILD_DIR")
    build = Path(given) if given else ROOT / "build" / "wheel"
    if not (build / "CMakeCache.txt").exists():
        # The interpreter the module is built for: the one below a virtual environment.
        python = os.path.realpath(getattr(sys, "_base_executable", sys.executable))
        configure = ["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     "-DVELMORA_BENCH=OFF", f"-DVELMORA_PYTHON={python}"]
        if shutil.which("ccache"):
            configure += ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache",
                          "-DCMAKE_C_COMPILER_LAUNCHER=ccache"]
        subprocess.run(configure, check=True, stdout=sys.stderr)
    subprocess.run(["cmake", "--build", str(build), "--target", "velmora_python", "-j",
                    str(os.cpu_count() or 1)], check=True, stdout=sys.stderr)
    package = build / "python" / NAME
    if not (package / "__init__.py").exists():
        raise RuntimeError(f"the build left no package in {package}")
    return package


def _record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{path},sha256={digest},{len(data)}"


def get_requires_for_build_wheel(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    info = Path(metadata_directory) / _dist_info()
    info.mkdir(parents=True, exist_ok=True)
    (info / "METADATA").write_text(_metadata())
    (info / "WHEEL").write_text(_wheel_text())
    return info.name


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    package = _build_tree(config_settings)
    files = []
    for path in sorted(package.rglob("*")):
        if path.is_file() and "__pycache__" not in path.parts and path.suffix != ".pyc":
            files.append((f"{NAME}/{path.relative_to(package).as_posix()}", path.read_bytes()))
    return _write_wheel(wheel_directory, files)


# `pip install -e .`: the environment imports the package the CMake build tree makes (a .pth
# file names its folder), so a rebuild (`cmake --build BUILD --target velmora_python`) is
# what brings changed sources in, C++ and Python alike.
get_requires_for_build_editable = get_requires_for_build_wheel
prepare_metadata_for_build_editable = prepare_metadata_for_build_wheel


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    package = _build_tree(config_settings)
    folder = str(package.parent.resolve())
    return _write_wheel(wheel_directory, [(f"_{NAME}_build.pth", (folder + "\n").encode())])


def _write_wheel(wheel_directory, files):
    name = f"{NAME}-{_version()}-{_tag()}.whl"
    info = _dist_info()
    files = list(files)
    files.append((f"{info}/METADATA", _metadata().encode()))
    files.append((f"{info}/WHEEL", _wheel_text().encode()))
    licence = ROOT / "LICENSE"
    if licence.exists():
        files.append((f"{info}/LICENSE", licence.read_bytes()))
    record = [_record_line(p, d) for p, d in files] + [f"{info}/RECORD,,"]
    files.append((f"{info}/RECORD", ("\n".join(record) + "\n").encode()))
    target = Path(wheel_directory) / name
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as wheel:
        for path, data in files:
            entry = zipfile.ZipInfo(path, date_time=(2020, 1, 1, 0, 0, 0))
            entry.external_attr = (0o755 if path.endswith(".so") else 0o644) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(entry, data)
    return name
