#!/usr/bin/env python3
"""Peak resident memory (VmHWM) of `wavelark --headless` showing the same page many times.

A generated page of about 200 KB (a local file in a temporary folder) is opened through
the URL box again and again; the run's peak is read from /proc while it goes. The growth
per page between a short and a long run is the figure: what the run keeps of each page
it has shown. Uses the standard library only; the program is ended by its own id.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from memory_measure import read_status  # noqa: E402


def page(path, paragraphs=3000):
    with open(path, "w") as f:
        f.write("<html><body>")
        for i in range(paragraphs):
            f.write("<p>Paragraph %d with some words to fill the line and more words.</p>" % i)
        f.write("</body></html>")


def run(wavelark, work, device_path, pages, timeout):
    """Answers (peak kB, pages shown) of one run of `pages` loads."""
    script = "wait 5000\n" + "url \"file://%s\"\nenter\nwait\n" % device_path.replace(
        "\\", "\\\\") * pages + "quit\n"
    env = dict(os.environ, WAVELARK_REGISTRY=os.path.join(work, "registry.reg"),
               XDG_CONFIG_HOME=work, XDG_CACHE_HOME=os.path.join(work, "cache"),
               HOME=work, LANG="C.UTF-8")
    out_path = os.path.join(work, "out-%d.txt" % pages)
    with open(out_path, "wb") as out:
        proc = subprocess.Popen([wavelark, "--headless"], env=env, stdin=subprocess.PIPE,
                                stdout=out, stderr=subprocess.DEVNULL)
        proc.stdin.write(script.encode())
        proc.stdin.close()
        peak, end = 0, time.monotonic() + timeout
        while proc.poll() is None and time.monotonic() < end:
            st = read_status(proc.pid)
            if st:
                peak = max(peak, st[0])
            time.sleep(0.05)
        if proc.poll() is None:
            proc.kill()
        proc.wait()
    with open(out_path, "rb") as f:
        shown = f.read().count(b"pane 103 end ")
    return peak, shown


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wavelark", default="build/wavelark")
    parser.add_argument("--short", type=int, default=20)
    parser.add_argument("--long", type=int, default=200)
    parser.add_argument("--timeout", type=float, default=300)
    args = parser.parse_args()
    wavelark = os.path.abspath(args.wavelark)
    if not (os.path.isfile(wavelark) and os.access(wavelark, os.X_OK)):
        sys.exit("missing program: %s" % wavelark)
    work = tempfile.mkdtemp(prefix="wavelark-headless-memory-")
    html = os.path.join(work, "page.html")
    page(html)
    device_path = html.replace("/", "\\")
    results = {}
    for pages in (args.short, args.long):
        results[pages] = run(wavelark, work, device_path, pages, args.timeout)
        peak, shown = results[pages]
        print("%4d loads of a %d KB page: peak %.1f MB (%d shown)" % (
            pages, os.path.getsize(html) // 1024, peak / 1024, shown))
    grow = (results[args.long][0] - results[args.short][0]) / (args.long - args.short)
    print("growth per page shown: %.1f KB" % grow)


if __name__ == "__main__":
    main()
