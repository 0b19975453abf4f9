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

import difflib as _difflib
import numbers as _numbers
import sys as _sys

from . import _core
from ._version import __version__

Run = _core.Run

SETTINGS = tuple(_core.setting_columns)

_MODES = {"lab": "Lab Simulation", "design": "Design Simulation"}

# The built-in systems' names, ranges and defaults are fixed: read once. The library's pairs and
# users' files are looked up by name when asked for.
_BUILT_IN = [r["name"] for r in _core.system_rows() if r["origin"] == "built-in"]
_SYSTEMS = [s for s in _core.systems() if s["name"] in _BUILT_IN]

__all__ = ["Run", "SETTINGS", "__version__", "run", "design", "run_many", "systems", "phase_diagram",
           "sweep", "plot_png", "flat_frame", "PhaseDiagram", "load_system"]

# The columns of a cases table besides the settings: where a run happens, and a target to design
# to (the batch tool's --target and --vary for one row).
_PLACE_COLUMNS = ("system", "mode")
_TARGET_COLUMNS = ("target", "value", "vary")

# Names a user may reach for, and the setting each means. A column or keyword with one of these
# names (or a setting's name in other letter case) is an error naming the setting, never a
# silent default.
_ALIASES = {
    "stages": "Na", "n_stages": "Na", "nstages": "Na", "n": "Na", "trays": "Na", "n_trays": "Na",
    "number_of_trays": "Na", "plates": "Na", "n_plates": "Na",
    "reflux": "R", "reflux_ratio": "R", "rr": "R",
    "feed": "F_Lh", "f": "F_Lh", "feed_rate": "F_Lh", "feed_flow": "F_Lh",
    "xf": "zF", "z": "zF", "feed_composition": "zF", "feed_mole_fraction": "zF",
    "tf_c": "TF", "t_feed": "TF", "feed_temperature": "TF",
    "reboiler_power": "RP", "reboiler_power_kw": "RP", "qreb": "RP", "q_reb": "RP",
    "reboiler_duty": "RP",
    "reboiler_efficiency": "Qreb_eff_set", "reboiler_efficiency_pct": "Qreb_eff_set",
    "efficiency": "Qreb_eff_set", "eff": "Qreb_eff_set",
}


def _folded(name):
    """A name without case, spaces or punctuation: "Reflux Ratio", "reflux_ratio" and
    "REFLUX-RATIO" fold alike."""
    return "".join(c for c in name.lower() if c.isalnum())


def _caption(key):
    return next(row["caption"] for row in _core.setting_table if row["key"] == key)


# Every folded name a user may reach for, and the column it means: the columns themselves, the
# window's captions and the aliases.
_FOLDED = {_folded(k): k for k in (*SETTINGS, *_PLACE_COLUMNS, *_TARGET_COLUMNS)}
_FOLDED.update({_folded(row["caption"]): row["key"] for row in _core.setting_table})
_FOLDED.update({_folded(alias): key for alias, key in _ALIASES.items()})


def _short(name):
    return name.lower().removesuffix(" system")


def _system_name(system):
    if not isinstance(system, str):
        raise TypeError(f"system must be a str, not {type(system).__name__}")
    for s in _SYSTEMS:
        if system == s["name"] or system.lower() == _short(s["name"]):
            return s["name"]
    # Any pair by its compounds' names or CAS numbers, or a loaded file's system.
    found = _core.system_name(system)
    return system if found is None else found  # the core's message names the known systems


def _system_record(system):
    for s in _SYSTEMS:
        if s["name"] == system:
            return s
    return next((s for s in _core.systems() if s["name"] == system), None)


def _mode_name(mode):
    if not isinstance(mode, str):
        raise TypeError(f"mode must be a str, not {type(mode).__name__}")
    return _MODES.get(mode.lower(), mode)


