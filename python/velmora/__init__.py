"""Velmora from Python: binary distillation runs, batches, sweeps and phase diagrams.

The functions call the same C++ code as the window and the batch tool ``velmora-batch``;
``Run.to_dict()`` and the rows of ``run_many`` are the batch tool's JSON objects (their keys are
explained in the README's table "The JSON of a run").

    >>> import velmora
    >>> r = velmora.run("ethanol-water", R=3.0)
    >>> r.xD, r.closed

Systems and modes take the batch tool's names ("Ethanol-Water System", "Lab Simulation") or
the short forms "ethanol-water", "methanol-isopropanol", "lab", "design". Settings take the
batch tool's column names: F_Lh, zF, TF, R, Na, RP, Qreb_eff_set (see ``help(velmora.run)``
for units, ranges and defaults); omitted ones take the system's defaults. Importing velmora
does not import pandas or Dask.
"""

import numbers as _numbers
import sys as _sys

from . import _core
from ._version import __version__

Run = _core.Run

SETTINGS = tuple(_core.setting_columns)

_MODES = {"lab": "Lab Simulation", "design": "Design Simulation"}

# The systems' names, ranges and defaults are fixed: read once.
_SYSTEMS = _core.systems()

__all__ = ["Run", "SETTINGS", "__version__", "run", "design", "run_many", "systems", "phase_diagram",
           "sweep", "plot_png"]

# Names a user may reach for, and the setting each means. A column or keyword with one of these
# names (or a setting's name in other letter case) is an error naming the setting, never a
# silent default.
_ALIASES = {
    "stages": "Na", "n_stages": "Na", "nstages": "Na", "n": "Na", "trays": "Na",
    "reflux": "R", "reflux_ratio": "R", "rr": "R",
    "feed": "F_Lh", "f": "F_Lh", "feed_rate": "F_Lh", "f_l_h": "F_Lh",
    "xf": "zF", "z": "zF", "feed_composition": "zF",
    "tf_c": "TF", "t_feed": "TF", "feed_temperature": "TF",
    "reboiler_power": "RP", "reboiler_power_kw": "RP", "qreb": "RP", "q_reb": "RP",
    "reboiler_efficiency": "Qreb_eff_set", "reboiler_efficiency_pct": "Qreb_eff_set",
    "efficiency": "Qreb_eff_set", "eff": "Qreb_eff_set",
}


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


def _text(name, value):
    """The value as the text a cases file would hold: repr of a float reads back exactly."""
    if isinstance(value, bool):
        raise TypeError(f"{name} must be a number, not bool")
    if isinstance(value, _numbers.Integral):
        return str(int(value))
    if isinstance(value, _numbers.Real):
        return repr(float(value))
    raise TypeError(f"{name} must be a number, not {type(value).__name__} {value!r}")


def _meant(name):
    """The setting (or "system", "mode") a misspelled name stands for, or None."""
    if not isinstance(name, str):
        return None
    key = name.strip().lower()
    for known in (*SETTINGS, "system", "mode"):
        if key == known.lower() and name != known:
            return known
    return _ALIASES.get(key)


def _check_names(names, where):
    for name in names:
        meant = _meant(name)
        if meant is not None:
            raise ValueError(f'{where} "{name}" is not a setting: did you mean "{meant}"?')


def _settings_numbers(system, mode, settings):
    defaults = _defaults(system, mode)
    return [_text(key, settings[key] if settings.get(key) is not None else defaults[key])
            for key in SETTINGS]


def run(system, mode="lab", *, F_Lh=None, zF=None, TF=None, R=None, Na=None, RP=None,
        Qreb_eff_set=None, **unknown):
    if unknown:
        _unknown_keywords(unknown)
    return _run(system, mode, {"F_Lh": F_Lh, "zF": zF, "TF": TF, "R": R, "Na": Na, "RP": RP,
                               "Qreb_eff_set": Qreb_eff_set})


def _run(system, mode, settings):
    system = _system_name(system)
    mode = _mode_name(mode)
    return _core.run(system, mode, _settings_numbers(system, mode, settings))


