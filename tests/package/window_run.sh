#!/usr/bin/env bash
# Under an X server of its own: starts the window, checks its class, moves the keyboard focus
# with Tab until Return runs the simulation, and waits for the run's workbook and the plots.
# Each wait is for a state, bounded only to end a run that hangs (ten minutes).
#   window_run.sh VELMORA WORKBOOK
# Xvfb is started here rather than by xvfb-run, which needs a working /dev/null.
set -uo pipefail
velmora="$1" workbook="$2"
scratch="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
pid=""
finish() {
  [[ -n "$pid" ]] && kill "$pid" && wait "$pid"
  kill "$xvfb" && wait "$xvfb"
  rm -rf "$scratch"
}
trap finish EXIT
for _ in $(seq 6000); do
  [[ -s "$scratch/display" ]] && break
  sleep 0.1
done
[[ -s "$scratch/display" ]] || { echo "Xvfb did not start"; cat "$scratch/xvfb.log"; exit 1; }
export DISPLAY=":$(head -1 "$scratch/display")"

# The window's start: it shows its main window, or it stops (its status and output are shown).
# Once on a busy machine it stopped at start with no output; a start that stops before its
# window is shown is said and tried once more, so that a second stop fails the test.
window=""
for attempt in 1 2; do
  "$velmora" >"$scratch/velmora.log" 2>&1 &
  pid=$!
  for _ in $(seq 3000); do
    window="$(xdotool search --onlyvisible --name '^Velmora$' | head -1)"
    [[ -n "$window" ]] && break
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      echo "velmora stopped before its window (attempt $attempt, status $?):"
      cat "$scratch/velmora.log"
      pid=""
      [[ $attempt -eq 2 ]] && exit 1
      break
    fi
    sleep 0.2
  done
  [[ -n "$window" || -n "$pid" ]] && break  # shown, or still starting after ten minutes
done
[[ -n "$window" ]] || { echo "no window"; cat "$scratch/velmora.log"; exit 1; }
# The class the launcher names (StartupWMClass), so that the dock groups the windows with it.
xdotool search --class '^Velmora$' | grep -qx "$window" || { echo "main window class"; exit 1; }
xdotool windowfocus --sync "$window" || xdotool windowfocus "$window"
# Keys go to the focused window: wait until the focus is on a window (Tk puts it on one inside
# the main window) rather than nowhere.
for _ in $(seq 3000); do
  focus="$(xdotool getwindowfocus 2>/dev/null || true)"
  [[ -n "$focus" && "$focus" != 0 && "$focus" != 1 ]] && break
  sleep 0.2
done
# From start-up eleven Tabs reach "Run Simulation" (mode, system, the seven inputs, the name,
# the button); Return there runs the column.
for _ in $(seq 11); do
  xdotool key Tab
  sleep 0.1
done
xdotool key Return
for _ in $(seq 3000); do
  if [[ -s "$workbook" ]]; then
    plots="$(xdotool search --onlyvisible --name '^Distillation Plots$' | head -1)"
    [[ -n "$plots" ]] || { sleep 0.2; continue; }
    xdotool search --class '^Velmora$' | grep -qx "$plots" || { echo "plot window class"; exit 1; }
    exit 0
  fi
  sleep 0.2
done
echo "no run saved at $workbook"
cat "$scratch/velmora.log"
exit 1
