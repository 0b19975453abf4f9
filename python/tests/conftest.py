"""Shared pieces of the Python tests: the batch tool to compare with, and random valid cases."""

import json
import os
import subprocess

import numpy
import pytest

import velmora


def batch_tool():
    path = os.environ.get("VELMORA_BATCH")
    if not path or not os.path.exists(path):
        pytest.skip("VELMORA_BATCH does not name the built velmora-batch")
    return path


def cases_csv(cases):
    """A cases file holding the cases; floats written with repr so that they read back exactly."""
    lines = [",".join(["system", "mode", *velmora.SETTINGS])]
    for c in cases:
        lines.append(",".join([c["system"], c["mode"]] + [repr(c[k]) for k in velmora.SETTINGS]))
    return "\n".join(lines) + "\n"


def run_batch(cases, *args):
    """The batch tool on the cases: (JSON objects of its runs, its standard error)."""
    done = subprocess.run([batch_tool(), "-", "--quiet", "--json", "-", *args],
                          input=cases_csv(cases), capture_output=True, text=True, timeout=600)
    records = [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]
    return records, done.stderr


def random_cases(n, seed):
    """n cases with every setting drawn inside the ranges of a random system and mode."""
    rng = numpy.random.default_rng(seed)
    systems = velmora.systems().query("origin == 'built-in'").to_dict("records")
    cases = []
    for _ in range(n):
        system = systems[rng.integers(len(systems))]
        mode = ["Lab Simulation", "Design Simulation"][rng.integers(2)]
        ranges = system["modes"][mode]["ranges"]
        case = {"system": system["name"], "mode": mode}
        for key in velmora.SETTINGS:
            lo, hi = ranges[key]
            if key == "Na":
                case[key] = int(rng.integers(lo, hi + 1))
            else:
                case[key] = round(float(rng.uniform(lo, hi)), 4)
        cases.append(case)
    return cases


def without_runtime(record):
    return {k: v for k, v in record.items() if k != "runtime"}


@pytest.fixture(scope="session")
def random_set():
    return random_cases(60, seed=21)
