#!/usr/bin/env python3
"""Writes the image decoder's test pictures into tests/fixtures/images/.

Run once when the fixtures change; the results are committed. PNG, GIF and BMP are
written here with the standard library; JPEG goes through cjpeg from the Debian package
libjpeg-turbo-progs (install it with: . tools/deps.sh; wavelark_install_deps
libjpeg-turbo-progs).

Every picture but the large ones shows the same pattern of W x H pixels: the top left
quarter red, the top right green, the bottom left blue, the bottom right white.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

W, H = 16, 12
RED, GREEN, BLUE, WHITE = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "images")


def pattern(w=W, h=H):
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            top, left = y < h // 2, x < w // 2
            row.append(RED if top and left else GREEN if top else BLUE if left else WHITE)
        rows.append(row)
    return rows


PALETTE = [RED, GREEN, BLUE, WHITE]


def indexed(w=W, h=H):
    return [[PALETTE.index(p) for p in row] for row in pattern(w, h)]


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


# ---------------------------------------------------------------- PNG
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png(w, h, colour_type, depth, raw_rows, extra=b"", interlace=0):
    ihdr = struct.pack(">IIBBBBB", w, h, depth, colour_type, 0, 0, interlace)
    data = b"".join(b"\0" + r for r in raw_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra +
            chunk(b"IDAT", zlib.compress(data)) + chunk(b"IEND", b""))


def adam7_rows(pixels, bpp):
    """Raw scanlines of the seven interlace passes of an 8-bit-per-sample image."""
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4),
              (1, 0, 2, 2), (0, 1, 1, 2)]
    rows = []
    for x0, y0, dx, dy in passes:
        for y in range(y0, len(pixels), dy):
            line = pixels[y][x0::dx]
            if line:
                rows.append(b"".join(line))
    return rows


def make_pngs():
    pat = pattern()
    rgb = [b"".join(bytes(p) for p in row) for row in pat]
    write("rgb.png", png(W, H, 2, 8, rgb))
    # Left half fully transparent, right half opaque.
    rgba = [b"".join(bytes(p) + (b"\0" if x < W // 2 else b"\xff") for x, p in enumerate(row))
            for row in pat]
    write("rgba.png", png(W, H, 6, 8, rgba))
    # Palette with green transparent.
    plte = chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE)) + chunk(b"tRNS", b"\xff\x00")
    pal = [bytes(row) for row in indexed()]
    write("palette.png", png(W, H, 3, 8, pal, plte))
    # 16-bit grey: a horizontal ramp.
    grey = [b"".join(struct.pack(">H", x * 65535 // (W - 1)) for x in range(W)) for _ in range(H)]
    write("grey16.png", png(W, H, 0, 16, grey))
    px = [[bytes(p) for p in row] for row in pat]
    write("interlaced.png", png(W, H, 2, 8, adam7_rows(px, 3), interlace=1))
    # A header claiming 100000 x 100000 pixels.
    write("huge.png", png(100000, 100000, 2, 8, [b"\0\0\0"]))
    # Interlaced needs the whole image in memory: refused from 16 Mpx on.
    write("huge_interlaced.png", png(5000, 4000, 2, 8, [b"\0\0\0"], interlace=1))


# ---------------------------------------------------------------- GIF
def lzw(indices, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, bitbuf, nbits = bytearray(), 0, 0
    size = min_size + 1

    def emit(code):
        nonlocal bitbuf, nbits
        bitbuf |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bitbuf & 0xFF)
            bitbuf >>= 8
            nbits -= 8

    table = {bytes([i]): i for i in range(clear)}
    nxt = end + 1
    emit(clear)
    cur = b""
    for i in indices:
        cand = cur + bytes([i])
        if cand in table:
            cur = cand
            continue
        emit(table[cur])
        if nxt < 4096:
            table[cand] = nxt
            nxt += 1
            if nxt > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {bytes([k]): k for k in range(clear)}
            nxt, size = end + 1, min_size + 1
        cur = bytes([i])
    if cur:
        emit(table[cur])
    emit(end)
    if nbits:
        out.append(bitbuf & 0xFF)
    blocks = b"".join(bytes([len(out[i:i + 255])]) + out[i:i + 255] for i in range(0, len(out), 255))
    return bytes([min_size]) + blocks + b"\0"


def gif_frame(left, top, w, h, rows, interlace=False, gce=None):
    order = list(range(min(h, len(rows))))
    if interlace:
        order = (list(range(0, h, 8)) + list(range(4, h, 8)) + list(range(2, h, 4)) +
                 list(range(1, h, 2)))
    data = [i for y in order for i in rows[y]]  # fewer rows: a lying header
    ext = b""
    if gce is not None:
        ext = b"\x21\xf9\x04" + bytes([1]) + b"\0\0" + bytes([gce]) + b"\0"
    desc = b"\x2c" + struct.pack("<HHHHB", left, top, w, h, 0x40 if interlace else 0)
    return ext + desc + lzw(data, 2)


def gif(sw, sh, frames):
    colours = b"".join(bytes(c) for c in PALETTE)
    head = b"GIF89a" + struct.pack("<HHBBB", sw, sh, 0xF1, 0, 0) + colours
    return head + b"".join(frames) + b"\x3b"


def make_gifs():
    idx = indexed()
    write("pattern.gif", gif(W, H, [gif_frame(0, 0, W, H, idx)]))
    write("interlaced.gif", gif(W, H, [gif_frame(0, 0, W, H, idx, interlace=True)]))
    # Green (index 1) transparent; a second frame all white that must not show.
    white = [[3] * W for _ in range(H)]
    write("animated.gif", gif(W, H, [gif_frame(0, 0, W, H, idx, gce=1),
                                     gif_frame(0, 0, W, H, white)]))
    # A 4 x 4 blue frame at (2, 3) on an 8 x 8 screen.
    write("offset.gif", gif(8, 8, [gif_frame(2, 3, 4, 4, [[2] * 4 for _ in range(4)])]))
    write("huge.gif", gif(65535, 65535, [gif_frame(0, 0, 65535, 65535, [[0]])]))


# ---------------------------------------------------------------- BMP
def bmp(w, h, bpp, rows_bottom_up, palette=None, compression=0, header=40, masks=None,
        top_down=False, pixel_data=None):
    """rows_bottom_up: packed row bytes in file order (unpadded)."""
    if pixel_data is None:
        stride = ((w * bpp + 31) // 32) * 4
        pixel_data = b"".join(r.ljust(stride, b"\0") for r in rows_bottom_up)
    pal = b""
    if palette:
        entry = 3 if header == 12 else 4
        pal = b"".join(bytes((c[2], c[1], c[0])) + (b"" if entry == 3 else b"\0") for c in palette)
    if header == 12:
        info = struct.pack("<IHHHH", 12, w, h, 1, bpp)
    else:
        info = struct.pack("<IiiHHIIiiII", header, w, -h if top_down else h, 1, bpp,
                           compression, len(pixel_data), 2835, 2835,
                           len(palette) if palette else 0, 0)
        if header > 40:
            info += struct.pack("<IIII", *(masks or (0, 0, 0, 0)))
            info = info.ljust(header, b"\0")
        elif masks:
            info += struct.pack("<III", *masks[:3])
    off = 14 + len(info) + len(pal)
    return b"BM" + struct.pack("<IHHI", off + len(pixel_data), 0, 0, off) + info + pal + pixel_data


def pack(indices, bpp):
    out, acc, n = bytearray(), 0, 0
    for i in indices:
        acc = (acc << bpp) | i
        n += bpp
        if n == 8:
            out.append(acc)
            acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)


def rle8(rows):
    out = bytearray()
    for row in rows:
        i = 0
        while i < len(row):
            j = i
            while j < len(row) and row[j] == row[i] and j - i < 255:
                j += 1
            out += bytes([j - i, row[i]])
            i = j
        out += b"\0\0"
    return bytes(out + b"\0\1")


def rle4(rows):
    out = bytearray()
    for row in rows:
        # One absolute run for the first four pixels, encoded runs for the rest.
        head = row[:4]
        out += bytes([0, 4, head[0] << 4 | head[1], head[2] << 4 | head[3]])
        i = 4
        while i < len(row):
            j = i
            while j < len(row) and row[j] == row[i] and j - i < 255:
                j += 1
            out += bytes([j - i, row[i] << 4 | row[i]])
            i = j
        out += b"\0\0"
    return bytes(out + b"\0\1")


def make_bmps():
    pat = pattern()
    up = list(reversed(pat))
    idx_up = list(reversed(indexed()))
    write("rgb24.bmp", bmp(W, H, 24, [b"".join(bytes((p[2], p[1], p[0])) for p in r) for r in up]))
    write("core24.bmp", bmp(W, H, 24, [b"".join(bytes((p[2], p[1], p[0])) for p in r) for r in up],
                            header=12))
    # 32 bits with bit fields, top-down, with an alpha mask: the left half transparent.
    rows = [b"".join(struct.pack("<I", (0 if x < W // 2 else 0xFF) << 24 | p[0] << 16 |
                                 p[1] << 8 | p[2]) for x, p in enumerate(r)) for r in pat]
    write("bitfields32.bmp", bmp(W, H, 32, rows, compression=3, header=108, top_down=True,
                                 masks=(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)))
    # 16 bits 5-6-5 with bit fields after a 40-byte header.
    def c565(p):
        return (p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3)
    rows = [b"".join(struct.pack("<H", c565(p)) for p in r) for r in up]
    write("rgb565.bmp", bmp(W, H, 16, rows, compression=3, masks=(0xF800, 0x07E0, 0x001F)))
    for bpp in (1, 2, 4, 8):
        pal = PALETTE if bpp > 1 else [RED, BLUE]
        src = idx_up if bpp > 1 else [[0 if i in (0, 1) else 1 for i in r] for r in idx_up]
        write("pal%d.bmp" % bpp, bmp(W, H, bpp, [pack(r, bpp) for r in src], palette=pal))
    write("rle8.bmp", bmp(W, H, 8, None, palette=PALETTE, compression=1, pixel_data=rle8(idx_up)))
    write("rle4.bmp", bmp(W, H, 4, None, palette=PALETTE, compression=2, pixel_data=rle4(idx_up)))


# ---------------------------------------------------------------- JPEG
def ppm(pixels):
    h, w = len(pixels), len(pixels[0])
    return b"P6\n%d %d\n255\n" % (w, h) + b"".join(bytes(p) for row in pixels for p in row)


def make_jpegs():
    cjpeg = shutil.which("cjpeg")
    if not cjpeg:
        sys.exit("cjpeg is missing: . tools/deps.sh; wavelark_install_deps libjpeg-turbo-progs")
    with tempfile.TemporaryDirectory() as tmp:
        def run(name, pixels, *options):
            src = os.path.join(tmp, "in.ppm")
            with open(src, "wb") as f:
                f.write(ppm(pixels))
            subprocess.run([cjpeg, "-quality", "95", *options, "-outfile",
                            os.path.join(OUT, name), src], check=True)
        run("baseline.jpg", pattern(), "-sample", "1x1")
        run("progressive.jpg", pattern(), "-progressive", "-sample", "1x1")
        run("grey.jpg", pattern(), "-grayscale")
        run("large.jpg", pattern(1600, 1200), "-quality", "50")
    # A frame header claiming 60000 x 60000 pixels.
    with open(os.path.join(OUT, "baseline.jpg"), "rb") as f:
        data = bytearray(f.read())
    at = data.index(b"\xff\xc0")
    data[at + 5:at + 9] = struct.pack(">HH", 60000, 60000)
    write("huge.jpg", bytes(data))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    make_pngs()
    make_gifs()
    make_bmps()
    make_jpegs()
