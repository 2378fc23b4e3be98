#!/usr/bin/env python3
"""Writes src/os/fontdata_glyphs.inc: the two built-in 8x8 fonts (the default
font and the file browser's font) as 1024 16-bit words each, in the font-array
layout that fontdata.cpp hands out.

The glyphs below were drawn for this project and are its own work (same licence
as the rest of the repository); no outside font was converted.

Each glyph is 8 rows of up to 8 pixels, row 0 at the top, column 0 on the left;
"#" is ink and "." background (short rows are padded with background). Letters,
digits and punctuation keep column 7 clear so that neighbouring characters never
touch; capitals stand on rows 0-6 and descenders use row 7. Accented letters are
built from a base letter and an accent mark.

In the font array, element 4c + k holds columns 2k (low byte) and 2k + 1 (high
byte) of character c, and bit r of a column byte is row r.

Run from anywhere: python3 scripts/gen_fonts.py [--preview fonts.png]
"""
import os
import struct
import sys
import unicodedata
import zlib

GLYPHS = {}      # code -> 8 row strings of 8 characters
NAMES = {}       # code -> comment text for the codes that aren't Latin-1 text

def parse(art):
    rows = [line.strip() for line in art.strip("\n").split("\n")]
    assert len(rows) == 8, f"glyph needs 8 rows, has {len(rows)}: {art!r}"
    out = []
    for r in rows:
        assert len(r) <= 8 and set(r) <= {"#", "."}, f"bad row {r!r}"
        out.append(r.ljust(8, "."))
    return out

def glyph(code, art, name=None):
    assert code not in GLYPHS, f"code {code} drawn twice"
    GLYPHS[code] = parse(art)
    if name:
        NAMES[code] = name

def overlay(*parts):
    return ["".join("#" if any(p[r][c] == "#" for p in parts) else "."
                    for c in range(8)) for r in range(8)]

def compose(code, base, mark):
    assert code not in GLYPHS, f"code {code} drawn twice"
    clash = [(r, c) for r in range(8) for c in range(8)
             if base[r][c] == "#" and mark[r][c] == "#"]
    assert not clash, f"accent of {code} overlaps its letter at {clash}"
    GLYPHS[code] = overlay(base, mark)

# ---------------------------------------------------------------------------
# Character 0: one pixel at column 0, row 0, so that element 0 (the font's
# character-set type) reads 1, "Latin-1 covered".

glyph(0, """
#
.
.
.
.
.
.
.
""", "type marker: Latin-1 font")

# ---------------------------------------------------------------------------
# Symbols 1-10 and 24-27 (11-23 and 28-31 stay blank)

glyph(1, """
.
.
.
.#.#.
..#..
.#.#.
.
.
""", "small times sign (item counts)")

HEART = """
.
.##.##.
#######
#######
.#####.
..###..
...#...
.
"""
SPADE = """
...#...
..###..
.#####.
#######
#######
...#...
..###..
.
"""
glyph(2, HEART, "heart")
glyph(3, """
...#...
..###..
.#####.
#######
.#####.
..###..
...#...
.
""", "diamond")
glyph(4, """
..###..
..###..
##.#.##
#######
##.#.##
...#...
..###..
.
""", "club")
glyph(5, SPADE, "spade")
glyph(6, """
...##..
...#.#.
...#..#
...#...
.###...
####...
.##....
.
""", "musical note")
glyph(7, """
.
.
..##..
.####.
.####.
..##..
.
.
""", "bullet")
glyph(8, """
.
..###..
.#...#.
.#...#.
.#...#.
..###..
.
.
""", "hollow circle")
glyph(9, """
...#...
...#...
#######
.#####.
..###..
.##.##.
##...##
.
""", "star")
glyph(10, """
.
......#
.....##
#...##.
##.##..
.###...
..#....
.
""", "check mark")