def _defaults(system, mode):
    s = _system_record(system)
    if s is not None:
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
    """The column (a setting, "system", "mode", "target", "value" or "vary") a name that is none
    of them stands for, or None: the same name in other letters, a caption of the window, a
    known other name, or the nearest spelling."""
    if not isinstance(name, str) or name in _FOLDED.values():
        return None
    key = _folded(name)
    if key in _FOLDED:
        return _FOLDED[key]
    # A shortened name ("Feed Temp", "reboiler_eff") begins one of the known ones.
    if len(key) >= 4:
        longer = sorted(k for k in _FOLDED if k.startswith(key))
        if longer:
            return _FOLDED[longer[0]]
    near = _difflib.get_close_matches(key, list(_FOLDED), n=1, cutoff=0.75)
    return _FOLDED[near[0]] if near else None


def _did_you_mean(meant):
    if meant in SETTINGS:
        return f'did you mean "{meant}" ({_caption(meant)})?'
    return f'did you mean "{meant}"?'


def _pass_through(names):
    """The user's extra columns to carry through, checked: never a column velmora reads or
    writes."""
    if names is None:
        return ()
    if isinstance(names, (str, bytes)) or not hasattr(names, "__iter__"):
        raise TypeError("pass_through takes a list of column names")
    names = tuple(names)
    for name in names:
        if name in _FOLDED.values() or name in _record_keys() or name in ("settings", "error"):
            raise ValueError(f'pass_through "{name}": velmora reads or writes that column')
    return names


def _check_names(names, where, kept=()):
    """ValueError for the first column that is no setting, place, target column or kept one,
    naming the column it most likely means."""
    for name in names:
        if name in kept or (isinstance(name, str) and name in _FOLDED.values()):
            continue
        meant = _meant(name)
        if meant is not None:
            raise ValueError(f'{where} "{name}" is not a setting: {_did_you_mean(meant)}')
        raise ValueError(
            f'{where} "{name}" is not a setting ({", ".join(SETTINGS)}), a target column '
            f'(target, value, vary), system or mode; to keep it in the results, pass '
            f'pass_through=[{name!r}]')


_RECORD_KEYS = []


