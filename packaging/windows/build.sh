#!/usr/bin/env bash
# Builds the Windows x64 programs on Debian 12: the cross compilers, Qt 6.4.2 qtbase and
# the other libraries from Debian's sources, the project, its tests under wine64, and
# tiaoqiong-win64.zip. Everything built lands in the cache folder and is reused: a stage
# whose stamp exists is skipped, and an interrupted build resumes where ninja stopped.
#
#   bash packaging/windows/build.sh [--no-tests]
#
# TQ_WIN64_CACHE (default ~/.cache/tiaoqiong-win64) is the cache folder; TQ_JOBS the
# parallel jobs (default: the number of cores); TQ_ONLY="stage ..." runs only the named
# stages. Heavy steps run under nice. The project builds in build-win64/ of this checkout.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
CACHE=${TQ_WIN64_CACHE:-$HOME/.cache/tiaoqiong-win64}
JOBS=${TQ_JOBS:-$(nproc)}
RUN_TESTS=1
for arg in "$@"; do
  case $arg in
    --no-tests) RUN_TESTS=0 ;;
    *) echo "usage: $0 [--no-tests]" >&2; exit 2 ;;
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
  local t0; t0=$(date +%s)
  if ! "$fn" >"$LOGS/$name.log" 2>&1; then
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
install_tools() {
  export DEBIAN_FRONTEND=noninteractive
  local pkgs=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
              mingw-w64-x86-64-dev wine64 ninja-build cmake make pkgconf qt6-base-dev
              qt6-base-dev-tools googletest dpkg-dev xz-utils zip xvfb xauth imagemagick
              curl ca-certificates)
  local missing=()
  for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# Debian source packages: apt-get source needs deb-src lines; they are added once, beside
# the binary ones, under a file name of our own.
ensure_deb_src() {
  if ! apt-get source --download-only --print-uris qt6-base >/dev/null 2>&1; then
    cat >/etc/apt/sources.list.d/tiaoqiong-deb-src.sources <<'SRC'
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
    apt-get update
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
  cmake -S "$QT_SRC" -B "$QT_BUILD" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$QT_PREFIX" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_network=OFF -DINPUT_openssl=no \
    -DFEATURE_tabletevent=OFF "${third[@]}"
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
PROJECT=$REPO/build-win64
WINE=/usr/lib/wine/wine64
export WINEPREFIX=$CACHE/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
OBJDUMP=x86_64-w64-mingw32-objdump

build_project() {
  cmake -S "$REPO" -B "$PROJECT" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$QT_PREFIX/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=OFF \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$WINE"
  "${NICE[@]}" cmake --build "$PROJECT" -j "$JOBS"
  deploy_runtime "$PROJECT/bin"
  deploy_runtime "$PROJECT/tests"
}

# Folders that hold the DLLs a program may load: Qt, the MinGW runtime, our prefix.
dll_dirs() {
  echo "$QT_PREFIX/bin"
  echo "$PREFIX/bin"
  dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)"
  dirname "$(x86_64-w64-mingw32-gcc-posix -print-file-name=libwinpthread-1.dll)"
}

# deploy_runtime DIR: the Qt plugins and every DLL the programs in DIR import, found by
# following the import tables; system DLLs (not in our folders) are left to Windows.
deploy_runtime() {
  local dir=$1
  mkdir -p "$dir/platforms" "$dir/imageformats"
  cp -u "$QT_PREFIX/plugins/platforms/qwindows.dll" "$QT_PREFIX/plugins/platforms/qoffscreen.dll" \
    "$dir/platforms/"
  cp -u "$QT_PREFIX/plugins/imageformats/qjpeg.dll" "$dir/imageformats/"
  mapfile -t dirs < <(dll_dirs)
  local queue=("$dir"/*.exe "$dir"/platforms/*.dll "$dir"/imageformats/*.dll) seen=" "
  while ((${#queue[@]})); do
    local file=${queue[0]}
    queue=("${queue[@]:1}")
    local dll
    for dll in $("$OBJDUMP" -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
      [[ $seen == *" ${dll,,} "* ]] && continue
      seen+="${dll,,} "
      local d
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

stage tools install_tools
stage qt-fetch fetch_qt
stage qt-configure configure_qt
stage qt-build build_qt
stage libjpeg-turbo build_jpeg
stage curl build_curl
stage googletest build_gtest