glyph(24, """
...#...
..###..
.#.#.#.
#..#..#
...#...
...#...
...#...
.
""", "arrow up")
glyph(25, """
...#...
...#...
...#...
#..#..#
.#.#.#.
..###..
...#...
.
""", "arrow down")
glyph(26, """
...#...
....#..
.....#.
#######
.....#.
....#..
...#...
.
""", "arrow right")
glyph(27, """
...#...
..#....
.#.....
#######
.#.....
..#....
...#...
.
""", "arrow left")

# ---------------------------------------------------------------------------
# ASCII 33-126 (32, the space, is blank)

glyph(33, """
..#..
..#..
..#..
..#..
..#..
.
..#..
.
""")
glyph(34, """
.#..#.
.#..#.
.#..#.
.
.
.
.
.
""")
glyph(35, """
.#..#.
.#..#.
######
.#..#.
######
.#..#.
.#..#.
.
""")
glyph(36, """
..#...
.####.
#.#...
.###..
..#.#.
####..
..#...
.
""")
glyph(37, """
##...#
##..#.
...#..
..#...
.#....
#..##.
...##.
.
""")
glyph(38, """
.##...
#..#..
#.#...
.#....
#.#.#.
#..#..
.##.#.
.
""")
glyph(39, """
..#..
..#..
.#...
.
.
.
.
.
""")
glyph(40, """
...#.
..#..
.#...
.#...
.#...
..#..
...#.
.
""")
glyph(41, """
.#...
..#..
...#.
...#.
...#.
..#..
.#...
.
""")
glyph(42, """
.
..#...
#.#.#.
.###..
#.#.#.
..#...
.
.
""")
glyph(43, """
.
..#..
..#..
#####
..#..
..#..
.
.
""")
glyph(44, """
.
.
.
.
.
.
..#..
.#...
""")
glyph(45, """
.
.
.
#####
.
.
.
.
""")
glyph(46, """
.
.
.
.
.
.
..#..
.
""")
glyph(47, """
.
.....#
....#.
...#..
..#...
.#....
#.....
.
""")

# Digits. The zero is narrower than the O and carries a slash.
glyph(48, """
.###.
#...#
#..##
#.#.#
##..#
#...#
.###.
.
""")
glyph(49, """
..#..
.##..
..#..
..#..
..#..
..#..
.###.
.
""")
glyph(50, """
.####.
#....#
.....#
...##.
.##...
#.....
######
.
""")
glyph(51, """
.####.
#....#
.....#
..###.
.....#
#....#
.####.
.
""")
glyph(52, """
...##.
..#.#.
.#..#.
#...#.
######
....#.
....#.
.
""")
glyph(53, """
######
#.....
#####.
.....#
.....#
#....#
.####.
.
""")
glyph(54, """
..###.
.#....
#.....
#####.
#....#
#....#
.####.
.
""")
glyph(55, """
######
.....#
....#.
...#..
..#...
..#...
..#...
.
""")
glyph(56, """
.####.
#....#
#....#
.####.
#....#
#....#
.####.
.
""")
glyph(57, """
.####.
#....#
#....#
.#####
.....#
....#.
.###..
.
""")

glyph(58, """
.
.
.
..#..
.
.
..#..
.
""")
glyph(59, """
.
.
.
..#..
.
.
..#..
.#...
""")
glyph(60, """
...#.
..#..
.#...
#....
.#...
..#..
...#.
.
""")
glyph(61, """
.
.
#####
.
#####
.
.
.
""")
glyph(62, """
#....
.#...
..#..
...#.
..#..
.#...
#....
.
""")
QUESTION = """
.####.
#....#
.....#
...##.
..#...
.
..#...
.
"""
glyph(63, QUESTION)
glyph(64, """
.####.
#....#
#.##.#
#.#.##
#..##.
#.....
.####.
.
""")

