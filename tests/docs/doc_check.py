#!/usr/bin/env python3
"""The pages keep up with the tree: every relative link and picture of README.md and docs/*.md
leads to a file that exists (and to a heading that exists, where it names one), and the map,
docs/architecture.md, names every source file.

The map names a file by its file name (`equilibrium.cpp`), a header and its source together as
`equilibrium.hpp/.cpp`; a file name that two folders share, and a file without a suffix, is
written with its folder (`ui/main.cpp`, `scripts/run`). Source files are the tracked files ending in one of SOURCE_SUFFIXES and every
file of scripts/.

    doc_check.py ROOT     prints each fault and exits 1 if there is one
"""
import os
import re
import subprocess
import sys
from collections import Counter
from pathlib import Path, PurePosixPath

SOURCE_SUFFIXES = (".cpp", ".hpp", ".h", ".ts", ".mjs", ".py", ".pyi", ".sh")
MAP = "docs/architecture.md"

FENCE = re.compile(r"^ *```.*?^ *```", re.M | re.S)
CODE_SPAN = re.compile(r"`[^`\n]*`")
# [text](target) and ![alt](target); the text may run over lines.
LINK = re.compile(r"!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$", re.M)


def without_code(text):
    return CODE_SPAN.sub("", FENCE.sub("", text))


def anchor(heading):
    """The anchor a heading gets on the usual Markdown hosts: lower case, punctuation dropped,
    blanks made dashes."""
    text = re.sub(r"[`*_]|\[([^\]]*)\]\([^)]*\)", r"\1", heading).strip().lower()
    return re.sub(r"[^\w\- ]", "", text).replace(" ", "-")


def anchors(text):
    seen = Counter()
    found = set()
    for heading in HEADING.findall(FENCE.sub("", text)):
        name = anchor(heading)
        found.add(name if seen[name] == 0 else f"{name}-{seen[name]}")
        seen[name] += 1
    return found


def broken_links(root, pages):
    """Faults as 'page: target (why)' for each page (a path relative to root)."""
    root = Path(root)
    faults = []
    for page in pages:
        text = (root / page).read_text(encoding="utf-8")
        for target in LINK.findall(without_code(text)):
            if re.match(r"[a-z][a-z0-9+.-]*:", target, re.I):
                continue  # a web address, mail
            path, _, fragment = target.partition("#")
            linked = (root / page).parent / path if path else root / page
            if not linked.exists():
                faults.append(f"{page}: {target} (no such file)")
            elif fragment and linked.suffix == ".md":
                if fragment not in anchors(linked.read_text(encoding="utf-8")):
                    faults.append(f"{page}: {target} (no such heading)")
    return faults


def is_source(path):
    return path.endswith(SOURCE_SUFFIXES) or path.startswith("scripts/")


def pairs_spelt_out(text):
    """`name.hpp/.cpp` read as both files."""
    return re.sub(r"([\w.-]+)\.(hpp|h)/\.(cpp)", r"\1.\2 \1.\3", text)


def unnamed_sources(map_text, files):
    """The source files among files (paths relative to the top) that the map does not name."""
    text = pairs_spelt_out(map_text)
    sources = [f for f in files if is_source(f)]
    shared = {n for n, c in Counter(PurePosixPath(f).name for f in sources).items() if c > 1}
    missing = []
    for path in sources:
        p = PurePosixPath(path)
        qualified = p.name in shared or not p.suffix
        name = f"{p.parent.name}/{p.name}" if qualified else p.name
        if not re.search(rf"(?<![\w.\-]){re.escape(name)}(?![\w\-]|\.\w)", text):
            missing.append(path)
    return missing


def tracked_files(root):
    out = subprocess.run(["git", "-C", str(root), "ls-files", "-z"], check=True,
                         capture_output=True).stdout
    return [f for f in out.decode().split("\0") if f and os.path.exists(os.path.join(root, f))]


def main(root):
    root = Path(root)
    pages = ["README.md"] + sorted(p.relative_to(root).as_posix()
                                   for p in (root / "docs").glob("*.md"))
    faults = broken_links(root, pages)
    map_text = (root / MAP).read_text(encoding="utf-8")
    faults += [f"{MAP} does not name {path}"
               for path in unnamed_sources(map_text, tracked_files(root))]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
