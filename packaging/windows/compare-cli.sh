#!/usr/bin/env bash
# Runs two builds of tiaoqiong-cli on the three reference sites of tests/fixtures and
# compares their pass, transit and nearby rows byte for byte.
#
#   compare-cli.sh LINUX_CLI "WINDOWS_CLI_COMMAND" OUT_DIR
#
# The second program is given as a command line (e.g. "wine64 tiaoqiong-cli.exe").
# Exit status 0 when every output is identical; the differing files are left in OUT_DIR.
set -euo pipefail

FIXTURES=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tests/fixtures" && pwd)
LINUX_CLI=$1
read -r -a WINDOWS_CLI <<<"$2"
OUT=$3
mkdir -p "$OUT"

# site name, --site value; all three share the element set and start of the fixtures.
SITES=(wenzhou:120.654,28.0178,0.01 xining_line:101.76792,36.63887,0 perth_line:115.63892,-32.26078,0)
COMMANDS=("passes" "passes --all" "transits sun" "transits moon" "nearby sun" "nearby moon")

header=$(head -n 1 "$FIXTURES/reference_wenzhou.csv")
line1=$(sed -E 's/.*elements (1 [^/]*[0-9]) \/ .*/\1/' <<<"$header")
line2=$(sed -E 's/.* \/ (2 [^;]*);.*/\1/' <<<"$header")
printf '%s\n%s\n' "$line1" "$line2" >"$OUT/elements.tle"
# The reference files start at 2026-09-18 12:00 UTC.
common=(--tle "$OUT/elements.tle" --zone 0 --start "2026/9/18 12:00:00" --csv)

failed=0
compared=0
for entry in "${SITES[@]}"; do
  site=${entry%%:*}
  coords=${entry#*:}
  for cmd in "${COMMANDS[@]}"; do
    read -r -a args <<<"$cmd"
    name="$site-${cmd// /-}"
    # The exit status is compared with the rows.
    status=0
    "$LINUX_CLI" "${common[@]}" --site "$coords" "${args[@]}" >"$OUT/$name.linux" 2>/dev/null ||
      status=$?
    echo "exit $status" >>"$OUT/$name.linux"
    status=0
    "${WINDOWS_CLI[@]}" "${common[@]}" --site "$coords" "${args[@]}" >"$OUT/$name.windows.raw" \
      2>/dev/null || status=$?
    tr -d '\r' <"$OUT/$name.windows.raw" >"$OUT/$name.windows"
    rm -f "$OUT/$name.windows.raw"
    echo "exit $status" >>"$OUT/$name.windows"
    rows=$(($(wc -l <"$OUT/$name.linux") - 2))
    compared=$((compared + 1))
    if cmp -s "$OUT/$name.linux" "$OUT/$name.windows"; then
      echo "same   $name ($rows rows)"
    else
      echo "DIFFER $name"
      diff "$OUT/$name.linux" "$OUT/$name.windows" | head -n 6
      failed=$((failed + 1))
    fi
  done
done

# Chinese text on the command line: an element file under a Chinese name and a Chinese site
# name, which reach a Windows program only through its wide command line.
cp "$OUT/elements.tle" "$OUT/元素 西宁.tle"
name=chinese-arguments
chinese=(--tle "$OUT/元素 西宁.tle" --zone 8 --start "2026/9/18 20:00:00" --json
         --site 101.76792,36.63887,0 --site-name 西宁 passes)
"$LINUX_CLI" "${chinese[@]}" >"$OUT/$name.linux" 2>&1 || true
LC_ALL=C.UTF-8 "${WINDOWS_CLI[@]}" "${chinese[@]}" 2>&1 | tr -d '\r' >"$OUT/$name.windows" || true
compared=$((compared + 1))
if grep -q '"西宁"' "$OUT/$name.linux" && cmp -s "$OUT/$name.linux" "$OUT/$name.windows"; then
  echo "same   $name (西宁 in the output)"
else
  echo "DIFFER $name"
  diff "$OUT/$name.linux" "$OUT/$name.windows" | head -n 6
  failed=$((failed + 1))
fi
echo "$((compared - failed)) of $compared outputs identical"
[[ $failed -eq 0 ]]
