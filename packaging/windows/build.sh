#!/usr/bin/env bash
# Builds the Windows x64 programs on Debian 12: the cross compilers, Qt 6.4.2 qtbase and
# the other libraries from Debian's sources, the project, its tests under wine64, and
# tiaoqiong-win64.zip. Everything built lands in the cache folder and is reused: a stage
# whose stamp exists is skipped, and an interrupted build resumes where ninja stopped.
#
#   bash packaging/windows/build.sh [--no-tests] [--core]
#
# --core builds only what needs no Qt (the core libraries, the command-line program
# without pictures, their tests) into build-win64-core/ and tests it: a quick check
# before the long Qt build.
#
# TQ_WIN64_CACHE (default ~/.cache/tiaoqiong-win64) is the cache folder; TQ_JOBS the
# parallel jobs (default: the number of cores); TQ_ONLY="stage ..." runs only the named
# stages; TQ_LINUX_CLI a Linux tiaoqiong-cli to compare with (default: built here).
# Heavy steps run under nice. The project builds in build-win64/ of this checkout.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
CACHE=${TQ_WIN64_CACHE:-$HOME/.cache/tiaoqiong-win64}
JOBS=${TQ_JOBS:-$(nproc)}
RUN_TESTS=1
CORE_ONLY=0
for arg in "$@"; do
  case $arg in
    --no-tests) RUN_TESTS=0 ;;
    --core) CORE_ONLY=1 ;;
    *) echo "usage: $0 [--no-tests] [--core]" >&2; exit 2 ;;
  esac
done

QT_VERSION=6.4.2
PREFIX=$CACHE/prefix          # libjpeg-turbo, libcurl, GoogleTest
QT_PREFIX=$CACHE/qt
STAMPS=$CACHE/stamps
LOGS=$CACHE/logs
mkdir -p "$CACHE/src" "$CACHE/build" "$PREFIX" "$STAMPS" "$LOGS"
export TQ_WIN64_PREFIX=$PREFIX
# The dependencies are configured with a copy of the toolchain file kept in the cache, so
# the Qt install (whose toolchain file chains it) does not depend on this checkout.
TOOLCHAIN=$CACHE/mingw-w64-x86_64.cmake
cmp -s "$REPO/cmake/mingw-w64-x86_64.cmake" "$TOOLCHAIN" || cp "$REPO/cmake/mingw-w64-x86_64.cmake" "$TOOLCHAIN"

NICE=(nice -n 19)
SUMMARY=()
START_ALL=$(date +%s)

# stage NAME FUNCTION: runs FUNCTION once, logging to $LOGS/NAME.log; a stamp marks it done.
stage() {
  local name=$1 fn=$2
  if [[ -n ${TQ_ONLY:-} && " $TQ_ONLY " != *" $name "* ]]; then return; fi
  if [[ -e $STAMPS/$name ]]; then
    SUMMARY+=("$name: cached")
    return
  fi
  echo "== $name (log: $LOGS/$name.log)"
  local t0 rc; t0=$(date +%s)
  # Run outside any condition, where bash would ignore set -e inside the function.
  set +e
  (set -e; "$fn") >"$LOGS/$name.log" 2>&1
  rc=$?
  set -e
  if ((rc)); then
    echo "!! $name failed; last lines of $LOGS/$name.log:" >&2
    tail -n 30 "$LOGS/$name.log" >&2
    exit 1
  fi
  local dt=$(( $(date +%s) - t0 ))
  touch "$STAMPS/$name"
  SUMMARY+=("$name: ${dt} s")
  echo "   done in ${dt} s"
}

# --- tools ------------------------------------------------------------------------------
# apt under a lock shared with anything else on the machine that installs packages; as
# root, or through sudo for a user who may.
SUDO=()
(($(id -u) == 0)) || SUDO=(sudo)
apt_locked() { "${SUDO[@]}" flock /tmp/apt.lock apt-get "$@"; }

