#!/usr/bin/env python3
"""Compares Wavelark with Dillo on a fixed set of pages, in one run, under one Xvfb.

For each page and browser (started on its own, with a fresh home folder, the page named
on its command line): peak resident memory (VmHWM; Dillo also with its plug-in helper
processes), launch to the first screen (the first time nine rows in ten of the window
were as they end up, read by bench_paint_probe), launch to the whole page laid out (the
window's pixels last changed before they stayed the same for the probe's stable time, or
the browser last used CPU, if later: a long page is laid out on below the window), and
the CPU time the browser used until it had been idle for a second. Each figure is the median of --runs runs.
For the generated pages, the bytes of memory per page byte above the empty page's. Then
the wake-ups per second of each browser left idle on the first page, and the transfer
benchmark's ratios against curl. WAVELARK_SHAPE_ALL in the environment reaches
Wavelark (its choice of text shaping).

The pages: an empty page, Debian documentation pages of 76 KB to 661 KB, generated pages
of 100 KB to 5 MB of paragraphs (with --big also 8 MB and 32 MB), a 2000-row table, and a
page with 30 images over HTTP from a server on loopback. Dillo runs in a private network namespace (unshare -n, loopback up) when
its helper ports (127.0.0.1:5020-5029) are taken; the image server then runs inside it.
Uses the standard library only.
"""
import argparse
import os
import re
import select
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from memory_measure import (OwnProcesses, adopt_orphans, read_status, start_xvfb,  # noqa: E402
                            stop)

DOC_PAGES = [  # (label, path, Debian package)
    ("ninja manual 76K", "/usr/share/doc/ninja-build/manual.html", "ninja-build"),
    ("valgrind news 275K", "/usr/share/doc/valgrind/html/dist.news.html", "valgrind"),
    ("nettle 548K", "/usr/share/doc/nettle-dev/nettle.html", "nettle-dev"),
    ("node fs 661K", "/usr/share/doc/nodejs/api/fs.html", "nodejs"),
]
GENERATED = [("paragraphs 100K", 100 << 10), ("paragraphs 500K", 500 << 10),
             ("paragraphs 1M", 1 << 20), ("paragraphs 2M", 2 << 20), ("paragraphs 5M", 5 << 20)]
BIG = [("paragraphs 8M (HTTP)", 8 << 20), ("paragraphs 32M (HTTP)", 32 << 20)]
DILLO_PORTS = range(5020, 5030)
WORDS = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
         "incididunt ut labore et dolore magna aliqua").split()


def paragraphs_page(size):
    out, n, i = ["<html><head><title>Paragraphs</title></head><body>\n"], 0, 0
    while n < size:
        words = " ".join(WORDS[(i + k) % len(WORDS)] for k in range(60))
        p = "<p>%d. %s.</p>\n" % (i, words)
        out.append(p)
        n += len(p)
        i += 1
    out.append("</body></html>\n")
    return "".join(out)


def table_page(rows):
    out = ["<html><head><title>Table</title></head><body><table border=1>\n"]
    for r in range(rows):
        out.append("<tr><td>%d</td><td>row %d name</td><td>%d.%02d</td><td>%s</td></tr>\n"
                   % (r, r, r * 7 % 1000, r % 100, WORDS[r % len(WORDS)]))
    out.append("</table></body></html>\n")
    return "".join(out)


