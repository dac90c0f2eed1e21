#!/usr/bin/env python3
"""Writes the star data of the sky chart: data/xs.dat, data/xzcn.dat, data/zx.dat.

Generated files; run from anywhere:  python3 tools/gen_stars.py [REFDATA_STARS_DIR] [OUT_DIR]
(defaults /work/shared/refdata/stars and data/ beside this script's folder).

Inputs (see data/CREDITS.md for the licences):
  bsc5.dat      Yale Bright Star Catalogue, 5th revised ed. (Hoffleit & Warren 1991,
                NASA ADC / CDS V/50), public domain.
                sha256 780ebd87466c18be660c33621b6e352b5e15da0957018cb09bd6f010cdb6addf
  constellation_lines_hr.txt
                stick figures keyed by HR, johanley/constellation-lines
                f9e95fa7ee917d2da3bce2755b0c8e658e906df8, CC0 1.0.
                sha256 e051251ca4506b7881be77b5105cb9aeb146dd904f279d030437c049e6e7ec93
  constellation_names_zh.csv
                IAU abbreviations with the standard simplified-Chinese names (names from
                d3-celestial, BSD-3-Clause, (c) 2015 Olaf Frohn).
                sha256 9f1e6c44b9c3d960a287ca50c8a25bae355c71afa0da7e6e5fc787ce3cd94cb6

Outputs:
  xs.dat    every catalogue star with V <= 6.5 and a position, ordered by HR: 16-byte
            little-endian records (int32 HR, float32 V, float32 RA rad, float32 Dec rad),
            J2000 positions as catalogued. Proper motion is not applied: the largest in the
            catalogue moves a star well under one chart pixel (~0.4 degree) per century.
  zx.dat    the 86 CC0 figures, plus figures of our own for Mensa and Sextans (which
            that set lacks) joining their four brightest stars; one line per figure,
            "ABBR count hr hr hr hr ...", two HR numbers per segment, then scrambled with
            the mask rule that charts/StarData.cpp shares (FIGURE_MASK below).
  xzcn.dat  GBK, CR LF: for each of the 88 constellations the Chinese name, then its
            abbreviation (the key of zx.dat).
"""

import csv
import hashlib
import math
import os
import re
import struct
import sys

MAX_MAGNITUDE = 6.5

# Our own figures, from the brightest stars of each constellation (checked below).
# Mensa: theta - alpha - gamma - beta, a chain from east to west.
# Sextans: gamma - alpha - beta - delta - gamma, a closed quadrilateral.
OWN_FIGURES = {
    "Men": [[2689, 2261, 1953, 1677]],
    "Sex": [[3909, 3981, 4119, 4116, 3909]],
}

EXPECTED_SHA256 = {
    "bsc5.dat": "780ebd87466c18be660c33621b6e352b5e15da0957018cb09bd6f010cdb6addf",
    "constellation_lines_hr.txt": "e051251ca4506b7881be77b5105cb9aeb146dd904f279d030437c049e6e7ec93",
    "constellation_names_zh.csv": "9f1e6c44b9c3d960a287ca50c8a25bae355c71afa0da7e6e5fc787ce3cd94cb6",
}

# Limits of the figure format that the reader enforces.
MAX_FIGURES = 88
MAX_SEGMENTS = 50
MAX_NAME_GBK_BYTES = 20


def figure_mask(i):
    """Mask byte for position i; the same rule as FigureMask in charts/StarData.cpp."""
    return int(i * 1.61803 + float(7 * (i % 13))) % 255


