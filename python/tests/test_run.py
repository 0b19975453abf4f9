"""velmora.run, run_many and their errors, checked against the batch tool on the same settings."""

import math
import struct

import pandas
import pytest

import velmora
from conftest import random_cases, run_batch, without_runtime

# Settings just outside, or unreadable for, the ranges of a mode and system.
OUT_OF_RANGE = [
    ("Ethanol-Water System", "Design Simulation", {"R": 9}),
    ("Ethanol-Water System", "Lab Simulation", {"Na": 11, "zF": 0.05}),
    ("Methanol-Isopropanol System", "Lab Simulation", {"F_Lh": 27.99}),
    ("Methanol-Isopropanol System", "Design Simulation", {"TF": float("inf")}),
    ("Ethanol-Water System", "Lab Simulation", {"RP": float("nan")}),
    ("Benzene-Toluene System", "Lab Simulation", {}),
    ("Ethanol-Water System", "Pilot Simulation", {}),
]


def test_to_dict_and_run_many_equal_the_batch_tools_json(random_set):
    records, err = run_batch(random_set)
    assert len(records) == len(random_set), err
    many = velmora.run_many(random_set)
    assert [without_runtime(r) for r in many] == [without_runtime(r) for r in records]
    assert [without_runtime(r) for r in velmora.run_many(random_set, jobs=0)] == \
        [without_runtime(r) for r in records]
    # A single run is run 1 of its own session, as a one-row cases file.
    for case, record in zip(random_set, records):
        settings = {k: case[k] for k in velmora.SETTINGS}
        alone = velmora.run(case["system"], case["mode"], **settings).to_dict()
        expected = without_runtime(record)
        if expected["run"] is not None:
            expected["run"] = 1
        assert without_runtime(alone) == expected


def test_run_attributes_are_the_records_values():
    usable = velmora.run("ethanol-water")
    d = usable.to_dict()
    assert not usable.failed and usable.system == "Ethanol-Water System"
    assert usable.mode == "Lab Simulation"
    for attribute, key in [("xD", "xD"), ("xB", "xB"), ("D", "D"), ("B", "B"), ("Qc", "Qc"),
                           ("Qr", "Qr"), ("xB_check", "xB_check"), ("closed", "closed"),
                           ("warnings", "warnings"), ("failure_reason", "failure_reason"),
                           ("R_min", "R_min"), ("pinch_x", "pinch_x"),
                           ("pinch_kind", "pinch_kind"), ("N_min", "N_min"),
                           ("ideal_stages", "ideal_stages"),
                           ("overall_efficiency", "overall_efficiency"),
                           ("feed_stage", "FTray"), ("runtime", "runtime"),
                           ("settings", "settings")]:
        assert getattr(usable, attribute) == d[key], attribute
    for attribute, key in [("stage_x", "xT"), ("stage_y", "yT"), ("stage_T", "TT"),
                           ("ideal_x", "xpe"), ("ideal_y", "ype")]:
        assert getattr(usable, attribute).tolist() == d[key], attribute
    assert len(usable.stage_x) == d["settings"]["Na"]
    # The defaults are the system's: the page's values for the ethanol-water system.
    defaults = velmora.systems().loc[0, "modes"]["Lab Simulation"]["defaults"]
    assert d["settings"] == defaults
    assert "Time:" in usable.log and "xB_check:" in usable.log


def test_a_failed_run_has_no_results():
    cases = random_cases(400, seed=5)
    failed = next(c for c, r in zip(cases, velmora.run_many(cases)) if r["failed"])
    run = velmora.run(failed["system"], failed["mode"],
                      **{k: failed[k] for k in velmora.SETTINGS})
    assert run.failed and run.to_dict()["run"] is None
    # The window's sentence, the same on the Run as in its JSON object.
    assert run.failure_reason and run.failure_reason == run.to_dict()["failure_reason"]
    assert math.isnan(run.xD) and math.isnan(run.R_min)
    assert run.feed_stage is None and run.ideal_stages is None and run.pinch_kind is None
    assert run._repr_png_() is None
    with pytest.raises(ValueError, match="failed"):
        run.figure_png()