def png(width, height, seed):
    """A small colour gradient as a PNG file's bytes."""
    rows = b"".join(
        b"\0" + b"".join(bytes(((x * 255 // width + seed * 40) % 256, y * 255 // height,
                                 seed * 97 % 256)) for x in range(width))
        for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


def images_site(folder, count=30):
    os.makedirs(folder, exist_ok=True)
    cells = []
    for i in range(count):
        with open(os.path.join(folder, "img%02d.png" % i), "wb") as f:
            f.write(png(160, 120, i))
        cells.append('<img src="img%02d.png" width=160 height=120 alt="image %d">' % (i, i))
    with open(os.path.join(folder, "images.htm"), "w") as f:
        f.write("<html><head><title>Images</title></head><body><p>Thirty images.</p>\n%s\n"
                "</body></html>\n" % "\n".join(cells))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def port_taken(port):
    with socket.socket() as s:
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            return True
    return False


def cpu_seconds(pid):
    """CPU seconds the process has used. The clock ticks of /proc/PID/stat count in 10 ms
    steps, too coarse for a small page, so the nanoseconds the scheduler keeps per live
    thread are summed; a thread that has ended takes its share with it, so when the ticks
    say more than that sum by over a tick, the ticks are answered."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        tick = 1 / os.sysconf("SC_CLK_TCK")
        ticks = (int(fields[11]) + int(fields[12])) * tick
    except (OSError, IndexError, ValueError):
        return None
    exact = 0
    try:
        for tid in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                exact += int(f.read().split()[0])
    except (OSError, IndexError, ValueError):
        return ticks
    exact /= 1e9
    return ticks if ticks > exact + tick else exact


def switches(pid):
    total = 0
    try:
        for tid in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
    except OSError:
        return None
    return total


class Run:
    """One browser on one page: memory polled while the probe watches the window."""

    def __init__(self, argv, env, probe, stable, timeout, log, helper_names=(), wrapped=False):
        self.own = OwnProcesses()  # before the launch, out of its time
        launch = time.monotonic_ns()
        # A wrapper (the network namespace, the image server in it) writes a line to the
        # fifo $WAVELARK_BENCH_READY just before it becomes the browser: the launch is then.
        ready = None
        if wrapped:
            fifo = log[:-4] + ".ready"
            if not os.path.exists(fifo):
                os.mkfifo(fifo)
            ready = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
            env = dict(env, WAVELARK_BENCH_READY=fifo)
        with open(log, "ab") as f:
            self.proc = self.own.launch(argv, env=env, stdout=f, stderr=f,
                                        stdin=subprocess.DEVNULL)
        if wrapped:
            deadline, got = time.monotonic() + 20, b""
            while not got and time.monotonic() < deadline and self.proc.poll() is None:
                if select.select([ready], [], [], 0.2)[0]:
                    try:
                        got = os.read(ready, 16)
                    except BlockingIOError:
                        pass
                    if not got:
                        time.sleep(0.005)
            os.close(ready)
            launch = time.monotonic_ns()
        probe_env = dict(env, PROBE_SHOT=log[:-4] + ".ppm")
        self.probe = subprocess.Popen([probe, str(self.proc.pid), str(launch), str(stable),
                                       str(timeout)], env=probe_env, stdout=subprocess.PIPE,
                                      text=True)
        self.timeout = timeout
        self.own.exclude(self.probe.pid)
        self.peak, self.helpers, self.ignore = 0, {}, set(helper_names)
        self.launch, self.last_cpu, self.busy_ms = launch, None, 0.0

    def poll_memory(self):
        st = read_status(self.proc.pid)
        if st is None:
            return False
        self.peak = max(self.peak, st[0])
        # The last time the browser used CPU: past the last change of its pixels, the
        # layout of a long page can go on below the window.
        cpu = cpu_seconds(self.proc.pid)
        if cpu is not None and cpu != self.last_cpu:
            self.last_cpu = cpu
            self.busy_ms = (time.monotonic_ns() - self.launch) / 1e6
        # The processes this run started; those named in `ignore` (the image server next
        # to Dillo in its namespace) are ended with the run but not counted.
        for pid in self.own.scan():
            s = read_status(pid)
            if s and s[2] not in self.ignore:
                self.helpers[pid] = max(self.helpers.get(pid, 0), s[0])
        return True

    def wait_painted(self):
        while self.probe.poll() is None:
            if not self.poll_memory():
                break
            time.sleep(0.05)
        self.poll_memory()
        out = self.probe.communicate()[0]
        # Then until the browser has used no CPU for a second: its work on the page is done.
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline and self.poll_memory():
            if self.busy_ms and (time.monotonic_ns() - self.launch) / 1e6 - self.busy_ms > 1000:
                break
            time.sleep(0.05)
        m = re.search(r"window (-?\d+) painted (-?\d+) changes (\d+) stable (\d)"
                      r"(?: first (-?\d+))?", out or "")
        self.window_ms = int(m.group(1)) if m else -1
        self.painted_ms = int(m.group(2)) if m else -1
        self.first_ms = int(m.group(5)) if m and m.group(5) else self.painted_ms
        self.stable = bool(m and m.group(4) == "1")
        self.cpu = cpu_seconds(self.proc.pid)
        self.alive = self.proc.poll() is None
        # The whole page laid out: its last pixels, or its last work after them.
        self.whole_ms = max(self.painted_ms, int(self.busy_ms))

    def idle_wakeups(self, seconds):
        a = switches(self.proc.pid)
        time.sleep(seconds)
        b = switches(self.proc.pid)
        return None if a is None or b is None else (b - a) / seconds

    def end(self):
        stop(self.proc)
        self.own.end()  # only what this run started, by process id


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wavelark", default="build/wavelark")
    parser.add_argument("--probe", default="build/tests/bench_paint_probe")
    parser.add_argument("--dillo", default=shutil.which("dillo") or "dillo")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--stable", type=float, default=2.5)
    parser.add_argument("--timeout", type=float, default=40)
    parser.add_argument("--idle", type=float, default=10, help="seconds of the idle count")
    parser.add_argument("--only", help="pages whose label contains this text")
    parser.add_argument("--big", action="store_true",
                        help="add 8 MB and 32 MB pages of paragraphs (their time-out is longer)")
    parser.add_argument("--netns", action="store_true",
                        help="run Dillo in a private network namespace even when its ports are free")
    args = parser.parse_args()
    adopt_orphans()
    wavelark, probe = os.path.abspath(args.wavelark), os.path.abspath(args.probe)
    for exe in (wavelark, probe, args.dillo):
        if not (os.path.isfile(exe) and os.access(exe, os.X_OK)):
            sys.exit("missing program: %s" % exe)

    work = tempfile.mkdtemp(prefix="wavelark-compare-")
    empty = os.path.join(work, "empty.htm")
    with open(empty, "w") as f:
        f.write("<html><body></body></html>\n")
    pages = [("empty page", empty)]
    pages += [(label, path) for label, path, _ in DOC_PAGES if os.path.isfile(path)]
    missing = [path for _, path, _ in DOC_PAGES if not os.path.isfile(path)]
    sizes = {}
    site = os.path.join(work, "site")
    port = free_port()
    for label, size in GENERATED + (BIG if args.big else []):
        sizes[label] = size
        # Dillo reads no local file over 30 MB: the big pages come over HTTP, to both.
        big = size > (5 << 20)
        name = re.sub(r"[^A-Za-z0-9]+", "_", label) + ".htm"
        path = os.path.join(site if big else work, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(paragraphs_page(size))
        pages.append((label, "http://127.0.0.1:%d/%s" % (port, name) if big else path))
    path = os.path.join(work, "table_2000.htm")
    with open(path, "w") as f:
        f.write(table_page(2000))
    pages.append(("table 2000 rows", path))
    images_site(site)
    pages.append(("30 images (HTTP)", "http://127.0.0.1:%d/images.htm" % port))
    if args.only:
        pages = [p for p in pages if args.only in p[0] or p[0] == "empty page"]

    netns = args.netns or any(port_taken(p) for p in DILLO_PORTS)
    server_cmd = [sys.executable, "-m", "http.server", str(port), "-b", "127.0.0.1", "-d", site]
    server = subprocess.Popen(server_cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    xvfb, display = start_xvfb()
    results = {}  # (label, browser) -> list of runs' (peak, helpers, painted, cpu, stable)
    idle = {}
    notes = []
    try:
        time.sleep(0.3)
        for run in range(args.runs):
            for label, page in pages:
                for name in ("wavelark", "dillo"):
                    home = tempfile.mkdtemp(prefix="home-%s-" % name, dir=work)
                    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display,
                           "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                           "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                           "WAVELARK_REGISTRY": os.path.join(home, "registry.reg"),
                           "LANG": "C.UTF-8"}
                    # The choice of Wavelark's text shaping goes through.
                    for knob in ("WAVELARK_LATIN_SHAPING",):
                        if knob in os.environ:
                            env[knob] = os.environ[knob]
                    ignore = ()
                    if name == "wavelark":
                        argv = [wavelark, page]
                    elif netns:
                        # Loopback of its own; the image server runs next to it there.
                        serve = ""
                        if page.startswith("http:"):
                            serve = ("%s >/dev/null 2>&1 & i=0; until %s -c 'import socket; "
                                     "socket.create_connection((\"127.0.0.1\", %d))' "
                                     "2>/dev/null || [ $i -gt 100 ]; do i=$((i+1)); sleep 0.05; "
                                     "done; " % (" ".join(server_cmd), sys.executable, port))
                            ignore = (os.path.basename(sys.executable)[:15], "python3")
                        argv = ["unshare", "-n", "--", "sh", "-c",
                                'ip link set lo up; %secho go >"$WAVELARK_BENCH_READY"; exec "$@"' % serve,
                                "sh", args.dillo, page]
                    else:
                        argv = [args.dillo, page]
                    # The last screen of each browser on each page is kept next to the logs.
                    shot = "%s-%s.log" % (name, re.sub(r"[^A-Za-z0-9]+", "_", label))
                    timeout = args.timeout * (4 if sizes.get(label, 0) > (5 << 20) else 1)
                    r = Run(argv, env, probe, args.stable, timeout,
                            os.path.join(work, shot), ignore, wrapped=argv[0] == "unshare")
                    r.wait_painted()
                    if run == 0 and label == pages[0][0]:
                        idle[name] = r.idle_wakeups(args.idle)
                    r.end()
                    results.setdefault((label, name), []).append(
                        (r.peak, sum(r.helpers.values()), r.whole_ms, r.cpu, r.stable, r.alive,
                         r.first_ms))
                    print("run %d %-20s %-8s %6.1f MB first %6.2f s whole %6.2f s %6.3f s cpu" % (
                        run + 1, label, name, (r.peak + sum(r.helpers.values())) / 1024,
                        r.first_ms / 1000, r.whole_ms / 1000, r.cpu or 0), file=sys.stderr,
                        flush=True)
                    if not r.alive:
                        notes.append("%s ended by itself on %s (run %d)" % (name, label, run + 1))
                    elif not r.stable:
                        notes.append("%s on %s never stayed unchanged for %.1f s within %.0f s "
                                     "(run %d): its time is the last change seen"
                                     % (name, label, args.stable, args.timeout, run + 1))
    finally:
        stop(xvfb)
        stop(server)

    def med(values):
        values = [v for v in values if v is not None]
        return statistics.median(values) if values else None

    def ratio(a, b):
        return "%.2f" % (a / b) if a is not None and b else "-"

    print("Medians of %d runs; memory in MB (Dillo with its helpers), launch to the first "
          "screen and to the whole page laid out in s, CPU in s; B/B: memory per page byte "
          "above the empty page." % args.runs)
    print("%-20s | %8s %8s %6s %6s | %7s %7s %6s | %7s %7s %6s | %6s %6s %6s" % (
        "page", "W mem", "D mem", "ratio", "W B/B", "W first", "D first", "ratio", "W whole",
        "D whole", "ratio", "W cpu", "D cpu", "ratio"))
    base = med([r[0] / 1024 for r in results.get(("empty page", "wavelark"), [])])
    for label, _ in pages:
        w, d = results[(label, "wavelark")], results[(label, "dillo")]
        wm, dm = med([r[0] / 1024 for r in w]), med([(r[0] + r[1]) / 1024 for r in d])
        wf, df = med([r[6] / 1000 for r in w]), med([r[6] / 1000 for r in d])
        wp, dp = med([r[2] / 1000 for r in w]), med([r[2] / 1000 for r in d])
        wc, dc = med([r[3] for r in w]), med([r[3] for r in d])
        per_byte = ("%6.1f" % ((wm - base) * (1 << 20) / sizes[label])
                    if label in sizes and base is not None else "     -")
        print("%-20s | %8.1f %8.1f %6s %s | %7.2f %7.2f %6s | %7.2f %7.2f %6s | %6.3f %6.3f %6s" % (
            label, wm, dm, ratio(wm, dm), per_byte, wf, df, ratio(wf, df), wp, dp, ratio(wp, dp),
            wc or 0, dc or 0, ratio(wc, dc)))
    for name in ("wavelark", "dillo"):
        if name in idle and idle[name] is not None:
            print("idle wake-ups per second (%s, %.0f s on %s): %.2f"
                  % (name, args.idle, pages[0][0], idle[name]))
    if netns:
        print("note: Dillo's helper ports were taken: it ran in a private network namespace")
    for m in missing:
        print("note: missing page %s (its Debian package was not installed)" % m)
    for n in notes:
        print("note: " + n)
    print("logs: %s" % work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
