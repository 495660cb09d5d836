#!/usr/bin/env python3
"""The look's pictures: icons and animation frames drawn by this script (the
project's own art), and the encoders of the picture formats the firmware
draws.

  imagegen.py tables --out FILE.cpp
      the icon table (157 records: 66 raw 16-bit, 63 compressed palette,
      27 run-length, 1 grey band picture), the two animation tables, the
      calculator's, indicators', organiser's and alternate line's pictures,
      the EMS preset pictures and animation frames and the SMS view's icons
  imagegen.py encode --format {4,6,11,12} IN.png OUT.bin
      one picture from an 8-bit RGB or RGBA PNG (alpha ignored; format 12
      takes at most 256 colours after reduction to RGB565)
  imagegen.py sample [--width W --height H --seed S] OUT.png
      a test picture of the art used by the tables

Pure Python (zlib only), so the build needs no imaging package."""
import argparse
import math
import struct
import sys
import zlib

MAGENTA = 0xF81F


def rgb565(r, g, b):
    return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3


def rgb888(c):
    r, g, b = c >> 11 & 0x1F, c >> 5 & 0x3F, c & 0x1F
    return (r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2)


# ---------------------------------------------------------------- art

def art(w, h, seed, colours=None, key=False):
    """A w x h picture (RGB565 rows): a two-colour gradient, a ring and a
    diagonal bar; colours limits the gradient's steps (palette pictures);
    key marks the corners with the magenta key."""
    hue = seed * 47 % 360
    def tone(t, shift):
        a = math.radians(hue + shift)
        return (int(127 + 120 * math.cos(a) * t), int(127 + 120 * math.sin(a) * t), int(200 * (1 - t) + 40))
    steps = colours or 64
    rows = []
    cx, cy, rad = w * 0.5, h * 0.55, min(w, h) * 0.35
    for y in range(h):
        row = []
        for x in range(w):
            t = round((x + y) / max(1, w + h - 2) * (steps - 1)) / max(1, steps - 1)
            r, g, b = tone(t, 0)
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if abs(d - rad) < max(1.0, rad * 0.18):
                r, g, b = tone(1 - t, 120)
            elif abs((x - y * w / max(1, h)) - w * 0.1) < max(1.0, w * 0.05):
                r, g, b = 250, 250, 250
            c = rgb565(max(0, min(255, r)), max(0, min(255, g)), max(0, min(255, b)))
            if key and (x + y < 3 or (w - 1 - x) + y < 3):
                c = MAGENTA
            row.append(c)
        rows.append(row)
    return rows


# ---------------------------------------------------------------- encoders

def enc6(rows):
    return b"".join(struct.pack("<H", p) for row in rows for p in row)


def enc11(rows):
    """Run-length: N, 0x00 0x01, escape word, then pixel words and runs."""
    pix = [p for row in rows for p in row]
    used = {((p & 0xFF) << 8) | (p >> 8) for p in pix}  # words as read, high byte first
    esc = next(v for v in range(0x0001, 0x10000) if v not in used)
    out = bytearray()
    i = 0
    while i < len(pix):
        j = i
        while j < len(pix) and pix[j] == pix[i] and j - i < 0xFFFF:
            j += 1
        if j - i >= 4:
            out += struct.pack(">H", esc) + struct.pack("<H", j - i) + struct.pack("<H", pix[i])
            i = j
        else:
            out += struct.pack("<H", pix[i])
            i += 1
    if len(out) > 0xFFFF:
        raise SystemExit("run-length picture too large")
    return struct.pack("<H", len(out)) + b"\x00\x01" + struct.pack(">H", esc) + bytes(out)


def palette_of(rows):
    cols = sorted({p for row in rows for p in row})
    if len(cols) > 256:
        raise SystemExit("more than 256 colours: %d" % len(cols))
    return cols


def enc12(rows):
    """Compressed palette picture ("WJ04")."""
    h, w = len(rows), len(rows[0])
    cols = palette_of(rows)
    index = {c: i for i, c in enumerate(cols)}
    stride = (w + 3) & ~3
    data = bytearray()
    for row in reversed(rows):
        data += bytes(index[p] for p in row) + bytes(stride - w)
    lits, flags, nibs = bytearray(), [], []
    i = 0
    while i < len(data):
        j = i
        while j < len(data) and data[j] == data[i] and j - i < 17:
            j += 1
        if j - i >= 3:
            lits.append(data[i]); flags.append(1); nibs.append(j - i - 2)
            i = j
        else:
            lits.append(data[i]); flags.append(0)
            i += 1
    n = len(lits)
    if n > 0xFFFF:
        raise SystemExit("too many tokens")
    pal = bytearray(768)
    for k, c in enumerate(cols):
        r, g, b = rgb888(c)
        pal[3 * k:3 * k + 3] = bytes((b, g, r))
    out = bytearray(b"WJ04" + struct.pack(">HHHH", w, h, 0, n)) + pal + lits
    out += bytes((-n) % 4)
    fbytes = (n + 7) // 8
    L = max(0, fbytes - 2)
    fl = bytearray(L + 2)
    for k, f in enumerate(flags):
        fl[k >> 3] |= f << (k & 7)
    out += struct.pack(">HH", 0, L) + fl
    if len(nibs) % 2:
        nibs.append(0)
    out += bytes(nibs[k] << 4 | nibs[k + 1] for k in range(0, len(nibs), 2))
    return bytes(out)


def enc1(bits):
    """One-bit bands of 8 rows, a byte per column and band, the band's top
    row in the least significant bit; bits are rows of 0/1."""
    h, w = len(bits), len(bits[0])
    out = bytearray()
    for band in range(0, h, 8):
        for x in range(w):
            v = 0
            for k in range(8):
                if band + k < h and bits[band + k][x]:
                    v |= 1 << k
            out.append(v)
    return bytes(out)


