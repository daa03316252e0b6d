#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh -DKORTELO_TESTS=OFF -DKORTELO_BENCHMARKS=OFF
build="${KORTELO_BUILD_DIR:-build}"
# As an installer would: the bands-and-sheets database goes into the data folder when none is there.
data_home="${XDG_DATA_HOME:-}"
case "$data_home" in /*) ;; *) data_home="$HOME/.local/share" ;; esac # a relative one is ignored
data="$data_home/kortelo"
if [ -f "$build/src/app/faces.mdb" ] && [ ! -e "$data/faces.mdb" ]; then
  mkdir -p "$data"
  cp "$build/src/app/faces.mdb" "$data/faces.mdb"
fi
if [ -x "$build/src/app/kortelo" ]; then
  exec "$build/src/app/kortelo"
fi
echo "The program is not built yet." >&2
exit 1