def _settings_doc():
    """The settings with their units, and per system and mode the range and default."""
    lines = []
    for row in _core.setting_table:  # the captions and units the pages show
        key = row["key"]
        unit = row["unit"] or ("whole number" if row["whole"] else "dimensionless")
        lines.append(f"    {key}: {row['caption']} [{unit}], in steps of {row['step']:g}")
        for s in _SYSTEMS:
            parts = []
            for mode, table in s["modes"].items():
                lo, hi = table["ranges"][key]
                parts.append(f"{mode.split()[0]} {lo} to {hi}")
            default = s["modes"]["Lab Simulation"]["defaults"][key]
            lines.append(f"        {_short(s['name'])}: {', '.join(parts)}; default {default}")
    return "\n".join(lines)


run.__doc__ = f"""Runs the column once and returns a Run.

system: "ethanol-water" or "methanol-isopropanol" (or the batch tool's long names).
mode: "lab" (the narrow ranges of a laboratory column) or "design" (wide ones).
Settings, keyword only; None (or left out) takes the system's default, the same in both modes:

{_settings_doc()}

Raises ValueError naming the setting, the value and the allowed range for a value outside the
ranges of the mode and system, for a number of stages that is not whole (6.99 is refused, not
cut to 6), and for an unknown system or mode; TypeError for an unknown setting (naming the
setting a misspelling such as r= or stages= meant) or a value that is not a number (a str
such as "3" included).
"""


def _unknown_keywords(settings):
    """TypeError for keywords that are no setting, naming the setting a misspelling meant."""
    hints = []
    for name in sorted(settings):
        meant = _meant(name)
        hints.append(f'{name} (did you mean "{meant}"?)' if meant else name)
    raise TypeError(f"unknown setting(s) {', '.join(hints)} (use {', '.join(SETTINGS)})")


