#!/usr/bin/python3
"""Share of each closure kind ("solve", "search", "jump", "open") on random valid cases.

Usage: closure_shares.py VELMORA_BATCH COUNT SEED [--keep DIR]
       closure_shares.py --table RUNS.jsonl   (the table of runs already made)
Draws COUNT cases per system and mode with tests/data/make_golden_cases.py's generator,
runs them through the batch tool and prints two Markdown tables: per system and mode the
passing runs and the share of each closure kind among them, and the failed runs; then the
failed runs by their failure_reason (the sentence up to its colon).
"""
import collections
import json
import pathlib
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
GENERATOR = HERE.parent / "tests" / "data" / "make_golden_cases.py"
KINDS = ["solve", "search", "jump", "open"]


def main():
    if sys.argv[1] == "--table":
        table([json.loads(line) for line in open(sys.argv[2])])
        return
    batch, count, seed = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    keep = sys.argv[5] if len(sys.argv) > 5 and sys.argv[4] == "--keep" else None
    # The generator cycles system and mode, so 4 * COUNT rows give COUNT of each.
    cases = subprocess.run([sys.executable, str(GENERATOR), str(4 * count), seed],
                           check=True, capture_output=True, text=True).stdout
    with tempfile.TemporaryDirectory() as tmp:
        out = pathlib.Path(keep or tmp)
        out.mkdir(parents=True, exist_ok=True)
        (out / "cases.csv").write_text(cases)
        subprocess.run([batch, str(out / "cases.csv"), "--quiet", "--json", str(out / "runs.jsonl"),
                        "--out", str(out), "--overwrite"])  # a full workbook is no matter here
        runs = [json.loads(line) for line in (out / "runs.jsonl").read_text().splitlines()]
    if len(runs) != 4 * count:
        sys.exit(f"{len(runs)} of {4 * count} runs reported")
    table(runs)


def table(runs):
    tally = collections.defaultdict(collections.Counter)
    for r in runs:
        key = (r["system"], r["mode"])
        tally[key]["failed" if r["failed"] else r["closure"]] += 1
    print("| system | mode | passing | " + " | ".join(KINDS) + " | failed |")
    print("|---|---|---:|" + "---:|" * (len(KINDS) + 1))
    for (system, mode), c in sorted(tally.items()):
        passing = sum(c[k] for k in KINDS)
        shares = " | ".join(f"{100 * c[k] / passing:.1f} %" if passing else "–" for k in KINDS)
        print(f"| {system} | {mode} | {passing} | {shares} | {c['failed']} |")
    reasons = collections.defaultdict(collections.Counter)
    for r in runs:
        if r["failed"]:
            reasons[r["failure_reason"].split(":")[0]][(r["system"], r["mode"])] += 1
    keys = sorted(tally)
    print()
    print("| failed runs: reason | " + " | ".join(f"{s} {m}" for s, m in keys) + " |")
    print("|---|" + "---:|" * len(keys))
    for reason, c in sorted(reasons.items(), key=lambda kv: -sum(kv[1].values())):
        print(f"| {reason} | " + " | ".join(str(c[k]) for k in keys) + " |")


main()
