#!/usr/bin/env python3
"""Two image-heavy pages over loopback HTTP in Wavelark and Dillo, in one run under Xvfb.

Page one holds 70 small PNG images, page two 70 as well, 60 of them the same as page
one's. A local HTTP/1.1 server (keep-alive, Last-Modified, 304 for If-Modified-Since)
serves both and logs every request with its connection; it runs in a process of its own,
so that reading the screen never keeps it waiting. Each browser is started on page one;
once its screen has stayed the same for SETTLE seconds, the link at the top of the page
(on magenta, found on the screen) is clicked with the X pointer and the browser shows
page two, whose link leads back to page one ("again"). For each page: the seconds from
the page's request (page one) or the click (the others) to the last change of the
screen, the requests the server got meanwhile, the image requests among them, the 304
answers and the connections opened. Uses the standard library only.
"""
import argparse
import http.server
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from images_measure import png, screen  # noqa: E402
from memory_measure import OwnProcesses, adopt_orphans, start_xvfb, stop  # noqa: E402

SHARED, OWN = 60, 10
MAGENTA = (255, 0, 255)
LAST_MODIFIED = "Thu, 01 Jan 2026 10:00:00 GMT"
SPLIT_WRITES = False


def make_site():
    """Paths to (content type, bytes): page one's 70 images, page two's 10 more."""
    site = {}
    names_one = ["s%02d.png" % i for i in range(SHARED)] + ["a%02d.png" % i for i in range(OWN)]
    names_two = ["s%02d.png" % i for i in range(SHARED)] + ["b%02d.png" % i for i in range(OWN)]
    for seed, name in enumerate(sorted(set(names_one + names_two))):
        site["/img/" + name] = ("image/png", png(40, 30, seed))

    def page(title, names, link):
        imgs = " ".join('<img src="img/%s" width="40" height="30">' % n for n in names)
        return ("<html><head><title>%s</title></head><body>"
                '<p><a href="%s"><span style="background-color:#ff00ff; color:#ff00ff; '
                'font-size:40px">NEXT PAGE NEXT PAGE</span></a></p>'
                "<p>%s</p>%s</body></html>" % (title, link, title, imgs)).encode()
    site["/one.html"] = ("text/html", page("Page one: seventy images", names_one, "two.html"))
    site["/two.html"] = ("text/html", page("Page two: sixty of them again", names_two, "one.html"))
    return site


class Log:
    """The server's request log, a file of lines "time port status path" written by the
    server process (the monotonic clock is the machine's, the same in both processes)."""

    def __init__(self, path):
        self.path = path

    def add(self, port, path, status):
        with open(self.path, "a") as f:
            f.write("%.6f %d %d %s\n" % (time.monotonic(), port, status, path))

    def since(self, t):
        entries = []
        with open(self.path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 4 and float(parts[0]) >= t:
                    entries.append((float(parts[0]), int(parts[1]), parts[3], int(parts[2])))
        return entries


def serve(site, log):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        # Head and body leave in one write, as most servers send them; with
        # --split-writes apart, as some do (the body then waits for the ACK of the head).
        wbufsize = 0 if SPLIT_WRITES else 1 << 16

        def do_GET(self):
            path = self.path.split("?")[0]
            found = site.get(path)
            if found is None:
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                log.add(self.client_address[1], path, 404)
                return
            if self.headers.get("If-Modified-Since"):
                self.send_response(304)
                self.send_header("Last-Modified", LAST_MODIFIED)
                self.end_headers()
                log.add(self.client_address[1], path, 304)
                return
            kind, body = found
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Last-Modified", LAST_MODIFIED)
            self.end_headers()
            self.wfile.write(body)
            log.add(self.client_address[1], path, 200)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    return server


def start_server(work, split_writes=False):
    """The server in a process of its own, so that reading the screen never keeps it
    waiting: (process, its port, its log)."""
    log = Log(os.path.join(work, "requests.log"))
    open(log.path, "w").close()
    port_file = os.path.join(work, "port")
    proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--serve", work]
                            + (["split"] if split_writes else []), stdin=subprocess.DEVNULL)
    for _ in range(500):
        if os.path.exists(port_file) and open(port_file).read().endswith("\n"):
            return proc, int(open(port_file).read()), log
        time.sleep(0.01)
    stop(proc)
    sys.exit("the benchmark's server did not start")


