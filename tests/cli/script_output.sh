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

# JSON against the CSV of the same run: the same rows and fields, empty cells null, flags
# true/false, numbers as numbers, texts as they are, times in ISO 8601 with their offset
# (local, but UTC for culm_utc and element epochs), utc_offset only where the CSV has it.
# Usage: check CSV JSON WHAT ZONE SITE_NAME EPOCH_PREFIX
check() {
  "$py" - "$@" <<'PY'
import csv, json, re, sys
from datetime import datetime, timedelta
reader = csv.DictReader(open(sys.argv[1], encoding='utf-8'))
rows = list(reader)
doc = json.load(open(sys.argv[2], encoding='utf-8'))
what, zone, name, epoch = sys.argv[3:7]
h, _, m = zone.partition(':')
offset = timedelta(hours=int(h), minutes=int(m or 0))
utc_fields = {'culm_utc', 'old_epoch', 'new_epoch'}
# The chaser's columns come after the older ones, under exactly these names.
added = {'transits': ['time_unc_s', 'line_unc_km', 'width_km', 'offset_km', 'offset_dir'],
         'nearby': ['time_unc_s', 'line_unc_km', 'width_km', 'bearing_deg'],
         'passes': ['rise_az_deg', 'culm_az_deg', 'set_az_deg', 'vis_start_az_deg',
                    'vis_end_az_deg', 'time_unc_s']}.get(what.split()[0], [])
if added:
    assert reader.fieldnames[-len(added) - 1:] == added + ['utc_offset'], reader.fieldnames
compass = {'北', '东北偏北', '东北', '东北偏东', '东', '东南偏东', '东南', '东南偏南',
           '南', '西南偏南', '西南', '西南偏西', '西', '西北偏西', '西北', '西北偏北'}
for c in rows:
    if 'width_km' in c:
        # The strip is kilometres wide; the bounds are known only while the elements are
        # under a week old (the epoch is 18 September, 07:08 UTC).
        assert 1 < float(c['width_km']) < 100, c
        t = datetime.fromisoformat(c.get('mid') or c['time']) - offset
        if t < datetime(2026, 9, 25, 7, 8):
            assert 0 < float(c['time_unc_s']) < 60 and 0 < float(c['line_unc_km']) < 30, c
        elif t > datetime(2026, 9, 25, 7, 10):
            assert c['time_unc_s'] == c['line_unc_km'] == '', c
    if 'offset_dir' in c:
        assert c['offset_dir'] in compass and float(c['offset_km']) >= 0, c
    if 'bearing_deg' in c:
        assert 0 <= float(c['bearing_deg']) < 360, c
    if 'rise_az_deg' in c:
        for k in ('rise_az_deg', 'culm_az_deg', 'set_az_deg'):
            assert 0 <= float(c[k]) < 360, c
        assert (c['vis_start_az_deg'] == '') == (c['vis_start'] == ''), c
        # The pass's time bound from the elements' age at its peak, as for transits.
        t = datetime.fromisoformat(c['peak']) - offset
        if t < datetime(2026, 9, 25, 7, 8):
            assert 0 < float(c['time_unc_s']) < 60, c
        elif t > datetime(2026, 9, 25, 7, 10):
            assert c['time_unc_s'] == '', c
q = doc['query']
assert q['command'] == what.split()[0], q
assert q['site']['name'] == name and abs(q['site']['lon_deg'] - 101.76792) < 1e-9, q
assert q['utc_offset'] == '+%02d:%02d' % (int(h), int(m or 0)), q
assert datetime.fromisoformat(q['start']).utcoffset() == offset, q
assert q['element_epoch'].startswith(epoch) and q['element_epoch'].endswith('+00:00'), q
age = (datetime.fromisoformat(q['start']) - datetime.fromisoformat(q['element_epoch']))
assert abs(age.total_seconds() / 86400 - q['element_age_days']) < 1e-3, q
if what.split()[0] in ('passes', 'transits', 'nearby', 'look', 'ephemeris'):
    assert 1 < q['element_age_days'] < 3, q
assert len(doc['rows']) == len(rows), (what, len(doc['rows']), len(rows))
assert rows or 'moon' in what, what + ': no rows'
for c, j in zip(rows, doc['rows']):
    assert list(j.keys()) == list(c.keys()), (list(j.keys()), list(c.keys()))
    for k, v in c.items():
        jv = j[k]
        if v == '':
            assert jv is None, (k, jv)
        elif isinstance(jv, bool):
            assert jv == (v == '1'), (k, v, jv)
        elif isinstance(jv, (int, float)):
            assert abs(jv - float(v)) < 1e-9, (k, v, jv)
        elif k != 'utc_offset' and re.match(r'\d{4}-\d\d-\d\d \d\d:\d\d:\d\d', v):
            t = datetime.fromisoformat(jv)
            assert t.utcoffset() == (timedelta(0) if k in utc_fields else offset), (k, jv)
            assert t.replace(tzinfo=None) == datetime.fromisoformat(v), (k, v, jv)
            if k not in utc_fields and 'utc_offset' in c:
                assert c['utc_offset'] == jv[-6:], (c['utc_offset'], jv)
        else:
            assert jv == v, (k, v, jv)
PY
}

