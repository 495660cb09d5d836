#!/usr/bin/env python3
"""Build the handset's font tables from X11 bitmap fonts.

Reads PCF fonts (through pcf2bdf) from the system font directory, fits each
one to the height of its font id (padding or integer scaling), adds the
generated pictogram blocks, and writes a C++ source with one glyph table,
one offset table and one index list per font, and the [size][style] table.

Sources (Debian packages, see cmake/packages.sh): Terminus Font from
xfonts-terminus and xfonts-terminus-oblique (SIL Open Font License 1.1,
Copyright (c) 2010-2014 Dimitar Toshkov Zhekov, reserved font name "Terminus
Font"), and the public-domain misc-fixed 5x8 font from xfonts-base. The
pictogram blocks are drawn here.

Glyph layout: a width byte, then bands of 8 rows from the top; each band has
one entry per column (one byte with 1 bit per pixel, bit 0 the band's top
row; two bytes, first and second plane, with 2 bits per pixel).
"""
import argparse
import os
import subprocess
import sys

SIZES = ["8", "12", "14", "16", "18", "20", "24", "28", "32",
         "HUGE", "CLOCK", "DIAL_SMALL", "DIAL_MEDIUM", "DIAL_LARGE"]
STYLES = ["NORMAL", "BOLD", "ITALIC"]

LATIN = [(0x20, 0x7F), (0xA0, 0xFF), (0x374, 0x3F5), (0x20AC, 0x20AC)]
ASCII_GREEK = [(0x20, 0x7F), (0x374, 0x3F5)]
DIAL = [(0x20, 0x5F)]

# size index -> (height, {style: (source, pad_top, pad_bottom, scale, ranges, pictograms)})
def font_plan():
    t = lambda name: "ter-u%s_unicode.pcf.gz" % name
    plan = {}
    plan[0] = (8, {"NORMAL": ("5x8.pcf.gz", 0, 0, 1, [(0x00, 0xFF)], [])})
    plan[1] = (12, {"NORMAL": (t("12n"), 0, 0, 1, LATIN, []),
                    "BOLD": (t("12b"), 0, 0, 1, LATIN, []),
                    "ITALIC": (t("12no"), 0, 0, 1, [(0x20, 0x7F)], [])})
    plan[2] = (14, {"NORMAL": (t("14n"), 0, 0, 1, LATIN, ["E300"]),
                    "BOLD": (t("14b"), 0, 0, 1, LATIN, []),
                    "ITALIC": (t("14no"), 0, 0, 1, LATIN, [])})
    plan[3] = (16, {"NORMAL": (t("16n"), 0, 0, 1, LATIN, ["E810", "E820", "E8E0", "E970"]),
                    "BOLD": (t("16b"), 0, 0, 1, LATIN, ["E810", "E820", "E8E0"]),
                    "ITALIC": (t("16no"), 0, 0, 1, LATIN, [])})
    plan[4] = (18, {"NORMAL": (t("18n"), 0, 0, 1, ASCII_GREEK, []),
                    "BOLD": (t("18b"), 0, 0, 1, ASCII_GREEK, []),
                    "ITALIC": (t("18no"), 0, 0, 1, ASCII_GREEK, [])})
    plan[5] = (20, {"NORMAL": (t("20n"), 0, 0, 1, LATIN, []),
                    "BOLD": (t("20b"), 0, 0, 1, LATIN, []),
                    "ITALIC": (t("20no"), 0, 0, 1, LATIN, [])})
    for idx, h in ((6, 24), (7, 28)):
        plan[idx] = (h, {"NORMAL": (t("%dn" % h), 0, 0, 1, ASCII_GREEK, []),
                         "BOLD": (t("%db" % h), 0, 0, 1, ASCII_GREEK, []),
                         "ITALIC": (t("%dno" % h), 0, 0, 1, ASCII_GREEK, [])})
    plan[8] = (32, {"NORMAL": (t("32n"), 0, 0, 1, ASCII_GREEK, [])})
    plan[9] = (32, {"NORMAL": (t("32b"), 0, 0, 1, DIAL, [])})
    plan[10] = (26, {"NORMAL": (t("24b"), 1, 1, 1, DIAL, [])})
    plan[11] = (22, {"NORMAL": (t("22b"), 0, 0, 1, DIAL, [])})
    plan[12] = (30, {"NORMAL": (t("28b"), 1, 1, 1, DIAL, [])})
    plan[13] = (42, {"NORMAL": (t("14b"), 0, 0, 3, DIAL, [])})
    return plan

