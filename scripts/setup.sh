#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the run need. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6svg6
  libgtest-dev libgmock-dev
  libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev
  libocct-data-exchange-dev libtbb-dev
  libxlsxwriter-dev libminizip-dev libxml2-dev libshp-dev libjpeg-dev libx11-dev
  sqlite3 xvfb xauth
  libsqlite3-dev  # the data layer's bulk paths and its benchmark use SQLite's C API
  xdg-utils  # the desktop opens written workbooks through xdg-open
  locales  # the tests run a second time under a decimal-comma locale
  qt6-translations-l10n  # Qt's own texts (buttons, file dialogs) in the language in use
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

if [ ${#missing[@]} -gt 0 ]; then
  # Without sudo only root can install them: say which and how, rather than fail on "sudo".
  if [ -n "$SUDO" ] && ! command -v sudo >/dev/null; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "This system has no sudo: install them as root (su -), with" >&2
    echo "    apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    echo "then run this script again." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The decimal-comma locale the tests run under the second time (scripts/test.sh): added to the
# system's when setup may write them, else compiled into the build folder, where test.sh finds it.
has_russian() { locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; }
if ! has_russian && { [ -z "$SUDO" ] || sudo -n true 2>/dev/null; }; then
  $SUDO localedef -i ru_RU -f UTF-8 ru_RU.UTF-8 || true
fi
locales="${KORTELO_BUILD_DIR:-build}/locale"
if ! has_russian && [ ! -d "$locales/ru_RU.UTF-8" ]; then
  mkdir -p "$locales"
  localedef -i ru_RU -f UTF-8 "$locales/ru_RU.UTF-8"
fi