def test_short_names_and_long_names_give_the_same_run():
    a = velmora.run("Methanol-Isopropanol System", "Design Simulation", R=2.5, Na=20)
    b = velmora.run("methanol-isopropanol", "design", R=2.5, Na=20)
    assert without_runtime(a.to_dict()) == without_runtime(b.to_dict())


@pytest.mark.parametrize("system,mode,settings", OUT_OF_RANGE)
def test_out_of_range_values_raise_the_batch_tools_message(system, mode, settings):
    full = dict(velmora.systems().loc[0, "modes"]["Lab Simulation"]["defaults"], **settings)
    _, err = run_batch([dict(full, system=system, mode=mode)])
    # "-: line 2, column "R": ... ; row not run" carries the messages after the line number.
    lines = [line for line in err.splitlines() if ", column " in line]
    expected = "; ".join(line.split(", ", 1)[1] for line in lines).removesuffix("; row not run")
    with pytest.raises(ValueError) as raised:
        velmora.run(system, mode, **full)
    # Given as keywords, the settings are named as settings, not columns.
    assert str(raised.value) == expected.replace('column "', 'setting "')
    # In a batch of runs the case gives its error in its place, the others run.
    rows = velmora.run_many([{"system": "ethanol-water"}, dict(full, system=system, mode=mode),
                             {"system": "ethanol-water"}])
    assert rows[1] == {"run": None, "system": system, "mode": mode, "error": expected,
                       "settings": {k: full[k] for k in velmora.SETTINGS}}
    assert rows[0]["run"] == 1 and rows[2]["run"] == 2


@pytest.mark.parametrize("call", [
    lambda: velmora.run("ethanol-water", R="3"),
    lambda: velmora.run("ethanol-water", R=True),
    lambda: velmora.run("ethanol-water", Na="7"),
    lambda: velmora.run("ethanol-water", zF=[0.2]),
    lambda: velmora.run("ethanol-water", reflux=3),
    lambda: velmora.run(42),
    lambda: velmora.run("ethanol-water", mode=1),
    lambda: velmora.run_many([3]),
    lambda: velmora.run_many({"system": "ethanol-water"}),
    lambda: velmora.run_many([], jobs=1.5),
    lambda: velmora.phase_diagram("ethanol-water", points="10"),
    lambda: velmora.plot_png([[1, 2]]),
    lambda: velmora.plot_png([{"x": [1], "y": ["a"]}]),
])
def test_wrong_types_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize("call", [
    lambda: velmora.phase_diagram("ethanol-water", points=0),
    lambda: velmora.phase_diagram("water"),
    lambda: velmora.sweep("reflux", 1, 2, 3),
    lambda: velmora.sweep("R", 1, 9, 3),
    lambda: velmora.sweep("R", 1, 2, 0),
    lambda: velmora.run("ethanol-water").figure_png(0, 600),
    lambda: velmora.run_many([], jobs=-1),
    lambda: velmora.plot_png([{"x": [1, 2], "y": [1]}]),
    lambda: velmora.plot_png([{"x": [1], "y": [1], "marker": "star"}]),
])
def test_bad_values_raise_value_error(call):
    with pytest.raises(ValueError):
        call()


def test_systems_ranges_are_the_ones_the_runs_apply():
    for system in velmora.systems().query("origin == 'built-in'").to_dict("records"):
        for mode, table in system["modes"].items():
            for key, (lo, hi) in table["ranges"].items():
                for inside in (lo, hi):
                    velmora.run(system["short_name"], mode, **{key: inside})
                step = 1 if key == "Na" else 1e-9
                for outside in (lo - step, hi + step):
                    with pytest.raises(ValueError, match=f'setting "{key}"'):
                        velmora.run(system["short_name"], mode, **{key: outside})


