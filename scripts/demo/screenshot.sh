#!/bin/sh
# Redraws docs/screenshot.png: the desktop host on the bundled sample after the demo session,
# the panel over the tree, drawn offscreen by the project's screenshot command.
#
#   scripts/demo/screenshot.sh [OUTPUT.png]   (default: docs/screenshot.png)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
output=${1:-$root/docs/screenshot.png}
prefs=$(mktemp -d)
trap 'rm -rf "$prefs"' EXIT
SELECTUNDER_PREFS_DIR=$prefs SELECTUNDER_USAGE_LOG=off SELECTUNDER_OFFSCREEN=1 \
  "$root/scripts/screenshot.sh" "$root/samples/bicycle.json" "$output" "$root/samples/demo.record"
