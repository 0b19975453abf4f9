"""Velmora beyond one machine: run_many over the partitions of a Dask DataFrame of cases.

    >>> from distributed import Client
    >>> client = Client("tcp://scheduler:8786")
    >>> results = velmora.dask.run_frame(dask.dataframe.read_csv("cases-*.csv"))
    >>> results.to_csv("results/part-*.csv", index=False)

Importing velmora alone does not import Dask; importing velmora.dask does.
"""

import dask.dataframe as _dd

from . import run_many as _run_many


def _partition(cases, jobs, pass_through):
    return _run_many(cases, jobs=jobs, pass_through=pass_through)


def run_frame(ddf, jobs=1, *, pass_through=None):
    """Runs every row of a Dask DataFrame of cases (the CSV columns) and returns a lazy Dask
    DataFrame with run_many's columns and types, partition for partition. Run numbers count the
    usable runs across the whole frame, as run_many on all rows at once numbers them: a failed
    run, a refused row and a row whose target no value meets take none.

    jobs: threads each partition solves on (0: one per core of its worker).
    pass_through: the user's own columns to carry into the results, as run_many takes them.
    """
    if not isinstance(ddf, _dd.DataFrame):
        raise TypeError(f"run_frame takes a dask DataFrame, not {type(ddf).__name__}")
    kept = None if pass_through is None else list(pass_through)
    # The shape of the result: run_many on no rows of the same columns (which checks the names
    # before any work is sent out).
    meta = _run_many(ddf._meta, pass_through=kept)
    out = ddf.map_partitions(_partition, jobs, kept, meta=meta)
    # Each partition numbers its own usable runs from 1: those numbered there take the next
    # number across the frame.
    usable = ~out["run"].isnull()
    numbers = usable.astype("int64").cumsum()
    return out.assign(run=numbers.where(usable).astype("Int64"))
