"""What a notebook session leans on: Ctrl-C stops a long batch, a thread limit does not kill the
interpreter, and the package installs into a virtual environment with pip."""

import os
import signal
import subprocess
import sys
import time
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]

LONG_BATCH = """
import sys, velmora
cases = [{"system": "ethanol-water", "mode": "design", "Na": 50}] * 50000
try:
    print("ready", flush=True)  # inside the try: a Ctrl-C from here on is caught, however early
    velmora.run_many(cases, jobs=2)
except KeyboardInterrupt:
    print("interrupted", flush=True)
    sys.exit(0)
print("finished", flush=True)
"""


def test_ctrl_c_stops_run_many_within_a_few_seconds():
    child = subprocess.Popen([sys.executable, "-c", LONG_BATCH], stdout=subprocess.PIPE,
                             text=True)
    try:
        assert child.stdout.readline().strip() == "ready"
        # Into the runs: run_many's two workers have started (50,000 50-stage runs take minutes).
        tasks = Path(f"/proc/{child.pid}/task")
        give_up = time.monotonic() + 60
        while len(list(tasks.iterdir())) < 3 and time.monotonic() < give_up:
            time.sleep(0.01)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, _ = child.communicate(timeout=60)
        took = time.monotonic() - sent
    finally:
        child.kill()
    assert out.strip() == "interrupted"
    assert took < 5, f"KeyboardInterrupt came {took:.1f} s after Ctrl-C"


# A design whose search takes seconds, interrupted once its search has begun.
LONG_DESIGN = """
import signal, sys, threading, time, velmora
# 39 runs of a 50-stage column with a large feed: about 4 s on a quiet machine.
settings = dict(target="xD", value=0.635, vary="RP", zF=0.183, F_Lh=889.3, Na=50)
main = threading.main_thread()
sent = []

def press_ctrl_c_inside_the_search(solves):
    # The search has begun once the core counts the design's solve.
    while velmora._core._solve_count() == solves:
        time.sleep(0.001)
    sent.append(time.monotonic())
    signal.pthread_kill(main.ident, signal.SIGINT)

start = time.monotonic()
velmora.design("ethanol-water", "design", **settings)
whole = time.monotonic() - start
threading.Thread(target=press_ctrl_c_inside_the_search, args=(velmora._core._solve_count(),),
                 daemon=True).start()
try:
    velmora.design("ethanol-water", "design", **settings)
    print("finished", whole)
except KeyboardInterrupt:
    print("interrupted", whole, time.monotonic() - sent[0])
"""


