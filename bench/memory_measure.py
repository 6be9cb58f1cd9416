#!/usr/bin/env python3
"""Measures the peak resident memory (VmHWM) of Wavelark and Dillo on the same pages.

Each browser is started on its own under one Xvfb display with a fresh home folder,
polled through /proc for SECONDS, then ended with SIGTERM (SIGKILL if it lingers). The
peak of the browser process is compared; helper processes a browser starts (Dillo's
plug-in servers) are shown apart. Target: Wavelark at most 1.5 x Dillo on every page.
Uses the standard library only.
"""
import argparse
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TARGET_RATIO = 1.5
# Real pages that Debian 12 installs with this project's build packages.
PREFERRED_PAGES = [
    "/usr/share/doc/ninja-build/manual.html",
    "/usr/share/doc/gcc-12-base/NEWS.html",
    "/usr/share/doc/zlib1g-dev/examples/zlib_how.html",
]


def pick_pages(count=3):
    pages = [p for p in PREFERRED_PAGES if os.path.isfile(p)]
    if len(pages) < count:  # another release: take other large pages it has
        found = sorted(p for p in glob.glob("/usr/share/doc/**/*.html", recursive=True)
                       if 20000 < os.path.getsize(p) < 200000 and p not in pages)
        pages += found[:count - len(pages)]
    return pages


def read_status(pid):
    """VmHWM in kB, the parent pid and the name; None when the process is gone."""
    try:
        with open("/proc/%d/status" % pid) as f:
            fields = dict(line.split(":", 1) for line in f if ":" in line)
    except (OSError, ValueError):
        return None
    hwm = fields.get("VmHWM", "0 kB").split()[0]
    return int(hwm), int(fields.get("PPid", "0").strip()), fields.get("Name", "").strip()


def all_pids():
    return [int(d) for d in os.listdir("/proc") if d.isdigit()]


def stat_of(pid):
    """(parent pid, session id, start time in clock ticks) from /proc/PID/stat; None when
    the process is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[1]), int(fields[3]), int(fields[19])
    except (OSError, IndexError, ValueError):
        return None


def adopt_orphans():
    """Makes this script the parent of whatever its children leave behind (a helper that
    detaches is reparented here, not to init), so that it is still known as ours."""
    try:
        import ctypes
        ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
    except (OSError, AttributeError):
        pass


class OwnProcesses:
    """The processes one run started: the one launched (in a session of its own) and
    every process that descends from it, stays in its session, or was left to this
    script by it. Each is remembered by its id and start time while it lives, and only
    those are ever signalled: a process someone else started, whatever its name, is not.

    Made before the launch (then `launch`): this script's children at that moment (Xvfb,
    servers) are told apart from what the run leaves to this script, which may come as
    soon as the run has started."""

    def __init__(self):
        me = os.getpid()
        self.root = None
        # This script's other children, by id and start time: those from before the launch
        # and those it starts beside the run (`exclude`). A process left to this script is
        # ours only when it is none of them.
        self.others = {}
        for pid in all_pids():
            st = stat_of(pid)
            if st and st[0] == me:
                self.others[pid] = st[2]
        self.known = {}  # pid -> start time

    def launch(self, argv, **popen_args):
        """Starts the run's process in a session of its own; answers its Popen."""
        proc = subprocess.Popen(argv, start_new_session=True, **popen_args)
        self.root = proc.pid
        return proc

    def exclude(self, pid):
        """A process this script starts beside the run (a probe) is never the run's."""
        st = stat_of(pid)
        if st:
            self.others[pid] = st[2]

    def scan(self):
        """Finds the run's processes now alive; answers their ids (the root excluded)."""
        me = os.getpid()
        stats = {}
        for pid in all_pids():
            if pid != self.root and pid != me:
                st = stat_of(pid)
                if st and self.others.get(pid) != st[2]:
                    stats[pid] = st
        for pid, (ppid, session, start) in stats.items():
            if pid in self.known and self.known[pid] != start:
                del self.known[pid]  # the id was taken again by a newer process
        # Descendants are found whatever the order of their ids: again until none is new.
        found = True
        while found:
            found = False
            for pid, (ppid, session, start) in stats.items():
                if pid not in self.known and (session == self.root or ppid in (self.root, me)
                                              or ppid in self.known):
                    self.known[pid] = start
                    found = True
        alive = self.alive()
        return [pid for pid in self.known if pid in alive]

    def alive(self):
        return {pid for pid, start in self.known.items() if (stat_of(pid) or (0, 0, -1))[2] == start}

    def end(self):
        """SIGTERM to each of the run's processes still alive (found by one last scan),
        then their exit statuses collected where they were left to this script."""
        self.scan()
        for pid in self.alive():
            try:
                os.kill(pid, signal.SIGTERM)
            except OSError:
                pass
        for pid in list(self.known):
            try:
                os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                pass


