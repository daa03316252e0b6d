#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test twice: under C, and under the locale of a
# user whose desktop writes a decimal comma (ru_RU.UTF-8, the program's second language).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Always with the tests, also in a folder that a run of the program configured without them.
bash scripts/build.sh -DKORTELO_TESTS=ON
build="${KORTELO_BUILD_DIR:-build}"
cd "$build"
# setup.sh compiled the locale into the build folder when it could not add it to the system's.
locales=()
if [ -d locale/ru_RU.UTF-8 ]; then locales=(LOCPATH="$PWD/locale"); fi
if [ "$(env "${locales[@]}" LC_ALL=ru_RU.UTF-8 locale charmap 2>/dev/null)" != "UTF-8" ]; then
  echo "The locale ru_RU.UTF-8 is missing: run scripts/setup.sh" >&2
  exit 1
fi

# The tests get a home and desktop folders of their own, so that nothing they do (file dialogs'
# history, data folders, sockets) reaches the user's, whatever the caller's environment says.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
run_tests() {
  local run="$scratch/$1"
  shift
  mkdir -p "$run/home" "$run/config" "$run/data" "$run/cache" "$run/state" "$run/runtime"
  chmod 700 "$run/runtime"
  env -u LANGUAGE "$@" "${locales[@]}" HOME="$run/home" XDG_CONFIG_HOME="$run/config" XDG_DATA_HOME="$run/data" \
    XDG_CACHE_HOME="$run/cache" XDG_STATE_HOME="$run/state" XDG_RUNTIME_DIR="$run/runtime" \
    XDG_CONFIG_DIRS=/etc/xdg XDG_DATA_DIRS=/usr/local/share:/usr/share \
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "${KORTELO_JOBS:-$(nproc)}" --timeout 300
}
echo "Tests under C.UTF-8"
run_tests c LC_ALL=C.UTF-8 LANG=C.UTF-8
echo "Tests under ru_RU.UTF-8"
run_tests ru LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8
