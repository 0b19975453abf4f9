"""Velmora from Python: binary distillation runs, batches, sweeps and phase diagrams.

The functions call the same C++ code as the window and the batch tool ``velmora-batch``;
``Run.to_dict()`` and the rows of ``run_many`` are the batch tool's JSON objects.

    >>> import velmora
    >>> r = velmora.run("ethanol-water", R=3.0)
    >>> r.xD, r.closed

Systems and modes take the batch tool's names ("Ethanol-Water System", "Lab Simulation") or
the short forms "ethanol-water", "methanol-isopropanol", "lab", "design". Settings take the
batch tool's column names: F_Lh, zF, TF, R, Na, RP, Qreb_eff_set; omitted ones take the
system's defaults. Importing velmora does not import pandas or Dask.
"""

import numbers as _numbers
import os as _os

from . import _core

Run = _core.Run

SETTINGS = tuple(_core.setting_columns)

_MODES = {"lab": "Lab Simulation", "design": "Design Simulation"}

# The systems' names, ranges and defaults are fixed: read once.
_SYSTEMS = _core.systems()

__all__ = ["Run", "SETTINGS", "run", "design", "run_many", "systems", "phase_diagram", "sweep",
           "plot_png"]


def _short(name):
    return name.lower().removesuffix(" system")


def _system_name(system):
    if not isinstance(system, str):
        raise TypeError(f"system must be a str, not {type(system).__name__}")
    for s in _SYSTEMS:
        if system == s["name"] or system.lower() == _short(s["name"]):
            return s["name"]
    return system  # the core's message names the known systems


def _mode_name(mode):
    if not isinstance(mode, str):
        raise TypeError(f"mode must be a str, not {type(mode).__name__}")
    return _MODES.get(mode.lower(), mode)


def _defaults(system, mode):
    for s in _SYSTEMS:
        if s["name"] == system:
            return s["modes"].get(mode, s["modes"]["Lab Simulation"])["defaults"]
    return _SYSTEMS[0]["modes"]["Lab Simulation"]["defaults"]


def _text(name, value, strings_allowed):
    """The value as the text a cases file would hold: repr of a float reads back exactly."""
    if isinstance(value, bool):
        raise TypeError(f"{name} must be a number, not bool")
    if isinstance(value, _numbers.Integral):
        return str(int(value))
    if isinstance(value, _numbers.Real):
        return repr(float(value))
    if isinstance(value, str) and strings_allowed:
        return value
    raise TypeError(f"{name} must be a number, not {type(value).__name__}")


def _numbers_of(system, mode, settings, strings_allowed):
    defaults = _defaults(system, mode)
    return [
        _text(key, settings[key] if key in settings else defaults[key], strings_allowed)
        for key in SETTINGS
    ]


def run(system, mode="Lab Simulation", **settings):
    """Runs the column once and returns a Run.

    Raises ValueError naming the setting, the value and the allowed range for a value outside
    the ranges of the mode and system (and for an unknown system or mode), TypeError for an
    unknown setting or a value that is not a number.
    """
    unknown = sorted(set(settings) - set(SETTINGS))
    if unknown:
        raise TypeError(
            f"unknown setting(s) {', '.join(unknown)} (use {', '.join(SETTINGS)})")
    system = _system_name(system)
    mode = _mode_name(mode)
    return _core.run(system, mode, _numbers_of(system, mode, settings, False))


def design(system, mode="Lab Simulation", target="xD", value=None, vary="R", **settings):
    """Designs to a target: the cheapest value of `vary` ("R", "Na" or "RP": the least reflux,
    the fewest stages, the least reboiler power) within the mode's range whose closing run gives
    xD >= value (target="xD") or xB <= value (target="xB"), the other settings held.

    Returns the Run at the value found, with run.target a dict: key, value, vary, found (None
    when no value meets the target), reason (None when found; otherwise what is reachable and
    why) and evaluations (forward runs of the search). When none meets it, the Run is the one at
    the settings given. Raises ValueError for a target, value or setting that is not one.
    """
    unknown = sorted(set(settings) - set(SETTINGS))
    if unknown:
        raise TypeError(
            f"unknown setting(s) {', '.join(unknown)} (use {', '.join(SETTINGS)})")
    if not isinstance(target, str) or not isinstance(vary, str):
        raise TypeError("target and vary must be str")
    if isinstance(value, bool) or not isinstance(value, _numbers.Real):
        raise TypeError("value must be a number")
    system = _system_name(system)
    mode = _mode_name(mode)
    return _core.design(system, mode, _numbers_of(system, mode, settings, False), target,
                        float(value), vary)


def _missing(value):
    return value is None or (isinstance(value, float) and value != value)


def _target_of(row):
    """The row's (target, value, vary), or None where it names no target."""
    target = row.get("target")
    if _missing(target):
        return None
    value = row.get("value")
    vary = row.get("vary", "R")
    if _missing(value) or isinstance(value, bool) or not isinstance(value, _numbers.Real):
        value = float("nan")  # reported in the row
    return (str(target), float(value), "R" if _missing(vary) else str(vary))


