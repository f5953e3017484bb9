#!/usr/bin/env bash
# Installs, with apt-get, the Debian 12 packages that building and testing need, only those
# missing, and says what it installs. Run as root (CI and a fresh machine); as another user
# it only names what is missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang pkg-config
  qt6-base-dev libxkbcommon-dev libsqlite3-dev nlohmann-json3-dev libcsv-dev
  libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev
  postgresql-15 libpq-dev
  xvfb xauth
  libocct-data-exchange-dev libocct-ocaf-dev libocct-foundation-dev libtbb-dev occt-misc
  librsvg2-bin desktop-file-utils appstream
  groff-base
  python3-matplotlib
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "bootstrap: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "bootstrap: run as root to install them (sudo $0)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "bootstrap: done"
