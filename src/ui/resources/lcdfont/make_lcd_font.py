#!/usr/bin/python3
"""Builds the LCD font from its dot table.

usage: make_lcd_font.py glyphs.txt output.ttf

Every glyph is a cell of 5 x 8 dots on a pitch of 100 font units with one
blank column after it, so a character advances 0.6 em and 40 of them fit
the display's width; the line is 1.10 em high with the cell centred in it.
Inverse-video glyphs (the code points the display's inverse map produces)
are the whole 6 x 8 cell of the glyph they stand for with ink and paper
swapped, so runs of inverse text join up without gaps. A table line may give
such a whole cell itself (six dots a row) for a picture drawn across cells.
"""

import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

FAMILY = "Quorvane LCD"
UNITS_PER_EM = 1000
PITCH = 100
COLUMNS = 5
ROWS = 8
ADVANCE = (COLUMNS + 1) * PITCH  # 0.6 em
ASCENT = 950
DESCENT = 150  # line height 1.10 em, the 0.8 em cell centred in it
OVERLAP = 2  # rows overlap slightly so no hairline seams show between them
CELL_OVERLAP = 40  # about a pixel at the panels' sizes


def inverse_sources():
    """The inverse map's code points and the normal glyph each inverts."""
    pairs = {}
    for code in range(0x00, 0x80):
        pairs[0xE120 + code] = 0x20 + code
    for code in range(0xA7, 0xAA):
        pairs[0xE100 + code] = 0xE000 + code
    pairs[0xE1B0] = 0x00B0
    pairs[0xE1AE] = 0xE0AE
    pairs[0xE0C2] = 0x0020
    return pairs


def read_table(path):
    glyphs = {}
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            point, dots = line.split()
            rows = dots.split("|")
            width = len(rows[0])
            if (not point.startswith("U+") or len(rows) != ROWS or width not in (COLUMNS, COLUMNS + 1)
                    or any(len(r) != width for r in rows)):
                sys.exit(f"{path}:{number}: not a 5 x 8 glyph or 6 x 8 cell line")
            glyphs[int(point[2:], 16)] = [[c == "#" for c in r] for r in rows]
    return glyphs


def draw(rows, columns):
    """Outline of the inked dots: one rectangle per horizontal run."""
    pen = TTGlyphPen(None)
    for r, row in enumerate(rows):
        top = (ROWS - r) * PITCH + OVERLAP
        bottom = (ROWS - 1 - r) * PITCH
        c = 0
        while c < columns:
            if not row[c]:
                c += 1
                continue
            start = c
            while c < columns and row[c]:
                c += 1
            left, right = start * PITCH, c * PITCH
            if c == COLUMNS + 1:
                # A whole cell reaches a little into the next one, so runs
                # of cells show no anti-aliased seams between them.
                right += CELL_OVERLAP
            # Clockwise, as TrueType fills.
            pen.moveTo((left, bottom))
            pen.lineTo((left, top))
            pen.lineTo((right, top))
            pen.lineTo((right, bottom))
            pen.closePath()
    return pen.glyph()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    table = read_table(sys.argv[1])
    glyphs = {}
    for point, rows in table.items():
        glyphs[point] = draw(rows, len(rows[0]))
    for point, source in inverse_sources().items():
        if source not in table:
            sys.exit(f"inverse U+{point:04X}: no glyph U+{source:04X} to invert")
        if len(table[source][0]) != COLUMNS:
            sys.exit(f"inverse U+{point:04X}: U+{source:04X} is a whole cell")
        cell = [[not dot for dot in row] + [True] for row in table[source]]
        glyphs[point] = draw(cell, COLUMNS + 1)

    order = [".notdef"] + [f"uni{p:04X}" for p in sorted(glyphs)]
    notdef = TTGlyphPen(None)
    notdef.moveTo((0, 0))
    notdef.lineTo((0, ROWS * PITCH))
    notdef.lineTo((COLUMNS * PITCH, ROWS * PITCH))
    notdef.lineTo((COLUMNS * PITCH, 0))
    notdef.closePath()
    outlines = {".notdef": notdef.glyph()}
    outlines.update({f"uni{p:04X}": g for p, g in glyphs.items()})

    builder = FontBuilder(UNITS_PER_EM, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap({p: f"uni{p:04X}" for p in glyphs})
    builder.setupGlyf(outlines)
    metrics = {}
    for name in order:
        glyph = builder.font["glyf"][name]
        glyph.recalcBounds(builder.font["glyf"])
        metrics[name] = (ADVANCE, getattr(glyph, "xMin", 0))
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT, lineGap=0)
    builder.setupNameTable({
        "familyName": FAMILY,
        "styleName": "Bold",
        "uniqueFontIdentifier": FAMILY + " Bold",
        "fullName": FAMILY + " Bold",
        "psName": "QuorvaneLCD-Bold",
        "version": "Version 1.0",
    })
    builder.setupOS2(
        usWeightClass=700,
        fsSelection=0x20,  # bold
        sTypoAscender=ASCENT,
        sTypoDescender=-DESCENT,
        sTypoLineGap=0,
        usWinAscent=ASCENT,
        usWinDescent=DESCENT,
        xAvgCharWidth=ADVANCE,
        achVendID="QRVN",
    )
    builder.setupPost(isFixedPitch=1)
    # Monospaced in the classification as well as in the post table.
    builder.font["OS/2"].panose["bFamilyType"] = 2
    builder.font["OS/2"].panose["bProportion"] = 9
    builder.font["head"].macStyle = 0x01  # bold
    builder.save(sys.argv[2])


if __name__ == "__main__":
    main()