# Capitals
CAPITALS = {
    "A": """
..##..
.#..#.
#....#
#....#
######
#....#
#....#
.
""",
    "B": """
#####.
#....#
#....#
#####.
#....#
#....#
#####.
.
""",
    "C": """
.####.
#....#
#.....
#.....
#.....
#....#
.####.
.
""",
    "D": """
####..
#...#.
#....#
#....#
#....#
#...#.
####..
.
""",
    "E": """
######
#.....
#.....
#####.
#.....
#.....
######
.
""",
    "F": """
######
#.....
#.....
#####.
#.....
#.....
#.....
.
""",
    "G": """
.####.
#....#
#.....
#..###
#....#
#....#
.####.
.
""",
    "H": """
#....#
#....#
#....#
######
#....#
#....#
#....#
.
""",
    "I": """
.###.
..#..
..#..
..#..
..#..
..#..
.###.
.
""",
    "J": """
...###
....#.
....#.
....#.
#...#.
#...#.
.###..
.
""",
    "K": """
#....#
#...#.
#..#..
###...
#..#..
#...#.
#....#
.
""",
    "L": """
#.....
#.....
#.....
#.....
#.....
#.....
######
.
""",
    "M": """
#....#
##..##
#.##.#
#....#
#....#
#....#
#....#
.
""",
    "N": """
#....#
##...#
#.#..#
#..#.#
#...##
#....#
#....#
.
""",
    "O": """
.####.
#....#
#....#
#....#
#....#
#....#
.####.
.
""",
    "P": """
#####.
#....#
#....#
#####.
#.....
#.....
#.....
.
""",
    "Q": """
.####.
#....#
#....#
#....#
#..#.#
#...#.
.###.#
.
""",
    "R": """
#####.
#....#
#....#
#####.
#..#..
#...#.
#....#
.
""",
    "S": """
.####.
#....#
#.....
.####.
.....#
#....#
.####.
.
""",
    "T": """
#####
..#..
..#..
..#..
..#..
..#..
..#..
.
""",
    "U": """
#....#
#....#
#....#
#....#
#....#
#....#
.####.
.
""",
    "V": """
#....#
#....#
#....#
.#..#.
.#..#.
..##..
..##..
.
""",
    "W": """
#....#
#....#
#....#
#....#
#.##.#
##..##
#....#
.
""",
    "X": """
#....#
#....#
.#..#.
..##..
.#..#.
#....#
#....#
.
""",
    "Y": """
#...#
#...#
.#.#.
..#..
..#..
..#..
..#..
.
""",
    "Z": """
######
.....#
....#.
...#..
..#...
.#....
######
.
""",
}
for letter, art in CAPITALS.items():
    glyph(ord(letter), art)

glyph(91, """
.###.
.#...
.#...
.#...
.#...
.#...
.###.
.
""")
glyph(92, """
.
#.....
.#....
..#...
...#..
....#.
.....#
.
""")
glyph(93, """
.###.
...#.
...#.
...#.
...#.
...#.
.###.
.
""")
glyph(94, """
..#..
.#.#.
#...#
.
.
.
.
.
""")
glyph(95, """
.
.
.
.
.
.
.
######
""")
glyph(96, """
.#...
..#..
.
.
.
.
.
.
""")

