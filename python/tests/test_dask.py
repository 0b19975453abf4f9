"""run_frame on a local cluster of two worker processes gives what run_many gives."""

import dask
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


def test_run_frame_numbers_and_columns_are_run_manys_with_targets_and_kept_columns():
    # Rows whose target no value meets, refused rows and failed runs take no number.
    base = {"system": "Ethanol-Water System", "mode": "Lab Simulation"}
    rows = []
    for i in range(12):
        row = dict(base, label=f"case {i}")
        if i % 3 == 1:
            row.update(target="xD", value=0.95 if i % 2 else 0.7, vary="R")
        if i == 5:
            row["R"] = 99.0
        rows.append(row)
    cases = pandas.DataFrame(rows)
    expected = velmora.run_many(cases, pass_through=["label"])
    assert expected["run"].isna().sum() >= 2
    with dask.config.set(scheduler="synchronous"):
        result = velmora.dask.run_frame(dd.from_pandas(cases, npartitions=4),
                                        pass_through=["label"]).compute()
    pandas.testing.assert_frame_equal(result.drop(columns="runtime"),
                                      expected.drop(columns="runtime"))
    with pytest.raises(ValueError, match="pass_through"):
        velmora.dask.run_frame(dd.from_pandas(cases, npartitions=2))


def test_run_frame_takes_only_a_dask_frame():
    with pytest.raises(TypeError):
        velmora.dask.run_frame(pandas.DataFrame(random_cases(2, seed=1)))