# Pictogram blocks: first code, count, bits per pixel, cell height.
PICTO = {"E300": (0xE300, 11, 1, 14), "E810": (0xE810, 16, 2, 16),
         "E820": (0xE820, 16, 2, 16), "E8E0": (0xE8E0, 16, 2, 16),
         "E970": (0xE970, 16, 1, 16)}


class Glyph:
    def __init__(self, width, rows):
        self.width = width      # advance in pixels
        self.rows = rows        # list of rows; each a list of pixel values 0..3


def parse_bdf(text):
    """Returns (ascent, descent, {code: (dwidth, bbx, rows_hex)})."""
    ascent = descent = None
    glyphs = {}
    lines = iter(text.splitlines())
    for line in lines:
        f = line.split()
        if not f:
            continue
        if f[0] == "FONT_ASCENT":
            ascent = int(f[1])
        elif f[0] == "FONT_DESCENT":
            descent = int(f[1])
        elif f[0] == "STARTCHAR":
            code = dwidth = bbx = None
            bitmap = []
            for cl in lines:
                g = cl.split()
                if not g:
                    continue
                if g[0] == "ENCODING":
                    code = int(g[1])
                elif g[0] == "DWIDTH":
                    dwidth = int(g[1])
                elif g[0] == "BBX":
                    bbx = tuple(int(v) for v in g[1:5])
                elif g[0] == "BITMAP":
                    for bl in lines:
                        if bl.strip() == "ENDCHAR":
                            break
                        bitmap.append(bl.strip())
                    break
            if code is not None and code >= 0 and dwidth is not None and bbx is not None:
                glyphs[code] = (dwidth, bbx, bitmap)
    if ascent is None or descent is None:
        sys.exit("fontgen: font has no FONT_ASCENT/FONT_DESCENT")
    return ascent, descent, glyphs


def load_font(fontdir, name, cache={}):
    if name in cache:
        return cache[name]
    path = os.path.join(fontdir, name)
    if not os.path.exists(path):
        sys.exit("fontgen: missing font %s (install the font packages of cmake/packages.sh)" % path)
    res = subprocess.run(["pcf2bdf", path], capture_output=True, check=True)
    cache[name] = parse_bdf(res.stdout.decode("latin-1"))
    return cache[name]


def cell_glyph(font, code, pad_top, pad_bottom, scale):
    ascent, descent, glyphs = font
    if code not in glyphs:
        return None
    dwidth, (bw, bh, bx, by), bitmap = glyphs[code]
    h = ascent + descent
    rows = [[0] * dwidth for _ in range(h)]
    for r, hexrow in enumerate(bitmap[:bh]):
        bits = int(hexrow, 16) if hexrow else 0
        nbits = len(hexrow) * 4
        y = ascent - by - bh + r
        if not 0 <= y < h:
            continue
        for c in range(bw):
            if bits >> (nbits - 1 - c) & 1:
                x = bx + c
                if 0 <= x < dwidth:
                    rows[y][x] = 1
    rows = [[0] * dwidth for _ in range(pad_top)] + rows + [[0] * dwidth for _ in range(pad_bottom)]
    if scale != 1:
        rows = [[v for v in row for _ in range(scale)] for row in rows for _ in range(scale)]
        dwidth *= scale
    return Glyph(dwidth, rows)


