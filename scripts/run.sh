#!/usr/bin/env bash
# Installs what is needed, builds, starts the stand-in drawing program with the sample drawing
# (in the background, on the current display) and then the program, which attaches to it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build="${KORTELO_BUILD_DIR:-build}"
# A first build leaves the tests out; a build folder that exists keeps its own choice, so that the
# tests of a developer's folder are not switched off behind their back.
if [ -f "$build/CMakeCache.txt" ]; then
  bash scripts/build.sh
else
  bash scripts/build.sh -DKORTELO_TESTS=OFF -DKORTELO_BENCHMARKS=OFF
fi
# As an installer would: the bands-and-sheets database goes into the data folder when none is there.
data_home="${XDG_DATA_HOME:-}"
case "$data_home" in /*) ;; *) data_home="$HOME/.local/share" ;; esac # a relative one is ignored
data="$data_home/kortelo"
if [ -f "$build/src/app/faces.mdb" ] && [ ! -e "$data/faces.mdb" ]; then
  mkdir -p "$data"
  cp "$build/src/app/faces.mdb" "$data/faces.mdb"
fi
# The drawing program's own folder holds its log and the user's copy of the sample drawing, so
# that saving the drawing leaves the repository's file alone.
host_data="$data_home/acadhost"
mkdir -p "$host_data"
drawing="$host_data/cabinet.json"
[ -e "$drawing" ] || cp resources/drawings/cabinet.json "$drawing"

host="$build/tools/acadhost/acadhost"
host_pid=""
if [ -x "$host" ]; then
  log="$host_data/acadhost.log"
  "$host" "$drawing" >"$log" 2>&1 &
  host_pid=$!
  # It prints "ready" once programs can attach; it ends at once when a host already runs.
  for _ in $(seq 150); do
    grep -q '^ready ' "$log" && break
    kill -0 "$host_pid" 2>/dev/null || { host_pid=""; break; }
    sleep 0.1
  done
  if [ -z "$host_pid" ]; then
    echo "The drawing program did not start (see $log); the program may attach to one already running." >&2
  fi
fi

if [ -x "$build/src/app/kortelo" ]; then
  exec "$build/src/app/kortelo"
fi
echo "The program is not built yet." >&2
if [ -n "$host_pid" ]; then
  echo "The drawing program runs on its own until its window is closed." >&2
  wait "$host_pid"
  exit 0
fi
exit 1
