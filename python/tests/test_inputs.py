"""Bad and misspelled inputs: each gives an error that names the value or the setting meant,
never a silent default; run and run_many take the same value types."""

import pandas
import pytest

import velmora

EW = "ethanol-water"

# (call, exception, text the message must hold)
RAISED = [
    (lambda: velmora.run(EW, Na=6.99), ValueError, 'setting "Na": 6.99 is not a whole number'),
    (lambda: velmora.run(EW, Na=5.0000001), ValueError, "5.0000001 is not a whole number"),
    (lambda: velmora.run(EW, r=3), TypeError, 'r (did you mean "R"?)'),
    (lambda: velmora.run(EW, stages=7), TypeError, 'stages (did you mean "Na"?)'),
    (lambda: velmora.run(EW, reflux=3), TypeError, 'reflux (did you mean "R"?)'),
    (lambda: velmora.run(EW, R="3"), TypeError, "R must be a number, not str"),
    (lambda: velmora.run_many([{"system": EW, "r": 99}]), ValueError,
     'row 1: column "r" is not a setting: did you mean "R" (Reflux Ratio)?'),
    (lambda: velmora.run_many([{"system": EW}, {"system": EW, "RR": 3}]), ValueError,
     'row 2: column "RR" is not a setting: did you mean "R" (Reflux Ratio)?'),
    (lambda: velmora.run_many(pandas.DataFrame({"system": [EW], "stages": [7]})), ValueError,
     'column "stages" is not a setting: did you mean "Na" (Number of Stages)?'),
    (lambda: velmora.run_many(pandas.DataFrame({"System": [EW]})), ValueError,
     'did you mean "system"?'),
    (lambda: velmora.run_many(pandas.DataFrame({"system": [EW], "qreb_eff_set": [50]})),
     ValueError, 'did you mean "Qreb_eff_set" (Reboiler Efficiency)?'),
    (lambda: velmora.sweep("reflux", 1, 2, 3), ValueError, 'did you mean "R"?'),
    (lambda: velmora.phase_diagram(EW, points=2**40), ValueError,
     "points 1099511627776: a whole number from 1 to 100000"),
    (lambda: velmora.run(EW).figure_png(1200.5), TypeError,
     "width must be a whole number of pixels, not float 1200.5"),
    (lambda: velmora.design(EW, target="xD"), TypeError, "value"),
    (lambda: velmora.design(EW, value=0.8, Reflux=3), TypeError, 'Reflux (did you mean "R"?)'),
    (lambda: velmora.sweep("R", 1, 2, 3, na=9), TypeError, 'did you mean "Na"?'),
]


@pytest.mark.parametrize("call,exception,text", RAISED)
def test_bad_and_misspelled_inputs_raise_naming_the_setting(call, exception, text):
    with pytest.raises(exception) as raised:
        call()
    assert text in str(raised.value)


# Values run() refuses come back from run_many as that row's error, the row's inputs kept and
# the rows around it run and numbered. (A None in a row is an error too; to run() it means
# "left out".)
ROW_ERRORS = [
    ("Na", 6.99, 'column "Na": 6.99 is not a whole number of stages', ValueError),
    ("R", "3", "column \"R\": '3' is a str, not a number", TypeError),
    ("zF", True, 'column "zF": True is a bool, not a number', TypeError),
    ("F_Lh", None, 'column "F_Lh": None is a NoneType, not a number', None),
]


@pytest.mark.parametrize("key,value,error,run_raises", ROW_ERRORS)
def test_run_many_refuses_in_its_place_what_run_refuses(key, value, error, run_raises):
    records = velmora.run_many([{"system": EW}, {"system": EW, key: value}, {"system": EW}])
    assert [r["run"] for r in records] == [1, None, 2]
    assert records[1]["error"] == error
    assert records[1]["settings"][key] is value or records[1]["settings"][key] == value
    if run_raises:
        with pytest.raises(run_raises):
            velmora.run(EW, **{key: value})


# Columns a user may bring: the window's captions, other spellings, target columns in other
# letters. Each is an error naming it and the column meant; nothing runs on a default unseen.
COLUMNS = [
    ("Reflux Ratio", "R"), ("Number of Stages", "Na"), ("Reboiler Power", "RP"),
    ("Feed Rate", "F_Lh"), ("reflux ratio", "R"), ("n_trays", "Na"), ("T_F", "TF"),
    ("x_F", "zF"), ("Target", "target"), ("Vary", "vary"), ("VALUE", "value"),
    ("Reboiler Efficency", "Qreb_eff_set"), ("Mode", "mode"), ("Feed Temp", "TF"),
]


@pytest.mark.parametrize("column,meant", COLUMNS)
def test_a_column_that_is_no_setting_names_the_one_meant(column, meant):
    frame = pandas.DataFrame({"system": [EW], column: [3]})
    for cases in (frame, frame.to_dict("records")):
        with pytest.raises(ValueError, match=f'column "{column}" is not a setting: did you '
                                             f'mean "{meant}"'):
            velmora.run_many(cases)