def pictogram(block, i):
    """Generated pictograms: a frame with a level gauge (2-bit blocks use the
    second tone for the gauge), a keypad-style dot pattern for the 14-pixel
    block."""
    first, count, bpp, h = PICTO[block]
    w = h
    rows = [[0] * w for _ in range(h)]
    if block == "E300":
        for b in range(4):
            if i >> b & 1:
                x0, y0 = 2 + (b % 2) * 6, 2 + (b // 2) * 6
                for y in range(y0, y0 + 4):
                    for x in range(x0, x0 + 4):
                        rows[y][x] = 1
        for x in range(w):
            rows[h - 1][x] = 1 if i >= 8 else 0
        return Glyph(w, rows)
    for x in range(1, w - 1):
        rows[1][x] = rows[h - 2][x] = 3
    for y in range(1, h - 1):
        rows[y][1] = rows[y][w - 2] = 3
    level = (i * (h - 6)) // (count - 1)
    tone = 1 if bpp == 2 else 3
    if block == "E820":
        tone = 2
    for y in range(h - 3 - level, h - 3):
        for x in range(3, w - 3):
            rows[y][x] = tone
    if block == "E8E0":
        for d in range(2, w - 2):
            rows[d][d] = 3
    if bpp == 1:
        rows = [[1 if v else 0 for v in row] for row in rows]
    return Glyph(w, rows)


def encode(glyph, height, bpp):
    w = glyph.width
    if w > 127:
        sys.exit("fontgen: glyph wider than 127 pixels")
    out = [w]
    for band in range((height + 7) // 8):
        for x in range(w):
            p1 = p2 = 0
            for b in range(8):
                y = band * 8 + b
                if y >= height:
                    break
                v = glyph.rows[y][x]
                if bpp == 1:
                    if v:
                        p1 |= 1 << b
                else:
                    if v & 1:
                        p1 |= 1 << b
                    if v & 2:
                        p2 |= 1 << b
            out.append(p1)
            if bpp == 2:
                out.append(p2)
    return out


def build(fontdir):
    plan = font_plan()
    fonts = []       # (size, style, height, [ranges as (first, last, bytes, offsets, bpp, bold)])
    for size in range(len(SIZES)):
        height, styles = plan[size]
        for style, (src, pt, pb, sc, ranges, pictos) in styles.items():
            font = load_font(fontdir, src)
            if (font[0] + font[1] + pt + pb) * sc != height:
                sys.exit("fontgen: %s does not give height %d" % (src, height))
            bold = 1 if style == "BOLD" else 0
            entries = []
            for first, last in ranges:
                entries.append(make_range(first, last, 1, bold, height,
                                          lambda c: cell_glyph(font, c, pt, pb, sc)))
            for p in pictos:
                first, count, bpp, ph = PICTO[p]
                if ph != height:
                    sys.exit("fontgen: pictogram block height mismatch")
                entries.append(make_range(first, first + count - 1, bpp, bold, height,
                                          lambda c, p=p, first=first: pictogram(p, c - first)))
            fonts.append((size, style, height, entries))
    return fonts


def make_range(first, last, bpp, bold, height, get):
    data = [0]                    # offset 0: an empty glyph for codes the source lacks
    offsets = []
    seen = {}
    for code in range(first, last + 1):
        g = get(code)
        if g is None:
            offsets.append(0)
            continue
        enc = tuple(encode(g, height, bpp))
        if enc not in seen:
            seen[enc] = len(data)
            data.extend(enc)
        offsets.append(seen[enc])
    if len(data) > 0xFFFF:
        sys.exit("fontgen: range %04X-%04X does not fit 16-bit offsets" % (first, last))
    return (first, last, data, offsets, bpp, bold)


def emit(fonts, out):
    lines = ["// Generated by tools/fontgen/fontgen.py; do not edit.",
             "// Glyphs: Terminus Font (SIL Open Font License 1.1) and the public-domain",
             "// misc-fixed 5x8 font, fitted to the handset's font heights.",
             '#include "dscr.h"', ""]
    table = {}
    total = 0
    for size, style, height, entries in fonts:
        tag = "%s_%s" % (SIZES[size], style)
        items = []
        for n, (first, last, data, offsets, bpp, bold) in enumerate(entries):
            bname, oname = "g_Bits_%s_%d" % (tag, n), "g_Offs_%s_%d" % (tag, n)
            total += len(data) + 2 * len(offsets)
            lines.append("static const u8 %s[%d] = {" % (bname, len(data)))
            for i in range(0, len(data), 24):
                lines.append("  " + ",".join("%d" % v for v in data[i:i + 24]) + ",")
            lines.append("};")
            lines.append("static const u16 %s[%d] = {" % (oname, len(offsets)))
            for i in range(0, len(offsets), 16):
                lines.append("  " + ",".join("%d" % v for v in offsets[i:i + 16]) + ",")
            lines.append("};")
            items.append("  {0x%04X, 0x%04X, %s, %s, %d, %d}," % (first, last, bname, oname, bpp, bold))
        lname = "g_List_%s" % tag
        lines.append("static const kreFontIndex_t %s[] = {" % lname)
        lines.extend(items)
        lines.append("  {0, 0, nullptr, nullptr, 0, 0},")
        lines.append("};")
        lines.append("")
        table[(size, style)] = lname
    lines.append("// %d bytes of glyphs and offsets." % total)
    lines.append("const kreFontIndex_t* const kreFontTable[KRE_FONTSIZE_COUNT][KRE_FONTSTYLE_COUNT] = {")
    for size in range(len(SIZES)):
        cells = [table.get((size, s), "nullptr") for s in STYLES] + ["nullptr"]
        lines.append("  {%s}," % ", ".join(cells))
    lines.append("};")
    text = "\n".join(lines) + "\n"
    tmp = out + ".tmp"
    with open(tmp, "w") as f:
        f.write(text)
    os.replace(tmp, out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--fontdir", default="/usr/share/fonts/X11/misc",
                    help="directory of the PCF fonts (default: %(default)s)")
    ap.add_argument("--out", required=True, help="C++ source to write")
    args = ap.parse_args()
    emit(build(args.fontdir), args.out)


if __name__ == "__main__":
    main()