install_tools() {
  export DEBIAN_FRONTEND=noninteractive
  # What the Qt-free build and its tests need: the cross compilers, Wine, the sources of
  # the libraries, and the Linux command-line program to compare with.
  local pkgs=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
              mingw-w64-x86-64-dev wine64 ninja-build cmake make g++ pkgconf dpkg-dev xz-utils
              googletest libgtest-dev libgmock-dev libcurl4-openssl-dev libjpeg-dev
              qt6-base-dev libgl-dev ca-certificates debian-archive-keyring)
  # The window, its package and the HTTPS test besides.
  ((CORE_ONLY)) ||
    pkgs+=(qt6-base-dev-tools zip unzip xvfb xauth imagemagick xdotool fonts-wqy-microhei
           python3-icalendar curl nginx-light openssl libjs-leaflet)
  local missing=()
  for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    apt_locked update
    apt_locked install -y --no-install-recommends "${missing[@]}"
  fi
}

# Debian source packages: apt-get source needs deb-src lines; they are added once, beside
# the binary ones, under a file name of our own.
ensure_deb_src() {
  if ! apt-get source --download-only --print-uris qt6-base >/dev/null 2>&1; then
    "${SUDO[@]}" tee /etc/apt/sources.list.d/tiaoqiong-deb-src.sources >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    apt_locked update
  fi
}

# fetch_source PACKAGE DIR: the upstream tarball of a Debian source package, unpacked.
fetch_source() {
  local pkg=$1 dir=$2
  ensure_deb_src
  mkdir -p "$CACHE/src/debian" && cd "$CACHE/src/debian"
  apt-get source --download-only "$pkg"
  local orig; orig=$(ls -1 "${pkg}"_*.orig.tar.* | grep -v '\.asc$' | sort -V | tail -n 1)
  rm -rf "$dir.tmp" && mkdir -p "$dir.tmp"
  tar -xf "$orig" -C "$dir.tmp" --strip-components=1
  rm -rf "$dir" && mv "$dir.tmp" "$dir"
}

# --- Qt 6.4.2 qtbase --------------------------------------------------------------------
QT_SRC=$CACHE/src/qtbase
QT_BUILD=$CACHE/build/qtbase

fetch_qt() { fetch_source qt6-base "$QT_SRC"; }

configure_qt() {
  local third=()
  for lib in zlib png jpeg freetype harfbuzz pcre2; do third+=("-DFEATURE_system_$lib=OFF"); done
  # tabletevent off: the Windows plugin would need wintab.h, which the dfsg tarball drops.
  # OpenGL stays on: 6.4.2's Windows plugin does not compile without it.
  # Direct2D stays on: without it Qt Gui leaves out the DirectWrite font database that
  # 6.4.2's Windows plugin still links against.
  cmake -S "$QT_SRC" -B "$QT_BUILD" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$QT_PREFIX" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_network=OFF -DINPUT_openssl=no \
    -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=ON "${third[@]}"
}

build_qt() {
  "${NICE[@]}" cmake --build "$QT_BUILD" -j "$JOBS"
  cmake --install "$QT_BUILD"
}


# --- libjpeg-turbo, libcurl, GoogleTest (static) -----------------------------------------
# cmake_dep NAME SOURCE ARGS...: configure, build and install one CMake project into PREFIX.
cmake_dep() {
  local name=$1 src=$2; shift 2
  cmake -S "$src" -B "$CACHE/build/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" "$@"
  "${NICE[@]}" cmake --build "$CACHE/build/$name" -j "$JOBS"
  cmake --install "$CACHE/build/$name"
}

build_jpeg() {
  fetch_source libjpeg-turbo "$CACHE/src/libjpeg-turbo"
  # No SIMD: it would need nasm, and the pictures are small.
  cmake_dep libjpeg-turbo "$CACHE/src/libjpeg-turbo" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
}