# Small letters: x-height rows 2-6, ascenders from row 0, descenders to row 7.
SMALL = {
    "a": """
.
.
.####.
.....#
.#####
#....#
.#####
.
""",
    "b": """
#.....
#.....
#####.
#....#
#....#
#....#
#####.
.
""",
    "c": """
.
.
.####.
#.....
#.....
#.....
.####.
.
""",
    "d": """
.....#
.....#
.#####
#....#
#....#
#....#
.#####
.
""",
    "e": """
.
.
.####.
#....#
######
#.....
.####.
.
""",
    "f": """
..##.
.#...
####.
.#...
.#...
.#...
.#...
.
""",
    "g": """
.
.
.#####
#....#
#....#
.#####
.....#
.####.
""",
    "h": """
#.....
#.....
#####.
#....#
#....#
#....#
#....#
.
""",
    "i": """
..#..
.
.##..
..#..
..#..
..#..
.###.
.
""",
    "j": """
....#
.
...##
....#
....#
....#
.#..#
..##.
""",
    "k": """
#.....
#.....
#...#.
#..#..
###...
#..#..
#...#.
.
""",
    "l": """
.##..
..#..
..#..
..#..
..#..
..#..
.###.
.
""",
    "m": """
.
.
##.#.
#.#.#
#.#.#
#.#.#
#.#.#
.
""",
    "n": """
.
.
#####.
#....#
#....#
#....#
#....#
.
""",
    "o": """
.
.
.####.
#....#
#....#
#....#
.####.
.
""",
    "p": """
.
.
#####.
#....#
#....#
#####.
#.....
#.....
""",
    "q": """
.
.
.#####
#....#
#....#
.#####
.....#
.....#
""",
    "r": """
.
.
#.###.
##...#
#.....
#.....
#.....
.
""",
    "s": """
.
.
.#####
#.....
.####.
.....#
#####.
.
""",
    "t": """
.#....
.#....
####..
.#....
.#....
.#..#.
..##..
.
""",
    "u": """
.
.
#....#
#....#
#....#
#....#
.#####
.
""",
    "v": """
.
.
#...#
#...#
#...#
.#.#.
..#..
.
""",
    "w": """
.
.
#...#
#...#
#.#.#
#.#.#
.#.#.
.
""",
    "x": """
.
.
#...#
.#.#.
..#..
.#.#.
#...#
.
""",
    "y": """
.
.
#....#
#....#
#....#
.#####
.....#
.####.
""",
    "z": """
.
.
######
....#.
..##..
.#....
######
.
""",
}
for letter, art in SMALL.items():
    glyph(ord(letter), art)

glyph(123, """
...##
..#..
..#..
.#...
..#..
..#..
...##
.
""")
glyph(124, """
..#..
..#..
..#..
..#..
..#..
..#..
..#..
.
""")
glyph(125, """
##...
..#..
..#..
...#.
..#..
..#..
##...
.
""")
glyph(126, """
.
.
.##..#
#..##.
.
.
.
.
""")

# ---------------------------------------------------------------------------
# Symbols 127-160: a house, then item and element icons for games, shapes and
# boxes. 160 is a symbol too (the browser font shows it at 157).

