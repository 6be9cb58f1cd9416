#!/usr/bin/env python3
"""Screenshots of a corpus of pages in Wavelark, Dillo and NetSurf, side by side.

Each page of the corpus (bench/corpus/pages.txt, the fixture pages of tests/fixtures/pages,
a page in each of the world's main scripts in bench/corpus/scripts and the small fault
pages of bench/corpus/faults) is opened in each browser in turn, alone
on one Xvfb screen a little larger than the window. The browser's window is moved to the
corner and sized once it is mapped, and the pointer put outside it; the screen is then
read (xwd) until it has stayed the same over consecutive grabs for SETTLE seconds while
the browser used no CPU, or until LIMIT seconds have passed (the page is then marked
"unsettled"). Every browser runs in a network namespace of its own with only loopback up,
so a page that names a remote style sheet or font cannot reach the network. Only the
processes this script started are ended, by their ids.

Written into OUT: one PNG per page and browser, one side-by-side PNG per page (Wavelark,
Dillo, NetSurf from left to right) and index.html, which shows them with the ratings and
the faults seen from bench/corpus/ratings.tsv. Uses the standard library only.
"""
import argparse
import hashlib
import html
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from compare_measure import cpu_seconds  # noqa: E402
from memory_measure import all_pids, start_xvfb, stop  # noqa: E402

CORPUS = os.path.join(HERE, "corpus")
BROWSERS = ("wavelark", "dillo", "netsurf")
GUTTER = 12  # grey columns between the three pictures of a side-by-side image
MARGIN = 8  # pixels of screen right of and below the window, where the pointer waits


def read_corpus(only):
    """The pages as (name, group, path): the documentation pages that are installed, then
    the fixture pages, then the fault pages. Missing documentation pages are reported."""
    pages, missing = [], []
    with open(os.path.join(CORPUS, "pages.txt")) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, package, path = line.split()
            if os.path.isfile(path):
                pages.append((name, "documentation (%s)" % package, path))
            else:
                missing.append("%s: %s (package %s)" % (name, path, package))
    fixtures = os.path.join(ROOT, "tests", "fixtures", "pages")
    for entry in sorted(os.listdir(fixtures)):
        if entry.endswith(".html"):
            pages.append(("fixture-" + entry[:-5], "fixture", os.path.join(fixtures, entry)))
    scripts = os.path.join(CORPUS, "scripts")
    for entry in sorted(os.listdir(scripts)):
        if entry.endswith(".html"):
            pages.append(("scripts-" + entry[:-5], "scripts", os.path.join(scripts, entry)))
    faults = os.path.join(CORPUS, "faults")
    for entry in sorted(os.listdir(faults)):
        if entry.endswith(".html"):
            pages.append(("fault-" + entry[:-5], "fault", os.path.join(faults, entry)))
    if only:
        pages = [p for p in pages if any(o in p[0] for o in only)]
    return pages, missing


def read_ratings():
    """{(page, browser): (score, reason)} and {page: faults seen in Wavelark}."""
    ratings, faults = {}, {}
    path = os.path.join(CORPUS, "ratings.tsv")
    if not os.path.isfile(path):
        return ratings, faults
    with open(path) as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            cols = line.rstrip("\n").split("\t")
            if len(cols) >= 3 and cols[1] == "faults":
                faults[cols[0]] = cols[2]
            elif len(cols) >= 4 and cols[1] in BROWSERS:
                ratings[(cols[0], cols[1])] = (int(cols[2]), cols[3])
    return ratings, faults


# --- pictures ---------------------------------------------------------------------------