def enc4(rows):
    """Grey band picture: per band of 8 rows and column, high then low plane."""
    h, w = len(rows), len(rows[0])
    out = bytearray()
    for band in range(0, h, 8):
        for x in range(w):
            hi = lo = 0
            for k in range(8):
                if band + k >= h:
                    break
                r, g, b = rgb888(rows[band + k][x])
                lvl = 3 - min(3, (r + g + b) // 192)
                hi |= (lvl >> 1) << k
                lo |= (lvl & 1) << k
            out += bytes((hi, lo))
    return bytes(out)


# ---------------------------------------------------------------- PNG

def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("%s: not a PNG" % path)
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or ctype not in (2, 6) or interlace:
                raise SystemExit("%s: only 8-bit RGB or RGBA, not interlaced" % path)
            bpp = 3 if ctype == 2 else 4
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    rows, prev, stride, p = [], bytearray(w * bpp), w * bpp, 0
    for _ in range(h):
        ft, line = raw[p], bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ft == 1:
                line[i] = (line[i] + a) & 0xFF
            elif ft == 2:
                line[i] = (line[i] + b) & 0xFF
            elif ft == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif ft == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([rgb565(line[i], line[i + 1], line[i + 2]) for i in range(0, stride, bpp)])
        prev = line
    return rows


def write_png(path, rows):
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(v for p in row for v in rgb888(p)) for row in rows)
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# ---------------------------------------------------------------- tables

# Icon records: (name or None, format, width, height, x, y). Fixed names
# where the look uses them by name.
NAMED = {0: "ICON_MENU_BACKGROUND", 24: "ICON_INDEX", 25: "ICON_LISTINDEX_RADIO_ON_16",
         26: "ICON_LISTINDEX_RADIO_OFF_16", 29: "ICON_GREETING", 35: "ICON_SET02_NUMBACK",
         36: "ICON_SET02_NUMBACK_ACTIVE", 59: "ICON_SET02_POPUP", 60: "ICON_SET02_POPUP_TITLE",
         61: "ICON_SET02_POPUP_SOFT", 76: "ICON_SET02_VALUE_LEFT", 77: "ICON_SET02_VALUE_RIGHT",
         79: "ICON_SCROLL_BG_02", 81: "ICON_SET02_MAINMENU_TITLE", 82: "ICON_SET02_SUBMENU_TITLE",
         105: "ICON_PROGRESS", 114: "ICON_SET02_SMS_INBOX_LEFT_ARROW",
         115: "ICON_SET02_SMS_INBOX_RIGHT_ARROW", 116: "ICON_SET02_SMS_INBOX_LEFT_NO_ARROW",
         117: "ICON_SET02_SMS_INBOX_RIGHT_NO_ARROW", 118: "ICON_SET02_SMS_INBOX_LINE",
         128: "ICON_SMS_READ_LOCK", 129: "ICON_SMS_UNOPENED_LOCK", 154: "ICON_QTLN_SOFTKEY_LOGO_RED",
         156: "ICON_MSG_CUT_SOUND_BG"}


# Icons drawn at their table place: the soft-key logo, the pop-up's
# background, title strip and soft-key strip, the main grid's background.
PLACES = {154: (54, 111), 59: (3, 9), 60: (3, 9), 61: (3, 94), 0: (0, 21)}


def icon_specs():
    """157 records: 66 in format 6, 63 in 12, 27 in 11, 1 in 4."""
    specs = []
    for i in range(157):
        if i == 9:
            fmt, w, h = 4, 124, 54            # symbol-table frame, grey bands
        elif i in (31, 32, 33, 34):
            fmt, w, h = 6, 5, 9               # spin arrows
        elif i in (0, 59, 81, 82, 60, 61, 156) or 83 <= i < 139 and i % 2 == 0:
            fmt = 12
            w, h = {0: (128, 90), 59: (122, 105), 60: (122, 21), 61: (122, 21), 81: (128, 21),
                    82: (128, 21), 156: (128, 40)}.get(i, (32 + i % 5 * 8, 24 + i % 3 * 8))
        elif 139 <= i < 156 or 40 <= i < 50:
            fmt, w, h = 11, 24 + i % 4 * 4, 16 + i % 3 * 4
        else:
            fmt, w, h = 6, 14 + i % 3, 15 + i % 2
        if i == 154:
            w, h = 19, 19                     # the soft-key bar's logo
        if i in (76, 77):
            w, h = 2, 20                      # the value box's end pieces
        elif NUMBER_BACK <= i <= NUMBER_ZERO:
            w, h = 14, 15                     # list numbers and their backgrounds
        elif WATERMARK_FIRST <= i <= WATERMARK_LAST:
            o = i - WATERMARK_MOVED                # the reports' watermarks
            w, h = (24 + o % 4 * 4, 16 + o % 3 * 4) if o < 50 else (14 + o % 3, 15 + o % 2)
        specs.append([NAMED.get(i), fmt, w, h])
    # Even out to the counts of the resource set.
    want = {6: 66, 12: 63, 11: 27, 4: 1}
    for fmt_from, fmt_to in ((6, 12), (6, 11), (12, 6), (11, 6), (12, 11), (11, 12)):
        for s in specs:
            have = sum(1 for t in specs if t[1] == fmt_from)
            need = sum(1 for t in specs if t[1] == fmt_to)
            if have > want[fmt_from] and need < want[fmt_to] and s[1] == fmt_from and s[0] is None \
                    and s[2] * s[3] > 60:
                s[1] = fmt_to
    counts = {f: sum(1 for s in specs if s[1] == f) for f in want}
    if counts != want:
        raise SystemExit("icon formats %r" % counts)
    return specs


# Indicator bar: (x, width, steps) per indicator, 14 rows high.
INDICATORS = [(0, 21, 7), (21, 13, 2), (21, 13, 2), (21, 13, 3), (34, 11, 2), (45, 11, 2), (56, 14, 2),
              (56, 14, 2), (56, 14, 2), (56, 14, 2), (56, 15, 5), (85, 15, 5), (70, 11, 3), (100, 13, 6),
              (113, 15, 5)]