glyph(127, """
...#...
..#.#..
.#...#.
#.....#
#.....#
#.....#
#######
.
""", "house")
glyph(128, """
......#
.....##
....##.
#..##..
.###...
..#....
.#.#...
#......
""", "sword")
glyph(129, """
#######
#..#..#
#..#..#
#######
#..#..#
.#.#.#.
..###..
...#...
""", "shield")
glyph(130, """
..###..
.#####.
##...##
#.....#
#.###.#
#.#.#.#
..#.#..
.
""", "helmet")
glyph(131, """
##...##
#######
.#####.
.#.#.#.
.#####.
.#####.
.#####.
.
""", "armour")
glyph(132, """
..#.#..
...#...
..###..
.#...#.
.#...#.
.#...#.
..###..
.
""", "ring")
glyph(133, """
..###..
...#...
...#...
..#.#..
.#...#.
.#####.
..###..
.
""", "potion")
glyph(134, """
.###...
#...#..
#...####
#...#.#.
.###..#.
.
.
.
""", "key")
glyph(135, """
..###..
.#...#.
#..#..#
#.###.#
#..#..#
.#...#.
..###..
.
""", "coin")
glyph(136, """
.#####.
#.#.#.#
#######
.#.#.#.
..#.#..
...#...
.
.
""", "gem")
glyph(137, """
.#####.
#.#...#
.#.##.#
..#...#
..#.###
..#...#
...####
.
""", "scroll")
glyph(138, """
.....##
....#..#
.....##
....#..
...#...
..#....
.#.....
#......
""", "staff")
glyph(139, """
####...
#..##..
#...##.
.#..#.#
..#.#..
...##..
....#..
.
""", "bow")
glyph(140, """
.....#.
....#..
..###..
.#####.
##.####
#.#####
.#####.
..###..
""", "bomb")
glyph(141, """
..###..
.#####.
#..#..#
#..#..#
.##.##.
..###..
..#.#..
.
""", "skull")
glyph(142, """
..#....
..##...
.###.#.
.##.##.
##..###
##...##
.#####.
.
""", "flame")
glyph(143, """
...#...
..###..
.#####.
##.####
##.####
###.###
.#####.
.
""", "water drop")
glyph(144, """
....##.
...##..
..##...
.#####.
...##..
..##...
.##....
.#.....
""", "lightning")
glyph(145, """
.....##
...####
..##.##
.##.##.
.#.##..
..##...
.#.....
#......
""", "leaf")
glyph(146, """
...#...
.#.#.#.
..###..
#######
..###..
.#.#.#.
...#...
.
""", "snowflake")
glyph(147, """
#..#..#
.#...#.
...#...
#.###.#
...#...
.#...#.
#..#..#
.
""", "sun")
glyph(148, """
..###..
.##....
##.....
##.....
##.....
.##....
..###..
.
""", "moon")
glyph(149, """
#######
.#...#.
..#.#..
...#...
..#.#..
.#.#.#.
#######
.
""", "hourglass")
glyph(150, """
.
...#...
..###..
.#####.
#######
.
.
.
""", "triangle up")
glyph(151, """
.
#######
.#####.
..###..
...#...
.
.
.
""", "triangle down")
glyph(152, """
#......
###....
#####..
#######
#####..
###....
#......
.
""", "triangle right")
glyph(153, """
......#
....###
..#####
#######
..#####
....###
......#
.
""", "triangle left")
glyph(154, """
.
.#####.
.#####.
.#####.
.#####.
.#####.
.
.
""", "filled square")
glyph(155, """
.
.#####.
.#...#.
.#...#.
.#...#.
.#####.
.
.
""", "hollow square")
glyph(156, """
#######
#.....#
#....##
##..#.#
#.##..#
#..#..#
#######
.
""", "ticked box")
glyph(157, """
#######
##...##
#.#.#.#
#..#..#
#.#.#.#
##...##
#######
.
""", "crossed box")
glyph(158, """
.
.
.
.
.
.
#..#..#
.
""", "ellipsis")
glyph(159, """
..####
.#....
####..
.#....
####..
.#....
..####
.
""", "euro sign")
SMILEY = """
..###..
.#...#.
#.#.#.#
#.....#
#.#.#.#
#..#..#
.#...#.
..###..
"""
glyph(160, SMILEY, "smiling face")

# ---------------------------------------------------------------------------
# Latin-1 161-255 (173, the soft hyphen, is blank)