# Xining around the solar transit of 2026-09-21 (UTC+8), in a zone of +5:45 as well.
for zone in 8 5:45; do
  common=(--data "$data" --site 101.76792,36.63887,2.3 --site-name 西宁 --zone "$zone"
          --start "2026/9/20 0:00:00")
  for list in "passes --all" "transits sun" "transits moon" "nearby sun" \
              "look 2026/9/21 10:59:30.5" "ephemeris 2026/9/21 10:59:30"; do
    # shellcheck disable=SC2086
    "$cli" "${common[@]}" --csv $list > "$work/list.csv"
    # shellcheck disable=SC2086
    "$cli" "${common[@]}" --json $list > "$work/list.json"
    check "$work/list.csv" "$work/list.json" "$list" "$zone" 西宁 2026-09-18T
  done
done

# ephemeris takes the site of set.dat and the system zone like every other command.
mkdir "$work/saved" && cp "$data"/* "$work/saved/"
"$py" - "$work/saved/set.dat" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().decode('gbk').split('\r\n')
lines[0], lines[1], lines[7], lines[11] = '101.76792', '36.63887', '西宁', '2.3'
open(sys.argv[1], 'wb').write('\r\n'.join(lines).encode('gbk'))
PY
TZ=Asia/Kolkata "$cli" --data "$work/saved" --json ephemeris 2026/9/21 10:59:30 > "$work/eph.json"
"$py" - "$work/eph.json" <<'PY'
import json, sys
q = json.load(open(sys.argv[1], encoding='utf-8'))['query']
assert q['utc_offset'] == '+05:30' and q['start'] == '2026-09-21T10:59:30.000+05:30', q
site = q['site']
assert (site['lon_deg'], site['lat_deg'], site['alt_km'], site['name']) == (101.76792, 36.63887, 2.3, '西宁'), q
PY

# update and import: each run on its own copy of the data files, as both may change them.
# A CSS set one day newer than the shipped one (its checksum recomputed) is imported; the
# public source is a closed loopback port, so update fails for each target without network.
"$py" - "$data/kjz.dat" "$work/newer.tle" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().decode('gbk').split('\r\n')
l1, l2 = lines[3], lines[4]
l1 = l1[:20] + '%03d' % (int(l1[20:23]) + 1) + l1[23:68]
def checksum(l):
    return str(sum(int(c) if c.isdigit() else c == '-' for c in l[:68]) % 10)
open(sys.argv[2], 'w').write('CSS (TIANHE)\n' + l1 + checksum(l1) + '\n' + l2 + '\n')
PY
for run in "import $work/newer.tle" "update --url http://127.0.0.1:9/{catnr} --force"; do
  for form in csv json; do
    rm -rf "$work/$form" && mkdir "$work/$form" && cp "$data"/* "$work/$form/"
    # shellcheck disable=SC2086
    "$cli" --data "$work/$form" --site 101.76792,36.63887,2.3 --site-name 西宁 --zone 5:45 \
        --$form $run > "$work/out.$form" || true
  done
  epoch=2026-09-18T
  [[ $run == import* ]] && epoch=2026-09-19T
  check "$work/out.csv" "$work/out.json" "$run" 5:45 西宁 "$epoch"
done
grep -q '"result": *"updated"' "$work/out.json" && { echo "FAIL: update reached a closed port" >&2; exit 1; }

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
    assert '时刻误差约±' in str(first['DESCRIPTION']) and '带宽' in str(first['DESCRIPTION']), first['DESCRIPTION']
if kind == 'passes':
    assert any('升起 → ' in str(e['DESCRIPTION']) for e in a), 'no pass directions'
if kind.startswith('nearby') and a:
    assert '带宽' in str(a[0]['DESCRIPTION']), a[0]['DESCRIPTION']
PY
done
echo "script output: ok"