def xwd_to_rgb(data, size=None):
    """(width, height, rows of RGB bytes) of a 24- or 32-bit ZPixmap xwd dump, cut to its
    top left `size` (width, height) when given."""
    fields = struct.unpack(">25I", data[:100])
    header_size, fmt, depth = fields[0], fields[2], fields[3]
    width, height, byte_order, bpp, bpl = fields[4], fields[5], fields[7], fields[11], fields[12]
    ncolors = fields[19]
    if fmt != 2 or bpp not in (24, 32) or depth < 24:
        raise ValueError("xwd dump of depth %d, %d bits per pixel, format %d" % (depth, bpp, fmt))
    start = header_size + 12 * ncolors
    if size:
        width, height = min(width, size[0]), min(height, size[1])
    step = bpp // 8
    rows = []
    for y in range(height):
        line = data[start + y * bpl:start + y * bpl + width * step]
        if byte_order == 0:  # LSBFirst: B G R (X) in memory
            b, g, r = line[0::step], line[1::step], line[2::step]
        else:  # MSBFirst: (X) R G B
            off = step - 3
            r, g, b = line[off::step], line[off + 1::step], line[off + 2::step]
        row = bytearray(width * 3)
        row[0::3], row[1::3], row[2::3] = r, g, b
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


# Capital letters of the browsers' names, 5 x 7 dots each, for the caption strip.
GLYPHS = {
    "A": "01110 10001 10001 11111 10001 10001 10001", "D": "11110 10001 10001 10001 10001 10001 11110",
    "E": "11111 10000 10000 11110 10000 10000 11111", "F": "11111 10000 10000 11110 10000 10000 10000",
    "I": "01110 00100 00100 00100 00100 00100 01110", "K": "10001 10010 10100 11000 10100 10010 10001",
    "L": "10000 10000 10000 10000 10000 10000 11111", "N": "10001 11001 10101 10011 10001 10001 10001",
    "O": "01110 10001 10001 10001 10001 10001 01110", "R": "11110 10001 10001 11110 10100 10010 10001",
    "S": "01111 10000 10000 01110 00001 00001 11110", "T": "11111 00100 00100 00100 00100 00100 00100",
    "U": "10001 10001 10001 10001 10001 10001 01110", "V": "10001 10001 10001 10001 10001 01010 00100",
    "W": "10001 10001 10001 10101 10101 10101 01010", " ": "00000 00000 00000 00000 00000 00000 00000",
}
SCALE = 3  # dots to pixels
CAPTION = 7 * SCALE + 2 * 6


def caption(width, text):
    """Rows of a light strip `width` pixels wide with `text` in dark capitals at its left."""
    light, dark = b"\xee\xee\xee", b"\x22\x22\x22"
    rows = [bytearray(light * width) for _ in range(CAPTION)]
    x = 8
    for ch in text.upper():
        for gy, line in enumerate(GLYPHS.get(ch, GLYPHS[" "]).split()):
            for gx, dot in enumerate(line):
                if dot != "1":
                    continue
                for dy in range(SCALE):
                    px = x + gx * SCALE
                    if px + SCALE <= width:
                        rows[6 + gy * SCALE + dy][px * 3:(px + SCALE) * 3] = dark * SCALE
        x += 6 * SCALE
    return [bytes(r) for r in rows]


def read_png(path):
    """(width, height, rows) of a PNG this script wrote (8-bit RGB, filter 0 only)."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3 + 1
    return width, height, [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]


def side_by_side(path, pictures):
    """Writes the pictures (width, height, rows) next to each other, tops aligned, under a
    strip naming each browser, with grey gutters; a missing picture (None) is a grey panel
    of the first one's size."""
    known = [p for p in pictures if p]
    if not known:
        return
    pw, ph = known[0][0], max(p[1] for p in known)
    grey = b"\x80\x80\x80"
    panels = [p or (pw, ph, [grey * pw] * ph) for p in pictures]
    panels = [(w, h + CAPTION, caption(w, name) + rows)
              for (w, h, rows), name in zip(panels, BROWSERS)]
    ph += CAPTION
    width = sum(p[0] for p in panels) + GUTTER * (len(panels) - 1)
    rows = []
    for y in range(ph):
        parts = []
        for i, (w, h, prow) in enumerate(panels):
            if i:
                parts.append(grey * GUTTER)
            parts.append(prow[y] if y < h else grey * w)
        rows.append(b"".join(parts))
    write_png(path, width, ph, rows)


# --- browsers ---------------------------------------------------------------------------

def grab(display):
    return subprocess.run(["xwd", "-root", "-silent", "-display", display],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20).stdout


def xdotool(display, *args):
    return subprocess.run(["xdotool"] + [str(a) for a in args], env=dict(os.environ, DISPLAY=display),
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                          timeout=20).stdout


