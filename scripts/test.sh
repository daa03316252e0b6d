#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Always with the tests, also in a folder that a run of the program configured without them.
bash scripts/build.sh -DKORTELO_TESTS=ON
build="${KORTELO_BUILD_DIR:-build}"
cd "$build"
# The tests get a home and desktop folders of their own, so that nothing they do (file dialogs'
# history, data folders, sockets) reaches the user's, whatever the caller's environment says.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/cache" "$scratch/state" "$scratch/runtime"
chmod 700 "$scratch/runtime"
HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
  XDG_CACHE_HOME="$scratch/cache" XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/runtime" \
  XDG_CONFIG_DIRS=/etc/xdg XDG_DATA_DIRS=/usr/local/share:/usr/share \
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "${KORTELO_JOBS:-$(nproc)}" --timeout 300