def test_other_columns_are_errors_unless_passed_through():
    frame = pandas.DataFrame({"system": [EW, EW], "R": [2.0, 99.0], "label": ["a", "b"],
                              "batch": [7, 8]})
    with pytest.raises(ValueError, match=r"column \"label\".*pass_through=\['label'\]"):
        velmora.run_many(frame)
    table = velmora.run_many(frame, pass_through=["label", "batch"])
    assert list(table.columns[-2:]) == ["label", "batch"] and table["batch"].dtype == "int64"
    assert table["label"].tolist() == ["a", "b"] and table.loc[1, "error"]
    records = velmora.run_many(frame.to_dict("records"), pass_through=["label", "batch"])
    assert [r["label"] for r in records] == ["a", "b"] and records[1]["run"] is None
    for bad, error in [(["xD"], ValueError), (["R"], ValueError), ("label", TypeError),
                       (["missing"], ValueError)]:
        with pytest.raises(error):
            velmora.run_many(frame, pass_through=bad)


def test_a_target_row_with_a_value_that_is_no_number_names_it():
    records = velmora.run_many([{"system": EW, "target": "xD", "value": "0.8"},
                                {"system": EW, "target": "xD"}])
    assert records[0]["error"] == "column \"value\": '0.8' is a str, not a number"
    assert records[1]["error"] == 'column "value": no value for the target "xD"'


def test_refused_rows_keep_their_inputs_in_a_frame():
    cases = pandas.DataFrame({"system": [EW, EW], "R": [2.0, 99.0], "Na": [7, 9]})
    table = velmora.run_many(cases)
    assert table["R"].tolist() == [2.0, 99.0]
    assert table["Na"].tolist() == [7, 9]
    assert pandas.isna(table.loc[1, "run"]) and "outside the allowed range" in table.loc[1, "error"]


def test_help_names_every_setting_with_unit_range_and_default():
    text = velmora.run.__doc__
    for system in velmora.systems().query("origin == 'built-in'").to_dict("records"):
        for key in velmora.SETTINGS:
            lab = system["modes"]["Lab Simulation"]
            design = system["modes"]["Design Simulation"]
            line = (f"{system['short_name']}: Lab {lab['ranges'][key][0]} to "
                    f"{lab['ranges'][key][1]}, Design {design['ranges'][key][0]} to "
                    f"{design['ranges'][key][1]}; default {lab['defaults'][key]}")
            assert line in text, line
    # Each setting in the words and unit of the window's inputs.
    for words in ("F_Lh: Feed Rate [L/h]", "zF: Feed mole fraction [dimensionless]",
                  "TF: Feed Temperature [\u00b0C]", "Na: Number of Stages [whole number]",
                  "RP: Reboiler Power [kW]", "Qreb_eff_set: Reboiler Efficiency [%]"):
        assert words in text, words
    # run uses the values as given: the window's steps are no part of its help.
    assert "in steps of" not in text
    import inspect
    assert list(inspect.signature(velmora.run).parameters)[2:9] == list(velmora.SETTINGS)
    design = inspect.signature(velmora.design).parameters
    assert design["value"].default is inspect.Parameter.empty
    assert design["mode"].default == inspect.signature(velmora.run).parameters["mode"].default
    assert list(design)[5:12] == list(velmora.SETTINGS)
    for name in dir(velmora.Run):
        if isinstance(getattr(velmora.Run, name), property) and not name.startswith("_"):
            assert getattr(velmora.Run, name).__doc__, name
    assert "1e-6" in velmora.Run.closed.__doc__
    assert velmora.Run.__doc__ and "pickle" in velmora.Run.__doc__


# numpy's scalars, as read from an array or a frame, are numbers to the functions and to their
# types alike.
NUMPY_SCALARS = """
import numpy
import pandas
import velmora

frame = pandas.DataFrame({"R": [2.0, 3.0], "Na": [7, 9]})
run = velmora.run("ethanol-water", R=frame["R"].to_numpy()[0], Na=numpy.int64(7))
designed = velmora.design("ethanol-water", value=numpy.float64(0.7), vary="R")
png: bytes = run.figure_png(numpy.int32(300), 150)
diagram = velmora.phase_diagram("ethanol-water", points=numpy.int64(20))
azeotrope = diagram.azeotrope
records = velmora.run_many([{"system": "ethanol-water", "R": numpy.float32(2.5)}], jobs=1)
table = velmora.run_many(frame.assign(system="ethanol-water"))
print(velmora._core.model_digest() != "", run == designed, hash(run) == hash(run),
      len(velmora.flat_frame(table)), len(png) > 0, records[0]["run"])
"""


def test_numpy_scalars_are_numbers_at_run_time_and_to_the_type_checker(tmp_path):
    import os
    import subprocess
    import sys

    snippet = tmp_path / "scalars_in_use.py"
    snippet.write_text(NUMPY_SCALARS)
    done = subprocess.run([sys.executable, str(snippet)], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["True", "False", "True", "2", "True", "1"]
    try:
        import mypy  # noqa: F401
    except ImportError:
        pytest.skip("mypy is not installed (Debian: python3-mypy)")
    package = os.path.dirname(os.path.dirname(velmora.__file__))
    checked = subprocess.run(
        [sys.executable, "-m", "mypy", "--ignore-missing-imports", "--no-incremental",
         "--cache-dir", os.devnull, str(snippet)],
        capture_output=True, text=True, env=dict(os.environ, MYPYPATH=package), cwd=tmp_path)
    assert checked.returncode == 0, checked.stdout
