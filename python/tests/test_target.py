"""velmora.design and run_many with target columns, checked against the batch tool's --target."""

import pytest

import velmora
from conftest import run_batch, without_runtime

CASES = [
    {"system": "Methanol-Isopropanol System", "mode": "Lab Simulation", "F_Lh": 45, "zF": 0.44,
     "TF": 25, "R": 1.5, "Na": 7, "RP": 23, "Qreb_eff_set": 55},
    {"system": "Ethanol-Water System", "mode": "Lab Simulation", "F_Lh": 45, "zF": 0.15,
     "TF": 25, "R": 2.87, "Na": 7, "RP": 21.1, "Qreb_eff_set": 55},
]


def test_design_and_run_many_equal_the_batch_tools_target_rows():
    records, err = run_batch(CASES, "--target", "xD=0.75", "--vary", "R")
    assert len(records) == 2, err
    for case, record in zip(CASES, records):
        settings = {k: case[k] for k in velmora.SETTINGS}
        run = velmora.design(case["system"], case["mode"], target="xD", value=0.75, vary="R",
                             **settings)
        assert run.target == record["target"]
        assert without_runtime(run.to_dict()) == without_runtime(record)
    met, unmet = records
    assert met["target"]["found"] == met["settings"]["R"] and met["xD"] >= 0.75 - 1e-6
    assert unmet["target"]["found"] is None and "reaches at most" in unmet["target"]["reason"]

    rows = [dict(c, target="xD", value=0.75, vary="R") for c in CASES]
    many = velmora.run_many(rows + [CASES[0]])
    assert [without_runtime(r) for r in many[:2]] == [without_runtime(r) for r in records]
    assert "target" not in many[2] and many[2]["run"] == 2  # the unmet row takes no number
    frame = velmora.run_many(__import__("pandas").DataFrame(rows))
    assert frame["target"].iloc[0] == records[0]["target"]


@pytest.mark.parametrize("kwargs, error", [
    ({"target": "xF", "value": 0.8}, ValueError),
    ({"target": "xD", "value": 1.2}, ValueError),
    ({"target": "xD", "value": 0.8, "vary": "TF"}, ValueError),
    ({"target": "xD", "value": "0.8"}, TypeError),
])
def test_design_refuses_what_is_no_target(kwargs, error):
    with pytest.raises(error):
        velmora.design("ethanol-water", **kwargs)


def _design(case):
    return velmora.design("ethanol-water", "design", target="xD", value=case["value"],
                          vary=case["vary"], Na=case["Na"])


def test_a_process_pool_returns_design_runs_equal_to_the_parents_without_solving_them():
    from concurrent.futures import ProcessPoolExecutor

    cases = [{"value": 0.6 + 0.005 * i, "vary": ("R", "RP")[i % 2], "Na": 10 + i % 5}
             for i in range(40)]
    velmora._core.model_digest()  # worked out once per process, by solving
    solves = velmora._core._solve_count()
    with ProcessPoolExecutor(max_workers=2) as pool:
        runs = list(pool.map(_design, cases))
    assert velmora._core._solve_count() == solves  # the parent trusted what came back
    for case, run in zip(cases, runs):
        here = _design(case)
        assert run.target == here.target
        assert without_runtime(run.to_dict()) == without_runtime(here.to_dict())
    assert any(r.target["found"] is not None for r in runs)