build_curl() {
  fetch_source curl "$CACHE/src/curl"
  # TLS through Windows' own Schannel, so no OpenSSL is shipped.
  cmake_dep curl "$CACHE/src/curl" -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF \
    -DBUILD_TESTING=OFF -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DHTTP_ONLY=ON \
    -DCURL_DISABLE_LDAP=ON -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_ZLIB=OFF \
    -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DENABLE_MANUAL=OFF -DENABLE_UNICODE=ON
}

build_gtest() {
  cmake_dep googletest /usr/src/googletest -DBUILD_GMOCK=ON -DBUILD_SHARED_LIBS=OFF
}

# --- the project --------------------------------------------------------------------------
WINE=/usr/lib/wine/wine64
export WINEPREFIX=$CACHE/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
OBJDUMP=x86_64-w64-mingw32-objdump

# configure_project DIR ARGS...: the project for Windows; with Qt unless ARGS turn it off.
configure_project() {
  local dir=$1; shift
  local toolchain=$TOOLCHAIN
  [[ -e $QT_PREFIX/lib/cmake/Qt6/qt.toolchain.cmake ]] &&
    toolchain=$QT_PREFIX/lib/cmake/Qt6/qt.toolchain.cmake
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # -O2 as in the Linux build (GCC 12 at -O3 warns falsely of overlapping copies in
  # std::string), and warnings are errors as there.
  cmake -S "$REPO" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DTQ_WERROR=ON -DTQ_BUILD_BENCH=OFF \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$WINE" "${launcher[@]}" "$@"
}

# Folders that hold the DLLs a program may load: Qt, the MinGW runtime, our prefix.
dll_dirs() {
  echo "$QT_PREFIX/bin"
  echo "$PREFIX/bin"
  dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)"
  dirname "$(x86_64-w64-mingw32-gcc-posix -print-file-name=libwinpthread-1.dll)"
}

