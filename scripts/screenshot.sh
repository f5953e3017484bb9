#!/bin/sh
# Writes a picture (PNG) of the desktop host showing a product structure; with a session
# record, after replaying it, so the picture shows what the session left on screen (the
# panel beside the tree). Runs without a display: under xvfb-run when it is installed (it
# draws the icons of the standard buttons), else on Qt's offscreen platform.
#
#   scripts/screenshot.sh STRUCTURE OUTPUT.png [RECORD]
#
# STRUCTURE is a repository (.db) or a JSON structure. The host is build/bin/selectunder-desk
# unless SELECTUNDER_DESK names another one.
set -eu

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 STRUCTURE OUTPUT.png [RECORD]" >&2
  exit 2
fi
structure=$1
output=$2
record=${3:-}

root=$(cd "$(dirname "$0")/.." && pwd)
desk=${SELECTUNDER_DESK:-$root/build/bin/selectunder-desk}
if [ ! -x "$desk" ]; then
  echo "$0: $desk not found: build the project first" >&2
  exit 2
fi
if [ ! -r "$structure" ]; then
  echo "$0: $structure: no such structure" >&2
  exit 2
fi

set -- "$structure" --screenshot "$output"
if [ -n "$record" ]; then
  set -- "$@" --replay "$record"
fi

# A private runtime folder keeps Qt quiet about a missing one.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"

if command -v xvfb-run >/dev/null 2>&1 && [ -z "${SELECTUNDER_OFFSCREEN:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x800x24" "$desk" "$@"
else
  QT_QPA_PLATFORM=offscreen "$desk" "$@"
fi
