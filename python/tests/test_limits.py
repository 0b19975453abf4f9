"""Limits that end in an exception, never in a hung or killed interpreter: long series in
plot_png, a process out of threads when a figure is drawn, pandas half imported by another
thread."""

import os
import subprocess
import sys
import types

import numpy
import pytest

import velmora

PNG = b"\x89PNG\r\n\x1a\n"


def test_a_long_noisy_line_is_thinned_to_what_the_picture_shows():
    # 100,000 points crossing each other everywhere: drawn whole, this takes minutes.
    x = numpy.linspace(0, 1, 100_000)
    y = numpy.random.default_rng(7).normal(size=x.size)
    y[50_000] = numpy.nan  # a gap stays a gap
    png = velmora.plot_png([{"x": x, "y": y}], width=400, height=300)
    assert png.startswith(PNG)


@pytest.mark.parametrize("series, said", [
    ({"marker": "circle"}, "with markers"),
    ({"reverse": True}, "not in order"),
])
def test_series_it_cannot_thin_are_refused_past_four_points_a_pixel_column(series, said):
    x = numpy.linspace(0, 1, 4 * 400 + 1)
    if series.pop("reverse", False):
        x = x[::-1]
    series.update(x=x, y=numpy.sin(40 * x))
    with pytest.raises(ValueError, match=said):
        velmora.plot_png([series], width=400, height=300)
    # At the limit it is drawn as given.
    series.update(x=x[:1600], y=numpy.sin(40 * x[:1600]))
    assert velmora.plot_png([series], width=400, height=300).startswith(PNG)


def test_run_many_while_another_thread_is_still_importing_pandas(monkeypatch):
    # What sys.modules holds while pandas is half imported: a module without DataFrame yet.
    monkeypatch.setitem(sys.modules, "pandas", types.ModuleType("pandas"))
    records = velmora.run_many([{"system": "ethanol-water"}])
    assert records[0]["run"] == 1


# A process that may start no thread at all (a limit of one process for its user, as an
# unprivileged user: the limit does not bind root) says why it draws no figure; the fonts'
# threads would otherwise end the interpreter.
OUT_OF_THREADS = """
import os, resource, sys, velmora
run = velmora.run("ethanol-water")
if sys.argv[1] == "after run_many":
    velmora.run_many([{"system": "ethanol-water"}] * 4, jobs=2)
if os.geteuid() == 0:
    os.setgid(65534)
    os.setuid(65534)
resource.setrlimit(resource.RLIMIT_NPROC, (1, 1))
try:
    print(run.figure_png(width=400, height=300)[:4])
except RuntimeError as e:
    print("RuntimeError:", e)
"""


@pytest.mark.parametrize("before", ["after run_many", "first figure"])
def test_a_figure_without_threads_to_start_is_refused_with_a_reason(before):
    said = "RuntimeError: cannot draw the figure: cannot set up the text of pictures"
    done = subprocess.run([sys.executable, "-c", OUT_OF_THREADS, before], capture_output=True,
                          text=True, timeout=300, env=dict(os.environ, HOME="/tmp"))
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip().startswith(said), done.stdout + done.stderr
