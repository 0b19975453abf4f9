"""run_frame on a local cluster of two worker processes gives what run_many gives."""

import dask.dataframe as dd
import pandas
import pytest
from distributed import Client, LocalCluster

import velmora
import velmora.dask
from conftest import random_cases


def test_local_cluster_gives_run_many_value_for_value(tmp_path):
    cases = pandas.DataFrame(random_cases(2000, seed=2026))
    cases.loc[[3, 1500], "R"] = 99.0  # refused rows keep their place and take no run number
    expected = velmora.run_many(cases, jobs=2)
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=None, local_directory=str(tmp_path)) as cluster, Client(cluster):
        result = velmora.dask.run_frame(dd.from_pandas(cases, npartitions=8)).compute()
    assert expected["run"].max() == (~expected["failed"].fillna(True)).sum()
    pandas.testing.assert_frame_equal(result.drop(columns="runtime"),
                                      expected.drop(columns="runtime"))


def test_run_frame_takes_only_a_dask_frame():
    with pytest.raises(TypeError):
        velmora.dask.run_frame(pandas.DataFrame(random_cases(2, seed=1)))
