#!/bin/sh
# Records the demo session (samples/demo.record) with the session recorder: the command-line
# tool plays a use of Select Under on the bundled sample and captures every action it plays.
# Run it again after changing the session below; scripts/demo/screenshot.sh then redraws the
# README's picture from it.
#
#   scripts/demo/record.sh [OUTPUT]        (default: samples/demo.record)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
tool=${SELECTUNDER_TOOL:-$root/build/bin/selectunder}
output=${1:-$root/samples/demo.record}
if [ ! -x "$tool" ]; then
  echo "$0: $tool not found: build the project first" >&2
  exit 2
fi
# Fresh preferences, so the panel starts as it does for a new user.
prefs=$(mktemp -d)
trap 'rm -rf "$prefs"' EXIT
SELECTUNDER_USAGE_LOG=off "$tool" select "$root/samples/bicycle.json" --prefs "$prefs" \
  --pick Bicycle --type Part --attribute Maturity --value Frozen --record "$output"