glyph(161, """
..#..
.
..#..
..#..
..#..
..#..
..#..
.
""")
glyph(162, """
.
..#...
.####.
#.#...
#.#...
.####.
..#...
.
""")
glyph(163, """
..###.
.#...#
.#....
####..
.#....
.#....
######
.
""")
glyph(164, """
.
#...#
.###.
.#.#.
.###.
#...#
.
.
""")
glyph(165, """
#...#
.#.#.
..#..
#####
..#..
#####
..#..
.
""")
glyph(166, """
..#..
..#..
..#..
.
..#..
..#..
..#..
.
""")
glyph(167, """
.####
#....
.###.
#...#
.###.
....#
####.
.
""")
glyph(168, """
.
.#..#.
.
.
.
.
.
.
""")
COPYRIGHT = """
.#####.
#.....#
#..##.#
#.#...#
#.#...#
#..##.#
.#####.
.
"""
glyph(169, COPYRIGHT)
glyph(170, """
.###.
....#
.####
#...#
.####
.
#####
.
""")
glyph(171, """
.
.
..#..#
.#..#.
#..#..
.#..#.
..#..#
.
""")
glyph(172, """
.
.
.
#####
....#
....#
.
.
""")
glyph(174, """
.#####.
#.....#
#.##..#
#.#.#.#
#.##..#
#.#.#.#
.#####.
.
""")
glyph(175, """
#####
.
.
.
.
.
.
.
""")
glyph(176, """
.##..
#..#.
#..#.
.##..
.
.
.
.
""")
glyph(177, """
..#..
..#..
#####
..#..
..#..
.
#####
.
""")
glyph(178, """
###..
...#.
.##..
#....
####.
.
.
.
""")
glyph(179, """
###..
...#.
.##..
...#.
###..
.
.
.
""")
glyph(180, """
...#.
..#..
.
.
.
.
.
.
""")
glyph(181, """
.
.
#....#
#....#
#....#
##..##
#.##.#
#.....
""")
glyph(182, """
.#####
####.#
####.#
.###.#
...#.#
...#.#
...#.#
.
""")
glyph(183, """
.
.
.
..#..
.
.
.
.
""")
glyph(184, """
.
.
.
.
.
.
...#.
.##..
""")
glyph(185, """
.#...
##...
.#...
.#...
###..
.
.
.
""")
glyph(186, """
.###.
#...#
#...#
#...#
.###.
.
#####
.
""")
glyph(187, """
.
.
#..#..
.#..#.
..#..#
.#..#.
#..#..
.
""")
# Fractions: the numerator over a slash, the denominator below it.
glyph(188, """
.#....#
##...#.
.#..#..
.#.#...
..#.#.#
.#..###
#.....#
......#
""")
glyph(189, """
.#....#
##...#.
.#..#..
.#.#...
..#.##.
.#....#
#....#.
....###
""")
glyph(190, """
##....#
.##..#.
..#.#..
##.#...
..#.#.#
.#..###
#.....#
......#
""")
glyph(191, """
...#..
.
...#..
.##...
#.....
#....#
.####.
.
""")

# Accent marks (rows 0-1; the cedilla sits on row 7) and the letters they go
# over. Capitals under an accent are squeezed onto rows 2-6.
GRAVE = parse("""
..#...
...#..
.
.
.
.
.
.
""")
ACUTE = parse("""
...#..
..#...
.
.
.
.
.
.
""")
CIRCUMFLEX = parse("""
..##..
.#..#.
.
.
.
.
.
.
""")
TILDE = parse("""
.##..#
#..##.
.
.
.
.
.
.
""")
DIAERESIS = parse("""
.#..#.
.
.
.
.
.
.
.
""")
RING = parse("""
..##..
.#..#.
.
.
.
.
.
.
""")
SMALL_RING = parse("""
..##..
..##..
.
.
.
.
.
.
""")
CEDILLA = parse("""
.
.
.
.
.
.
.
..##..
""")

SQUEEZED = {
    "A": parse("""
.
.
..##..
.#..#.
#....#
######
#....#
.
"""),
    "E": parse("""
.
.
######
#.....
#####.
#.....
######
.
"""),
    "I": parse("""
.
.
.###.
..#..
..#..
..#..
.###.
.
"""),
    "N": parse("""
.
.
#....#
##...#
#.##.#
#...##
#....#
.
"""),
    "O": parse("""
.
.
.####.
#....#
#....#
#....#
.####.
.
"""),
    "U": parse("""
.
.
#....#
#....#
#....#
#....#
.####.
.
"""),
    "Y": parse("""
.
.
#...#
.#.#.
..#..
..#..
..#..
.
"""),
}
DOTLESS_I = parse("""
.
.
.##..
..#..
..#..
..#..
.###.
.
""")
LOWER_C = parse(SMALL["c"])
UPPER_C = parse(CAPITALS["C"])

def small(letter):
    return parse(SMALL[letter])

