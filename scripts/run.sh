#!/usr/bin/env bash
# The main job: builds everything, then opens the desktop host on the bundled sample. On a
# machine without a display it says so and plays the bundled demo session instead: the
# command-line tool prints the selection the session makes, and the desktop host, on Qt's
# offscreen platform, draws the panel over the tree into build/demo-screenshot.png.
#
#   scripts/run.sh [OPTIONS FOR selectunder-desk...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

sample=samples/bicycle.json
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/selectunder-desk "$sample" "$@"
fi

echo "run: no display (DISPLAY and WAYLAND_DISPLAY are not set): the desktop host cannot open a window."
echo "run: playing the demo session (samples/demo.record) on $sample instead."
# A private preference folder: the demo leaves the user's value history alone.
prefs=$(mktemp -d)
trap 'rm -rf "$prefs"' EXIT
export SELECTUNDER_PREFS_DIR=$prefs
echo "run: the selection after the session:"
build/bin/selectunder replay "$sample" samples/demo.record
shot=build/demo-screenshot.png
rm -f "$shot"
status=0
# Qt's offscreen platform warns about every window feature it lacks: those lines are dropped.
SELECTUNDER_OFFSCREEN=1 scripts/screenshot.sh "$sample" "$shot" samples/demo.record \
  >/dev/null 2> >(grep -v '^This plugin does not support' >&2) || status=$?
if [ "$status" -ne 0 ]; then
  if [ -s "$shot" ]; then
    echo "run: the desktop host drew $shot, then failed with status $status" >&2
  else
    echo "run: the desktop host failed with status $status before drawing $shot" >&2
  fi
  exit "$status"
fi
echo "run: the desktop host ran offscreen through the session; its picture is $shot"
echo "run: on a machine with a display, scripts/run.sh opens the desktop host itself."
