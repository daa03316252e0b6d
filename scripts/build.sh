#!/usr/bin/env bash
# Configures and builds into build/ (or $KORTELO_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${KORTELO_BUILD_DIR:-build}"
launcher=()
# A compiler cache, when installed, makes rebuilds of other checkouts cheap.
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" -j "${KORTELO_JOBS:-$(nproc)}"