# A squeezed A with a ring: the top of the A closes the ring.
compose(192, SQUEEZED["A"], GRAVE)
compose(193, SQUEEZED["A"], ACUTE)
compose(194, SQUEEZED["A"], CIRCUMFLEX)
compose(195, SQUEEZED["A"], TILDE)
compose(196, SQUEEZED["A"], DIAERESIS)
compose(197, SQUEEZED["A"], RING)
glyph(198, """
.#####
#..#..
#..#..
######
#..#..
#..#..
#..###
.
""")
compose(199, UPPER_C, CEDILLA)
compose(200, SQUEEZED["E"], GRAVE)
compose(201, SQUEEZED["E"], ACUTE)
compose(202, SQUEEZED["E"], CIRCUMFLEX)
compose(203, SQUEEZED["E"], DIAERESIS)
compose(204, SQUEEZED["I"], GRAVE)
compose(205, SQUEEZED["I"], ACUTE)
compose(206, SQUEEZED["I"], CIRCUMFLEX)
compose(207, SQUEEZED["I"], DIAERESIS)
glyph(208, """
####..
.#..#.
.#...#
###..#
.#...#
.#..#.
####..
.
""")
compose(209, SQUEEZED["N"], TILDE)
compose(210, SQUEEZED["O"], GRAVE)
compose(211, SQUEEZED["O"], ACUTE)
compose(212, SQUEEZED["O"], CIRCUMFLEX)
compose(213, SQUEEZED["O"], TILDE)
compose(214, SQUEEZED["O"], DIAERESIS)
glyph(215, """
.
.
#...#
.#.#.
..#..
.#.#.
#...#
.
""")
glyph(216, """
.####.
#...##
#..#.#
#.#..#
##...#
#....#
.####.
.
""")
compose(217, SQUEEZED["U"], GRAVE)
compose(218, SQUEEZED["U"], ACUTE)
compose(219, SQUEEZED["U"], CIRCUMFLEX)
compose(220, SQUEEZED["U"], DIAERESIS)
compose(221, SQUEEZED["Y"], ACUTE)
glyph(222, """
#.....
#####.
#....#
#....#
#####.
#.....
#.....
.
""")
glyph(223, """
.###..
#...#.
#..#..
#.###.
#....#
#....#
#.###.
.
""")
compose(224, small("a"), GRAVE)
compose(225, small("a"), ACUTE)
compose(226, small("a"), CIRCUMFLEX)
compose(227, small("a"), TILDE)
compose(228, small("a"), DIAERESIS)
compose(229, small("a"), SMALL_RING)
glyph(230, """
.
.
.##.#.
...#.#
.#####
#..#..
.##.##
.
""")
compose(231, LOWER_C, CEDILLA)
compose(232, small("e"), GRAVE)
compose(233, small("e"), ACUTE)
compose(234, small("e"), CIRCUMFLEX)
compose(235, small("e"), DIAERESIS)
compose(236, DOTLESS_I, GRAVE)
compose(237, DOTLESS_I, ACUTE)
compose(238, DOTLESS_I, CIRCUMFLEX)
compose(239, DOTLESS_I, DIAERESIS)
glyph(240, """
..##.#
....#.
...#.#
.#####
#....#
#....#
.####.
.
""")
compose(241, small("n"), TILDE)
compose(242, small("o"), GRAVE)
compose(243, small("o"), ACUTE)
compose(244, small("o"), CIRCUMFLEX)
compose(245, small("o"), TILDE)
compose(246, small("o"), DIAERESIS)
glyph(247, """
.
..#..
.
#####
.
..#..
.
.
""")
glyph(248, """
.
.
.####.
#...##
#..#.#
#.#..#
.####.
.
""")
compose(249, small("u"), GRAVE)
compose(250, small("u"), ACUTE)
compose(251, small("u"), CIRCUMFLEX)
compose(252, small("u"), DIAERESIS)
compose(253, small("y"), ACUTE)
glyph(254, """
#.....
#.....
#####.
#....#
#....#
#####.
#.....
#.....
""")
compose(255, small("y"), DIAERESIS)

# ---------------------------------------------------------------------------

BLANK_CODES = set(range(11, 24)) | set(range(28, 33)) | {173}
BLANK = ["." * 8] * 8

# The browser font: the default font with five characters replaced.
BROWSER_CHANGES = {
    130: parse(SPADE),
    133: parse(HEART),
    134: parse(COPYRIGHT),   # the default font's 169
    157: parse(SMILEY),      # the default font's 160
    160: BLANK,
}

