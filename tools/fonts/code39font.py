#!/usr/bin/env python3
"""Writes the Code 39 barcode font the label template names ("Free 3 of 9").

Each glyph draws the five bars of one Code 39 character; its four spaces and
the gap to the next character are left blank. Narrow elements are one module,
wide ones three.
Usage: code39font.py OUTPUT.ttf
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

# Bars and spaces alternate, bar first: n narrow, w wide.
PATTERNS = {
    "0": "nnnwwnwnn", "1": "wnnwnnnnw", "2": "nnwwnnnnw", "3": "wnwwnnnnn",
    "4": "nnnwwnnnw", "5": "wnnwwnnnn", "6": "nnwwwnnnn", "7": "nnnwnnwnw",
    "8": "wnnwnnwnn", "9": "nnwwnnwnn", "A": "wnnnnwnnw", "B": "nnwnnwnnw",
    "C": "wnwnnwnnn", "D": "nnnnwwnnw", "E": "wnnnwwnnn", "F": "nnwnwwnnn",
    "G": "nnnnnwwnw", "H": "wnnnnwwnn", "I": "nnwnnwwnn", "J": "nnnnwwwnn",
    "K": "wnnnnnnww", "L": "nnwnnnnww", "M": "wnwnnnnwn", "N": "nnnnwnnww",
    "O": "wnnnwnnwn", "P": "nnwnwnnwn", "Q": "nnnnnnwww", "R": "wnnnnnwwn",
    "S": "nnwnnnwwn", "T": "nnnnwnwwn", "U": "wwnnnnnnw", "V": "nwwnnnnnw",
    "W": "wwwnnnnnn", "X": "nwnnwnnnw", "Y": "wwnnwnnnn", "Z": "nwwnwnnnn",
    "-": "nwnnnnwnw", ".": "wwnnnnwnn", " ": "nwwnnnwnn", "*": "nwnnwnwnn",
    "$": "nwnwnwnnn", "/": "nwnwnnnwn", "+": "nwnnnwnwn", "%": "nnnwnwnwn",
}

MODULE = 50  # font units
WIDE = 3
ADVANCE = (6 + 3 * WIDE + 1) * MODULE  # nine elements and the gap after them
TOP, BOTTOM = 800, -200


def glyph_name(ch):
    return "uni%04X" % ord(ch)


def draw(pattern):
    pen = TTGlyphPen(None)
    x = 0
    for i, e in enumerate(pattern):
        width = MODULE * (WIDE if e == "w" else 1)
        if i % 2 == 0:
            pen.moveTo((x, BOTTOM))
            pen.lineTo((x, TOP))
            pen.lineTo((x + width, TOP))
            pen.lineTo((x + width, BOTTOM))
            pen.closePath()
        x += width
    assert x + MODULE == ADVANCE
    return pen.glyph()


def main(out):
    for ch, p in PATTERNS.items():
        assert len(p) == 9 and p.count("w") == 3, ch
    names = [".notdef"] + [glyph_name(c) for c in PATTERNS]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    cmap = {ord(c): glyph_name(c) for c in PATTERNS}
    # Lower-case letters print as their capitals.
    cmap.update({ord(c.lower()): glyph_name(c) for c in PATTERNS if c.isalpha()})
    fb.setupCharacterMap(cmap)
    glyphs = {".notdef": TTGlyphPen(None).glyph()}
    glyphs.update({glyph_name(c): draw(p) for c, p in PATTERNS.items()})
    fb.setupGlyf(glyphs)
    metrics = {n: (ADVANCE, 0) for n in names}
    metrics[".notdef"] = (ADVANCE, 0)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=TOP, descent=BOTTOM)
    fb.setupNameTable({
        "familyName": "Free 3 of 9",
        "styleName": "Regular",
        "uniqueFontIdentifier": "Veltrona:Free 3 of 9 Regular",
        "fullName": "Free 3 of 9 Regular",
        "psName": "Free3of9-Regular",
        "version": "Version 1.000",
    })
    fb.setupOS2(sTypoAscender=TOP, sTypoDescender=BOTTOM, usWinAscent=TOP, usWinDescent=-BOTTOM)
    fb.setupPost()
    fb.save(out)


if __name__ == "__main__":
    main(sys.argv[1])
