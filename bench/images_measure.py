#!/usr/bin/env python3
"""Times a local page with 30 inline images (PNG, JPEG, GIF, BMP) in Wavelark and Dillo.

Both browsers are started on the same page under one Xvfb display, one after the other,
RUNS times each. "Shown" is the last change of the screen: the display is read (xwd)
every few milliseconds from the start of the browser until it has stayed the same for
SETTLE seconds; the time of the last change is the time the last image appeared. The
peak resident memory (VmHWM) of the browser process, and of the helpers Dillo starts to
read local files, is taken in the same runs. Wavelark loads the page named on its
command line with its start timer, two seconds after it started: that fixed delay is
shown apart. Its headless run (no display) reports the end of the load itself; that
time is printed as well. Uses the standard library only.
"""
import argparse
import hashlib
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

START_DELAY = 2.0  # the start timer of Wavelark
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from memory_measure import (OwnProcesses, adopt_orphans, read_status, start_xvfb,  # noqa: E402
                            stop)

FIXTURES = os.path.join(HERE, "..", "tests", "fixtures", "images")


def pixels(w, h, seed):
    """A picture of colour gradients, different per seed."""
    out = []
    for y in range(h):
        row = []
        for x in range(w):
            row.append(((x * 255 // w + seed * 40) % 256, (y * 255 // h + seed * 70) % 256,
                        ((x + y) * 3 + seed * 90) % 256))
        out.append(row)
    return out


def png(w, h, seed):
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels(w, h, seed))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def bmp(w, h, seed):
    stride = (w * 3 + 3) & ~3
    rows = b""
    for row in reversed(pixels(w, h, seed)):
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        rows += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return header + info + rows