def glyph_words(rows):
    cols = [sum(1 << r for r in range(8) if rows[r][c] == "#") for c in range(8)]
    return [cols[2 * k] | (cols[2 * k + 1] << 8) for k in range(4)]

def build_tables():
    default = [BLANK] * 256
    for code, rows in GLYPHS.items():
        default[code] = rows
    browser = list(default)
    for code, rows in BROWSER_CHANGES.items():
        browser[code] = rows
    return default, browser

def check(default, browser):
    for code in range(256):
        inked = any("#" in row for row in default[code])
        if code in BLANK_CODES:
            assert not inked and code not in GLYPHS, f"code {code} must be blank"
        else:
            assert inked, f"code {code} has no glyph"
    assert glyph_words(default[0])[0] == 1, "element 0 must be 1"
    assert sum(row.count("#") for row in default[0]) == 1, "character 0 is one pixel"
    text = list(range(33, 127)) + [c for c in range(161, 256) if c != 173]
    for code in text:
        assert all(row[7] == "." for row in default[code]), \
            f"code {code} inks column 7"
    assert browser[134] == default[169] and browser[157] == default[160]
    for code in BROWSER_CHANGES:
        assert browser[code] != default[code], f"browser {code} repeats the default"
    assert [c for c in range(256) if browser[c] != default[c]] == sorted(BROWSER_CHANGES)

def label(code):
    if code in NAMES:
        return NAMES[code]
    if code == 32:
        return "space (blank)"
    if code in BLANK_CODES:
        return "blank"
    ch = chr(code)
    if code < 128:
        return f"'{ch}'" if ch not in "\\" else "backslash"
    return unicodedata.name(ch).lower()

def write_table(f, name, table):
    f.write(f"constexpr uint16_t {name}[1024] = {{\n")
    for code in range(256):
        words = ", ".join(f"0x{w:04X}" for w in glyph_words(table[code]))
        f.write(f"    {words},  // {code:3d} {label(code)}\n")
    f.write("};\n")

def write_inc(path, default, browser):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("// Generated by scripts/gen_fonts.py; do not edit.\n")
        f.write("// 256 glyphs of 8x8 pixels, four words per character: element 4c + k holds\n")
        f.write("// columns 2k (low byte) and 2k + 1 (high byte); bit r of a column is row r.\n")
        f.write("\n// The default font.\n")
        write_table(f, "kDefaultFontTable", default)
        f.write("\n// The file browser's font: the default font with 130, 133, 134, 157 and 160\n")
        f.write("// replaced.\n")
        write_table(f, "kBrowserFontTable", browser)

def write_preview(path, tables, scale=3):
    """Both fonts as 16 x 16 grids side by side, ink black on white."""
    cell = 10
    width = (16 * cell * len(tables) + cell) * scale
    height = 16 * cell * scale
    pixels = [[255] * width for _ in range(height)]
    for t, table in enumerate(tables):
        x0 = t * (16 * cell + cell)
        for code in range(256):
            gx = x0 + (code % 16) * cell + 1
            gy = (code // 16) * cell + 1
            for r in range(8):
                for c in range(8):
                    shade = 0 if table[code][r][c] == "#" else 235
                    for dy in range(scale):
                        row = pixels[(gy + r) * scale + dy]
                        for dx in range(scale):
                            row[(gx + c) * scale + dx] = shade
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)

def main(argv):
    default, browser = build_tables()
    check(default, browser)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.path.join(root, "src", "os", "fontdata_glyphs.inc")
    write_inc(path, default, browser)
    print(f"wrote {path}")
    if len(argv) == 3 and argv[1] == "--preview":
        write_preview(argv[2], [default, browser])
        print(f"wrote {argv[2]}")
    elif len(argv) != 1:
        print("usage: gen_fonts.py [--preview file.png]", file=sys.stderr)
        return 2
    return 0

if __name__ == "__main__":
    sys.exit(main(sys.argv))
