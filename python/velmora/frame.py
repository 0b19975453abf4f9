"""Records of runs as a pandas DataFrame with fixed columns and types, the same for run_many and
for every partition of velmora.dask.run_frame."""

import functools
import math
import numbers

import numpy
import pandas

from . import SETTINGS, _core


# The results in the order of the README's table "The JSON of a run": what the run is, then its
# products and flows, duties, and the column limits. Keys a later build adds follow these.
_RESULT_ORDER = ("failed", "failure_reason", "xB_check", "closed", "closure", "xD", "xB", "D", "B",
                 "L", "V", "Lb", "Vb", "F", "q", "Qc", "Qr", "NRatio", "FTray", "ideal_complete",
                 "runtime", "R_min", "pinch_x", "pinch_kind", "N_min", "ideal_stages",
                 "overall_efficiency")
_LIST_ORDER = ("warnings", "xint", "xT", "yT", "TT", "xp", "yp", "xpe", "ype")
# Counts: whole numbers, missing where a run has none.
_COUNTS = ("run", "FTray", "N_min", "ideal_stages")


@functools.lru_cache(maxsize=None)
def _schema():
    """(column, dtype) pairs: run, system, mode and the settings in the table's order, then the
    results, error and target, then the columns that hold a list per run."""
    system = _core.systems()[0]
    mode = _core.mode_table[0]["name"]
    defaults = system["modes"][mode]["defaults"]
    case = _core._Case(system["name"], mode, [repr(defaults[k]) if isinstance(
        defaults[k], float) else str(defaults[k]) for k in SETTINGS])
    record = _core.run_many([case], 1)[0]
    scalars, lists = [], []
    for key, value in record.items():
        if key in ("run", "system", "mode", "settings"):
            continue
        if isinstance(value, list):
            lists.append((key, "object"))
        elif key in _COUNTS:
            scalars.append((key, "Int64"))
        elif isinstance(value, bool):
            scalars.append((key, "boolean"))
        elif isinstance(value, float):
            scalars.append((key, "float64"))
        else:
            scalars.append((key, "object"))
    rank = {key: i for i, key in enumerate(_RESULT_ORDER)}
    scalars.sort(key=lambda c: rank.get(c[0], len(rank)))
    rank = {key: i for i, key in enumerate(_LIST_ORDER)}
    lists.sort(key=lambda c: rank.get(c[0], len(rank)))
    # A whole number of stages is a float64 too: a refused row keeps a value such as 6.5 as
    # given, and every setting column has one type in every table.
    return ((("run", "Int64"), ("system", "object"), ("mode", "object"))
            + tuple((k, "float64") for k in SETTINGS) + tuple(scalars)
            + (("error", "object"), ("target", "object")) + tuple(lists))


def _number(value):
    """A setting as given, as a float; NaN for what is no number (its row's error names it)."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        return math.nan
    return float(value)


def _flat(record):
    row = dict(record)
    row.update(row.pop("settings", {}))
    return row


def records_frame(records, index=None):
    """A DataFrame of run records: one row per record, the schema's columns in its order; keys a
    record lacks (a failed run's results, a refused case's everything) are missing values."""
    schema = _schema()
    columns = [c for c, _ in schema]
    frame = pandas.DataFrame.from_records([_flat(r) for r in records], columns=columns)
    if index is not None:
        frame.index = index
    for column, dtype in schema:
        if column in SETTINGS:
            frame[column] = numpy.array([_number(v) for v in frame[column]], dtype="float64")
        elif dtype == "float64":
            frame[column] = pandas.to_numeric(frame[column], errors="coerce").astype("float64")
        elif dtype != "object":
            frame[column] = frame[column].astype("object").where(frame[column].notna(), None)
            frame[column] = frame[column].astype(dtype)
        else:
            frame[column] = frame[column].astype("object").where(frame[column].notna(), None)
    return frame


def empty_frame():
    """The frame of no records: what Dask takes as the shape of run_frame's result."""
    return records_frame([])


def stage_frame(runs):
    """The long table of stages: one row per stage of each (case label, run number, stage table)
    in `runs`, with the columns case, run, stage, x, y, T, section and efficiency (a run's own
    Run.stages() has the same columns and types, without case and run)."""
    columns = ["stage", "x", "y", "T", "section", "efficiency"]
    parts = {c: [] for c in ["case", "run", *columns]}
    for label, run, table in runs:
        n = len(table["stage"])
        parts["case"].extend([label] * n)
        parts["run"].extend([run] * n)
        for c in columns:
            parts[c].extend(list(table[c]))
    frame = pandas.DataFrame({
        "case": pandas.Series(parts["case"], dtype="object"),
        "run": pandas.array(parts["run"], dtype="Int64"),
        "stage": numpy.asarray(parts["stage"], dtype="int64"),
        "x": numpy.asarray(parts["x"], dtype="float64"),
        "y": numpy.asarray(parts["y"], dtype="float64"),
        "T": numpy.asarray(parts["T"], dtype="float64"),
        "section": pandas.Categorical(parts["section"], categories=["rectifying", "stripping"]),
        "efficiency": numpy.asarray(parts["efficiency"], dtype="float64"),
    })
    return frame
