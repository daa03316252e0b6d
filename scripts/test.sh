#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build="${KORTELO_BUILD_DIR:-build}"
cd "$build"
# The tests read the build folder from this variable: a relative one would point nowhere from
# the folders the tests run in.
export KORTELO_BUILD_DIR="$PWD"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 300
