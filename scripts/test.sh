#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Always with the tests, also in a folder that a run of the program configured without them.
bash scripts/build.sh -DKORTELO_TESTS=ON
build="${KORTELO_BUILD_DIR:-build}"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 300
