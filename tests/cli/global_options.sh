#!/usr/bin/env bash
# Global options of the command-line program: a repeated option takes its last value, and a
# site given with --site carries no name from set.dat (only --site-name's).
# Usage: global_options.sh CLI DATA_DIR
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$2"/* "$work/"
# The saved site is named 北京天安门; line 8 of set.dat, GBK.
python3 - "$work/set.dat" <<'PY'
import sys
p = sys.argv[1]
lines = open(p, 'rb').read().decode('gbk').split('\r\n')
lines[7] = '北京天安门'
open(p, 'wb').write('\r\n'.join(lines).encode('gbk'))
PY

xining=101.76792,36.63887,2.3
wenzhou=120.654,28.0178,0.01
look() { "$cli" --data "$work" --zone 8 "$@" look "2026/9/21 10:59:30"; }

# The last --site wins; so do the last --zone and --csv given twice.
[ "$(look --site "$wenzhou" --site "$xining")" = "$(look --site "$xining")" ] ||
  fail "the last --site is not the one used"
[ "$(look --site "$xining" --site "$wenzhou")" != "$(look --site "$xining")" ] ||
  fail "--site made no difference"
"$cli" --data "$work" --site "$xining" --zone 7 --zone 8 --csv --csv \
    --start "2026/9/20 0:00:00" transits sun > "$work/twice.csv" || fail "repeated options refused"
grep -q "^2026-09-21 10:59:30" "$work/twice.csv" || fail "the last --zone is not the one used"
# A missing value still names the option.
if "$cli" --data "$work" --site "$xining" --site 2> "$work/err.txt"; then fail "accepted --site without value"; fi
grep -q -- "--site needs a value" "$work/err.txt" || fail "unclear error: $(cat "$work/err.txt")"

# Forecast pictures: with --site, no name from set.dat; --site-name gives one.
picture() { local out=$1; shift
  "$cli" --data "$work" --zone 8 --start "2026/9/20 0:00:00" "$@" \
      picture --list sun --row 1 --out "$work/$out.jpg"; }
picture plain --site "$xining"
picture empty --site "$xining" --site-name ""
picture named --site "$xining" --site-name 西宁
picture saved
cmp -s "$work/plain.jpg" "$work/empty.jpg" || fail "a name was printed for a --site without --site-name"
! cmp -s "$work/plain.jpg" "$work/named.jpg" || fail "--site-name is not printed"
if "$cli" --data "$work" --site-name "$(printf 'a\tb')" look "2026/9/21 10:59:30" 2>/dev/null; then
  fail "a control character in --site-name was accepted"
fi
# Without --start the lists begin now, whatever zone --zone names and the host runs in.
for zone in 8 -4 5:30; do
  TZ=UTC "$cli" --data "$work" --site "$xining" --zone "$zone" --json passes 2>/dev/null |
    python3 -c '
import datetime, json, sys
start = datetime.datetime.fromisoformat(json.load(sys.stdin)["query"]["start"])
late = (datetime.datetime.now(datetime.timezone.utc) - start).total_seconds()
sys.exit(0 if 0 <= late < 120 else "start is %.0f s before now: %s" % (late, start))' ||
    fail "--zone $zone without --start does not start now"
done
echo "global options: ok"