def _case(row):
    if not hasattr(row, "get") or not hasattr(row, "__getitem__"):
        raise TypeError(f"a case must be a dict of settings, not {type(row).__name__}")
    system = row.get("system")
    mode = row.get("mode", "Lab Simulation")
    system = _system_name(system) if isinstance(system, str) else str(system)
    mode = _mode_name(mode) if isinstance(mode, str) else str(mode)
    values = []
    defaults = _defaults(system, mode)
    for key in SETTINGS:
        value = row.get(key, defaults[key])
        try:
            values.append(_text(key, value, True))
        except TypeError:
            values.append(str(value))  # reported in the row as not a number
    return _core._Case(system, mode, values, _target_of(row))


def _jobs(jobs):
    if isinstance(jobs, bool) or not isinstance(jobs, _numbers.Integral):
        raise TypeError("jobs must be a whole number")
    if jobs < 0 or jobs > 1024:
        raise ValueError(f"jobs {jobs}: a whole number from 0 to 1024 (0: one per core)")
    return int(jobs)


def run_many(cases, jobs=1):
    """Runs every case and returns the batch tool's JSON objects, in input order.

    cases: an iterable of dicts, or a pandas DataFrame, with the CSV columns (system, mode and
    the settings; omitted settings take the defaults, other columns are ignored). A case with
    target ("xD" or "xB"), value and vary ("R", "Na", "RP"; default "R") columns is designed to
    that target as velmora.design does; its record carries "target". jobs: threads
    that solve at once (0: one per core); the result does not depend on it. A case that cannot
    run gives {"run": None, "system", "mode", "error": text} in its place. Given a DataFrame,
    returns a DataFrame (see velmora.frame) with the input's index.
    """
    jobs = _jobs(jobs)
    try:
        import pandas
    except ImportError:  # pragma: no cover - pandas is installed with the package
        pandas = None
    if pandas is not None and isinstance(cases, pandas.DataFrame):
        rows = cases.to_dict("records")
        records = _core.run_many([_case(r) for r in rows], jobs)
        from .frame import records_frame
        return records_frame(records, index=cases.index)
    if isinstance(cases, (str, bytes)) or hasattr(cases, "keys"):
        raise TypeError("cases must be an iterable of dicts or a DataFrame")
    return _core.run_many([_case(r) for r in cases], jobs)


def systems():
    """The binary systems: name, short name, components, and per mode the allowed range
    (minimum, maximum) and the default of every setting."""
    out = _core.systems()
    for s in out:
        s["short_name"] = _short(s["name"])
    return out


def phase_diagram(system, points=100):
    """Bubble and dew curves at 760 mmHg over points + 1 compositions, the pure boiling points
    and the azeotrope (None where there is none): a dict of numpy arrays and numbers."""
    if isinstance(points, bool) or not isinstance(points, _numbers.Integral):
        raise TypeError("points must be a whole number")
    return _core.phase_diagram(_system_name(system), int(points))


def sweep(setting, start, stop, points=21, system="Ethanol-Water System",
          mode="Lab Simulation", **settings):
    """Solves the column at `points` values of one setting from start to stop, the other
    settings held; a pandas DataFrame with the columns of the Design Insight page's CSV plus
    ideal_stages and R_over_R_min. Nothing is written and no run is counted."""
    import io

    import pandas

    unknown = sorted(set(settings) - set(SETTINGS))
    if unknown:
        raise TypeError(
            f"unknown setting(s) {', '.join(unknown)} (use {', '.join(SETTINGS)})")
    if not isinstance(setting, str):
        raise TypeError("setting must be a str")
    if isinstance(points, bool) or not isinstance(points, _numbers.Integral):
        raise TypeError("points must be a whole number")
    system = _system_name(system)
    mode = _mode_name(mode)
    base = _numbers_of(system, mode, settings, False)
    csv, ideal, ratio = _core.sweep(system, mode, base, setting, _text("start", start, False),
                                    _text("stop", stop, False), int(points))
    frame = pandas.read_csv(io.StringIO(csv), float_precision="round_trip")
    frame["ideal_stages"] = pandas.array(ideal, dtype="Int64")
    frame["R_over_R_min"] = ratio
    return frame


def plot_png(series, title="", xlabel="", ylabel="", xlim=None, ylim=None, width=800,
             height=500):
    """One panel of line series drawn in the program's plot style, as PNG bytes.

    series: dicts with x and y (sequences of numbers) and optionally label, line ("solid",
    "dashed", "none"), marker ("none", "circle", "square", "diamond", "cross") and colour
    ("#RRGGBB"). xlim, ylim: (low, high), or None to fit the data.
    """
    return _core.plot_png(list(series), title, xlabel, ylabel, xlim, ylim, width, height)


def _repr_png(self):
    return None if self.failed else self.figure_png()


def _repr(self):
    if self.failed:
        return f"<velmora.Run {self.system}, {self.mode}: failed, xB_check={self.xB_check!r}>"
    return (f"<velmora.Run {self.system}, {self.mode}: xD={self.xD:.4f} xB={self.xB:.4f} "
            f"closed={self.closed}>")


Run._repr_png_ = _repr_png
Run.__repr__ = _repr