def find_colour(shot, colour):
    """The centre (x, y) of the pixels of `colour` in an xwd dump of a 24/32-bit screen."""
    def u32(at):
        return int.from_bytes(shot[at:at + 4], "big")
    header = u32(0)
    width, height = u32(16), u32(20)
    byte_order, bpp, stride = u32(28), u32(44), u32(48)
    ncolors = u32(76)
    if bpp != 32:
        return None
    data = shot[header + ncolors * 12:]
    r, g, b = colour
    want = bytes((b, g, r)) if byte_order == 0 else bytes((0, r, g, b))
    xs, ys = [], []
    for y in range(0, height, 2):
        row = data[y * stride:(y + 1) * stride]
        at = row.find(want)
        while at >= 0:
            if at % 4 == 0:
                xs.append(at // 4)
                ys.append(y)
            at = row.find(want, at + 1)
    if not xs:
        return None
    return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2


def settle(display, since, quiet, limit, own):
    """Reads the screen until it has not changed for `quiet` seconds: (seconds from
    `since` to the last change, the last shot). The browser's helpers are looked for
    meanwhile (`own`), so that they can be ended with it."""
    last_hash, shot = screen(display)
    last_change = next_scan = time.monotonic()
    while True:
        if time.monotonic() >= next_scan:  # reading /proc is not cheap: a few times a second
            own.scan()
            next_scan = time.monotonic() + 0.25
        h, s = screen(display)
        now = time.monotonic()
        if h != last_hash:
            last_hash, shot, last_change = h, s, now
        if now - last_change > quiet or now - since > limit:
            return last_change - since, shot
        time.sleep(0.005)


def figures(entries):
    images = [e for e in entries if e[2].startswith("/img/")]
    return {"requests": len(entries), "images": len(images),
            "304": sum(1 for e in entries if e[3] == 304),
            "connections": len({e[1] for e in entries})}


def run_once(name, argv, env, display, log, args, work, run):
    own = OwnProcesses()
    start = time.monotonic()
    proc = own.launch(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                      stdin=subprocess.DEVNULL)
    try:
        # Page one: from its request to the last change of the screen.
        while not any(e[2] == "/one.html" for e in log.since(start)):
            if time.monotonic() - start > 30 or proc.poll() is not None:
                return None
            time.sleep(0.005)
        asked = [e for e in log.since(start) if e[2] == "/one.html"][0][0]
        one_time, shot = settle(display, asked, args.settle, 60, own)
        one = figures(log.since(asked))
        one["seconds"] = one_time
        spot = find_colour(shot, MAGENTA)
        if spot is None:
            with open(os.path.join(work, "%s-%d-nolink.xwd" % (name, run)), "wb") as f:
                f.write(shot)
            return None
        # Page two, then page one again: each by a click on the link, timed from the
        # click (a browser may show page one again from its memory without a request).
        pages = [one]
        for name_next, path in (("two", "/two.html"), ("again", "/one.html")):
            spot = find_colour(shot, MAGENTA)
            if spot is None:
                return None
            env_x = {"DISPLAY": display, "PATH": env["PATH"]}
            subprocess.run(["xdotool", "mousemove", str(spot[0]), str(spot[1])], env=env_x,
                           check=True)
            clicked = time.monotonic()
            subprocess.run(["xdotool", "click", "1"], env=env_x, check=True)
            seconds, shot = settle(display, clicked, args.settle, 60, own)
            got = figures(log.since(clicked))
            got["seconds"] = seconds
            pages.append(got)
            with open(os.path.join(work, "%s-%d-%s.xwd" % (name, run, name_next)), "wb") as f:
                f.write(shot)
        return pages
    finally:
        stop(proc)
        own.end()  # only what this run started, by process id


def serve_main(work):
    server = serve(make_site(), Log(os.path.join(work, "requests.log")))
    with open(os.path.join(work, "port.tmp"), "w") as f:
        f.write("%d\n" % server.server_address[1])
    os.rename(os.path.join(work, "port.tmp"), os.path.join(work, "port"))
    server.serve_forever()


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "--serve":
        global SPLIT_WRITES
        SPLIT_WRITES = sys.argv[3:] == ["split"]
        return serve_main(sys.argv[2])
    adopt_orphans()
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wavelark", default="build/wavelark")
    parser.add_argument("--dillo", default=shutil.which("dillo") or "dillo")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--settle", type=float, default=1.5)
    parser.add_argument("--split-writes", action="store_true",
                        help="the server writes each answer's head and body apart")
    args = parser.parse_args()
    wavelark = os.path.abspath(args.wavelark)
    for exe in (wavelark, args.dillo):
        if not (os.path.isfile(exe) and os.access(exe, os.X_OK)):
            sys.exit("missing program: %s" % exe)
    for tool in ("xwd", "xdotool"):
        if not shutil.which(tool):
            sys.exit("missing program: %s" % tool)
    work = tempfile.mkdtemp(prefix="wavelark-image-pages-")
    server, port, log = start_server(work, args.split_writes)
    url = "http://127.0.0.1:%d/one.html" % port
    xvfb, display = start_xvfb("1024x768x24", range(160, 200))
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
                got = run_once(name, [exe, url], env, display, log, args, work, run)
                if got is None:
                    print("%s run %d: page one never showed its link (screen kept in %s)"
                          % (name, run, work))
                    continue
                results[name].append(got)
    finally:
        stop(xvfb)
        stop(server)

    print("page one: 70 PNG images (40x30); page two: 70, 60 of them page one's; "
          "%d runs each, medians%s" % (args.runs, "; head and body written apart"
                                       if args.split_writes else ""))
    print("%-10s %-6s %10s %10s %8s %6s %12s" % ("browser", "page", "seconds", "requests",
                                                "images", "304", "connections"))
    for name in ("wavelark", "dillo"):
        for page in (0, 1, 2):
            rows = [r[page] for r in results[name]]
            if not rows:
                continue

            def med(key):
                return statistics.median(r[key] for r in rows)
            print("%-10s %-6s %10.3f %10d %8d %6d %12d" % (
                name, ("one", "two", "again")[page], med("seconds"), med("requests"), med("images"),
                med("304"), med("connections")))
    print("seconds: from the page's request (one), or from the click on the link of the page "
          "before (two, again), to the last change of the screen (%.1f s without change ends "
          "a page); the click tool's own start counts in the clicked pages" % args.settle)
    print("screens of the pages (xwd): %s" % work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