def gif(w, h, seed):
    """A GIF whose LZW data never grows past 8-bit codes (a clear code every 120 pixels)."""
    palette = b"".join(bytes(((i * 37 + seed * 50) % 256, (i * 11) % 256, (255 - i * 2) % 256))
                       for i in range(128))
    codes = []
    for y in range(h):
        for x in range(w):
            if len(codes) % 121 == 0:
                codes.append(128)  # clear
            codes.append(((x * 8 // w) * 16 + (y * 16 // h)) % 128)
    codes.append(129)  # end
    data = bytearray()
    acc = bits = 0
    for c in codes:
        acc |= c << bits
        bits += 8
        while bits >= 8:
            data.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    blocks = b"".join(bytes((len(data[i:i + 255]),)) + bytes(data[i:i + 255])
                      for i in range(0, len(data), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF6, 0, 0) + palette +
            b"," + struct.pack("<HHHHB", 0, 0, w, h, 0) + b"\x07" + blocks + b"\0;")


def make_page(folder):
    """30 images of four formats, each file its own, in one page; answers its path."""
    jpegs = [open(os.path.join(FIXTURES, n), "rb").read()
             for n in ("large.jpg", "baseline.jpg", "progressive.jpg")]
    tags = []
    for i in range(30):
        kind = i % 4
        if kind == 0:
            name, data = "p%02d.png" % i, png(160, 120, i)
        elif kind == 1:
            name, data = "j%02d.jpg" % i, jpegs[i % 3]
        elif kind == 2:
            name, data = "g%02d.gif" % i, gif(160, 120, i)
        else:
            name, data = "b%02d.bmp" % i, bmp(160, 120, i)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        tags.append('<img src="%s" width="64" height="48">' % name)
    page = os.path.join(folder, "images.html")
    with open(page, "w") as f:
        f.write("<html><head><title>Thirty images</title></head><body>"
                "<p>Thirty images of four formats</p>%s</body></html>" % " ".join(tags))
    return page


def screen(display):
    shot = subprocess.run(["xwd", "-root", "-silent", "-display", display],
                          capture_output=True).stdout
    return hashlib.sha1(shot).digest(), shot


def run_once(argv, env, display, settle, limit):
    """Answers (seconds to the last screen change, peak kB, helpers peak kB, last shot)."""
    blank, _ = screen(display)
    own = OwnProcesses()
    start = time.monotonic()
    proc = own.launch(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                      stdin=subprocess.DEVNULL)
    last_hash, last_change, last_shot = blank, None, b""
    peak, helpers = 0, {}
    while True:
        now = time.monotonic() - start
        st = read_status(proc.pid)
        if st:
            peak = max(peak, st[0])
        for pid in own.scan():  # the processes the browser started
            s = read_status(pid)
            if s:
                helpers[pid] = max(helpers.get(pid, 0), s[0])
        h, shot = screen(display)
        if h != last_hash:
            last_hash, last_change, last_shot = h, time.monotonic() - start, shot
        if last_change is not None and now - last_change > settle and now > START_DELAY + settle:
            break
        if now > limit or proc.poll() is not None:
            break
    stop(proc)
    own.end()  # only what this run started, by process id
    return last_change or 0.0, peak, sum(helpers.values()), last_shot


def headless_idle(wavelark, page, env):
    """Seconds from the start of `wavelark --headless PAGE` to its idle event, less the
    start timer: the load of the page and its 30 images without a display."""
    start = time.monotonic()
    proc = subprocess.Popen([wavelark, "--headless", page], env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    proc.stdin.write(b"wait 30000\n")
    proc.stdin.flush()
    idle = None
    for line in proc.stdout:
        if line.strip() in (b"idle", b"timeout"):
            idle = time.monotonic() - start if line.strip() == b"idle" else None
            break
    proc.stdin.write(b"quit\n")
    proc.stdin.close()
    proc.wait(timeout=10)
    return idle


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wavelark", default="build/wavelark")
    parser.add_argument("--dillo", default=shutil.which("dillo") or "dillo")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--settle", type=float, default=1.5)
    args = parser.parse_args()
    wavelark = os.path.abspath(args.wavelark)
    for exe in (wavelark, args.dillo):
        if not (os.path.isfile(exe) and os.access(exe, os.X_OK)):
            sys.exit("missing program: %s" % exe)
    if not shutil.which("xwd"):
        sys.exit("missing program: xwd (package x11-apps)")
    work = tempfile.mkdtemp(prefix="wavelark-images-")
    page = make_page(work)
    xvfb, display = start_xvfb("1024x768x24", range(120, 160))
    results = {"wavelark": [], "dillo": []}
    try:
        for run in range(args.runs):
            for name, exe in (("wavelark", wavelark), ("dillo", args.dillo)):
                home = os.path.join(work, "%s-home-%d" % (name, run))
                os.makedirs(home)
                env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display,
                       "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                       "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                       "WAVELARK_REGISTRY": os.path.join(home, "registry.reg"),
                       "LANG": "C.UTF-8"}
                shown, peak, helpers, shot = run_once([exe, page], env, display, args.settle,
                                                      30.0)
                results[name].append((shown, peak, helpers))
                with open(os.path.join(work, "%s-%d.xwd" % (name, run)), "wb") as f:
                    f.write(shot)
        home = os.path.join(work, "headless-home")
        os.makedirs(home)
        idle = headless_idle(wavelark, page, {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                                              "HOME": home,
                                              "WAVELARK_REGISTRY": os.path.join(home, "r.reg")})
    finally:
        stop(xvfb)

    def med(name, i):
        return statistics.median(r[i] for r in results[name])
    w_shown, d_shown = med("wavelark", 0), med("dillo", 0)
    print("page: %s (30 images: 8 PNG, 7 JPEG, 8 GIF, 7 BMP), %d runs each, medians"
          % (page, args.runs))
    print("%-10s %14s %18s %12s %12s" % ("browser", "shown (s)", "shown - timer (s)",
                                         "peak kB", "helpers kB"))
    print("%-10s %14.2f %18.2f %12d %12d" % ("wavelark", w_shown, w_shown - START_DELAY,
                                             med("wavelark", 1), med("wavelark", 2)))
    print("%-10s %14.2f %18s %12d %12d" % ("dillo", d_shown, "-", med("dillo", 1),
                                           med("dillo", 2)))
    if idle is not None:
        print("wavelark --headless: idle after %.2f s (%.2f s after its start timer)"
              % (idle, idle - START_DELAY))
    print("shown: from the start of the browser to the last change of the screen "
          "(read every few ms, %.1f s without change ends a run)" % args.settle)
    print("note: Dillo decodes no BMP: its 7 BMP placeholders stay empty (it counts 23 of"
          " 30 images), so its figure covers 23 images, Wavelark's all 30")
    print("screens of the last run (xwd): %s" % work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
