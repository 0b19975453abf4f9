"""Velmora beyond one machine: run_many over the partitions of a Dask DataFrame of cases.

    >>> from distributed import Client
    >>> client = Client("tcp://scheduler:8786")
    >>> results = velmora.dask.run_frame(dask.dataframe.read_csv("cases-*.csv"))
    >>> results.to_csv("results/part-*.csv", index=False)

Importing velmora alone does not import Dask; importing velmora.dask does.
"""

import dask.dataframe as _dd

from . import run_many as _run_many
from .frame import empty_frame as _empty_frame


def _partition(cases, jobs):
    return _run_many(cases, jobs=jobs)


def run_frame(ddf, jobs=1):
    """Runs every row of a Dask DataFrame of cases (the CSV columns) and returns a lazy Dask
    DataFrame with run_many's columns, partition for partition. Run numbers count the usable
    runs across the whole frame, as run_many on all rows at once numbers them.

    jobs: threads each partition solves on (0: one per core of its worker).
    """
    if not isinstance(ddf, _dd.DataFrame):
        raise TypeError(f"run_frame takes a dask DataFrame, not {type(ddf).__name__}")
    out = ddf.map_partitions(_partition, jobs, meta=_empty_frame())
    usable = (out["failed"] == False) & out["error"].isna()  # noqa: E712 (a nullable column)
    usable = usable.fillna(False).astype(bool)
    numbers = usable.astype("int64").cumsum()
    return out.assign(run=numbers.where(usable).astype("Int64"))
