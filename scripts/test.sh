#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a plain build, then one with
# AddressSanitizer + UndefinedBehaviorSanitizer (leak detection on).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
jobs=$(nproc)
run() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=error
}
start=$(date +%s)
echo "== plain build =="
run build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== sanitizer build (ASan + UBSan) =="
ASAN_OPTIONS=detect_leaks=1 run build-asan -DCMAKE_BUILD_TYPE=Debug -DSU_SANITIZE=ON -DSU_BUILD_BENCH=OFF
echo "== all tests passed in both builds in $(( $(date +%s) - start )) s =="
