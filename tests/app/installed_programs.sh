#!/usr/bin/env bash
# The installed programs from a prefix they may not write to, with a fresh home folder:
# they seed $XDG_DATA_HOME/tiaoqiong (or ~/.local/share/tiaoqiong) and work from it, a
# read-only portable copy does the same, and the window comes up on a virtual display.
# The install names one version everywhere and, in a build without a web address, no
# loopback address anywhere.
# Usage: installed_programs.sh PREFIX [VERSION [WEB_ADDRESS]]
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x900x24" bash "$0" "$@"
fi
prefix=$(cd "$1" && pwd)
version=${2:-}
web_address=${3:-}
work=$(mktemp -d)
window_pid=""
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# As root every folder is writable, so the programs run as an ordinary user instead.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chmod 755 "$work"
fi
run() { # run HOME COMMAND...: a clean environment with only HOME and a private runtime folder
  local home=$1; shift
  mkdir -p "$home/run"; chmod 700 "$home/run"
  [ ${#as_user[@]} -eq 0 ] || chown -R nobody "$home"
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" LANG=C.UTF-8 \
      ${DISPLAY:+DISPLAY=$DISPLAY} ${XAUTHORITY:+XAUTHORITY=$XAUTHORITY} "${as_user[@]}" "$@"
}

# Files in place.
for f in bin/tiaoqiong bin/tiaoqiong-cli share/tiaoqiong/kjz.dat share/tiaoqiong/set.dat \
         share/tiaoqiong/xs.dat share/tiaoqiong/xzcn.dat share/tiaoqiong/zx.dat \
         share/tiaoqiong/e.jpg share/applications/tiaoqiong.desktop \
         share/metainfo/tiaoqiong.metainfo.xml share/icons/hicolor/scalable/apps/tiaoqiong.svg \
         share/icons/hicolor/48x48/apps/tiaoqiong.png share/man/man1/tiaoqiong-cli.1.gz \
         share/man/man1/tiaoqiong.1.gz share/tiaoqiong/help/index.html \
         share/tiaoqiong/help/index.en.html; do
  [ -f "$prefix/$f" ] || fail "$f not installed"
done
desktop-file-validate "$prefix/share/applications/tiaoqiong.desktop"
zcat "$prefix/share/man/man1/tiaoqiong-cli.1.gz" | grep -q 'site LON,LAT' || fail "man page lacks the options"

# One version: both programs, the AppStream release and the manual pages.
if [ -n "$version" ]; then
  [ "$("$prefix/bin/tiaoqiong-cli" --version)" = "tiaoqiong-cli $version" ] ||
    fail "tiaoqiong-cli --version: $("$prefix/bin/tiaoqiong-cli" --version)"
  # The window program answers without a display.
  [ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/tiaoqiong" --version)" = "tiaoqiong $version" ] ||
    fail "tiaoqiong --version: $(env -u DISPLAY "$prefix/bin/tiaoqiong" --version 2>&1)"
  grep -q "<release version=\"$version\"" "$prefix/share/metainfo/tiaoqiong.metainfo.xml" ||
    fail "AppStream release is not $version"
  for page in tiaoqiong tiaoqiong-cli; do
    zcat "$prefix/share/man/man1/$page.1.gz" | head -n 5 | grep -q "$version" ||
      fail "$page.1 does not name $version"
  done
  zcat "$prefix/share/doc/tiaoqiong/changelog.gz" | head -n 1 | grep -qF "tiaoqiong ($version)" ||
    fail "the changelog is not for $version"
fi
# Without a web address nothing installed points to a loopback web server.
if [ -z "$web_address" ]; then
  found=$(grep -rl localhost "$prefix" || true)
  [ -z "$found" ] || fail "localhost in: $found"
fi

# The command-line program seeds the user folder and reads the shipped star files in place.
home=$work/home
mkdir -p "$home"
run "$home" "$prefix/bin/tiaoqiong-cli" --site 101.76792,36.63887,2.3 --zone 8 \
    --start "2026/9/20 0:00:00" transits sun > "$work/transits.txt"
grep -q "2026/9/21  10:59:30" "$work/transits.txt" || fail "no transit listed: $(cat "$work/transits.txt")"
user=$home/.local/share/tiaoqiong
cmp "$user/kjz.dat" "$prefix/share/tiaoqiong/kjz.dat" || fail "kjz.dat not seeded"
cmp "$user/set.dat" "$prefix/share/tiaoqiong/set.dat" || fail "set.dat not seeded"
[ ! -e "$user/xs.dat" ] || fail "read-only xs.dat copied into the user folder"

# After an upgrade: a user file from an older install (an older station set, no ISS record)
# takes the newer shipped set and the new target; a set the user refreshed past the shipped
# one stays.
user_elements() { # older | newer: writes the user's kjz.dat from the shipped one
  python3 - "$prefix/share/tiaoqiong/kjz.dat" "$user/kjz.dat" "$1" <<'PY'
import sys
shipped, user, how = sys.argv[1:4]
lines = open(shipped, 'rb').read().split(b'\r\n')
def with_day(line, delta):
    l = line[:20] + b'%03d' % (int(line[20:23]) + delta) + line[23:68]
    return l + str(sum(int(c) if c.isdigit() else c == '-' for c in l.decode()) % 10).encode()
if how == 'older':
    lines = lines[:3] + [with_day(lines[3], -30)] + lines[4:7] + [b'']
else:
    lines[3] = with_day(lines[3], 1)
open(user, 'wb').write(b'\r\n'.join(lines))
PY
}
user_elements older
run "$home" "$prefix/bin/tiaoqiong-cli" --zone 8 look "2026/9/21 10:59:30" >/dev/null
cmp "$user/kjz.dat" "$prefix/share/tiaoqiong/kjz.dat" || fail "the upgrade's elements did not reach the user"
user_elements newer
cp "$user/kjz.dat" "$work/refreshed.dat"
run "$home" "$prefix/bin/tiaoqiong-cli" --zone 8 look "2026/9/21 10:59:30" >/dev/null
cmp "$user/kjz.dat" "$work/refreshed.dat" || fail "a refreshed set was replaced by an older shipped one"

# XDG_DATA_HOME is honoured.
home2=$work/home2
mkdir -p "$home2/xdg"
[ ${#as_user[@]} -eq 0 ] || chown -R nobody "$home2"
env -i PATH=/usr/bin:/bin HOME="$home2" XDG_DATA_HOME="$home2/xdg" "${as_user[@]}" \
    "$prefix/bin/tiaoqiong-cli" --site 101.76792,36.63887 --zone 8 look "2026/9/21 10:59:30" >/dev/null
[ -f "$home2/xdg/tiaoqiong/kjz.dat" ] || fail "XDG_DATA_HOME not used"

# A portable copy that the user cannot write to is a source for seeding, not a data folder.
portable=$work/portable
mkdir -p "$portable"
cp -r "$prefix/bin/tiaoqiong-cli" "$prefix/share/tiaoqiong/"* "$portable/"
chmod -R a-w "$portable"
if [ ${#as_user[@]} -gt 0 ] || [ ! -w "$portable" ]; then
  home3=$work/home3
  mkdir -p "$home3"
  run "$home3" "$portable/tiaoqiong-cli" --site 101.76792,36.63887 --zone 8 \
      look "2026/9/21 10:59:30" >/dev/null
  [ -f "$home3/.local/share/tiaoqiong/kjz.dat" ] || fail "read-only portable copy did not seed"
fi
chmod -R u+w "$portable"

# The window on a virtual display: the start-up tip, then the main window.
if [ -n "${XAUTHORITY:-}" ] && [ ${#as_user[@]} -gt 0 ]; then
  cp "$XAUTHORITY" "$work/xauth"; chown nobody "$work/xauth"; XAUTHORITY=$work/xauth
fi
home4=$work/home4
mkdir -p "$home4"
run "$home4" "$prefix/bin/tiaoqiong" > "$work/window.log" 2>&1 &
window_pid=$!
find_window() { # prints the id of a visible window of the program at least $1 pixels wide
  local w
  for w in $(xdotool search --onlyvisible --class tiaoqiong 2>/dev/null); do
    if [ "$(xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')" -ge "$1" ]; then
      echo "$w"; return 0
    fi
  done
  return 1
}
for _ in $(seq 100); do tip=$(find_window 1) && break; sleep 0.2; done
[ -n "${tip:-}" ] || fail "no window came up: $(cat "$work/window.log")"
xdotool windowfocus --sync "$tip" key Escape
for _ in $(seq 100); do main=$(find_window 1000) && break; sleep 0.2; done
[ -n "${main:-}" ] || fail "the main window did not come up: $(cat "$work/window.log")"
kill -0 "$window_pid" || fail "the window program ended"
[ -f "$home4/.local/share/tiaoqiong/set.dat" ] || fail "the window did not seed its folder"
echo "installed programs: ok"