# deploy_runtime DIR: the Qt plugins (when Qt is built) and every DLL the programs in DIR
# import, found by following the import tables; DLLs not in our folders are Windows' own.
deploy_runtime() {
  local dir=$1
  local queue=("$dir"/*.exe)
  if [[ -d $QT_PREFIX/plugins ]]; then
    mkdir -p "$dir/platforms" "$dir/imageformats"
    cp -u "$QT_PREFIX/plugins/platforms/qwindows.dll" \
      "$QT_PREFIX/plugins/platforms/qoffscreen.dll" "$dir/platforms/"
    cp -u "$QT_PREFIX/plugins/imageformats/qjpeg.dll" "$dir/imageformats/"
    queue+=("$dir"/platforms/*.dll "$dir"/imageformats/*.dll)
  fi
  local dirs seen=" " file dll d
  mapfile -t dirs < <(dll_dirs)
  while ((${#queue[@]})); do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    for dll in $("$OBJDUMP" -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
      [[ $seen == *" ${dll,,} "* ]] && continue
      seen+="${dll,,} "
      for d in "${dirs[@]}"; do
        if [[ -e $d/$dll ]]; then
          cp -u "$d/$dll" "$dir/"
          queue+=("$dir/$dll")
          break
        fi
      done
    done
  done
}

wine_prefix() {
  "$WINE" wineboot --init
  "$WINE" cmd /c exit
}

# wine_env NAME VALUE: a variable for every program the prefix starts (empty VALUE removes
# it). Wine keeps the host's QT_* variables away from Windows programs, so Qt's settings for
# the tests go through the prefix's registry instead.
wine_env() {
  if [[ -n $2 ]]; then
    "$WINE" reg add 'HKCU\Environment' /v "$1" /d "$2" /f >/dev/null 2>&1
  else
    "$WINE" reg delete 'HKCU\Environment' /v "$1" /f >/dev/null 2>&1 || true
  fi
}

# run_wine_tests DIR: every test program in DIR under wine64, one summary line each, on Qt's
# offscreen platform with no display at all. Its font folder is the host's WenQuanYi, which
# stands in for 微软雅黑 as on Linux. The host zone has daylight saving so the clock tests
# see both seasons.
run_wine_tests() {
  local dir=$1 failed=0 exe name t0 out
  deploy_runtime "$dir"
  # A crashing program must fail its test, not wait for someone to close Wine's crash dialog.
  "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1 || true
  wine_env QT_QPA_PLATFORM offscreen
  wine_env QT_QPA_FONTDIR 'Z:\usr\share\fonts\truetype\wqy'
  for exe in "$dir"/*.exe; do
    name=$(basename "$exe")
    # Helpers that the Linux tests drive, not tests themselves.
    [[ $name == tiaoqiong-screenshots.exe || $name == write_fixture_pages.exe ]] && continue
    t0=$(date +%s)
    out=$(cd "$dir" && TZ=Europe/Berlin timeout 900 env -u DISPLAY -u WAYLAND_DISPLAY \
      "$WINE" "$exe" --gtest_brief=1 2>&1 | tr -d '\r') || true
    echo "$out" >"$LOGS/wine-$name.log"
    local summary
    summary=$(grep -E '^\[  (PASSED|FAILED|SKIPPED) ' <<<"$out" | tr '\n' ' ')
    if grep -q '^\[  PASSED  \]' <<<"$out" && ! grep -q '^\[  FAILED  \]' <<<"$out"; then
      TEST_SUMMARY+=("pass  $name: $summary($(($(date +%s) - t0)) s)")
    else
      TEST_SUMMARY+=("FAIL  $name: ${summary:-no result, see $LOGS/wine-$name.log}")
      failed=1
    fi
  done
  wine_env QT_QPA_PLATFORM ""
  wine_env QT_QPA_FONTDIR ""
  return $failed
}

# The Linux command-line program the Windows one is compared with, and the Linux test that
# drives a command-line program against nginx over HTTPS, built from this checkout into a
# folder of its own (a CMake build folder belongs to one checkout, so not in the cache).
LINUX_BUILD=$REPO/build-win64-linux
build_linux_cli() { # build_linux_cli TARGET...
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S "$REPO" -B "$LINUX_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTQ_BUILD_TESTS=ON -DTQ_BUILD_BENCH=OFF "${launcher[@]}" &&
    "${NICE[@]}" cmake --build "$LINUX_BUILD" -j "$JOBS" --target "$@"
}

# TQ_LINUX_CLI names an already built Linux program to compare with instead.
compare_cli() {
  local win_dir=$1 linux_cli=${TQ_LINUX_CLI:-}
  if [[ -z $linux_cli ]]; then
    # Called as a condition, where set -e is off: a failed build must not leave an old
    # program to compare with.
    if ! build_linux_cli tiaoqiong-cli >"$LOGS/linux-cli.log" 2>&1; then
      echo "!! the Linux build failed; last lines of $LOGS/linux-cli.log:" >&2
      tail -n 30 "$LOGS/linux-cli.log" >&2
      return 1
    fi
    linux_cli=$LINUX_BUILD/bin/tiaoqiong-cli
  fi
  "$REPO/packaging/windows/compare-cli.sh" "$linux_cli" \
    "$WINE $win_dir/bin/tiaoqiong-cli.exe" "$win_dir/compare-cli"
}

# update and import of tiaoqiong-cli.exe over HTTPS through Schannel, against a real nginx
# with a certificate of a test CA: the Linux test runs the Windows program under Wine
# through a small script. Wine's Schannel checks no certificate by itself (Windows' does in
# the handshake), so the one step that relies on that is left out; the trust through
# --ca-file, right and wrong, is checked.
https_update() {
  local win_dir=$1 script=$CACHE/wine-cli.sh
  build_linux_cli tiaoqiong-cli test_update_nginx || return 1
  cat >"$script" <<SCRIPT
#!/usr/bin/env bash
export WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
'$WINE' '$win_dir/bin/tiaoqiong-cli.exe' "\$@" 2> >(tr -d '\r' >&2) | tr -d '\r'
exit "\${PIPESTATUS[0]}"
SCRIPT
  chmod +x "$script"
  TQ_CLI_UNDER_TEST=$script TQ_SCHANNEL_UNDER_WINE=1 \
    "$LINUX_BUILD/tests/test_update_nginx" --gtest_brief=1
}

TEST_SUMMARY=()
report_tests() {
  echo "== tests under wine64"
  printf '   %s\n' "${TEST_SUMMARY[@]}"
}

# The list of packages may grow with the script: checked on every run (quick when nothing
# is missing), not stamped.
rm -f "$STAMPS/tools"
stage tools install_tools
stage libjpeg-turbo build_jpeg
stage curl build_curl
stage googletest build_gtest
stage wine-prefix wine_prefix

if ((CORE_ONLY)); then
  CORE=$REPO/build-win64-core
  since() { echo "$(($(date +%s) - $1)) s"; }
  echo "== project without Qt (log: $LOGS/core.log)"
  t0=$(date +%s)
  { configure_project "$CORE" -DTQ_WITH_QT=OFF && "${NICE[@]}" cmake --build "$CORE" -j "$JOBS" &&
    deploy_runtime "$CORE/bin"; } >"$LOGS/core.log" 2>&1 || { tail -n 30 "$LOGS/core.log"; exit 1; }
  SUMMARY+=("project without Qt: $(since "$t0")")
  status=0
  if ((RUN_TESTS)); then
    t0=$(date +%s)
    run_wine_tests "$CORE/tests" || status=1
    SUMMARY+=("tests under wine64: $(since "$t0")")
    report_tests
    echo "== tiaoqiong-cli.exe against the Linux build"
    t0=$(date +%s)
    compare_cli "$CORE" || status=1
    SUMMARY+=("comparison with the Linux build: $(since "$t0")")
  fi
  printf '== %s\n' "${SUMMARY[@]}"
  if ((status)); then result=FAILED; else result=passed; fi
  echo "== $result, total $(since "$START_ALL")"
  exit $status
fi

stage qt-fetch fetch_qt
stage qt-configure configure_qt
stage qt-build build_qt

# --- the project with its window, its tests, the package -----------------------------------
PROJECT=$REPO/build-win64
DIST=$PROJECT/tiaoqiong-win64
ZIP=$PROJECT/tiaoqiong-win64.zip

build_project() {
  configure_project "$PROJECT"
  "${NICE[@]}" cmake --build "$PROJECT" -j "$JOBS"
  deploy_runtime "$PROJECT/bin"
}

# The package as a user gets it: unzipped where many users unzip (a folder with a Chinese
# name and a blank), its command-line program run once, then its window started on a virtual
# display under Wine's own window system as on first start: the start-up tip is answered and
# the main window photographed.
screenshot() {
  local out=$PROJECT/window-wine.png
  rm -f "$out"
  wine_env QT_QPA_PLATFORM ""
  local tmp run; tmp=$(mktemp -d); run="$tmp/下载 文件/$(basename "$DIST")"
  mkdir -p "$tmp/下载 文件"
  (cd "$tmp/下载 文件" && unzip -q "$ZIP")
  # Xining's solar transit with the shipped elements, as the Linux build prints it.
  (cd "$run" && "$WINE" tiaoqiong-cli.exe --site 101.76792,36.63887,2.3 --zone 8 \
    --start "2026/9/20 0:00:00" transits sun | tr -d '\r' | tee "$PROJECT/package-cli.txt")
  grep -q '^2026/9/21  10:59:30.55(10:59:30.27-10:59:30.82)' "$PROJECT/package-cli.txt"
  # A Wine session without a display (the tests', the one just used) must be gone before
  # the window starts one on the virtual display.
  "$(dirname "$WINE")/wineserver64" -k || true
  "$(dirname "$WINE")/wineserver64" -w || true
  TZ=Asia/Shanghai xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    cd "$1" && "$2" tiaoqiong.exe & pid=$!
    # The first start under Wine takes half a minute before any window shows.
    tip=
    for i in $(seq 120); do
      tip=$(xdotool search --name "提示" 2>/dev/null | head -n 1)
      [[ -n $tip ]] && break
      sleep 1
    done
    [[ -n $tip ]] && xdotool key --window "$tip" Return
    sleep 15
    main=$(xdotool search --name "空间站追踪" 2>/dev/null | head -n 1)
    [[ -n $main ]] && import -window "$main" "$3"
    kill $pid 2>/dev/null
    "$4" -k' _ "$run" "$WINE" "$out" "$(dirname "$WINE")/wineserver64" || true
  rm -rf "$tmp"
  [[ -s $out ]]
}

# The portable layout: programs, DLLs, plugins and data files side by side.
package() {
  rm -rf "$DIST" "$ZIP"
  mkdir -p "$DIST/licences"
  cp "$PROJECT/bin/tiaoqiong.exe" "$PROJECT/bin/tiaoqiong-cli.exe" "$DIST/"
  x86_64-w64-mingw32-strip "$DIST"/*.exe
  (cd "$REPO/data" && cp -r . "$DIST/")
  cp -r "$REPO/help" "$DIST/help"
  cp "$REPO/LICENSE" "$DIST/LICENSE.txt"
  deploy_runtime "$DIST"
  # Licences of what is shipped besides our own code.
  # Qt's folder holds the texts of its bundled zlib, libpng, FreeType, HarfBuzz and PCRE2 too.
  cp -r "$QT_SRC/LICENSES" "$DIST/licences/Qt"
  cp /usr/share/doc/libjs-leaflet/copyright "$DIST/licences/Leaflet.txt"
  cp "$CACHE/src/curl/COPYING" "$DIST/licences/curl.txt"
  cp "$CACHE/src/libjpeg-turbo/LICENSE.md" "$DIST/licences/libjpeg-turbo.md"
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$DIST/licences/MinGW-w64-GCC-runtime.txt"
  (cd "$PROJECT" && zip -qr "$ZIP" "$(basename "$DIST")")
}

# step NAME COMMAND...: runs COMMAND with its output in $LOGS/NAME.log; STEP_OK says how it
# went (step itself is not called as a condition, which would switch off set -e inside).
STEP_SUMMARY=()
STEP_OK=1
step() {
  local name=$1; shift
  echo "== $name (log: $LOGS/$name.log)"
  local t0 rc; t0=$(date +%s)
  set +e
  (set -e; "$@") >"$LOGS/$name.log" 2>&1
  rc=$?
  set -e
  STEP_OK=$((rc == 0))
  if ((rc)); then
    echo "!! $name failed; last lines of $LOGS/$name.log:" >&2
    tail -n 30 "$LOGS/$name.log" >&2
    return 0
  fi
  STEP_SUMMARY+=("$name: $(($(date +%s) - t0)) s")
}

step project build_project
((STEP_OK)) || exit 1
step package package
((STEP_OK)) || exit 1
status=0
if ((RUN_TESTS)); then
  run_wine_tests "$PROJECT/tests" || status=1
  report_tests
  echo "== tiaoqiong-cli.exe against the Linux build"
  compare_cli "$PROJECT" || status=1
  step https-update https_update "$PROJECT"
  if ((STEP_OK)); then
    echo "   update and import over HTTPS (Schannel) against nginx: passed"
  else
    status=1
  fi
  step screenshot screenshot
  if ((STEP_OK)); then
    echo "   the unzipped package: tiaoqiong-cli.exe gives Xining's transit of 2026-09-21" \
      "10:59:30.55; window screenshot $PROJECT/window-wine.png"
  else
    status=1
  fi
fi
echo "== stages: ${SUMMARY[*]}"
echo "== steps: ${STEP_SUMMARY[*]}"
echo "== package: $ZIP ($(du -h "$ZIP" | cut -f1)), total $(($(date +%s) - START_ALL)) s"
exit $status
