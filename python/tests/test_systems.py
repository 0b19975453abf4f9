"""Any binary pair from Python: the systems table, the ways to name a pair, a user's system file
loaded, run in a cases table and carried through pickling."""
import pickle
import subprocess
import sys
import textwrap

import pandas
import pytest

import velmora

LAB_FILE = textwrap.dedent("""\
    [system]
    name = Python lab pair
    components = Water / 67-64-1
    wilson = 0.3 0.6
    """)


def test_systems_table_built_ins_first_then_library():
    table = velmora.systems()
    assert isinstance(table, pandas.DataFrame)
    assert table.loc[0, "name"] == "Ethanol-Water System"
    assert table.loc[1, "name"] == "Methanol-Isopropanol System"
    assert (table["origin"].iloc[2:] != "built-in").all()
    assert len(table) > 100
    acetone_water = table[table["name"] == "Acetone/Water"].iloc[0]
    assert (acetone_water["cas_1"], acetone_water["cas_2"]) == ("67-64-1", "7732-18-5")
    assert acetone_water["modes"]["Lab Simulation"]["defaults"]["zF"] == 0.3


@pytest.mark.parametrize("name", ["acetone/water", "Water + Acetone", "67-64-1/7732-18-5",
                                  "ACETONE / WATER"])
def test_every_way_to_name_a_pair_runs_the_same_system(name):
    run = velmora.run(name, "lab")
    assert run.system == "Acetone/Water"
    assert run.settings["zF"] == 0.3  # the pair's defaults, not ethanol-water's


def test_unknown_pair_names_the_known_systems():
    with pytest.raises(ValueError, match="unknown system"):
        velmora.run("acetone/unobtainium")


def test_loaded_file_runs_alone_in_a_table_and_survives_pickling(tmp_path):
    path = tmp_path / "lab.vsys"
    path.write_text(LAB_FILE)
    name = velmora.load_system(path)
    assert name == "Python lab pair"
    assert velmora.load_system(path) == name  # the same file again is the same system
    assert velmora.systems()["name"].iloc[-1] == name
    table = velmora.run_many(pandas.DataFrame({"system": [name, "acetone/water"],
                                               "mode": ["Lab Simulation"] * 2}))
    assert table["system"].tolist() == [name, "Acetone/Water"]
    run = velmora.run(name)
    data = pickle.dumps(run)
    # Another process has never seen the file: the run brings its system along.
    code = ("import pickle, sys, velmora; r = pickle.loads(sys.stdin.buffer.read()); "
            "print(r.system, r.settings['zF'])")
    done = subprocess.run([sys.executable, "-c", code], input=data, capture_output=True,
                          timeout=300)
    assert done.returncode == 0, done.stderr.decode()
    assert done.stdout.decode().split()[-1] == str(run.settings["zF"])


def test_malformed_file_is_refused_with_line_and_field(tmp_path):
    path = tmp_path / "bad.vsys"
    path.write_text(LAB_FILE.replace("wilson = 0.3 0.6", "wilson = 0.3"))
    before = len(velmora.systems())
    with pytest.raises(ValueError, match=r"line 4, field wilson: expected 2 numbers, found 1"):
        velmora.load_system(path)
    assert len(velmora.systems()) == before
