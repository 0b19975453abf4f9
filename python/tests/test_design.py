"""Sweeps and phase diagrams against the runs and the batch tool they come from."""

import json
import math
import subprocess

import pandas
import pytest

import velmora
from conftest import batch_tool


@pytest.mark.parametrize("row", velmora._core.setting_table, ids=lambda row: row["key"])
def test_sweep_values_keep_the_tables_decimals(row):
    # `decimals` is what a typed value keeps, here and in the browser: a sweep's values are
    # rounded to it (zF over the Design range: 0.217, 0.333, ...).
    system = velmora.systems().iloc[0]
    lo, hi = system["modes"]["Design Simulation"]["ranges"][row["key"]]
    frame = velmora.sweep(row["key"], lo, hi, 7, system=system["name"], mode="design")
    values = frame[row["key"]].tolist()
    assert values == [round(v, row["decimals"]) for v in values]


@pytest.mark.parametrize("system,mode,setting,start,stop,points,held", [
    ("ethanol-water", "lab", "R", 0.5, 3.5, 7, {}),
    ("methanol-isopropanol", "design", "Na", 5, 30, 6, {"R": 2.0}),
    ("ethanol-water", "design", "zF", 0.1, 0.8, 5, {"Na": 20}),
])
def test_sweep_points_are_the_runs_at_each_value(system, mode, setting, start, stop, points, held):
    frame = velmora.sweep(setting, start, stop, points, system=system, mode=mode, **held)
    swept = frame.columns[0]
    assert swept == setting
    # One vocabulary: every column of a sweep is a column of run_many's table.
    table = velmora.run_many(pandas.DataFrame([{"system": system}]))
    assert set(frame.columns) - {"R_over_R_min"} <= set(table.columns)
    assert len(frame) == points
    for _, point in frame.iterrows():
        run = velmora.run(system, mode, **dict(held, **{setting: point[swept]}))
        assert bool(point["failed"]) == run.failed
        if run.failed:
            continue
        for column in ("xD", "xB", "D", "B", "Qc", "Qr", "R_min"):
            assert point[column] == getattr(run, column), column
        for key in velmora.SETTINGS:
            assert point[key] == run.settings[key], key
        ideal = point["ideal_stages"]
        assert (None if pandas.isna(ideal) else int(ideal)) == run.ideal_stages
        ratio = (math.nan if math.isnan(run.R_min) else
                 math.inf if run.R_min == 0 else run.settings["R"] / run.R_min)
        assert point["R_over_R_min"] == ratio or (math.isnan(ratio)
                                                  and math.isnan(point["R_over_R_min"]))


@pytest.mark.parametrize("system,points", [("Ethanol-Water System", 100),
                                           ("Methanol-Isopropanol System", 7)])
def test_phase_diagram_is_the_batch_tools(system, points):
    done = subprocess.run([batch_tool(), "--phase-diagram", system, "--points", str(points),
                           "--json", "-"], capture_output=True, text=True, check=True)
    expected = json.loads(done.stdout)
    d = velmora.phase_diagram(system, points=points)
    assert d["system"] == expected["system"]
    for key in ("x", "T_bubble", "y", "T_dew"):
        assert d[key].tolist() == expected[key], key
    assert list(d["boiling_points"]) == expected["boiling_points"]
    assert d["azeotrope"] == expected["azeotrope"]
