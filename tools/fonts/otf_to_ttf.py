#!/usr/bin/env python3
"""Converts the static Inter faces of Debian's fonts-inter (OpenType, CFF outlines) into TrueType
files (quadratic glyf outlines) for resources/, so that each embedded file is what its name says.

    python3 tools/fonts/otf_to_ttf.py [source-folder] [target-folder]

Defaults: /usr/share/fonts/opentype/inter and resources/ beside this tools folder. Also writes
resources/OFL.txt from the package's copyright file.
"""
import os
import sys

from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable

FACES = ["Inter-Regular", "Inter-Bold", "Inter-SemiBoldItalic"]

# Largest distance, in font units, between a cubic curve and its quadratic approximation.
MAX_ERROR = 1.0


def convert(source, target):
    font = TTFont(source, recalcTimestamp=False)
    glyph_order = font.getGlyphOrder()
    glyph_set = font.getGlyphSet()

    glyphs = {}
    for name in glyph_order:
        pen = TTGlyphPen(glyph_set)
        glyph_set[name].draw(Cu2QuPen(pen, MAX_ERROR, reverse_direction=True))
        glyphs[name] = pen.glyph()

    font["loca"] = newTable("loca")
    glyf = font["glyf"] = newTable("glyf")
    glyf.glyphOrder = glyph_order
    glyf.glyphs = glyphs
    del font["CFF "]
    if "VORG" in font:
        del font["VORG"]

    font["maxp"] = newTable("maxp")
    maxp = font["maxp"]
    maxp.tableVersion = 0x00010000
    for field in ("maxZones", "maxTwilightPoints", "maxStorage", "maxFunctionDefs",
                  "maxInstructionDefs", "maxStackElements", "maxSizeOfInstructions",
                  "maxComponentElements"):
        setattr(maxp, field, 0)
    maxp.maxZones = 1
    maxp.maxComponentDepth = 0

    post = font["post"]
    post.formatType = 2.0
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = glyph_order

    font["head"].glyphDataFormat = 0
    font.sfntVersion = "\x00\x01\x00\x00"
    font.recalcBBoxes = True
    font.save(target)


def write_licence(target_folder):
    lines = open("/usr/share/doc/fonts-inter/copyright", encoding="utf-8").read().splitlines()
    start = lines.index("License: OFL-1.1", lines.index("License: OFL-1.1 and Apache-2.0") + 1)
    body = []
    for line in lines[start + 1:]:
        if line.startswith("License:"):
            break
        text = line[1:] if line.startswith(" ") else line
        body.append("" if text == "." else text)
    while body and not body[-1]:
        body.pop()
    header = ["Inter typeface (Debian package fonts-inter 4.0~beta7, font version 3.019)",
              "Copyright 2016-2022 The Inter Project Authors (https://github.com/rsms/inter)",
              "",
              "This Font Software is licensed under the SIL Open Font License, Version 1.1.",
              "The files Inter-*.ttf here are the static faces of that package with their",
              "outlines converted to TrueType (tools/fonts/otf_to_ttf.py); names unchanged.",
              "",
              "SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007",
              ""]
    with open(os.path.join(target_folder, "OFL.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(header + body) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    source_folder = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/opentype/inter"
    target_folder = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "..", "resources")
    os.makedirs(target_folder, exist_ok=True)
    for face in FACES:
        convert(os.path.join(source_folder, face + ".otf"), os.path.join(target_folder, face + ".ttf"))
    write_licence(target_folder)


if __name__ == "__main__":
    main()
