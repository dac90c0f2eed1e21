#!/usr/bin/env bash
# The lists for scripts: JSON parsed and checked against the CSV of the same run, calendars
# read by a real iCalendar parser (python3-icalendar).
# Usage: script_output.sh CLI DATA_DIR
set -euo pipefail
cli=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
py=/usr/bin/python3 # Debian's, with python3-icalendar

# Xining around the solar transit of 2026-09-21 (UTC+8), in a zone of +5:45 as well.
for zone in 8 5:45; do
  common=(--data "$data" --site 101.76792,36.63887,2.3 --site-name 西宁 --zone "$zone"
          --start "2026/9/20 0:00:00")
  for list in "passes --all" "transits sun" "transits moon" "nearby sun" "look 2026/9/21 10:59:30.5"; do
    # shellcheck disable=SC2086
    "$cli" "${common[@]}" --csv $list > "$work/list.csv"
    # shellcheck disable=SC2086
    "$cli" "${common[@]}" --json $list > "$work/list.json"
    "$py" - "$work/list.csv" "$work/list.json" "$list" "$zone" <<'PY'
import csv, json, sys
from datetime import datetime, timedelta
rows = list(csv.DictReader(open(sys.argv[1], encoding='utf-8')))
doc = json.load(open(sys.argv[2], encoding='utf-8'))
what, zone = sys.argv[3], sys.argv[4]
h, _, m = zone.partition(':')
offset = timedelta(hours=int(h), minutes=int(m or 0))
q = doc['query']
assert q['site']['name'] == '西宁' and abs(q['site']['lon_deg'] - 101.76792) < 1e-9, q
assert q['utc_offset'] == '+%02d:%02d' % (int(h), int(m or 0)), q
assert datetime.fromisoformat(q['start']).utcoffset() == offset, q
assert q['element_epoch'].startswith('2026-09-18T'), q
assert 1 < q['element_age_days'] < 3, q
assert len(doc['rows']) == len(rows), (what, len(doc['rows']), len(rows))
assert rows or 'moon' in what, what + ': no rows'
for c, j in zip(rows, doc['rows']):
    assert list(j.keys()) == list(c.keys()), (list(j.keys()), list(c.keys()))
    assert c['utc_offset'] == j['utc_offset'], (c, j)
    for k, v in c.items():
        if k == 'utc_offset':
            continue
        jv = j[k]
        if v == '':
            assert jv is None, (k, jv)
        elif isinstance(jv, bool):
            assert jv == (v == '1'), (k, v, jv)
        elif isinstance(jv, (int, float)):
            assert abs(jv - float(v)) < 1e-9, (k, v, jv)
        else:
            t = datetime.fromisoformat(jv)
            want = offset if k != 'culm_utc' else timedelta(0)
            assert t.utcoffset() == want, (k, jv)
            assert t.replace(tzinfo=None) == datetime.fromisoformat(v), (k, v, jv)
            if k != 'culm_utc':
                assert c['utc_offset'] == jv[-6:], (c['utc_offset'], jv)
PY
  done
done

# The text list of transits shows hundredths of a second.
"$cli" --data "$data" --site 101.76792,36.63887,2.3 --zone 8 --start "2026/9/20 0:00:00" \
    transits sun > "$work/transits.txt"
grep -Eq "10:59:30\.[0-9]{2}\(10:59:[0-9]{2}\.[0-9]{2}-10:59:[0-9]{2}\.[0-9]{2}\)" "$work/transits.txt" ||
  { echo "FAIL: no hundredths: $(cat "$work/transits.txt")" >&2; exit 1; }

# One calendar of each kind, read by the parser; events in UTC with stable UIDs.
for kind in passes sun moon nearby-sun nearby-moon; do
  for run in 1 2; do
    "$cli" --data "$data" --site 101.76792,36.63887,2.3 --site-name 西宁 --zone 8 \
        --start "2026/9/20 0:00:00" ics "$kind" --out "$work/$kind-$run.ics" > /dev/null
  done
  "$py" - "$work/$kind-1.ics" "$work/$kind-2.ics" "$kind" <<'PY'
import sys
from datetime import timedelta, timezone
import icalendar
def events(path):
    raw = open(path, 'rb').read()
    assert b'\r\n' in raw and b'\n' not in raw.replace(b'\r\n', b''), 'lines end in CR LF'
    for line in raw.split(b'\r\n'):
        assert len(line) <= 75, line
    cal = icalendar.Calendar.from_ical(raw)
    assert cal['VERSION'] == '2.0' and 'PRODID' in cal
    return [e for e in cal.walk('VEVENT')]
kind = sys.argv[3]
a, b = events(sys.argv[1]), events(sys.argv[2])
assert [str(e['UID']) for e in a] == [str(e['UID']) for e in b], 'UIDs change between runs'
assert len(set(str(e['UID']) for e in a)) == len(a), 'UIDs repeat'
for e in a:
    s, t = e.decoded('DTSTART'), e.decoded('DTEND')
    assert s.tzinfo is not None and s.utcoffset() == timedelta(0), s
    assert t > s, (s, t)
    assert str(e['SUMMARY']).startswith('中国空间站'), e['SUMMARY']
    assert 'DTSTAMP' in e and 'DESCRIPTION' in e
if kind == 'sun':
    assert len(a) >= 1
    first = a[0]
    assert first.decoded('DTSTART').strftime('%Y%m%dT%H%M') == '20260921T0259', first
    assert '凌日 43°' in str(first['SUMMARY']) and '秒' in str(first['SUMMARY']), first['SUMMARY']
    assert '西宁' in str(first['DESCRIPTION'])
PY
done
echo "script output: ok"
