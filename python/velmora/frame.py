"""Records of runs as a pandas DataFrame with fixed columns and types, the same for run_many and
for every partition of velmora.dask.run_frame."""

import functools

import pandas

from . import SETTINGS, _core


@functools.lru_cache(maxsize=None)
def _schema():
    """(column, dtype) pairs: the keys of a usable run's record with the settings spread into
    their own columns, then "error"."""
    system = _core.systems()[0]
    defaults = system["modes"]["Lab Simulation"]["defaults"]
    case = _core._Case(system["name"], "Lab Simulation", [repr(defaults[k]) if isinstance(
        defaults[k], float) else str(defaults[k]) for k in SETTINGS])
    record = _core.run_many([case], 1)[0]
    columns = []
    for key, value in record.items():
        if key == "settings":
            columns += [(k, "Int64" if k == "Na" else "float64") for k in SETTINGS]
        elif isinstance(value, bool):
            columns.append((key, "boolean"))
        elif isinstance(value, int) or key == "run":
            columns.append((key, "Int64"))
        elif isinstance(value, float):
            columns.append((key, "float64"))
        else:
            columns.append((key, "object"))
    columns.append(("error", "object"))
    columns.append(("target", "object"))  # a design to a target's outcome, else missing
    return tuple(columns)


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
        if dtype == "float64":
            frame[column] = pandas.to_numeric(frame[column], errors="coerce").astype("float64")
        elif dtype == "Int64" and column in SETTINGS:
            # A refused row's stage count as given: a value that is not whole shows as missing
            # (the row's error names it).
            numeric = pandas.to_numeric(frame[column], errors="coerce").astype("float64")
            whole = numeric.where(numeric == numeric.round())
            frame[column] = pandas.array(
                [None if pandas.isna(v) else int(v) for v in whole], dtype="Int64")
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
    in `runs`, with the columns case, run, stage, x, y, T, section and efficiency."""
    import numpy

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