def indicator_art(ind, step, w):
    """A w x 14 symbol on the magenta key: signal bars, a battery with its
    charge, or a framed mark with the step in dots; step 0 shows an empty
    or crossed symbol."""
    h = 14
    rows = [[MAGENTA] * w for _ in range(h)]
    ink = rgb565(250, 250, 250)
    hue = art(1, 1, 1000 + ind)[0][0]
    def put(x, y, c):
        if 0 <= x < w and 0 <= y < h:
            rows[y][x] = c
    if ind == 0:                                   # signal
        for k in range(6):
            top = 12 - 2 * k
            for y in range(top, 13):
                for x in (2 + 3 * k, 3 + 3 * k):
                    put(x, y, ink if k < step else rgb565(90, 90, 90))
    elif ind == 14:                                # battery
        for x in range(1, 13):
            put(x, 3, ink), put(x, 11, ink)
        for y in range(3, 12):
            put(1, y, ink), put(12, y, ink)
        for y in range(6, 9):
            put(13, y, ink)
        for k in range(min(step, 4)):
            for y in range(5, 10):
                for x in (3 + 2 * k + k // 2, 4 + 2 * k + k // 2):
                    put(x, y, hue)
    else:
        for x in range(1, w - 1):
            put(x, 2, hue), put(x, 11, hue)
        for y in range(2, 12):
            put(1, y, hue), put(w - 2, y, hue)
        if step == 0:
            for k in range(8):
                put(2 + k * (w - 4) // 8, 3 + k, ink)
        for k in range(step):
            put(3 + 2 * k, 6, ink), put(3 + 2 * k, 7, ink)
    return rows


# Organiser pictures: the world map (its cities' marker columns fall on the
# land of their longitude), the daylight-saving sun, the alarm bells, the
# day check boxes and the ringing alarm's clock.
ORGANISER = ["ICON_WORLDMAP_2", "ICON_WORLDTIME_DST", "ICON_ALARM_16", "ICON_NOALARM_16",
             "ICON_LISTINDEX_CHECK_ON_13", "ICON_LISTINDEX_CHECK_OFF_13", "ICON_ALARM_OUT_01"]
# Land as ellipses (centre x, centre y, half width, half height) on the 128 x 53 map.
LAND = [(24, 14, 14, 9), (12, 9, 8, 5), (35, 36, 7, 12), (62, 12, 8, 6), (66, 30, 8, 13), (90, 14, 22, 10),
        (98, 26, 6, 5), (113, 39, 8, 5), (124, 42, 3, 3), (40, 5, 5, 3)]


def world_map():
    w, h = 128, 53
    sea, land, coast = rgb565(40, 90, 170), rgb565(80, 160, 70), rgb565(200, 190, 120)
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            d = min(((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 for cx, cy, rx, ry in LAND)
            row.append(land if d < 0.8 else coast if d < 1.0 else sea)
        rows.append(row)
    for x in range(0, w, 8):                       # meridians
        for y in range(0, h, 2):
            if rows[y][x] == sea:
                rows[y][x] = rgb565(70, 120, 200)
    return rows


def keyed(w, h):
    return [[MAGENTA] * w for _ in range(h)]


def sun(n=14):
    rows = keyed(n, n)
    c = (n - 1) / 2
    for y in range(n):
        for x in range(n):
            d = math.hypot(x - c, y - c)
            ray = abs(x - c) < 0.6 or abs(y - c) < 0.6 or abs(abs(x - c) - abs(y - c)) < 0.6
            if d <= 3.2:
                rows[y][x] = rgb565(255, 200, 0)
            elif ray and 4.3 <= d <= 6.6:
                rows[y][x] = rgb565(255, 140, 0)
    return rows


def bell(crossed, n=16):
    rows = keyed(n, n)
    ink = rgb565(255, 210, 40) if not crossed else rgb565(150, 150, 150)
    for y in range(2, 12):
        half = 2 + (y - 2) * 4 // 9
        for x in range(8 - half, 8 + half):
            rows[y][x] = ink
    for x in range(2, 14):
        rows[12][x] = ink
    for x in (7, 8):
        rows[1][x] = ink
        rows[14][x] = ink
    if crossed:
        red = rgb565(230, 30, 30)
        for k in range(1, 15):
            rows[k][k] = red
            rows[k][k + 1 if k < 15 else k] = red
    return rows


def check_box(on, n=13):
    rows = keyed(n, n)
    frame, fill, tick = rgb565(60, 60, 60), rgb565(255, 255, 255), rgb565(0, 140, 0)
    for y in range(n):
        for x in range(n):
            rows[y][x] = frame if x in (0, n - 1) or y in (0, n - 1) else fill
    if on:
        for x, y in ((3, 6), (4, 7), (5, 8), (6, 7), (7, 6), (8, 5), (9, 4)):
            for dy in (0, 1):
                rows[y + dy][x] = tick
    return rows


def alarm_clock():
    w, h = 128, 49
    back, face, ink, hand = rgb565(30, 40, 80), rgb565(245, 245, 235), rgb565(20, 20, 20), rgb565(210, 30, 30)
    rows = [[back] * w for _ in range(h)]
    cx, cy, r = 64, 25, 20
    for y in range(h):
        for x in range(w):
            d = math.hypot(x - cx, y - cy)
            if d <= r - 2:
                rows[y][x] = face
            elif d <= r:
                rows[y][x] = ink
            for bx in (cx - 16, cx + 16):              # the bells
                if math.hypot(x - bx, y - 5) <= 6 and y <= 6:
                    rows[y][x] = rgb565(255, 200, 40)
    for k in range(12):                                # hour marks
        a = math.radians(k * 30)
        for t in (r - 5, r - 4):
            rows[round(cy - t * math.cos(a))][round(cx + t * math.sin(a))] = ink
    for t in range(0, 14):                             # minute hand up, hour hand right
        rows[cy - t][cx] = ink
    for t in range(0, 10):
        rows[cy][cx + t] = hand
        rows[cy + 1][cx + t] = hand
    return rows


# ---------------------------------------------------------------- EMS objects

def mono(n=16):
    return [[0] * n for _ in range(n)]


def outline(bits, kind, c, r):
    """Outer shape of a one-bit picture: circle, square, diamond or heart."""
    n = len(bits)
    for y in range(n):
        for x in range(n):
            dx, dy = x + 0.5 - c, y + 0.5 - c
            if kind == 0:
                on = abs(math.hypot(dx, dy) - r) < 0.75
            elif kind == 1:
                on = max(abs(dx), abs(dy)) <= r and max(abs(dx), abs(dy)) > r - 1
            elif kind == 2:
                on = r - 1.2 < abs(dx) + abs(dy) <= r
            else:
                # heart: two lobes over a point
                lobe = min(math.hypot(dx - r / 2, dy + r / 3), math.hypot(dx + r / 2, dy + r / 3))
                inside = lobe <= r / 2 + 0.5 or (dy >= -r / 3 and abs(dx) + dy * 1.1 <= r * 0.95)
                edge = lobe <= r / 2 - 0.6 or (dy >= -r / 3 + 1 and abs(dx) + dy * 1.1 <= r * 0.95 - 1.3)
                on = inside and not edge
            if on:
                bits[y][x] = 1


def mark(bits, kind, c, k=0):
    """Inner mark: dot, cross, bars, ring, two dots, triangle, X (k turns it)."""
    n = len(bits)
    def put(x, y):
        if 0 <= x < n and 0 <= y < n:
            bits[y][x] = 1
    ci = int(c)
    if kind == 0:
        for dy in (-1, 0):
            for dx in (-1, 0):
                put(ci + dx + (k % 2), ci + dy + (k // 2 % 2))
    elif kind == 1:
        for t in range(-3, 3):
            put(ci + t, ci)
            put(ci, ci + t)
    elif kind == 2:
        for t in range(-3, 3):
            put(ci + t, ci - 2 + k)
    elif kind == 3:
        for t in range(-3, 3):
            put(ci - 2 + k, ci + t)
    elif kind == 4:
        for a in range(0, 360, 20):
            put(round(c - 0.5 + 2.5 * math.cos(math.radians(a))), round(c - 0.5 + 2.5 * math.sin(math.radians(a))))
    elif kind == 5:
        put(ci - 2, ci - 1 + k % 2)
        put(ci + 1, ci - 1 + (k + 1) % 2)
    elif kind == 6:
        for y in range(4):
            for x in range(-y, y + 1):
                put(ci + x, ci - 2 + y)
    else:
        for t in range(-2, 3):
            put(ci + t, ci + t if k % 2 == 0 else ci - t)
            put(ci + t, ci - t if k % 2 == 0 else ci + t)


def ems_pictures():
    """The 32 preset pictures, 16 x 16 one-bit: an outer shape by i % 4 and an
    inner mark by i // 4, so no two are alike."""
    out = []
    for i in range(32):
        b = mono()
        outline(b, i % 4, 8, 7)
        mark(b, i // 4, 8)
        out.append(b)
    return out


def ems_small_frames(a):
    """Four 16 x 16 one-bit frames of preset animation 15 + a: its shape with
    a dot going round it and its mark turning."""
    frames = []
    for f in range(4):
        b = mono()
        outline(b, a % 4, 8, 6)
        mark(b, (a + 1) % 8, 8, f)
        ang = math.radians(f * 90 + a * 9)
        x, y = round(7.5 + 7 * math.cos(ang)), round(7.5 + 7 * math.sin(ang))
        for dx, dy in ((0, 0), (1, 0), (0, 1), (1, 1)):
            if 0 <= x + dx < 16 and 0 <= y + dy < 16:
                b[y + dy][x + dx] = 1
        frames.append(b)
    return frames


def ems_face_frames(a):
    """Four 48 x 48 colour frames of standard animation a: a face on the
    magenta key whose colour, eyes and mouth are the animation's and whose
    mouth and eyes move from frame to frame."""
    frames = []
    hue = a * 24
    skin = rgb565(*(int(200 + 55 * math.cos(math.radians(hue + s))) for s in (0, 60, 200)))
    ink, white = rgb565(30, 20, 20), rgb565(250, 250, 250)
    for f in range(4):
        rows = keyed(48, 48)
        for y in range(48):
            for x in range(48):
                d = math.hypot(x + 0.5 - 24, y + 0.5 - 24)
                if d <= 21:
                    rows[y][x] = skin
                elif d <= 23:
                    rows[y][x] = ink
        blink = (a + f) % 4 == 3
        for ex in (16, 32):
            for y in range(14, 24):
                for x in range(ex - 4, ex + 4):
                    dd = math.hypot((x + 0.5 - ex) / 4, (y + 0.5 - 19) / (1 if blink else 4.5))
                    if dd <= 1:
                        rows[y][x] = white if not blink else ink
            if not blink:
                px = ex - 1 + (f % 2) * (1 if a % 2 else -1)
                for y in range(17, 21):
                    for x in range(px, px + 2):
                        rows[y][x] = ink
        # mouth: a curve whose bend is the animation's mood, opening by frame
        bend = ((a % 5) - 2) * 2.5 + (f - 1.5) * 0.8
        open_ = 1 + (f % 2) * (a % 3)
        for x in range(13, 35):
            t = (x - 24) / 11
            yc = 34 + bend * (1 - t * t) - bend / 2
            for y in range(int(yc) - 1, int(yc) + open_ + 1):
                if 0 <= y < 48:
                    rows[y][x] = ink
        frames.append(rows)
    return frames


def sms_icons():
    """The view header's store icons (SIM card, phone memory) and the
    melody icon, on the magenta key."""
    sim = keyed(16, 16)
    gold, body, ink = rgb565(230, 180, 40), rgb565(60, 110, 200), rgb565(20, 20, 40)
    for y in range(1, 15):
        for x in range(2, 14):
            if not (y < 5 and x > 13 - (5 - y)):         # the cut corner
                sim[y][x] = body
    for y in range(6, 12):
        for x in range(5, 11):
            sim[y][x] = gold if (x - 5) % 2 == 0 or y in (6, 11) else ink
    phone = keyed(16, 16)
    case, screen = rgb565(70, 70, 80), rgb565(150, 220, 150)
    for y in range(0, 16):
        for x in range(4, 12):
            phone[y][x] = case
    for y in range(2, 7):
        for x in range(5, 11):
            phone[y][x] = screen
    for y in (9, 11, 13):
        for x in (5, 7, 9):
            phone[y][x] = rgb565(230, 230, 230)
    note = keyed(32, 32)
    c = rgb565(40, 40, 160)
    for y in range(4, 24):                              # stems and beam
        for x in (13, 14, 25, 26):
            note[y][x] = c
    for y in range(4, 8):
        for x in range(13, 27):
            note[y][x] = c
    for hx in (10, 22):                                 # heads
        for y in range(21, 29):
            for x in range(hx - 3, hx + 5):
                if math.hypot((x + 0.5 - hx - 1) / 4, (y + 0.5 - 25) / 3) <= 1:
                    note[y][x] = c
    return [sim, phone, note]


def organiser_pictures():
    """(x, y, format, rows) of ORGANISER in order."""
    return [(0, 21, 12, world_map()), (113, 59, 6, sun()), (4, 30, 6, bell(False)), (4, 30, 6, bell(True)),
            (0, 0, 6, check_box(True)), (0, 0, 6, check_box(False)), (0, 21, 12, alarm_clock())]


# Calculator pictures: 0 the operator panel under the keyed expression and
# result area, 1-7 each operator highlighted, 8 the memory mark, 9 the
# alarm screen's weekday strip. Glyphs are 5 x 7 pixel bitmaps.
GLYPHS = {
    "+": ["00000", "00100", "00100", "11111", "00100", "00100", "00000"],
    "-": ["00000", "00000", "00000", "11111", "00000", "00000", "00000"],
    "*": ["00000", "10001", "01010", "00100", "01010", "10001", "00000"],
    "/": ["00001", "00010", "00010", "00100", "01000", "01000", "10000"],
    "%": ["11001", "11010", "00010", "00100", "01000", "01011", "10011"],
    "(": ["00010", "00100", "01000", "01000", "01000", "00100", "00010"],
    ")": ["01000", "00100", "00010", "00010", "00010", "00100", "01000"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
}
OPERATORS = "+-*/%()"


def glyph(rows, ch, x0, y0, c):
    for y, line in enumerate(GLYPHS[ch]):
        for x, bit in enumerate(line):
            if bit == "1" and 0 <= y0 + y < len(rows) and 0 <= x0 + x < len(rows[0]):
                rows[y0 + y][x0 + x] = c


def operator_cell(ch, lit):
    w, h = 14, 15
    back = rgb565(240, 140, 20) if lit else rgb565(225, 225, 225)
    ink = rgb565(255, 255, 255) if lit else rgb565(30, 30, 30)
    rows = [[back] * w for _ in range(h)]
    for x in range(w):
        rows[0][x] = rows[h - 1][x] = rgb565(120, 120, 120)
    for y in range(h):
        rows[y][0] = rows[y][w - 1] = rgb565(120, 120, 120)
    glyph(rows, ch, 5, 4, ink)
    return rows


# The alternate line's marks over the call screens: "L1" and "L2" in a
# rounded badge, 16 x 11, at the call frame's top right; corners keyed.
ALS_MARK_XY = (110, 17)


def als_mark(line):
    w, h = 16, 11
    back = rgb565(30, 110, 220) if line == 1 else rgb565(30, 160, 70)
    rows = [[back] * w for _ in range(h)]
    for x, y in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
        rows[y][x] = MAGENTA
    ink = rgb565(255, 255, 255)
    glyph(rows, "L", 2, 2, ink)
    glyph(rows, str(line), 9, 2, ink)
    return rows


def calculator_pictures():
    """(x, y, format, rows) of the ten calculator pictures."""
    strip = keyed(128, 90)
    panel = rgb565(200, 200, 200)
    for y in range(59, 90):                        # below the result line (y 80 on)
        for x in range(128):
            strip[y][x] = panel
    for k, ch in enumerate(OPERATORS):
        cell = operator_cell(ch, False)
        for y in range(15):
            for x in range(14):
                strip[74 + y][23 + 15 * k + x] = cell[y][x]
    pics = [(0, 21, 12, strip)]
    pics += [(23 + 15 * k, 95, 6, operator_cell(ch, True)) for k, ch in enumerate(OPERATORS)]
    mem = operator_cell("M", True)
    pics.append((23, 79, 6, mem))
    days = [[rgb565(235, 235, 235)] * 128 for _ in range(53)]
    for d, ch in enumerate("SMTWTFS"):
        glyph(days, ch, 3 + 18 * d + 4, 11, rgb565(40, 40, 40))
    pics.append((0, 58, 12, days))
    return pics


# ---------------------------------------------------------------- list numbers and the main grid

# The number cells of numbered lists: icons 37 to 56 show 1 to 20, 57 shows
# 0 (the tenth line of a list of ten, chosen by the 0 key). 14 x 15, white
# (left alone by the list's raster operation) around a dark figure, so that
# the figure stands on the number background (35, or 36 on the highlighted
# line).
NUMBER_FIRST, NUMBER_ZERO, NUMBER_BACK, NUMBER_BACK_ACTIVE = 37, 57, 35, 36
# The reports' watermarks: seven kinds and their second skin's series, the
# pictures they had at 40 to 53, before the list numbers took those.
WATERMARK_FIRST, WATERMARK_LAST, WATERMARK_MOVED = 62, 75, 22


def number_cell(n):
    w, h = 14, 15
    rows = [[0xFFFF] * w for _ in range(h)]
    text = str(n)
    x = (w - (6 * len(text) - 1)) // 2
    for k, ch in enumerate(text):
        glyph(rows, ch, x + 6 * k, 4, rgb565(16, 24, 40))
    return rows


def number_back(active, w, h):
    """The cell behind a number: a rounded light tile (amber when active)."""
    fill = rgb565(250, 190, 60) if active else rgb565(190, 200, 220)
    rim = rgb565(150, 100, 20) if active else rgb565(110, 120, 150)
    rows = [[MAGENTA] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            corner = (x in (0, w - 1)) and (y in (0, h - 1))
            if corner:
                continue
            edge = x in (0, w - 1) or y in (0, h - 1)
            rows[y][x] = rim if edge else fill
    return rows


# The title bars of the main menu (81) and of submenus (82): an even strip,
# shaded from top to bottom only, so that the title reads on it and a
# sliding title's strip matches it row for row.
TITLE_MAIN, TITLE_SUB = 81, 82


def title_bar(w, h, main):
    top, bottom = ((70, 100, 160), (30, 46, 84)) if main else ((90, 96, 130), (44, 48, 72))
    rows = []
    for y in range(h):
        t = y / max(1, h - 1)
        c = rgb565(*(int(a + (b - a) * t) for a, b in zip(top, bottom)))
        rows.append([c] * w)
    return rows


# The main menu's nine pictures, 13 x 11 each, in grid order: call log,
# phonebook, organiser, SIM toolkit, messages, network services, customer
# service, display and sound settings, phone settings. "." is the ground;
# the other letters are the picture's colours (GRID_INK).
GRID_ART = [
    ["....kkkkk....", "..kkwwwwwkk..", ".kwwwwkwwwwk.", ".kwwwwkwwwwk.", "kwwwwwkwwwwwk", "kwwwwwkkkkwwk",
     "kwwwwwwwwwwwk", ".kwwwwwwwwwk.", ".kwwwwwwwwwk.", "..kkwwwwwkk..", "....kkkkk...."],
    [".kkkkkkkkkkk.", "kbkwwwwwwwwwk", "kbkwwwkkkwwwk", "kbkwwkwwwkwwk", "kbkwwwkkkwwwk", "kbkwwkkkkkwwk",
     "kbkwkwwwwwkwk", "kbkwkwwwwwkwk", "kbkwwwwwwwwwk", "kbkkkkkkkkkkk", ".kk.........."],
    ["kkkkkkkkkkkkk", "krrrrrrrrrrrk", "krrwrrrrrwrrk", "kkkkkkkkkkkkk", "kwwwwwwwwwwwk", "kwkwkwkwkwkwk",
     "kwwwwwwwwwwwk", "kwkwkwkwkwkwk", "kwwwwwwwwwwwk", "kwkwkwkwwwwwk", "kkkkkkkkkkkkk"],
    ["...kkkkkkkk..", "..kgggggggk..", ".kggggggggk..", "kgggyyyyyggk.", "kggyykyykggk.", "kggyyyyyyggk.",
     "kggyykyykggk.", "kgggyyyyyggk.", "kggggggggggk.", "kggggggggggk.", "kkkkkkkkkkkk."],
    ["kkkkkkkkkkkkk", "kwkwwwwwwwkwk", "kwwkwwwwwkwwk", "kwwwkwwwkwwwk", "kwwwwkwkwwwwk", "kwwwwwkwwwwwk",
     "kwwwwwwwwwwwk", "kwwwwwwwwwwwk", "kwwwwwwwwwwwk", "kkkkkkkkkkkkk", "............."],
    [".b....r....b.", "b.b..rrr..b.b", "b.b.r.r.r.b.b", "b.b...r...b.b", ".b....r....b.", "......r......",
     ".....rrr.....", ".....r.r.....", "....rr.rr....", "....r...r....", "...rr...rr..."],
    ["...kkkkkkk...", "..kwwwwwwwk..", ".kwwwkkkwwwk.", ".kwwkwwwkwwk.", ".kwwwwwkwwwk.", ".kwwwwkwwwwk.",
     ".kwwwwkwwwwk.", "..kwwwwwwwk..", "...kkkkkwk...", ".......kwk...", "........k...."],
    [".....k....b..", "....kk.....b.", "...kwk..b..b.", "kkkwwk...b.b.", "kwwwwk.b.b.b.", "kwwwwk.b.b.b.",
     "kwwwwk.b.b.b.", "kkkwwk...b.b.", "...kwk..b..b.", "....kk.....b.", ".....k....b.."],
    [".....kkk.....", "..kk.kgk.kk..", "..kgkkgkkgk..", "...kgggggk...", "kkkggkkkggkkk", "kggggk.kggggk",
     "kkkggkkkggkkk", "...kgggggk...", "..kgkkgkkgk..", "..kk.kgk.kk..", ".....kkk....."],
]
GRID_INK = {"k": rgb565(20, 24, 36), "w": rgb565(245, 245, 240), "b": rgb565(70, 150, 240), "r": rgb565(220, 60, 50),
            "g": rgb565(200, 170, 60), "y": rgb565(235, 220, 150)}
# Each picture's own tint of "w" and "g", so that the nine differ at a glance.
GRID_TINT = [rgb565(255, 230, 160), rgb565(240, 240, 240), rgb565(250, 250, 250), rgb565(200, 170, 60),
             rgb565(250, 250, 250), rgb565(70, 150, 240), rgb565(200, 240, 200), rgb565(245, 245, 240),
             rgb565(170, 180, 200)]
# The grid: columns 43 pixels apart, rows of 30 from y 21; the highlighted
# item's 52 x 52 frame at the animation table's place holds it larger, on a
# lit tile centred on its cell as far as the frame allows.
GRID_GROUND, GRID_CELL = rgb565(24, 36, 64), rgb565(36, 54, 92)
GRID_TILE, GRID_TILE_RIM = rgb565(250, 200, 80), rgb565(255, 250, 220)
GRID_XY = [(1, 21), (40, 21), (75, 21), (1, 43), (40, 43), (75, 43), (1, 58), (40, 58), (75, 58)]


def grid_picture(rows, item, x0, y0, scale):
    for y, line in enumerate(GRID_ART[item]):
        for x, ch in enumerate(line):
            if ch == ".":
                continue
            c = GRID_INK[ch]
            if ch == "w" or (ch == "g" and item == 8):
                c = GRID_TINT[item]
            for dy in range(scale):
                for dx in range(scale):
                    yy, xx = y0 + y * scale + dy, x0 + x * scale + dx
                    if 0 <= yy < len(rows) and 0 <= xx < len(rows[0]):
                        rows[yy][xx] = c


def grid_background():
    """ICON_MENU_BACKGROUND: the nine pictures in their cells (128 x 90 at
    y 21), each with its digit key at the cell's top left."""
    rows = [[GRID_GROUND] * 128 for _ in range(90)]
    for i in range(9):
        cx, cy = 43 * (i % 3), 30 * (i // 3)
        for y in range(cy + 1, cy + 29):
            for x in range(cx + 1, min(128, cx + 42)):
                rows[y][x] = GRID_CELL
        grid_picture(rows, i, cx + 21 - 13, cy + 15 - 11, 2)
        glyph(rows, str(i + 1), cx + 3, cy + 3, rgb565(150, 170, 210))
    return rows


def grid_tile(i):
    """Screen rectangle (x, y, w, h) of item i's lit tile."""
    tw, th = 44, 38
    fx, fy = GRID_XY[i]
    cx, cy = 43 * (i % 3) + 21, 21 + 30 * (i // 3) + 15
    x = min(max(cx - tw // 2, fx), fx + 52 - tw)
    y = min(max(cy - th // 2, fy), fy + 52 - th)
    return x, y, tw, th


def grid_frame(i):
    """Item i's highlighted frame: the item on its lit tile, three times its
    size; the rest of the frame is the magenta key, so that the grid (or the
    phonebook type's page) shows around the tile."""
    fx, fy = GRID_XY[i]
    rows = [[MAGENTA] * 52 for _ in range(52)]
    tx, ty, tw, th = grid_tile(i)
    tx, ty = tx - fx, ty - fy
    for y in range(th):
        for x in range(tw):
            edge = x in (0, tw - 1) or y in (0, th - 1)
            corner = (x in (0, tw - 1)) and (y in (0, th - 1))
            if not corner:
                rows[ty + y][tx + x] = GRID_TILE_RIM if edge else GRID_TILE
    grid_picture(rows, i, tx + (tw - 39) // 2, ty + (th - 33) // 2, 3)
    return rows


def encode(fmt, rows):
    return {1: enc1, 4: enc4, 6: enc6, 11: enc11, 12: enc12}[fmt](rows)


class Emitter:
    def __init__(self):
        self.blobs, self.lines = [], []

    def blob(self, data):
        name = "k_Data%d" % len(self.blobs)
        esc = "".join("\\%03o" % b for b in data)
        chunks = [esc[i:i + 4000] for i in range(0, len(esc), 4000)] or [""]
        self.blobs.append("const char %s[] =\n%s;" % (name, "\n".join('    "%s"' % c for c in chunks)))
        return "reinterpret_cast<const u8*>(%s)" % name

    def record(self, x, y, w, h, fmt, rows, duration=0xFFFF):
        data = encode(fmt, rows)
        bits = 1 if fmt == 1 else 3
        return "{%d, %d, %d, %d, %d, %d, %d, %s, 0x%04X}" % (x, y, w, h, len(data), bits, fmt, self.blob(data),
                                                             duration)


def popup_art(i, w, h):
    """The pop-up's pictures: a plain panel with a light rim (59), and the
    darker title (60) and soft-key (61) strips on it, so that the report's
    text (white or black by skin) reads on an even ground."""
    rim, body = rgb565(220, 224, 232), rgb565(96, 112, 144)
    strip, line = rgb565(56, 68, 100), rgb565(150, 162, 190)
    rows = [[body if i == 59 else strip] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            edge = x in (0, w - 1) or y in (0, h - 1)
            if edge:
                rows[y][x] = rim
            elif i == 60 and y == h - 2 or i == 61 and y == 1:
                rows[y][x] = line
    return rows


def tables(out):
    e = Emitter()
    icons = []
    for i, (name, fmt, w, h) in enumerate(icon_specs()):
        colours = 48 if fmt == 12 else None
        if i in (59, 60, 61):
            rows = popup_art(i, w, h)
        elif i == 0:
            rows = grid_background()
        elif NUMBER_FIRST <= i <= NUMBER_ZERO:
            rows = number_cell(0 if i == NUMBER_ZERO else i - NUMBER_FIRST + 1)
        elif i in (NUMBER_BACK, NUMBER_BACK_ACTIVE):
            rows = number_back(i == NUMBER_BACK_ACTIVE, w, h)
        elif WATERMARK_FIRST <= i <= WATERMARK_LAST:
            o = i - WATERMARK_MOVED
            rows = art(w, h, o, None, key=o >= 50)
        elif i in (TITLE_MAIN, TITLE_SUB):
            rows = title_bar(w, h, i == TITLE_MAIN)
        else:
            rows = art(w, h, i, colours, key=(fmt == 6))
        x, y = PLACES.get(i, (0, 0))
        icons.append("    %s,  // %d %s" % (e.record(x, y, w, h, fmt, rows), i, name or ""))
    frames_ogm, ogm = [], []
    for a in range(13):
        n, w, h, y = (16, 128, 160, 0) if a == 11 else (10, 128, 160, 0) if a == 12 else (4, 128, 81, 30)
        ogm.append((len(frames_ogm), n))
        for f in range(n):
            frames_ogm.append(e.record(0, y, w, h, 6, art(w, h, 200 + a * 16 + f), 200))
    frames_bin, binary = [], []
    for a in range(34):
        if a == 20:
            n, w, h, y, fmt = 8, 64, 64, 32, 11
        elif a < 12:
            n, w, h, y, fmt = 1, 128, 125, 14, 12       # wallpapers
        elif a < 26:
            n, w, h, y, fmt = 1, 112, 72, 28, 12        # pop-up pictures
        else:
            n, w, h, y, fmt = 1, 128, 128, 0, 12        # full-screen pictures
        binary.append((len(frames_bin), n))
        for f in range(n):
            frames_bin.append(e.record((128 - w) // 2, y, w, h, fmt, art(w, h, 500 + a * 8 + f, 64),
                                       150 if n > 1 else 0xFFFF))
    # Frame animations: main-menu items, power on and off, wallpapers, call
    # and message screens; then the skin-1 sending frame, the animated icons
    # (no picture) and the calculator pictures.
    anim = [(x, y, 52, 52, 0xFFFF) for x, y in GRID_XY]
    anim += [(0, 0, 128, 128, d) for d in (140, 140, 140, 150, 0xFFFF)]
    anim += [(0, 0, 128, 128, d) for d in (400, 400, 400, 400, 0xFFFF)]
    anim += [(0, 0, 128, 128, 700)] * 4
    anim += [(0, 14, 128, 60, 0xFFFF)] * 3
    anim += [(0, 14, 128, 65, 200)] * 13
    anim += [(0, 14, 128, 60, 100)]
    assert len(anim) == 40
    frames_anim = [e.record(x, y, w, h, 12, grid_frame(i) if i < 9 else art(w, h, 900 + i, 48), d)
                   for i, (x, y, w, h, d) in enumerate(anim)]
    sms_set02 = e.record(0, 14, 128, 65, 12, art(128, 65, 960, 48), 200)
    frames_calc = [e.record(x, y, len(rows[0]), len(rows), fmt, rows) for x, y, fmt, rows in calculator_pictures()]
    indicators = [e.record(x, 0, w, 14, 6, indicator_art(i, k, w))
                  for i, (x, w, n) in enumerate(INDICATORS) for k in range(n)]
    organiser = [e.record(x, y, len(rows[0]), len(rows), fmt, rows) for x, y, fmt, rows in organiser_pictures()]
    ems_pics = [e.record(0, 0, 16, 16, 1, b) for b in ems_pictures()]
    ems_anims = [e.record(40, 33, 48, 48, 6, r, 500) for a in range(15) for r in ems_face_frames(a)]
    ems_anims += [e.record(56, 60, 16, 16, 1, b, 500) for a in range(10) for b in ems_small_frames(a)]
    sms = [e.record(0, 0, len(r[0]), len(r), 6, r) for r in sms_icons()]
    als = [e.record(ALS_MARK_XY[0], ALS_MARK_XY[1], 16, 11, 6, als_mark(line)) for line in (1, 2)]
    with open(out, "w") as f:
        f.write("// Generated by tools/imagegen/imagegen.py: the look's icons and animations.\n")
        f.write('#include "lkdraw.h"\n\nnamespace {\n')
        f.write("\n".join(e.blobs))
        f.write("\nconst IconTable_t k_OgmFrames[] = {\n%s\n};\n" % ",\n".join("    " + r for r in frames_ogm))
        f.write("const IconTable_t k_BinaryFrames[] = {\n%s\n};\n}  // namespace\n\n" %
                ",\n".join("    " + r for r in frames_bin))
        f.write("const IconTable_t IconTable[NB_ICON_INDEX] = {\n%s\n};\n\n" % "\n".join(icons))
        f.write("const t_Image Animation_Table_Ogm[LK_NB_ANIM_OGM] = {\n%s\n};\n\n" %
                ",\n".join("    {%d, &k_OgmFrames[%d], 0}" % (n, s) for s, n in ogm))
        f.write("const t_Image Animation_Table_Binary[LK_NB_ANIM_BINARY] = {\n%s\n};\n" %
                ",\n".join("    {%d, &k_BinaryFrames[%d], 0}" % (n, s) for s, n in binary))
        f.write("\nconst IconTable_t AnimationTable[LK_NB_ANIM_FRAMES] = {\n%s\n};\n" %
                ",\n".join("    " + r for r in frames_anim))
        f.write("const IconTable_t Set02_SMSSendingPattern = %s;\n" % sms_set02)
        f.write("const IconTable_t AnimIconTable[LK_NB_ANIM_ICON_FRAMES] = {\n%s\n};\n" %
                ",\n".join(["    {0, 81, 14, 15, 0, 3, 6, nullptr, 700}"] * 5))
        f.write("const IconTable_t CalculatorTable[LK_NB_CALC_PICTURES] = {\n%s\n};\n" %
                ",\n".join("    " + r for r in frames_calc))
        f.write("const IconTable_t IndicatorTable[LK_NB_INDICATOR_PICTURES] = {\n%s\n};\n" %
                ",\n".join("    " + r for r in indicators))
        f.write("const IconTable_t OrganiserTable[LK_NB_ORG_PICTURES] = {\n%s\n};\n" %
                "\n".join("    %s,  // %s" % (r, n) for r, n in zip(organiser, ORGANISER)))
        f.write("const IconTable_t EmsPictureTable[LK_NB_EMS_PICTURES] = {\n%s\n};\n" %
                ",\n".join("    " + r for r in ems_pics))
        f.write("const IconTable_t EmsAnimationTable[LK_NB_EMS_ANIM_FRAMES] = {\n%s\n};\n" %
                ",\n".join("    " + r for r in ems_anims))
        f.write("const IconTable_t SmsIconTable[LK_NB_SMS_ICONS] = {\n%s\n};\n" %
                ",\n".join("    " + r for r in sms))
        f.write("const IconTable_t MainAlsIconTable[LK_NB_ALS_MARKS] = {\n%s\n};\n" %
                ",\n".join("    " + r for r in als))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="cmd", required=True)
    t = sub.add_parser("tables", help="write the resource tables")
    t.add_argument("--out", required=True)
    c = sub.add_parser("encode", help="encode a PNG")
    c.add_argument("--format", type=int, choices=(4, 6, 11, 12), required=True)
    c.add_argument("png")
    c.add_argument("out")
    s = sub.add_parser("sample", help="write a test picture")
    s.add_argument("--width", type=int, default=122)
    s.add_argument("--height", type=int, default=90)
    s.add_argument("--seed", type=int, default=7)
    s.add_argument("--colours", type=int, default=64)
    s.add_argument("out")
    a = ap.parse_args()
    if a.cmd == "tables":
        tables(a.out)
    elif a.cmd == "encode":
        with open(a.out, "wb") as f:
            f.write(encode(a.format, read_png(a.png)))
    else:
        write_png(a.out, art(a.width, a.height, a.seed, a.colours))


if __name__ == "__main__":
    sys.exit(main())
