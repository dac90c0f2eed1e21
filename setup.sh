#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds, and then runs the program or the tests.
#   bash setup.sh run    build, then start the program
#   bash setup.sh test   build, then run every test
#   bash setup.sh build  build only
set -euo pipefail
cd "$(dirname "$0")"
what=${1:-run}

packages=(cmake g++ make pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev
          libjpeg-dev libcurl4-openssl-dev openssl fonts-wqy-microhei nginx-light nodejs xvfb xauth
          libjs-leaflet chromium xdotool qt6-translations-l10n help2man desktop-file-utils python3-icalendar tzdata)
# The clock check's test asks a real time server on loopback. chrony takes the place of
# systemd-timesyncd as the system's time service, so only the tests bring it in.
[ "$what" = run ] || packages+=(chrony)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if ! dpkg -s "${packages[@]}" >/dev/null 2>&1; then
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${packages[@]}"
fi
# npm comes with some builds of nodejs and conflicts with Debian's npm package there.
if ! command -v npm >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends npm
fi

# The browser tests' packages, as pinned in tests/browser/package-lock.json.
if [ "$what" != run ] && { [ ! -f tests/browser/node_modules/.package-lock.json ] ||
    [ tests/browser/package-lock.json -nt tests/browser/node_modules/.package-lock.json ]; }; then
  (cd tests/browser && npm ci --no-audit --no-fund)
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"

case "$what" in
  run)
    if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
      exec build/bin/tiaoqiong
    fi
    echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open." >&2
    echo "The passes of the next ten days from the command-line program instead:" >&2
    exec build/bin/tiaoqiong-cli passes
    ;;
  test)
    cd build && ctest --output-on-failure -j"$(nproc)"
    ;;
  build) ;;
  *) echo "usage: bash setup.sh run|test|build" >&2; exit 2 ;;
esac
