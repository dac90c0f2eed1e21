#!/bin/sh
# Places the world map data/e.jpg: 750 × 375, equirectangular, -180° at the left edge,
# 90°N at the top. Usage: tools/gen_worldmap.sh [REFDATA_WORLDMAP_DIR]
#
# Input: NASA Visible Earth "Blue Marble" land-surface / shaded-relief / shallow-water
# mosaic (visibleearth.nasa.gov record 11612; public domain, credit "NASA Visible Earth"),
# as packaged in Debian xplanet-images 1.3.1-3 (usr/share/xplanet/images/earth.jpg,
# 2048 × 1024), sha256 d4dc80a6ef571939d0abe04a9bed3d3d1e6cd63e59514be1c5e43a6b069e6f1e.
# It was resampled once to 750 × 375 with ImageMagick 6.9.11-60:
#   convert earth.jpg -filter Lanczos -resize 750x375! -strip -quality 90 -sampling-factor 4:2:0 e.jpg
# The alignment was checked against the Natural Earth coastlines (no shift or flip).
# This script copies that result after checking it is the recorded file.
set -eu
src=${1:-/work/shared/refdata/worldmap}
here=$(cd "$(dirname "$0")" && pwd)
expected=1b8d3dab888437fc907eb9faa817f88e86367cb12d840d5ea572fb46f693d8d4
actual=$(sha256sum "$src/e.jpg" | cut -d' ' -f1)
if [ "$actual" != "$expected" ]; then
  echo "gen_worldmap: $src/e.jpg is not the recorded map (sha256 $actual)" >&2
  exit 1
fi
cp "$src/e.jpg" "$here/../data/e.jpg"
echo "data/e.jpg: 750 x 375, $(wc -c < "$here/../data/e.jpg") bytes"
