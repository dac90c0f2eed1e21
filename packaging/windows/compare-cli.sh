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
line1=$(sed -E 's/.*elements (1 48274U.{63}) \/ .*/\1/' <<<"$header")
line2=$(sed -E 's/.* \/ (2 48274 .{63});.*/\1/' <<<"$header")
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
    "$LINUX_CLI" "${common[@]}" --site "$coords" "${args[@]}" >"$OUT/$name.linux" 2>/dev/null
    "${WINDOWS_CLI[@]}" "${common[@]}" --site "$coords" "${args[@]}" 2>/dev/null |
      tr -d '\r' >"$OUT/$name.windows"
    rows=$(($(wc -l <"$OUT/$name.linux") - 1))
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
echo "$((compared - failed)) of $compared outputs identical"
[[ $failed -eq 0 ]]
