#!/usr/bin/env bash
# Installs what is needed, builds, starts the stand-in drawing program with the sample drawing
# (in the background, on the current display; unless one runs already) and then the program,
# which attaches to it.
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
data_home="${XDG_DATA_HOME:-}"
case "$data_home" in /*) ;; *) data_home="$HOME/.local/share" ;; esac # a relative one is ignored
# The drawing program's own folder holds its log and the user's copy of the sample drawing, so
# that saving the drawing leaves the repository's file alone. (The program copies its databases
# into its own data folder itself.)
host_data="$data_home/acadhost"
mkdir -p "$host_data"
drawing="$host_data/cabinet.json"
[ -e "$drawing" ] || cp resources/drawings/cabinet.json "$drawing"

host="$build/tools/acadhost/acadhost"
if [ -x "$host" ]; then
  # Appended to: a host that already runs keeps writing to the same log.
  log="$host_data/acadhost.log"
  before=$( (wc -l <"$log") 2>/dev/null || echo 0)
  "$host" "$drawing" >>"$log" 2>&1 &
  host_pid=$!
  # It prints "ready" once programs can attach; it ends at once when a host already runs.
  for _ in $(seq 150); do
    tail -n +"$((before + 1))" "$log" | grep -q '^ready ' && break
    if ! kill -0 "$host_pid" 2>/dev/null; then
      wait "$host_pid" || true
      tail -n +"$((before + 1))" "$log" >&2
      echo "The program attaches to the drawing program that already runs, if any (log: $log)." >&2
      break
    fi
    sleep 0.1
  done
fi

# The program runs as this script's child rather than in its place, so that the script, not the
# program, collects the drawing program when that ends first.
if [ -x "$build/src/app/kortelo" ]; then
  status=0
  "$build/src/app/kortelo" || status=$?
  exit "$status"
fi
echo "The program is not built yet." >&2
exit 1
