#!/usr/bin/env python3
"""CPU time per scrolling step of Wavelark and Dillo on the generated page of paragraphs.

Both browsers run in one run under one Xvfb, each on its own with a fresh home folder and
the page (2 MB of paragraphs unless --size says otherwise) named on its command line.
Once the page is painted, the window is given the same size for both (--window) and the
pixels are left to settle; then the pointer goes to the middle of the window and xdotool
turns the wheel --steps steps down and as many up (XTest button 5 and 4 presses, --delay
ms apart, so that each step is drawn before the next comes). When the window's pixels
have stayed the same for a second again (bench_paint_probe), the CPU the browser used
meanwhile (utime + stime from /proc/PID/stat) divided by the steps is its figure; the
same from the scheduler's nanosecond count (/proc/PID/task/*/schedstat) is shown beside
it, as the tick count is coarse at these figures. Medians of --runs runs. --before adds
another Wavelark build (the one before a change, say) to the same run.
--page picks another page: "table" (2000 rows, as bench/compare.sh makes it), "wide"
(the paragraphs in a body 2400 px wide) or the path of a file (a documentation page).
--input picks the step: "wheel" (the default), "sideways" (the wheel's buttons 7 and 6),
"arrows" (Down then Up) or "pages" (Page Down then Page Up); for the keys the page is
first given the keyboard with a click at the window's middle.
Uses the standard library only.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_measure import (  # noqa: E402
    DILLO_PORTS, Run, cpu_seconds, paragraphs_page, port_taken, table_page)
from memory_measure import start_xvfb, stop  # noqa: E402

# The two steps of each input: there, then back.
INPUTS = {"wheel": (5, 4), "sideways": (7, 6), "arrows": ("Down", "Up"),
          "pages": ("Next", "Prior")}
KEYS = ("arrows", "pages")


def sched_ns(pid):
    total = 0
    try:
        for tid in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                total += int(f.read().split()[0])
    except (OSError, IndexError, ValueError):
        return None
    return total


def xdotool(env, *args):
    out = subprocess.run(["timeout", "20", "xdotool"] + [str(a) for a in args], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return out.stdout


def window_of(env, pid, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        ids = xdotool(env, "search", "--onlyvisible", "--pid", pid).split()
        if ids:
            return ids[0]
        time.sleep(0.1)
    return None


def settle(env, probe, pid, stable, timeout):
    """Waits until the window's pixels stayed the same for `stable` s and the process has
    used no CPU for a moment; false when that did not happen within `timeout` s."""
    out = subprocess.run([probe, str(pid), str(time.monotonic_ns()), str(stable), str(timeout)],
                         env=env, stdout=subprocess.PIPE, text=True).stdout
    quiet_until = time.monotonic() + 5
    last = cpu_seconds(pid)
    while time.monotonic() < quiet_until:
        time.sleep(0.3)
        now = cpu_seconds(pid)
        if now == last:
            break
        last = now
    return "stable 1" in out


def measure(name, argv, env, args, work, notes):
    """One browser: its (ms per step from the ticks, ms per step from the scheduler)."""
    log = os.path.join(work, "%s.log" % name)
    r = Run(argv, env, args.probe, args.stable, args.timeout, log, wrapped=argv[0] == "unshare")
    try:
        r.wait_painted()
        pid = r.proc.pid
        if not r.alive:
            notes.append("%s ended by itself" % name)
            return None
        window = window_of(env, pid)
        if not window:
            notes.append("%s showed no window" % name)
            return None
        width, height = args.window
        xdotool(env, "windowsize", window, width, height)
        if not settle(env, args.probe, pid, 1.0, args.timeout):
            notes.append("%s did not settle after the resize" % name)
        xdotool(env, "mousemove", "--window", window, width // 2, height // 2)
        settle(env, args.probe, pid, 1.0, args.timeout)
        if args.input in KEYS:
            xdotool(env, "click", 1)  # the page takes the keyboard
            settle(env, args.probe, pid, 1.0, args.timeout)
        cpu, ns = cpu_seconds(pid), sched_ns(pid)
        there, back = INPUTS[args.input]
        for step in (there, back):
            if args.input in KEYS:
                xdotool(env, "key", "--repeat", args.steps, "--delay", args.delay, step)
            else:
                xdotool(env, "click", "--repeat", args.steps, "--delay", args.delay, step)
        if not settle(env, args.probe, pid, 1.0, args.timeout):
            notes.append("%s's pixels never stayed unchanged after the wheel" % name)
        steps = 2 * args.steps
        cpu_after, ns_after = cpu_seconds(pid), sched_ns(pid)
        if cpu_after is None or ns_after is None:
            notes.append("%s ended while scrolling" % name)
            return None
        return ((cpu_after - cpu) * 1000.0 / steps, (ns_after - ns) / 1e6 / steps)
    finally:
        r.end()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wavelark", default="build/wavelark")
    parser.add_argument("--before", help="another Wavelark build measured in the same run")
    parser.add_argument("--probe", default="build/tests/bench_paint_probe")
    parser.add_argument("--dillo", default=shutil.which("dillo") or "dillo")
    parser.add_argument("--steps", type=int, default=40, help="wheel steps down, then as many up")
    parser.add_argument("--delay", type=int, default=60, help="ms between two steps")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--size", type=float, default=2, help="page size in MB")
    parser.add_argument("--page", default="paragraphs",
                        help="paragraphs, table, wide, or the path of a page file")
    parser.add_argument("--input", default="wheel", choices=sorted(INPUTS))
    parser.add_argument("--window", default="1024x768")
    parser.add_argument("--stable", type=float, default=2.5)
    parser.add_argument("--timeout", type=float, default=60)
    args = parser.parse_args()
    args.window = tuple(int(v) for v in args.window.split("x"))
    args.probe = os.path.abspath(args.probe)
    browsers = [("wavelark", os.path.abspath(args.wavelark))]
    if args.before:
        browsers.append(("wavelark-before", os.path.abspath(args.before)))
    browsers.append(("dillo", args.dillo))
    for _, exe in browsers + [("probe", args.probe)]:
        if not (os.path.isfile(exe) and os.access(exe, os.X_OK)):
            sys.exit("missing program: %s" % exe)

    work = tempfile.mkdtemp(prefix="wavelark-scroll-")
    if args.page in ("paragraphs", "table", "wide"):
        page = os.path.join(work, args.page + ".htm")
        with open(page, "w") as f:
            if args.page == "table":
                f.write(table_page(2000))
            else:
                html = paragraphs_page(int(args.size * (1 << 20)))
                if args.page == "wide":
                    html = html.replace("<body>", "<body style='width:2400px'>", 1)
                f.write(html)
        label = ("%.0f MB of paragraphs" % args.size if args.page == "paragraphs"
                 else "a table of 2000 rows" if args.page == "table"
                 else "%.0f MB of paragraphs 2400 px wide" % args.size)
    else:
        page = os.path.abspath(args.page)
        if not os.path.isfile(page):
            sys.exit("missing page: %s" % page)
        label = os.path.basename(page)
    netns = any(port_taken(p) for p in DILLO_PORTS)
    xvfb, display = start_xvfb()
    results, notes = {}, []
    try:
        for run in range(args.runs):
            for name, exe in browsers:
                home = tempfile.mkdtemp(prefix="home-%s-" % name, dir=work)
                env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display,
                       "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                       "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                       "WAVELARK_REGISTRY": os.path.join(home, "registry.reg"),
                       "LANG": "C.UTF-8"}
                argv = [exe, page]
                if name == "dillo" and netns:
                    # Its helper ports are taken: a loopback of its own.
                    argv = ["unshare", "-n", "--", "sh", "-c",
                            'ip link set lo up; echo go >"$WAVELARK_BENCH_READY"; exec "$@"',
                            "sh", exe, page]
                got = measure("%s-%d" % (name, run + 1), argv, env, args, work, notes)
                if got:
                    results.setdefault(name, []).append(got)
                    print("run %d %-16s %6.2f ms per step (ticks) %6.2f ms (scheduler)"
                          % (run + 1, name, got[0], got[1]), file=sys.stderr, flush=True)
    finally:
        stop(xvfb)

    def med(name, i):
        values = [r[i] for r in results.get(name, [])]
        return statistics.median(values) if values else None

    print("CPU per %s step, %s, %dx%d windows, %d steps there and %d back, median of %d runs:"
          % (args.input, label, args.window[0], args.window[1], args.steps, args.steps,
             args.runs))
    print("%-16s | %9s %9s" % ("browser", "stat ms", "sched ms"))
    for name, _ in browsers:
        a, b = med(name, 0), med(name, 1)
        print("%-16s | %9s %9s" % (name, "-" if a is None else "%.3f" % a,
                                   "-" if b is None else "%.3f" % b))
    d = med("dillo", 1)
    for name, _ in browsers:
        w = med(name, 1)
        if name != "dillo" and w is not None and d:
            print("ratio %s / dillo (scheduler): %.2f" % (name, w / d))
    if netns:
        print("note: Dillo's helper ports were taken: it ran in a private network namespace")
    for n in notes:
        print("note: " + n)
    print("logs: %s" % work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
