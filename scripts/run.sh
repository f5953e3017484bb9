#!/usr/bin/env bash
# The main job: builds everything, then runs the host on the bundled sample.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
# Until the desktop host lands: load the plug-in libraries built so far and list what
# they registered.
exec build/bin/selectunder-hostinfo "$@"