def test_run_many_keeps_order_and_index_of_a_frame_and_jobs_do_not_change_it():
    cases = random_cases(40, seed=8)
    cases[7]["R"] = 99.5  # refused in its place
    frame = pandas.DataFrame(cases, index=[f"case{i}" for i in range(len(cases))])
    frame["note"] = "kept"
    one = velmora.run_many(frame, pass_through=["note"])
    two = velmora.run_many(frame, jobs=2, pass_through=["note"])
    assert one.columns[-1] == "note" and (one["note"] == "kept").all()
    assert list(one.index) == list(frame.index)
    assert one["error"].notna().tolist() == [i == 7 for i in range(len(cases))]
    pandas.testing.assert_frame_equal(one.drop(columns="runtime"), two.drop(columns="runtime"))
    records = velmora.run_many(cases)
    for (_, row), record in zip(one.iterrows(), records):
        assert row["error"] == record.get("error") or pandas.isna(row["error"])
        assert row["failed"] is pandas.NA or row["failed"] == record.get("failed")
        if "xD" in record:
            assert row["xD"] == record["xD"] and row["xT"] == record["xT"]
            assert row["R"] == record["settings"]["R"] and row["Na"] == record["settings"]["Na"]


def test_figure_is_a_png_of_the_size_asked_for():
    run = velmora.run("ethanol-water")
    for width, height in [(1200, 600), (300, 150)]:
        png = run.figure_png(width, height)
        assert png[:8] == b"\x89PNG\r\n\x1a\n"
        assert struct.unpack(">II", png[16:24]) == (width, height)
    assert run._repr_png_() == run.figure_png()


def test_figure_layout_keeps_legends_and_notes_off_the_data():
    for run in [velmora.run("ethanol-water"), velmora.run("ethanol-water", R=0.5),
                velmora.run("methanol-isopropanol")]:
        layout = run.figure_layout(1200, 600)
        assert len(layout["panels"]) == 3
        points = [p for panel in layout["panels"] for p in panel["points"]]
        boxes = [b for panel in layout["panels"] for b in panel["legends"] + panel["notes"]]
        assert len(points) > 30 and boxes
        for x, y, w, h in boxes:
            assert not [p for p in points if x < p[0] < x + w and y < p[1] < y + h]
        for panel in layout["panels"]:
            ax, ay, aw, ah = panel["axes"]
            e = 1e-6  # a point on an edge of the axes is drawn there
            assert all(ax - e <= px <= ax + aw + e and ay - e <= py <= ay + ah + e
                       for px, py in panel["points"])


def test_nothing_is_printed(capfd):
    velmora.run("ethanol-water")
    velmora.run_many([{"system": "ethanol-water"}, {"system": "ethanol-water", "R": 99}])
    velmora.sweep("R", 1, 2, 3)
    out, err = capfd.readouterr()
    assert out == "" and err == ""


def test_importing_velmora_does_not_import_dask():
    import subprocess
    import sys
    code = "import sys, velmora; velmora.run('ethanol-water'); print('dask' in sys.modules)"
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert done.stdout.strip() == "False"


def test_a_run_pickles_and_copies_to_an_equal_run_without_solving_again():
    import copy
    import pickle

    cases = random_cases(300, seed=5)
    failed_case = next(c for c, r in zip(cases, velmora.run_many(cases)) if r["failed"])
    failed = velmora.run(failed_case["system"], failed_case["mode"],
                         **{k: failed_case[k] for k in velmora.SETTINGS})
    designed = velmora.design("ethanol-water", target="xD", value=0.7, vary="R")
    unmet = velmora.design("ethanol-water", target="xD", value=0.95, vary="R")
    runs = [velmora.run("methanol-isopropanol", "design", R=2.5, Na=20), failed, designed, unmet]
    velmora._core.model_digest()  # worked out once per process, by solving
    solves = velmora._core._solve_count()
    for run in runs:
        back = pickle.loads(pickle.dumps(run))
        assert back == run and copy.deepcopy(run) == run and copy.copy(run) == run
        assert back.to_dict() == run.to_dict() and back.log == run.log
        assert back.target == run.target and repr(back) == repr(run)
        assert back.stages().equals(run.stages())
        if not run.failed:
            assert back.figure_png(300, 150) == run.figure_png(300, 150)
    assert velmora._core._solve_count() == solves
    assert unmet.target["found"] is None and designed.target["found"] is not None


def _state(run):
    restore, (state,) = run.__reduce__()
    return restore, state


