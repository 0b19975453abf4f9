#!/usr/bin/python3
"""Timing of velmora from Python, printed as medians side by side.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py

- one run of the ethanol-water Lab defaults: velmora.run against the same C++ work (check,
  solve, column limits) timed inside the module;
- run_many throughput with 1 and 2 jobs;
- velmora.dask.run_frame throughput on a distributed.LocalCluster of 1 and 2 worker processes
  (cluster started and warmed before timing).
"""

import pathlib
import statistics
import shutil
import sys
import tempfile
import time

import dask.dataframe as dd
import pandas
from distributed import Client, LocalCluster

import velmora
import velmora.dask

# The tests' random valid cases, so that the bench measures the same kind of rows.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "python" / "tests"))
from conftest import random_cases  # noqa: E402


def median_seconds(call, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 500
    velmora.run("ethanol-water")  # builds the equilibrium curves once
    defaults = velmora.systems()[0]["modes"]["Lab Simulation"]["defaults"]
    numbers = [repr(v) if isinstance(v, float) else str(v) for v in
               (defaults[k] for k in velmora.SETTINGS)]
    # Alternate the two so that both see the same load on a shared machine.
    py_times, cpp_times = [], []
    for _ in range(repeats):
        py_times.append(median_seconds(lambda: velmora.run("ethanol-water"), 1))
        cpp_times += velmora._core.time_cpp_run("Ethanol-Water System", "Lab Simulation",
                                                numbers, 1)
    py, cpp = statistics.median(py_times), statistics.median(cpp_times)
    print(f"{'one run, ethanol-water Lab defaults':45s} velmora.run {py * 1e6:8.1f} us   "
          f"C++ {cpp * 1e6:8.1f} us   ratio {py / cpp:.3f}")

    cases = random_cases(2000, seed=1)
    for jobs in (1, 2):
        seconds = median_seconds(lambda: velmora.run_many(cases, jobs=jobs), 3)
        print(f"{'run_many, 2000 random rows, jobs=' + str(jobs):45s} "
              f"{len(cases) / seconds:8.0f} runs/s")

    frame = pandas.DataFrame(random_cases(4000, seed=2))
    scratch = tempfile.mkdtemp(prefix="velmora_dask_")
    for workers in (1, 2):
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                          dashboard_address=None, local_directory=scratch) as cluster, \
                Client(cluster):
            ddf = dd.from_pandas(frame, npartitions=8)
            velmora.dask.run_frame(ddf.head(16, compute=False, npartitions=1)).compute()
            seconds = median_seconds(lambda: velmora.dask.run_frame(ddf).compute(), 3)
        print(f"{'Dask LocalCluster, 4000 rows, workers=' + str(workers):45s} "
              f"{len(frame) / seconds:8.0f} runs/s")
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