def _record_keys():
    """The keys of a usable run's record."""
    if not _RECORD_KEYS:
        s = _SYSTEMS[0]
        case = _core._Case(s["name"], "Lab Simulation", _settings_numbers(s["name"],
                                                                          "Lab Simulation", {}))
        _RECORD_KEYS.extend(_core.run_many([case], 1)[0])
    return _RECORD_KEYS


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
        lines.append(f"    {key}: {row['caption']} [{unit}]")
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
Settings, keyword only, used as given (not rounded to the window's steps); None (or left out)
takes the system's default, the same in both modes:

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


def design(system, mode="lab", *, target="xD", value, vary="R", F_Lh=None, zF=None, TF=None,
           R=None, Na=None, RP=None, Qreb_eff_set=None, **unknown):
    """Designs to a target: the cheapest value of `vary` ("R", "Na" or "RP": the least reflux,
    the fewest stages, the least reboiler power) within the mode's range whose closing run gives
    xD >= value (target="xD") or xB <= value (target="xB"), the other settings held.

    system, mode and the settings as for velmora.run (help(velmora.run)); value (required): the
    wanted mole fraction, between 0 and 1.

    Returns the Run at the value found, with run.target a dict: key, value, vary, found (None
    when no value meets the target), reason (None when found; otherwise what is reachable and
    why) and evaluations (forward runs of the search). When none meets it, the Run is the one at
    the settings given. Raises ValueError for a target, value or setting that is not one,
    TypeError for a value that is not a number. Ctrl-C stops the search between its runs
    (KeyboardInterrupt).
    """
    if unknown:
        _unknown_keywords(unknown)
    if not isinstance(target, str) or not isinstance(vary, str):
        raise TypeError("target and vary must be str")
    if isinstance(value, bool) or not isinstance(value, _numbers.Real):
        raise TypeError(f"value must be a number, not {type(value).__name__} {value!r}")
    system = _system_name(system)
    mode = _mode_name(mode)
    settings = {"F_Lh": F_Lh, "zF": zF, "TF": TF, "R": R, "Na": Na, "RP": RP,
                "Qreb_eff_set": Qreb_eff_set}
    return _core.design(system, mode, _settings_numbers(system, mode, settings), target,
                        float(value), vary)


def _missing(value):
    return value is None or (isinstance(value, float) and value != value)


def _target_of(row, problems):
    """The row's (target, value, vary), or None where it names no target; what is wrong with
    them goes to problems."""
    target = row.get("target")
    if _missing(target):
        return None
    value = row.get("value")
    vary = row.get("vary", "R")
    if _missing(value):
        problems.append(f'column "value": no value for the target "{target}"')
    elif isinstance(value, (str, bool)) or not isinstance(value, _numbers.Real):
        problems.append(f'column "value": {value!r} is a {type(value).__name__}, not a number')
    for key, text in (("target", target), ("vary", vary)):
        if not _missing(text) and not isinstance(text, str):
            problems.append(f'column "{key}": {text!r} is a {type(text).__name__}, not a text')
    if problems:
        return None
    return (target, float(value), "R" if _missing(vary) else vary)


def _case(row, number, kept):
    """The row as the core's case, or (system, mode, settings as given, error text)."""
    if not hasattr(row, "get") or not hasattr(row, "__getitem__") or not hasattr(row, "keys"):
        raise TypeError(f"a case must be a dict of settings, not {type(row).__name__}")
    _check_names(row.keys(), f"row {number}: column", kept)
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
    target = _target_of(row, problems)
    if problems:
        return (system, mode, given, "; ".join(problems))
    return _core._Case(system, mode, values, target), given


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


def run_many(cases, jobs=1, *, progress=False, stages=False, pass_through=None):
    """Runs every case and returns the batch tool's JSON objects, in input order.

    cases: an iterable of dicts, or a pandas DataFrame, with the CSV columns (system, mode and
    the settings F_Lh, zF, TF, R, Na, RP, Qreb_eff_set, as in help(velmora.run); omitted
    settings take the defaults; target, value, vary to design to a target). Any other column
    raises ValueError naming it and the setting it most likely means ("r", "Reflux Ratio",
    "n_trays": did you mean "R"/"Na"?): nothing falls back to a default unseen. Values take the
    types run() takes: numbers, not texts.

    pass_through: names of the user's own columns (labels, notes) to carry into the results
    unchanged: as the last columns of a DataFrame, as keys of each record.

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
    kept = _pass_through(pass_through)
    # pandas only when the caller has it: a module another thread is still importing has no
    # DataFrame yet, and a frame cannot have come from it.
    frame_type = getattr(_sys.modules.get("pandas"), "DataFrame", None)
    is_frame = isinstance(frame_type, type) and isinstance(cases, frame_type)
    if is_frame:
        _check_names(cases.columns, "column", kept)
        missing = [name for name in kept if name not in cases.columns]
        if missing:
            raise ValueError(f"pass_through names no column of the cases: {missing!r}")
        labels = list(cases.index)
        rows = cases.drop(columns=list(kept)).to_dict("records")
    else:
        if isinstance(cases, (str, bytes)) or hasattr(cases, "keys"):
            raise TypeError("cases must be an iterable of dicts or a DataFrame")
        rows = list(cases)
        labels = list(range(len(rows)))
    prepared = [_case(r, i + 1, kept) for i, r in enumerate(rows)]
    runnable = [p[0] for p in prepared if len(p) == 2]
    tables = [] if stages else None
    records = _with_progress(progress, len(runnable), "run_many", lambda shown: _core.run_many(
        runnable, jobs, shown, tables))
    out, done = [], iter(records)
    stage_of = iter(tables) if stages else None
    stage_rows = []
    for row, label, p in zip(rows, labels, prepared):
        if len(p) == 4:
            system, mode, given, error = p
            out.append({"run": None, "system": system, "mode": mode, "settings": given,
                        "error": error})
        else:
            record = next(done)
            if "error" in record:
                record["settings"] = p[1]
            out.append(record)
        if kept and not is_frame:
            out[-1].update({name: row.get(name) for name in kept})
        if len(p) == 4:
            continue
        if stages:
            table = next(stage_of)
            if table is not None:
                stage_rows.append((label, record["run"], table))
    if is_frame:
        from .frame import records_frame
        out = records_frame(out, index=cases.index)
        for name in kept:
            out[name] = cases[name].array
    if stages:
        from .frame import stage_frame
        return out, stage_frame(stage_rows)
    return out


def systems():
    """The binary systems as a pandas DataFrame, one row each: the built-ins first, then the
    library's pairs, then those loaded with load_system. Columns: name, short_name,
    component_1 (the more volatile: lower normal boiling point), component_2, cas_1, cas_2,
    origin ("built-in", "library" or "user file"), file, settings_rule (how a pair's feed
    ranges and defaults were chosen from its data; empty for the built-ins), and modes: per
    mode the allowed range (minimum, maximum) and the default of every setting (units in
    help(velmora.run))."""
    import pandas
    modes = {s["name"]: s["modes"] for s in _core.systems()}
    rows = _core.system_rows()
    for r in rows:
        r["modes"] = modes[r["name"]]
        if r["origin"] == "built-in":
            r["short_name"] = _short(r["name"])
    return pandas.DataFrame(rows, columns=["name", "short_name", "component_1", "component_2",
                                           "cas_1", "cas_2", "origin", "file", "settings_rule",
                                           "modes"])


def load_system(path):
    """Reads a system file (docs/systems.md), adds its system and returns its name, which
    system= then takes. A file that cannot be read raises ValueError naming the line, the
    field and the reason, and nothing changes. Loading the same file again is harmless."""
    return _core.load_system(str(path))


class PhaseDiagram(dict):
    """Bubble and dew curves at 760 mmHg, ready for pandas.DataFrame(diagram): the columns x,
    T_bubble, y and T_dew (numpy arrays, points + 1 rows); the rest as attributes (and by key,
    as in the batch tool's --phase-diagram object): system, boiling_points (degC, the more
    volatile component first) and azeotrope ({"x", "T"} or None)."""

    def __init__(self, core):
        super().__init__((key, core[key]) for key in ("x", "T_bubble", "y", "T_dew"))
        self.system = core["system"]
        self.boiling_points = core["boiling_points"]
        self.azeotrope = core["azeotrope"]

    def __missing__(self, key):
        if key in ("system", "boiling_points", "azeotrope"):
            return getattr(self, key)
        raise KeyError(key)

    def __reduce__(self):
        return (PhaseDiagram, (dict(self, system=self.system, boiling_points=self.boiling_points,
                                    azeotrope=self.azeotrope),))


def phase_diagram(system, points=100):
    """Bubble and dew curves at 760 mmHg over points + 1 compositions (points: 1 to 100000),
    the pure boiling points and the azeotrope: a PhaseDiagram, which pandas.DataFrame takes as
    the table of x, T_bubble, y and T_dew, with system, boiling_points and azeotrope (None where
    there is none) as attributes and keys.

    x, y: mole fractions of the more volatile component in the liquid and the vapour;
    T_bubble, T_dew, boiling_points and the azeotrope's T in degC.
    """
    if isinstance(points, bool) or not isinstance(points, _numbers.Integral):
        raise TypeError("points must be a whole number")
    if not 1 <= points <= 100000:
        raise ValueError(f"points {points}: a whole number from 1 to 100000")
    return PhaseDiagram(_core.phase_diagram(_system_name(system), int(points)))


def sweep(setting, start, stop, points=21, system="ethanol-water", mode="lab", *,
          progress=False, F_Lh=None, zF=None, TF=None, R=None, Na=None, RP=None,
          Qreb_eff_set=None, **unknown):
    """Solves the column at `points` values of one setting from start to stop, the other
    settings held (None: the system's default); nothing is written and no run is counted.

    setting: one of F_Lh, zF, TF, R, Na, RP, Qreb_eff_set (units and ranges in
    help(velmora.run)); the values are rounded to the entry's precision, and the number of
    stages takes whole numbers without repeats.

    Returns a pandas DataFrame with run_many's column names and types: the swept setting
    (float64, as every setting), failed and closed (boolean), xD, xB, D, B (mol/s), Qc, Qr (kW),
    R_min, R_over_R_min, ideal_stages (Int64, missing where the ideal staircase stops above xB),
    then system, mode and the settings held. A failed point has missing results.
    progress=True shows a progress bar; Ctrl-C stops the sweep within a point's time.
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
    frame[setting] = frame[setting].astype("float64")
    frame["failed"] = pandas.array(result["failed"], dtype="boolean")
    frame["closed"] = pandas.array(result["closed"], dtype="boolean")
    frame["ideal_stages"] = pandas.array(result["ideal_stages"], dtype="Int64")
    frame["system"] = system
    frame["mode"] = mode
    for key in SETTINGS:
        if key != setting:
            frame[key] = float(settings[key])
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

def flat_frame(results):
    """A table of run_many (or velmora.dask.run_frame) with one plain value per cell, for a CSV
    that other programs read: the list columns (the profiles and staircases, which
    run_many(..., stages=True) gives as a long table) left out, the warnings joined into one
    text, and a design's target spread into target_key, target_value, target_vary,
    target_found, target_reason and target_evaluations."""
    import pandas

    lists = [c for c in results.columns if c in _LIST_COLUMNS]
    flat = results.drop(columns=lists + ["target"] * ("target" in results.columns))
    if "warnings" in results.columns:
        flat["warnings"] = [" ".join(w) if isinstance(w, list) else None
                            for w in results["warnings"]]
    if "target" in results.columns:
        targets = [t if isinstance(t, dict) else {} for t in results["target"]]
        for part, dtype in (("key", "object"), ("value", "float64"), ("vary", "object"),
                            ("found", "float64"), ("reason", "object"),
                            ("evaluations", "Int64")):
            values = [t.get(part) for t in targets]
            flat[f"target_{part}"] = pandas.array(
                [float("nan") if v is None and dtype == "float64" else v for v in values],
                dtype=dtype)
    return flat


# The record keys that hold a list per run (a stage profile, a staircase, a point).
_LIST_COLUMNS = ("xint", "xT", "yT", "TT", "xp", "yp", "xpe", "ype")


# ---- Run: display, comparison, pickling, stage table and the documentation of its
# properties ----

def _repr_png(self):
    return None if self.failed else self.figure_png()


def _repr(self):
    s = self.settings
    number = self.to_dict()["run"]
    head = (f"<velmora.Run{'' if number is None else f' run {number}'}: {self.system}, "
            f"{self.mode}, R={s['R']!r} Na={s['Na']!r}")
    if self.failed:
        reason = getattr(self, "failure_reason", None)
        why = f": {reason}" if reason else f", xB_check={self.xB_check!r}"
        return f"{head}: failed{why}>"
    return (f"{head}: xD={self.xD:.4f} xB={self.xB:.4f} closed={self.closed} "
            f"({self.to_dict()['closure']})>")


def _eq(self, other):
    if not isinstance(other, Run):
        return NotImplemented
    return self._record_text() == other._record_text() and self.log == other.log


def _hash(self):
    return hash((self._record_text(), self.log))


def _pixels(width, height):
    """The figure's size as whole numbers of pixels, checked: TypeError or ValueError."""
    for name, value in (("width", width), ("height", height)):
        if isinstance(value, bool) or not isinstance(value, _numbers.Integral):
            raise TypeError(f"{name} must be a whole number of pixels, not "
                            f"{type(value).__name__} {value!r}")
    if not (16 <= width <= 10000 and 16 <= height <= 10000):
        raise ValueError(f"figure size {width} x {height} pixels: each side must be 16 to 10000")
    return int(width), int(height)


def _figure_png(self, width=1200, height=600):
    """The run's three-panel figure as PNG bytes of width x height pixels (whole numbers, 16
    to 10000), made in memory; ValueError for a failed run."""
    return self._figure_png(*_pixels(width, height))


def _figure_layout(self, width=1200, height=600):
    """Where figure_png(width, height) puts things, in pixels from the top left:
    {"panels": [{"axes": [x, y, w, h], "legends": [[x, y, w, h], ...], "notes": [...],
    "points": [[x, y], ...]}]}, points being every drawn marker and line vertex; ValueError for
    a failed run."""
    return self._figure_layout(*_pixels(width, height))


# What a pickled run holds. A system read from a user's file carries its file's text under
# "system" (empty for the shipped ones); "format" tells the layouts apart.
_STATE_FORMAT = 1


def _reduce(self):
    target = self.target
    state = {
        "format": _STATE_FORMAT,
        "velmora": __version__,
        "model": _core.model_digest(),
        "system": {"name": self.system, "text": _core.system_text(self.system)},
        "mode": self.mode,
        "settings": self.settings,
        "target": None if target is None else {k: target[k] for k in ("key", "value", "vary")},
        "results": self._state(),
    }
    return (_restore, (state,))


def _restore(state):
    """A pickled run back. Its system, mode, settings and target are checked as a call's are;
    its results are taken as stored when this build is the version and solves the model that
    made them, and otherwise solved again and refused where they differ."""
    if not isinstance(state, dict) or state.get("format") != _STATE_FORMAT:
        found = state.get("format") if isinstance(state, dict) else type(state).__name__
        raise ValueError(f"a pickled run of layout {found!r}: this velmora reads layout "
                         f"{_STATE_FORMAT}")
    if state["system"].get("text"):  # a user's system travels with its run
        _core.load_system_text(state["system"]["text"], state["system"]["name"])
    system = _system_name(state["system"]["name"])
    if _core.system_name(system) is None:
        raise ValueError(f'the pickled run\'s system "{system}" is not one of this velmora\'s '
                         f'({", ".join(s["name"] for s in _SYSTEMS)}, the library\'s pairs)')
    mode = _mode_name(state["mode"])
    numbers = [_text(key, state["settings"][key]) for key in SETTINGS]
    target = state["target"]
    if target is not None:
        if isinstance(target["value"], bool) or not isinstance(target["value"], _numbers.Real):
            raise TypeError("the pickled run's target value is not a number")
        target = (target["key"], float(target["value"]), target["vary"])
    trusted = state["velmora"] == __version__ and state["model"] == _core.model_digest()
    return _core._restore_run(system, mode, numbers, target, state["results"], trusted)


def _stages(self):
    """The stages of the run, top to bottom, as a pandas DataFrame: stage (1 at the top, the
    reboiler last), x and y (liquid and vapour mole fractions of the more volatile component),
    T (the liquid's bubble point, degC), section ("rectifying" or "stripping": which operating
    line and efficiency the stage takes) and efficiency (the stage's efficiency, a fraction).
    The columns and types of run_many(..., stages=True)'s table. Empty for a failed run."""
    from .frame import stage_frame

    return stage_frame([(None, None, self._stage_table())]).drop(columns=["case", "run"])


Run._repr_png_ = _repr_png
Run.__repr__ = _repr
Run.__eq__ = _eq
Run.__hash__ = _hash
Run.__reduce__ = _reduce
Run.figure_png = _figure_png
Run.figure_layout = _figure_layout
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
              "1e-6).",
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