def browser_argv(name, exe, page):
    """Wavelark and Dillo take a file's path; NetSurf wants a file: address."""
    return [exe, "file://" + page if name == "netsurf" else page]


def shoot(name, exe, page, display, size, settle, limit, work, log):
    """Runs one browser on one page; answers (xwd dump, note). The note is empty when the
    window appeared and the screen settled, else it says what happened."""
    home = tempfile.mkdtemp(prefix=name + "-", dir=work)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display, "HOME": home,
           "XDG_CONFIG_HOME": os.path.join(home, ".config"),
           "XDG_CACHE_HOME": os.path.join(home, ".cache"),
           "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
           "XDG_RUNTIME_DIR": home, "WAVELARK_REGISTRY": os.path.join(home, "registry.reg"),
           "LANG": "C.UTF-8", "NO_AT_BRIDGE": "1"}
    # A private network namespace with loopback up: nothing the page names leaves the
    # machine, and Dillo's helper server gets ports of its own. unshare and sh both exec,
    # so the process started here is the browser itself.
    argv = ["unshare", "-n", "--", "sh", "-c", 'ip link set lo up; exec "$@"', "sh"] + \
        browser_argv(name, exe, page)
    with open(log, "ab") as f:
        f.write(("\n== %s %s\n" % (name, page)).encode())
        f.flush()
        proc = subprocess.Popen(argv, env=env, stdout=f, stderr=f, stdin=subprocess.DEVNULL,
                                start_new_session=True)
    note, shot, netns = "", b"", Namespace()
    try:
        start = time.monotonic()
        window = None
        while time.monotonic() - start < limit and proc.poll() is None:
            ids = xdotool(display, "search", "--onlyvisible", "--pid", proc.pid).split()
            netns.watch(proc.pid)
            if ids:
                window = ids[-1]
                break
            time.sleep(0.1)
        if window is None:
            note = "ended before its window" if proc.poll() is not None else "no window"
            return grab(display), note
        w, h = size
        xdotool(display, "windowmove", window, 0, 0)
        xdotool(display, "windowsize", window, w, h)
        # The pointer waits in the margin of the screen outside the window, so that no
        # hover rule of the page depends on where the previous browser left it.
        xdotool(display, "mousemove", w + MARGIN // 2, h + MARGIN // 2)
        # Settled: the same screen over consecutive grabs for `settle` seconds, and no CPU
        # used by the browser over that time.
        last_hash, since, since_cpu = None, time.monotonic(), cpu_seconds(proc.pid)
        while True:
            shot = grab(display)
            digest = hashlib.sha1(shot).digest()
            now = time.monotonic()
            cpu = cpu_seconds(proc.pid)
            if digest != last_hash or cpu != since_cpu:
                last_hash, since, since_cpu = digest, now, cpu
            elif now - since >= settle:
                break
            if proc.poll() is not None:
                note = "ended by itself"
                break
            if now - start > limit:
                note = "unsettled after %d s" % limit
                break
            time.sleep(0.2)
        return shot, note
    finally:
        netns.watch(proc.pid)
        stop(proc)
        netns.end()


def namespace_of(pid):
    """The network namespace of `pid` when it is not this script's own, else None."""
    try:
        ns = os.readlink("/proc/%d/ns/net" % pid)
    except OSError:
        return None
    return None if ns == os.readlink("/proc/self/ns/net") else ns


class Namespace:
    """The network namespace made for one browser, held open from the moment it is seen
    so that its number cannot go to another namespace before its processes are ended."""

    def __init__(self):
        self.name, self.fd = None, None

    def watch(self, pid):
        if self.fd is not None:
            return
        name = namespace_of(pid)
        if name is None:
            return
        try:
            fd = os.open("/proc/%d/ns/net" % pid, os.O_RDONLY)
        except OSError:
            return
        if os.readlink("/proc/self/fd/%d" % fd) == name:
            self.name, self.fd = name, fd
        else:
            os.close(fd)

    def end(self, rounds=30):
        """Ends, by their ids, the processes left in the namespace (the helpers the
        browser started, such as Dillo's plug-in server, which outlive it). Only this
        script's browser and its descendants can be in it."""
        if self.fd is None:
            return
        try:
            for n in range(rounds):
                left = [pid for pid in all_pids() if namespace_of(pid) == self.name]
                if not left:
                    return
                for pid in left:
                    try:
                        os.kill(pid, signal.SIGTERM if n < rounds // 2 else signal.SIGKILL)
                    except OSError:
                        pass
                time.sleep(0.1)
        finally:
            os.close(self.fd)
            self.fd = None


# --- index ------------------------------------------------------------------------------

def write_index(out, pages, notes, missing, size):
    ratings, faults = read_ratings()
    body = []
    for name, group, path in pages:
        cells = []
        for b in BROWSERS:
            score = ratings.get((name, b))
            note = notes.get((name, b), "")
            cells.append("<td><b>%s</b>%s<br>%s</td>" % (
                score[0] if score else "&ndash;",
                " <i>(%s)</i>" % html.escape(note) if note else "",
                html.escape(score[1]) if score else "not rated"))
        body.append('<h2 id="%s">%s</h2><p>%s: <code>%s</code></p>' % (
            name, name, html.escape(group), html.escape(path)))
        body.append('<p><a href="%s-side.png"><img src="%s-side.png" width="100%%"></a></p>'
                    % (name, name))
        body.append("<table border=1 cellpadding=4><tr><th>Wavelark</th><th>Dillo</th>"
                    "<th>NetSurf</th></tr><tr>%s</tr></table>" % "".join(cells))
        if name in faults:
            body.append("<p>Faults seen in Wavelark: %s</p>" % html.escape(faults[name]))
    summary = ["<tr><th>page</th>%s</tr>" % "".join("<th>%s</th>" % b for b in BROWSERS)]
    for name, _, _ in pages:
        summary.append('<tr><td><a href="#%s">%s</a></td>%s</tr>' % (name, name, "".join(
            "<td>%s</td>" % (ratings[(name, b)][0] if (name, b) in ratings else "&ndash;")
            for b in BROWSERS)))
    for label, means in averages(pages, ratings):
        summary.append("<tr><th>%s</th>%s</tr>" % (label, "".join(
            "<th>%s</th>" % ("&ndash;" if m is None else "%.2f" % m) for m in means)))
    with open(os.path.join(out, "index.html"), "w") as f:
        f.write("<!DOCTYPE html><html><head><meta charset=utf-8><title>Rendering corpus"
                "</title></head><body><h1>Rendering corpus</h1><p>Window %dx%d; left to "
                "right: Wavelark, Dillo, NetSurf. Ratings 1 (unusable) to 5 (as intended)."
                "</p><table border=1 cellpadding=3>%s</table>%s%s</body></html>\n" % (
                    size[0], size[1], "".join(summary),
                    "<p>Not installed: %s</p>" % html.escape("; ".join(missing)) if missing else "",
                    "\n".join(body)))


def averages(pages, ratings):
    """[(label, [mean per browser or None])] for each group of pages, then for all."""
    groups = {}
    for name, group, _ in pages:
        scores = [ratings.get((name, b), (None,))[0] for b in BROWSERS]
        groups.setdefault(group.split(" ")[0], []).append(scores)
        groups.setdefault("all", []).append(scores)
    groups["all"] = groups.pop("all", [])
    out = []
    for group, rows in groups.items():
        means = []
        for i in range(len(BROWSERS)):
            vals = [r[i] for r in rows if r[i] is not None]
            means.append(sum(vals) / len(vals) if vals else None)
        out.append(("average, %s (%d)" % (group, len(rows)), means))
    return out


def print_ratings(pages):
    """The ratings table with the average per browser, for each group of pages and for all."""
    ratings, _ = read_ratings()
    known = {p[0] for p in pages}
    for page, _ in sorted(ratings):
        if page not in known:
            print("ratings.tsv names a page the corpus does not have: %s" % page)
    print("\n%-32s %9s %6s %8s" % (("page",) + BROWSERS))
    for name, _, _ in pages:
        print("%-32s %9s %6s %8s" % ((name,) + tuple(
            ratings[(name, b)][0] if (name, b) in ratings else "-" for b in BROWSERS)))
    for label, means in averages(pages, ratings):
        print("%-32s %9s %6s %8s" % ((label,) + tuple(
            "-" if m is None else "%.2f" % m for m in means)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wavelark", default=os.path.join(ROOT, "build", "wavelark"))
    parser.add_argument("--dillo", default=shutil.which("dillo") or "/usr/bin/dillo")
    parser.add_argument("--netsurf", default=shutil.which("netsurf-gtk") or "/usr/bin/netsurf-gtk")
    parser.add_argument("--out", default="/tmp/wavelark-corpus")
    parser.add_argument("--size", default="900x1000", help="window size WxH")
    parser.add_argument("--settle", type=float, default=2.5)
    parser.add_argument("--limit", type=float, default=45.0)
    parser.add_argument("--only", action="append", help="pages whose name holds this text")
    parser.add_argument("--browser", action="append", choices=BROWSERS,
                        help="run only this browser (the others keep their earlier pictures)")
    parser.add_argument("--index-only", action="store_true",
                        help="rewrite index.html from the pictures and ratings already there")
    args = parser.parse_args()
    size = tuple(int(v) for v in args.size.split("x"))
    exes = {"wavelark": os.path.abspath(args.wavelark), "dillo": args.dillo,
            "netsurf": args.netsurf}
    if not args.index_only:
        for tool in ("Xvfb", "xwd", "xdotool", "unshare", "ip"):
            if not shutil.which(tool):
                sys.exit("missing program: %s" % tool)
        for b in args.browser or BROWSERS:
            if not (os.path.isfile(exes[b]) and os.access(exes[b], os.X_OK)):
                sys.exit("missing program for %s: %s" % (b, exes[b]))
    pages, missing = read_corpus(args.only)
    for m in missing:
        print("not installed: " + m)
    os.makedirs(args.out, exist_ok=True)
    notes_path = os.path.join(args.out, "notes.tsv")
    notes = {}
    if os.path.isfile(notes_path):
        with open(notes_path) as f:
            for line in f:
                cols = line.rstrip("\n").split("\t")
                if len(cols) == 3:
                    notes[(cols[0], cols[1])] = cols[2]
    if not args.index_only:
        work = tempfile.mkdtemp(prefix="wavelark-corpus-")
        log = os.path.join(args.out, "browsers.log")
        xvfb, display = start_xvfb(screen="%dx%dx24" % (size[0] + MARGIN, size[1] + MARGIN))
        try:
            for name, group, path in pages:
                for b in args.browser or BROWSERS:
                    # A browser that ends before it shows a window (one that could not
                    # open the display on a busy machine) is given two more tries; what
                    # happened is kept in the notes either way.
                    for attempt in range(3):
                        dump, note = shoot(b, exes[b], os.path.abspath(path), display, size,
                                           args.settle, args.limit, work, log)
                        if note != "ended before its window":
                            break
                    if attempt:
                        note = "%s%sstarted %d times" % (note, "; " if note else "", attempt + 1)
                    notes[(name, b)] = note
                    try:
                        w, h, rows = xwd_to_rgb(dump, size)
                        write_png(os.path.join(args.out, "%s-%s.png" % (name, b)), w, h, rows)
                    except (ValueError, struct.error) as e:
                        notes[(name, b)] = "no picture: %s" % e
                    print("%-34s %-9s %s" % (name, b, notes[(name, b)] or "settled"), flush=True)
        finally:
            stop(xvfb)
            shutil.rmtree(work, ignore_errors=True)
        with open(notes_path, "w") as f:
            for (name, b), note in sorted(notes.items()):
                f.write("%s\t%s\t%s\n" % (name, b, note))
    # The pictures and the index cover the whole corpus, also after a run with --only.
    shot = []
    for page in read_corpus(None)[0]:
        files = [os.path.join(args.out, "%s-%s.png" % (page[0], b)) for b in BROWSERS]
        if not any(os.path.isfile(f) for f in files):
            continue
        shot.append(page)
        side_by_side(os.path.join(args.out, "%s-side.png" % page[0]),
                     [read_png(f) if os.path.isfile(f) else None for f in files])
    write_index(args.out, shot, notes, missing, size)
    print_ratings(read_corpus(None)[0])
    print("pictures and index: %s/index.html" % args.out)


if __name__ == "__main__":
    main()
