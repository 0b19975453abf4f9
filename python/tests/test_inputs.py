"""Bad and misspelled inputs: each gives an error that names the value or the setting meant,
never a silent default; run and run_many take the same value types."""

import pandas
import pytest

import velmora

EW = "ethanol-water"

# (call, exception, text the message must hold)
RAISED = [
    (lambda: velmora.run(EW, Na=6.99), ValueError, 'column "Na": 6.99 is not a whole number'),
    (lambda: velmora.run(EW, Na=5.0000001), ValueError, "5.0000001 is not a whole number"),
    (lambda: velmora.run(EW, r=3), TypeError, 'r (did you mean "R"?)'),
    (lambda: velmora.run(EW, stages=7), TypeError, 'stages (did you mean "Na"?)'),
    (lambda: velmora.run(EW, reflux=3), TypeError, 'reflux (did you mean "R"?)'),
    (lambda: velmora.run(EW, R="3"), TypeError, "R must be a number, not str"),
    (lambda: velmora.run_many([{"system": EW, "r": 99}]), ValueError,
     'row 1: column "r" is not a setting: did you mean "R"?'),
    (lambda: velmora.run_many([{"system": EW}, {"system": EW, "RR": 3}]), ValueError,
     'row 2: column "RR" is not a setting: did you mean "R"?'),
    (lambda: velmora.run_many(pandas.DataFrame({"system": [EW], "stages": [7]})), ValueError,
     'column "stages" is not a setting: did you mean "Na"?'),
    (lambda: velmora.run_many(pandas.DataFrame({"System": [EW]})), ValueError,
     'did you mean "system"?'),
    (lambda: velmora.run_many(pandas.DataFrame({"system": [EW], "qreb_eff_set": [50]})),
     ValueError, 'did you mean "Qreb_eff_set"?'),
    (lambda: velmora.sweep("reflux", 1, 2, 3), ValueError, 'did you mean "R"?'),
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


def test_refused_rows_keep_their_inputs_in_a_frame():
    cases = pandas.DataFrame({"system": [EW, EW], "R": [2.0, 99.0], "Na": [7, 9]})
    table = velmora.run_many(cases)
    assert table["R"].tolist() == [2.0, 99.0]
    assert table["Na"].tolist() == [7, 9]
    assert pandas.isna(table.loc[1, "run"]) and "outside the allowed range" in table.loc[1, "error"]


def test_help_names_every_setting_with_unit_range_and_default():
    text = velmora.run.__doc__
    for system in velmora.systems():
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
    import inspect
    assert list(inspect.signature(velmora.run).parameters)[2:9] == list(velmora.SETTINGS)
    for name in dir(velmora.Run):
        if isinstance(getattr(velmora.Run, name), property) and not name.startswith("_"):
            assert getattr(velmora.Run, name).__doc__, name