def check_input(folder, name):
    path = os.path.join(folder, name)
    with open(path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    if digest != EXPECTED_SHA256[name]:
        print(f"warning: {name} differs from the recorded input (sha256 {digest})", file=sys.stderr)
    return path


def read_catalogue(path):
    """HR -> (V, RA rad, Dec rad, constellation, Bayer/Flamsteed text) for stars with a position and V."""
    stars = {}
    with open(path, encoding="ascii") as f:
        for raw in f:
            line = raw.rstrip("\n").ljust(197)
            if not line[75:90].strip() or not line[102:107].strip():
                continue
            hr = int(line[0:4])
            ra_h, ra_m, ra_s = int(line[75:77]), int(line[77:79]), float(line[79:83])
            sign = -1.0 if line[83] == "-" else 1.0
            de_d, de_m, de_s = int(line[84:86]), int(line[86:88]), int(line[88:90])
            v = float(line[102:107])
            ra = (ra_h + ra_m / 60.0 + ra_s / 3600.0) * math.pi / 12.0
            dec = sign * (de_d + de_m / 60.0 + de_s / 3600.0) * math.pi / 180.0
            stars[hr] = (v, ra, dec, line[11:14], line[4:11].strip())
    return stars


def read_figures(path):
    figures = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            abbr, rest = line.split(" = ", 1)
            polylines = [[int(n) for n in p.split(",")] for p in re.findall(r"\[([^\]]*)\]", rest)]
            figures.append((abbr.strip(), polylines))
    return figures


def segments_of(polylines):
    return [(p[i], p[i + 1]) for p in polylines for i in range(len(p) - 1)]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = sys.argv[1] if len(sys.argv) > 1 else "/work/shared/refdata/stars"
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "data")

    catalogue = read_catalogue(check_input(src, "bsc5.dat"))
    figures = read_figures(check_input(src, "constellation_lines_hr.txt"))
    with open(check_input(src, "constellation_names_zh.csv"), encoding="utf-8") as f:
        names = [(row["abbr"], row["zh_name"]) for row in csv.DictReader(f)]

    # Our own figures must use the brightest stars of their constellations.
    for abbr, polylines in OWN_FIGURES.items():
        used = sorted({hr for p in polylines for hr in p})
        members = sorted((s[0], hr) for hr, s in catalogue.items() if s[3] == abbr)
        brightest = sorted(hr for _, hr in members[: len(used)])
        assert used == brightest, f"{abbr}: {used} are not the brightest {brightest}"
        assert abbr not in {a for a, _ in figures}
        figures.append((abbr, polylines))

    keys = {a for a, _ in names}
    assert len(names) == 88 and len(keys) == 88
    assert len(figures) <= MAX_FIGURES and {a for a, _ in figures} == keys

    chosen = {hr: s for hr, s in catalogue.items() if s[0] <= MAX_MAGNITUDE}
    lines = []
    for abbr, polylines in figures:
        segs = segments_of(polylines)
        assert 0 < len(segs) <= MAX_SEGMENTS, abbr
        for a, b in segs:
            assert a in chosen and b in chosen, (abbr, a, b)
        numbers = " ".join(f"{a} {b}" for a, b in segs)
        lines.append(f"{abbr} {len(segs)} {numbers}\n")
    plain = "".join(lines).encode("ascii")

    with open(os.path.join(out, "xs.dat"), "wb") as f:
        for hr in sorted(chosen):
            v, ra, dec, _, _ = chosen[hr]
            f.write(struct.pack("<ifff", hr, v, ra, dec))

    with open(os.path.join(out, "zx.dat"), "wb") as f:
        f.write(bytes(b ^ figure_mask(i) for i, b in enumerate(plain)))

    text = []
    for abbr, zh in names:
        gbk = zh.encode("gbk")
        assert len(gbk) <= MAX_NAME_GBK_BYTES, zh
        text.append(gbk + b"\r\n" + abbr.encode("ascii") + b"\r\n")
    with open(os.path.join(out, "xzcn.dat"), "wb") as f:
        f.write(b"".join(text))

    total = sum(len(segments_of(p)) for _, p in figures)
    print(f"xs.dat: {len(chosen)} stars; zx.dat: {len(figures)} figures, {total} segments, "
          f"{len(plain)} bytes; xzcn.dat: {len(names)} names")


if __name__ == "__main__":
    main()