def test_a_pickle_from_another_build_is_solved_again_and_refused_where_it_differs():
    import math

    for run in (velmora.run("ethanol-water", R=2.2),
                velmora.design("methanol-isopropanol", target="xB", value=0.2, vary="RP")):
        restore, state = _state(run)
        state["model"] = "another model"
        solves = velmora._core._solve_count()
        assert restore(state) == run
        assert velmora._core._solve_count() == solves + 1
        # Results this build does not give are refused, not silently replaced.
        state["results"]["xB"] = state["results"]["xB"] + 1e-9
        with pytest.raises(ValueError, match="differ from this build's"):
            restore(state)
    # What is stored is checked on load as a call's inputs are.
    restore, state = _state(velmora.run("ethanol-water"))
    for change, error, text in [
        (lambda s: s["settings"].update(R=99), ValueError, 'setting "R": 99'),
        (lambda s: s["system"].update(name="Benzene-Toluene System"), ValueError, "Benzene"),
        (lambda s: s.update(target={"key": "xF", "value": 0.5, "vary": "R"}), ValueError,
         "xD or xB"),
        (lambda s: s.update(format=2), ValueError, "layout 2"),
        (lambda s: s["results"].pop("xT"), ValueError, "damaged"),
        (lambda s: s["results"].update(xT=[0.5]), ValueError, "damaged"),
        (lambda s: s["results"].update(closure=9), ValueError, "damaged"),
    ]:
        damaged = pickle_copy(state)
        change(damaged)
        with pytest.raises(error, match=text):
            restore(damaged)
    assert not math.isnan(restore(state).xD)


def pickle_copy(state):
    import copy
    return copy.deepcopy(state)


def test_runs_compare_with_other_objects_and_hash_as_they_compare():
    a, b = velmora.run("ethanol-water"), velmora.run("ethanol-water", R=2.0)
    assert (a == None) is False and a != None and a != "run"  # noqa: E711
    assert a in [None, a] and b not in [None, a]
    copy = __import__("pickle").loads(__import__("pickle").dumps(a))
    assert hash(copy) == hash(a) and len({a, copy, b}) == 2


def test_repr_names_the_system_settings_products_and_closure():
    text = repr(velmora.run("ethanol-water", R=3.0))
    assert text.startswith("<velmora.Run run 1: Ethanol-Water System, Lab Simulation, R=3.0 Na=7:")
    assert "xD=0.7" in text and "closed=True" in text
    # A failed run is no run of a session: no number, as in its record.
    cases = random_cases(300, seed=5)
    case = next(c for c, r in zip(cases, velmora.run_many(cases)) if r["failed"])
    failed = velmora.run(case["system"], case["mode"], **{k: case[k] for k in velmora.SETTINGS})
    assert repr(failed).startswith(f"<velmora.Run: {case['system']}") and "failed: " in repr(failed)


def test_stage_tables_are_the_runs_stages_with_the_efficiencies_the_model_used():
    cases = random_cases(30, seed=11)
    results, stages = velmora.run_many(pandas.DataFrame(cases), stages=True)
    usable = results[results["failed"] == False]  # noqa: E712 (a nullable column)
    assert set(stages["case"]) == set(usable.index)
    for label, row in usable.iterrows():
        run = velmora.run(row["system"], row["mode"], **{k: cases[label][k]
                                                         for k in velmora.SETTINGS})
        own = run.stages()
        long = stages[stages["case"] == label]
        assert (long["run"] == row["run"]).all()
        stage_count = int(row["Na"])  # a float64, as every setting column
        assert long["stage"].tolist() == own["stage"].tolist() == list(range(1, stage_count + 1))
        for column, values in (("x", run.stage_x), ("y", run.stage_y), ("T", run.stage_T)):
            assert long[column].tolist() == own[column].tolist() == values.tolist(), column
        # Rectifying stages first, then stripping ones.
        sections = own["section"].tolist()
        assert sections == sorted(sections) and sections[0] == "rectifying"
        # The log's last block of efficiencies (the evaluation at the answer) is the table's.
        lines = run.log.splitlines()
        end = max(i for i, line in enumerate(lines) if line.startswith("xB_check:"))
        printed = [float(x) for x in lines[end - stage_count:end]]
        # (read back through the dew point, whose solve stops at a relative step of 1.5e-8)
        assert own["efficiency"].tolist() == pytest.approx(printed, rel=1e-7)