def design(system, mode="Lab Simulation", target="xD", value=None, vary="R", **settings):
    """Designs to a target: the cheapest value of `vary` ("R", "Na" or "RP": the least reflux,
    the fewest stages, the least reboiler power) within the mode's range whose closing run gives
    xD >= value (target="xD") or xB <= value (target="xB"), the other settings held.

    Returns the Run at the value found, with run.target a dict: key, value, vary, found (None
    when no value meets the target), reason (None when found; otherwise what is reachable and
    why) and evaluations (forward runs of the search). When none meets it, the Run is the one at
    the settings given. Raises ValueError for a target, value or setting that is not one.
    """
    unknown = {k: v for k, v in settings.items() if k not in SETTINGS}
    if unknown:
        _unknown_keywords(unknown)
    if not isinstance(target, str) or not isinstance(vary, str):
        raise TypeError("target and vary must be str")
    if isinstance(value, bool) or not isinstance(value, _numbers.Real):
        raise TypeError("value must be a number")
    system = _system_name(system)
    mode = _mode_name(mode)
    return _core.design(system, mode, _settings_numbers(system, mode, settings), target,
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


def _case(row, number):
    """The row as the core's case, or (system, mode, settings as given, error text)."""
    if not hasattr(row, "get") or not hasattr(row, "__getitem__") or not hasattr(row, "keys"):
        raise TypeError(f"a case must be a dict of settings, not {type(row).__name__}")
    _check_names(row.keys(), f"row {number}: column")
    system = row.get("system")
    mode = row.get("mode", "Lab Simulation")
    system = _system_name(system) if isinstance(system, str) else str(system)
    mode = _mode_name(mode) if isinstance(mode, str) else str(mode)
    defaults = _defaults(system, mode)
    given = {key: row[key] if key in row else defaults[key] for key in SETTINGS}
    values, problems = [], []
    for key in SETTINGS:
        value = given[key]
        if isinstance(value, str) or isinstance(value, bool) or not isinstance(
                value, _numbers.Real):
            problems.append(f'column "{key}": {value!r} is a {type(value).__name__}, '
                            f"not a number")
            values.append("0")
        else:
            values.append(_text(key, value))
    if problems:
        return (system, mode, given, "; ".join(problems))
    return _core._Case(system, mode, values, _target_of(row)), given


def _jobs(jobs):
    if isinstance(jobs, bool) or not isinstance(jobs, _numbers.Integral):
        raise TypeError("jobs must be a whole number")
    if jobs < 0 or jobs > 1024:
        raise ValueError(f"jobs {jobs}: a whole number from 0 to 1024 (0: one per core)")
    return int(jobs)


class _Progress:
    """A progress bar (tqdm where it is installed, else a line on standard error) fed with the
    number of items done."""

    def __init__(self, total, what):
        self.total, self.what, self.bar = total, what, None
        try:
            import warnings

            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                from tqdm.auto import tqdm
            self.bar = tqdm(total=total, desc=what, unit="run")
        except ImportError:
            self._line(0)

    def _line(self, done):
        _sys.stderr.write(f"\r{self.what}: {done}/{self.total} runs")
        _sys.stderr.flush()

    def __call__(self, done):
        if self.bar is not None:
            self.bar.update(done - self.bar.n)
        else:
            self._line(done)

    def close(self):
        if self.bar is not None:
            self.bar.close()
        else:
            _sys.stderr.write("\n")


def _with_progress(progress, total, what, call):
    if not progress:
        return call(None)
    shown = _Progress(total, what)
    try:
        return call(shown)
    finally:
        shown.close()


def run_many(cases, jobs=1, *, progress=False, stages=False):
    """Runs every case and returns the batch tool's JSON objects, in input order.

    cases: an iterable of dicts, or a pandas DataFrame, with the CSV columns (system, mode and
    the settings F_Lh, zF, TF, R, Na, RP, Qreb_eff_set, as in help(velmora.run); omitted
    settings take the defaults). A column named like a setting in other letters ("r", "NA") or
    by a known other name ("stages", "reflux", "RR") raises ValueError naming the setting; other
    columns are ignored. Values take the types run() takes: numbers, not texts.

    jobs: threads that solve at once (0: one per core); the result does not depend on it.
    progress: True shows a progress bar (tqdm where installed, else a line on standard error).
    stages: True returns (results, stage table): the stage table is a DataFrame with one row per
    stage of every usable run, with the columns case (the input's row label), run, stage, x, y,
    T (degC), section and efficiency.

    A case that cannot run gives {"run": None, "system", "mode", "settings", "error": text} in
    its place, its settings as given. Runs are numbered as one session numbers them: each usable
    run takes the next number. Given a DataFrame, returns a DataFrame (see velmora.frame) with
    the input's index. Ctrl-C stops it within a run's time (KeyboardInterrupt).
    A case with target ("xD" or "xB"), value and vary ("R", "Na", "RP"; default "R") columns is
    designed to that target as velmora.design does; its record carries "target".
    """
    jobs = _jobs(jobs)
    # pandas only when the caller has it: a module another thread is still importing has no
    # DataFrame yet, and a frame cannot have come from it.
    frame_type = getattr(_sys.modules.get("pandas"), "DataFrame", None)
    is_frame = isinstance(frame_type, type) and isinstance(cases, frame_type)
    if is_frame:
        _check_names(cases.columns, "column")
        labels = list(cases.index)
        rows = cases.to_dict("records")
    else:
        if isinstance(cases, (str, bytes)) or hasattr(cases, "keys"):
            raise TypeError("cases must be an iterable of dicts or a DataFrame")
        rows = list(cases)
        labels = list(range(len(rows)))
    prepared = [_case(r, i + 1) for i, r in enumerate(rows)]
    runnable = [p[0] for p in prepared if len(p) == 2]
    tables = [] if stages else None
    records = _with_progress(progress, len(runnable), "run_many", lambda shown: _core.run_many(
        runnable, jobs, shown, tables))
    out, done = [], iter(records)
    stage_of = iter(tables) if stages else None
    stage_rows = []
    for label, p in zip(labels, prepared):
        if len(p) == 4:
            system, mode, given, error = p
            out.append({"run": None, "system": system, "mode": mode, "settings": given,
                        "error": error})
            continue
        record = next(done)
        if "error" in record:
            record["settings"] = p[1]
        out.append(record)
        if stages:
            table = next(stage_of)
            if table is not None:
                stage_rows.append((label, record["run"], table))
    if is_frame:
        from .frame import records_frame
        out = records_frame(out, index=cases.index)
    if stages:
        from .frame import stage_frame
        return out, stage_frame(stage_rows)
    return out


def systems():
    """The binary systems: name, short name, components, and per mode the allowed range
    (minimum, maximum) and the default of every setting (units in help(velmora.run))."""
    out = _core.systems()
    for s in out:
        s["short_name"] = _short(s["name"])
    return out


def phase_diagram(system, points=100):
    """Bubble and dew curves at 760 mmHg over points + 1 compositions, the pure boiling points
    and the azeotrope (None where there is none): a dict of numpy arrays and numbers.

    x, y: mole fractions of the more volatile component in the liquid and the vapour;
    T_bubble, T_dew, boiling_points and the azeotrope's T in degC.
    """
    if isinstance(points, bool) or not isinstance(points, _numbers.Integral):
        raise TypeError("points must be a whole number")
    return _core.phase_diagram(_system_name(system), int(points))


def sweep(setting, start, stop, points=21, system="ethanol-water", mode="lab", *,
          progress=False, F_Lh=None, zF=None, TF=None, R=None, Na=None, RP=None,
          Qreb_eff_set=None, **unknown):
    """Solves the column at `points` values of one setting from start to stop, the other
    settings held (None: the system's default); nothing is written and no run is counted.

    setting: one of F_Lh, zF, TF, R, Na, RP, Qreb_eff_set (units and ranges in
    help(velmora.run)); the values are rounded to the entry's precision, and the number of
    stages takes whole numbers without repeats.

    Returns a pandas DataFrame with run_many's column names: the swept setting, failed, closed,
    xD, xB, D, B (mol/s), Qc, Qr (kW), R_min, R_over_R_min, ideal_stages (Int64, missing where
    the ideal staircase stops above xB), then system, mode and the settings held. A failed
    point has missing results. progress=True shows a progress bar; Ctrl-C stops the sweep
    within a point's time.
    """
    import pandas

    if unknown:
        _unknown_keywords(unknown)
    if not isinstance(setting, str):
        raise TypeError("setting must be a str")
    meant = _meant(setting)
    if meant is not None and meant in SETTINGS:
        raise ValueError(f'setting "{setting}" is not a setting: did you mean "{meant}"?')
    if isinstance(points, bool) or not isinstance(points, _numbers.Integral):
        raise TypeError("points must be a whole number")
    system = _system_name(system)
    mode = _mode_name(mode)
    held = {"F_Lh": F_Lh, "zF": zF, "TF": TF, "R": R, "Na": Na, "RP": RP,
            "Qreb_eff_set": Qreb_eff_set}
    base = _settings_numbers(system, mode, held)
    points = int(points)
    result = _with_progress(progress, points, "sweep", lambda shown: _core.sweep(
        system, mode, base, setting, _text("start", start), _text("stop", stop), points, shown))
    settings = result.pop("settings")
    frame = pandas.DataFrame(result)
    frame["closed"] = pandas.array(result["closed"], dtype="boolean")
    frame["ideal_stages"] = pandas.array(result["ideal_stages"], dtype="Int64")
    if setting == "Na":
        frame["Na"] = frame["Na"].astype("int64")
    frame["system"] = system
    frame["mode"] = mode
    for key in SETTINGS:
        if key != setting:
            frame[key] = settings[key]
    return frame


def plot_png(series, title="", xlabel="", ylabel="", xlim=None, ylim=None, width=800,
             height=500):
    """One panel of line series drawn in the program's plot style, as PNG bytes.

    series: dicts with x and y (sequences of numbers) and optionally label, line ("solid",
    "dashed", "none"), marker ("none", "circle", "square", "diamond", "cross") and colour
    ("#RRGGBB"). xlim, ylim: (low, high), or None to fit the data. width, height: pixels.
    """
    return _core.plot_png(list(series), title, xlabel, ylabel, xlim, ylim, width, height)


# ---- Run: display, pickling, stage table and the documentation of its properties ----

def _repr_png(self):
    return None if self.failed else self.figure_png()


def _repr(self):
    s = self.settings
    head = (f"<velmora.Run run {self._run_number}: {self.system}, {self.mode}, "
            f"R={s['R']!r} Na={s['Na']!r}")
    if self.failed:
        reason = getattr(self, "failure_reason", None)
        why = f": {reason}" if reason else f", xB_check={self.xB_check!r}"
        return f"{head}: failed{why}>"
    return (f"{head}: xD={self.xD:.4f} xB={self.xB:.4f} closed={self.closed} "
            f"({self.to_dict()['closure']})>")


def _restore(system, mode, settings, run_number, runtime, log, record_text):
    numbers = [_text(key, settings[key]) for key in SETTINGS]
    return _core._restore_run(system, mode, numbers, run_number, runtime, log, record_text)


def _reduce(self):
    return (_restore, (self.system, self.mode, self.settings, self._run_number, self.runtime,
                       self.log, self._record_text()))


def _stages(self):
    """The stages of the run, top to bottom, as a pandas DataFrame: stage (1 at the top, the
    reboiler last), x and y (liquid and vapour mole fractions of the more volatile component),
    T (the liquid's bubble point, degC), section ("rectifying" or "stripping": which operating
    line and efficiency the stage takes) and efficiency (the stage's efficiency, a fraction).
    Empty for a failed run."""
    import pandas

    table = self._stage_table()
    frame = pandas.DataFrame(table)
    frame["section"] = frame["section"].astype("category")
    return frame


Run._repr_png_ = _repr_png
Run.__repr__ = _repr
Run.__reduce__ = _reduce
Run.stages = _stages

# Units and meanings of the Run's properties (NaN or None where a failed run has no value).
_PROPERTY_DOCS = {
    "system": "The binary system's name, e.g. \"Ethanol-Water System\".",
    "mode": "\"Lab Simulation\" or \"Design Simulation\".",
    "settings": "The run's settings as read: a dict of F_Lh (L/h), zF (mol/mol), TF (degC), R, "
                "Na (stages), RP (kW), Qreb_eff_set (%).",
    "failed": "True when the solution is unusable (the window's \"Invalid Settings, "
              "Simulation Failed!\"): the results are then NaN or None.",
    "closed": "True when the stepped column reaches the bottoms composition (|xB_check| at most "
              "the closing bound).",
    "xB_check": "The bottoms closure: xB minus the last stage's liquid (mol/mol); near 0 for a "
                "closed column.",
    "warnings": "Plain sentences about a usable run whose numbers are doubtful (list of str).",
    "xD": "Distillate mole fraction of the more volatile component (mol/mol).",
    "xB": "Bottoms mole fraction of the more volatile component (mol/mol).",
    "D": "Distillate flow (mol/s).",
    "B": "Bottoms flow (mol/s).",
    "Qc": "Condenser duty (kW).",
    "Qr": "Reboiler duty (kW).",
    "feed_stage": "Optimum feed stage, counted from the top (int; None for a failed run).",
    "R_min": "Minimum reflux ratio at this feed and xD (dimensionless).",
    "pinch_x": "Liquid mole fraction where the minimum-reflux line touches the equilibrium "
               "curve (mol/mol).",
    "pinch_kind": "Where the minimum-reflux pinch lies: \"feed\", \"rectifying\" or "
                  "\"stripping\" (None without one).",
    "N_min": "Minimum number of ideal stages at total reflux (int).",
    "ideal_stages": "Ideal (equilibrium) stages the run's xD and xB need at its R (int; None "
                    "where the ideal staircase stops above xB).",
    "overall_efficiency": "Ideal stages divided by the real stages (a fraction).",
    "runtime": "Seconds the run took, from reading the settings to the derived results.",
    "log": "The run's diagnostic lines (stage efficiencies, xB_check, time); nothing is "
           "printed.",
    "stage_x": "Liquid mole fraction of every stage, top to bottom (numpy array, mol/mol).",
    "stage_y": "Vapour mole fraction of every stage, top to bottom (numpy array, mol/mol).",
    "stage_T": "Temperature of every stage, top to bottom (numpy array, degC).",
    "ideal_x": "Liquid corners of the ideal staircase (numpy array, mol/mol).",
    "ideal_y": "Vapour corners of the ideal staircase (numpy array, mol/mol).",
    "failure_reason": "Why a failed run failed, in the window's words, with the setting to "
                      "move (None for a usable run).",
}
for _name, _doc in _PROPERTY_DOCS.items():
    _prop = getattr(Run, _name, None)
    if isinstance(_prop, property):
        setattr(Run, _name, property(_prop.fget, doc=_doc))
del _name, _doc, _prop