def test_ctrl_c_stops_design_within_a_run_of_its_search():
    done = subprocess.run([sys.executable, "-c", LONG_DESIGN], capture_output=True,
                          text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    outcome, whole, *took = done.stdout.split()
    assert outcome == "interrupted"
    # Stopped between two runs of the search, not at its end.
    assert float(took[0]) < float(whole) / 4, (whole, took)


LIMITED_THREADS = """
import resource, warnings, velmora
cases = [{"system": "ethanol-water"}] * 1500
expected = [dict(r, runtime=0) for r in velmora.run_many(cases[:1500], jobs=1)]
# 1,500 stacks of 8 MiB do not fit in what is left of 4 GiB of address space.
resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30))
with warnings.catch_warnings(record=True) as caught:
    warnings.simplefilter("always")
    got = velmora.run_many(cases, jobs=1024)
print([str(w.message) for w in caught])
print([dict(r, runtime=0) for r in got] == expected)
"""


def test_threads_the_system_refuses_leave_fewer_workers_and_the_same_results():
    done = subprocess.run([sys.executable, "-c", LIMITED_THREADS], capture_output=True,
                          text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    warned, same = done.stdout.splitlines()[-2:]
    assert "of 1024 worker threads could be started" in warned and "ulimit" in warned
    assert same == "True"


def test_pip_installs_into_a_virtual_environment(tmp_path):
    try:
        import ensurepip  # noqa: F401 (python3-venv brings pip into new environments)
        import venv  # noqa: F401
    except ImportError:
        pytest.skip("no venv with pip here: install python3-venv")
    build = os.environ.get("VELMORA_BUILD_DIR")
    if not build:
        pytest.skip("VELMORA_BUILD_DIR does not name the CMake build to package")
    env_dir = tmp_path / "env"
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", str(env_dir)],
                   check=True)
    python = str(env_dir / "bin" / "python")
    env = dict(os.environ, VELMORA_BUILD_DIR=build)
    env.pop("PYTHONPATH", None)
    subprocess.run([python, "-m", "pip", "install", "--quiet", "--no-build-isolation",
                    "--no-index", str(ROOT)], check=True, env=env, cwd=tmp_path, timeout=900)
    code = ("import importlib.metadata as m, pathlib, velmora; "
            "p = pathlib.Path(velmora.__file__).parent; "
            "print(p, velmora.__version__, m.version('velmora'), "
            "(p / 'py.typed').exists(), (p / '__init__.pyi').exists()); "
            "print(velmora.run('ethanol-water').closed)")
    done = subprocess.run([python, "-c", code], capture_output=True, text=True, env=env,
                          cwd=tmp_path, check=True)
    where, version, metadata, typed, stubs = done.stdout.splitlines()[0].split()
    newest = (ROOT / "debian" / "changelog").read_text().splitlines()[0]  # the project's version
    assert Path(where).is_relative_to(env_dir)
    assert version == metadata and newest.startswith(f"velmora ({version})")
    assert typed == stubs == "True"
    assert done.stdout.splitlines()[1] == "True"
    # The class notebook, as the README sets it up: the environment's kernel registered for the
    # user under the name the notebook asks for, and Jupyter run by Debian's interpreter, which
    # has no velmora of its own, from a folder that is not the checkout.
    home = tmp_path / "home"
    home.mkdir()
    user = {k: v for k, v in env.items() if not k.startswith(("JUPYTER", "XDG_", "IPYTHON"))}
    user["HOME"] = str(home)
    subprocess.run([python, "-m", "ipykernel", "install", "--user", "--name", "velmora",
                    "--display-name", "Python (velmora)"], check=True, env=user,
                   capture_output=True)
    outside = subprocess.run(["/usr/bin/python3", "-c", "import velmora"], env=user,
                             cwd=tmp_path, capture_output=True)
    assert outside.returncode != 0  # the kernel, not Jupyter's interpreter, brings velmora
    done = subprocess.run(["/usr/bin/python3", "-m", "nbconvert", "--to", "notebook",
                           "--execute", "--output-dir", str(tmp_path),
                           str(ROOT / "examples" / "velmora_in_a_notebook.ipynb")],
                          env=user, cwd=tmp_path, capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr[-3000:]


def test_an_editable_install_imports_the_build_trees_package(tmp_path):
    build = os.environ.get("VELMORA_BUILD_DIR")
    if not build:
        pytest.skip("VELMORA_BUILD_DIR does not name the CMake build to point at")
    env_dir = tmp_path / "env"
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", str(env_dir)],
                   check=True)
    python = str(env_dir / "bin" / "python")
    env = dict(os.environ, VELMORA_BUILD_DIR=build)
    env.pop("PYTHONPATH", None)
    subprocess.run([python, "-m", "pip", "install", "--quiet", "--no-build-isolation",
                    "--no-index", "-e", str(ROOT)], check=True, env=env, cwd=tmp_path,
                   capture_output=True, timeout=900)
    done = subprocess.run([python, "-c", "import velmora; print(velmora.__file__)"], env=env,
                          cwd=tmp_path, capture_output=True, text=True, check=True)
    assert Path(done.stdout.strip()).parent == Path(build).resolve() / "python" / "velmora"