def start_xvfb(screen="1280x1024x24", displays=range(87, 120)):
    """A private Xvfb on the first free display number of `displays`: (process, name)."""
    for display in displays:
        if os.path.exists("/tmp/.X%d-lock" % display):
            continue
        proc = subprocess.Popen(["Xvfb", ":%d" % display, "-screen", "0", screen,
                                 "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        for _ in range(50):
            if os.path.exists("/tmp/.X11-unix/X%d" % display):
                return proc, ":%d" % display
            if proc.poll() is not None:
                break
            time.sleep(0.1)
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    sys.exit("cannot start Xvfb")


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=3)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def measure(argv, env, seconds, log_path):
    """Runs argv; answers (main peak kB, helpers peak kB, seconds alive, exit code)."""
    own = OwnProcesses()
    with open(log_path, "ab") as log:
        proc = own.launch(argv, env=env, stdout=log, stderr=log, stdin=subprocess.DEVNULL)
    peak, helpers = 0, {}
    start = time.monotonic()
    alive = 0.0
    while time.monotonic() - start < seconds:
        st = read_status(proc.pid)
        if st is None or proc.poll() is not None:
            break
        peak = max(peak, st[0])
        alive = time.monotonic() - start
        # The processes the browser started (Dillo's plug-in servers among them).
        for pid in own.scan():
            s = read_status(pid)
            if s:
                helpers[pid] = max(helpers.get(pid, 0), s[0])
        time.sleep(0.1)
    code = proc.poll()
    stop(proc)
    own.end()  # only what this run started, by process id
    return peak, sum(helpers.values()), alive, code


def shows_file(wavelark, page, env):
    """Whether `wavelark --headless PAGE` hands the page's text to a pane: its title
    must appear in what the headless run prints."""
    with open(page, "rb") as f:
        m = re.search(rb"<title>([^<&]{4,})", f.read(), re.I)
    if not m:
        return None
    title = m.group(1).strip()[:30]
    try:
        out = subprocess.run([wavelark, "--headless", page], env=env,
                             input=b"wait 10000\nquit\n", capture_output=True,
                             timeout=20).stdout
    except subprocess.TimeoutExpired as e:
        out = e.stdout or b""
    return title in out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wavelark", default="build/wavelark")
    parser.add_argument("--dillo", default=shutil.which("dillo") or "dillo")
    parser.add_argument("--seconds", type=float, default=6.0)
    args = parser.parse_args()
    adopt_orphans()
    wavelark = os.path.abspath(args.wavelark)
    if not (os.path.isfile(args.dillo) and os.access(args.dillo, os.X_OK)):
        sys.exit("missing program: %s" % args.dillo)
    browsers = [("dillo", args.dillo)]
    problems = []
    if os.path.isfile(wavelark) and os.access(wavelark, os.X_OK):
        browsers.insert(0, ("wavelark", wavelark))
    else:
        problems.append("%s is missing: only Dillo was measured" % wavelark)

    pages = [("start page", None)] + [(os.path.basename(p), p) for p in pick_pages()]
    work = tempfile.mkdtemp(prefix="wavelark-bench-")
    xvfb, display = start_xvfb()
    rows = []
    if len(browsers) == 2:
        page = pages[1][1]
        home = os.path.join(work, "probe-home")
        os.makedirs(home)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
               "XDG_CACHE_HOME": os.path.join(home, ".cache"),
               "WAVELARK_REGISTRY": os.path.join(home, "registry.reg")}
        if shows_file(wavelark, page, env) is False:
            problems.append("wavelark does not yet show a file named on its command line "
                            "(its headless run never printed the text of %s): its page "
                            "figures are those of a window without that page" % page)
    try:
        for label, page in pages:
            result = {}
            for name, exe in browsers:
                home = os.path.join(work, "%s-home-%d" % (name, len(rows)))
                os.makedirs(home)
                env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display,
                       "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                       "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                       "WAVELARK_REGISTRY": os.path.join(home, "registry.reg"),
                       "LANG": "C.UTF-8"}
                argv = [exe] + ([page] if page else [])
                log = os.path.join(work, "%s.log" % name)
                peak, helpers, alive, code = measure(argv, env, args.seconds, log)
                result[name] = (peak, helpers)
                if code is not None:
                    problems.append("%s on %s exited after %.1f s (exit code %s) before the "
                                    "measurement ended; its figure is not a page shown in a "
                                    "window" % (name, label, alive, code))
            rows.append((label, result))
    finally:
        stop(xvfb)

    print("%-22s %12s %12s %8s %16s %10s" % ("page", "wavelark kB", "dillo kB", "ratio",
                                              "dillo helpers kB", "ratio all"))
    worst = 0.0
    for label, result in rows:
        d, helpers = result["dillo"]
        if "wavelark" in result:
            w = result["wavelark"][0]
            ratio = w / d if d else float("inf")
            worst = max(worst, ratio)
            print("%-22s %12d %12d %8.2f %16d %10.2f" % (label, w, d, ratio, helpers,
                                                        w / (d + helpers) if d else 0))
        else:
            print("%-22s %12s %12d %8s %16d %10s" % (label, "-", d, "-", helpers, "-"))
    print("ratio: against the Dillo process; ratio all: against Dillo with the helper "
          "processes it starts to read local files")
    for p in problems:
        print("note: " + p)
    verdict = "met" if worst <= TARGET_RATIO and not problems else "NOT met"
    print("target (wavelark <= %.1f x dillo on every page): %s; worst ratio %.2f"
          % (TARGET_RATIO, verdict, worst))
    print("logs: %s" % work)
    return 0 if verdict == "met" else 1


if __name__ == "__main__":
    sys.exit(main())