@pytest.mark.parametrize("series, limits", [
    ([{"x": [0, 1], "y": [0, 1]}], {"xlim": (-1e308, 1e308)}),
    ([{"x": [0, 1], "y": [0, 1]}], {"ylim": (0, float("inf"))}),
    ([{"x": [0, 1], "y": [0, 1]}], {"xlim": (2, 1)}),
    ([{"x": [0, 1], "y": [0, 1]}], {"ylim": (1.0, 1.0 + 1e-15)}),
    ([{"x": [5e-324, 0, -5e-324], "y": [0, 1, 2]}], {}),
    ([{"x": [-1e308, 1e308], "y": [0, 1]}], {}),
    ([{"x": [0, 1], "y": [1e308, 1e308]}], {}),
])
def test_plot_png_refuses_axis_spans_it_cannot_step_through(series, limits):
    with pytest.raises(ValueError, match="axis from"):
        velmora.plot_png(series, **limits)


def test_setting_names_are_the_cases_header_and_the_records_settings_in_order():
    from pathlib import Path
    header = (Path(__file__).resolve().parents[2] / "tests" / "data" / "golden_cases.csv") \
        .read_text().splitlines()[0].split(",")
    assert list(velmora.SETTINGS) == header[2:]
    assert list(velmora.run("ethanol-water").to_dict()["settings"]) == sorted(velmora.SETTINGS)
    for system in velmora.systems().query("origin == 'built-in'").to_dict("records"):
        for table in system["modes"].values():
            assert list(table["ranges"]) == list(velmora.SETTINGS)
            assert list(table["defaults"]) == list(velmora.SETTINGS)


def test_frames_put_settings_first_and_keep_one_type_per_column(tmp_path):
    cases = pandas.DataFrame([{"system": "ethanol-water", "R": 2.0, "Na": 7},
                              {"system": "ethanol-water", "R": 2.0, "Na": 6.5},  # refused
                              {"system": "ethanol-water", "R": 3.0, "Na": 7, "target": "xD",
                               "value": 0.7}])
    table = velmora.run_many(cases)
    columns = list(table.columns)
    assert columns[:10] == ["run", "system", "mode", *velmora.SETTINGS]
    lists = ["warnings", "xint", "xT", "yT", "TT", "xp", "yp", "xpe", "ype"]
    assert columns[-len(lists):] == lists
    assert columns.index("error") < columns.index("target") < len(columns) - len(lists)
    assert table.loc[1, "Na"] == 6.5 and "whole number" in table.loc[1, "error"]
    assert isinstance(table.loc[0, "xT"], list) and isinstance(table.loc[0, "warnings"], list)

    sweep = velmora.sweep("Na", 5, 9, 3)
    stages = velmora.run_many(cases.iloc[[0]], stages=True)[1]
    own = velmora.run("ethanol-water").stages()
    for name, dtype in table.dtypes.items():
        if name in sweep.columns:
            assert sweep[name].dtype == dtype, name
    for name, dtype in own.dtypes.items():
        assert stages[name].dtype == dtype, name
    assert str(table["failed"].dtype) == "boolean" and str(own["stage"].dtype) == "int64"

    # One plain value per cell for a CSV; pandas reads the doubles back exactly with
    # float_precision="round_trip".
    flat = velmora.flat_frame(table)
    assert not any(c in flat.columns for c in ["xT", "xpe", "target"])
    assert flat.loc[2, "target_key"] == "xD"
    assert flat.loc[2, "target_found"] == table.loc[2, "target"]["found"] == table.loc[2, "R"]
    flat.to_csv(tmp_path / "runs.csv", index=False)
    back = pandas.read_csv(tmp_path / "runs.csv", float_precision="round_trip")
    for column in ("xD", "xB_check", "Qr"):
        pandas.testing.assert_series_equal(back[column], flat[column])

    diagram = velmora.phase_diagram("ethanol-water", points=10)
    frame = pandas.DataFrame(diagram)
    assert list(frame.columns) == ["x", "T_bubble", "y", "T_dew"] and len(frame) == 11
    assert diagram.azeotrope == diagram["azeotrope"] and diagram.system == "Ethanol-Water System"
    assert len(diagram.boiling_points) == 2
