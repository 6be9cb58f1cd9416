#!/usr/bin/env python3
"""The benchmark scripts end only the processes they started.

A stand-in for a browser starts helpers of three kinds: a child, a child that leaves for
a session of its own, and one that detaches altogether (its parent exits). Meanwhile
another program, started before the run, starts processes named as the benchmarks'
helpers are (dpid, x.dpi, python3). After each measuring function has run, the
stand-in's helpers must be gone and the other program's processes must still run.
Uses the standard library only; every wait is bounded.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "bench"))
import compare_measure  # noqa: E402
import memory_measure  # noqa: E402

# The browser's stand-in: it starts its helpers, then runs until the other program's
# processes have started and a moment more (while the measuring loop looks at them all),
# and ends, leaving its helpers behind as a browser that crashes would.
BROWSER = """
sleep 60 & echo $! >> "$DIR/own"
setsid sleep 61 & echo $! >> "$DIR/own"
( setsid sleep 62 & echo $! >> "$DIR/own" )
: > "$DIR/started"
i=0
while [ ! -s "$DIR/others" ] && [ $i -lt 1000 ]; do i=$((i+1)); sleep 0.02; done
i=0
while [ $i -lt 25 ]; do i=$((i+1)); sleep 0.02; done
"""

# Another program's process: started before the run; on a line of input it starts
# processes with the helpers' names and writes their ids.
OTHER = """
import subprocess, sys
sys.stdin.readline()
kids = [subprocess.Popen([exe, "60"]) for exe in sys.argv[1:]]
print(" ".join(str(k.pid) for k in kids), flush=True)
sys.stdin.readline()
for k in kids:
    k.kill()
    k.wait()
"""


def until(done, seconds=10):
    end = time.monotonic() + seconds
    while not done() and time.monotonic() < end:
        time.sleep(0.02)
    return done()


def running(pid):
    """Alive and not a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class Scene:
    def __init__(self, work):
        self.work = work
        names = []
        for name in ("dpid", "x.dpi", "python3"):
            exe = os.path.join(work, name)
            shutil.copy("/bin/sleep", exe)
            names.append(exe)
        self.other = subprocess.Popen([sys.executable, "-c", OTHER] + names,
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                      start_new_session=True)
        self.others = []
        self.thread = threading.Thread(target=self._start_others)

    def argv(self):
        return ["sh", "-c", BROWSER]

    def env(self):
        return dict(os.environ, DIR=self.work)

    def _start_others(self):
        # Once the browser stand-in runs, the other program starts its processes.
        if until(lambda: os.path.exists(os.path.join(self.work, "started"))):
            self.other.stdin.write("go\n")
            self.other.stdin.flush()
            self.others = [int(p) for p in self.other.stdout.readline().split()]
            with open(os.path.join(self.work, "others"), "w") as f:
                f.write(" ".join(map(str, self.others)))

    def own(self):
        with open(os.path.join(self.work, "own")) as f:
            return [int(p) for p in f.read().split()]

    def check(self, what):
        self.thread.join(15)
        failures = []
        own = self.own()
        if len(own) != 3:
            failures.append("%s: the stand-in's helpers are not all known: %s" % (what, own))
        if len(self.others) != 3:
            failures.append("%s: the other program's processes did not start" % what)
        if not until(lambda: not any(running(p) for p in own)):
            failures.append("%s: helpers it started still run: %s" %
                            (what, [p for p in own if running(p)]))
        ended = [p for p in self.others if not running(p)]
        if ended:
            failures.append("%s: ended processes it did not start: %s" % (what, ended))
        return failures

    def close(self):
        for pid in self.own():
            try:
                os.kill(pid, 9)
            except OSError:
                pass
        try:
            self.other.stdin.write("end\n")
            self.other.stdin.close()
        except (OSError, ValueError):
            pass
        try:
            self.other.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.other.kill()
            self.other.wait()


def memory_run(scene):
    scene.thread.start()
    # The run is watched until the stand-in ends (well before the 60 seconds).
    memory_measure.measure(scene.argv(), scene.env(), 60.0, os.path.join(scene.work, "m.log"))


def compare_run(scene):
    # The window watcher's stand-in reports once the other program's processes run.
    probe = os.path.join(scene.work, "probe.sh")
    with open(probe, "w") as f:
        f.write("#!/bin/sh\ni=0\nwhile [ ! -s \"$DIR/others\" ] && [ $i -lt 500 ]; do "
                "i=$((i+1)); sleep 0.02; done\necho 'window 1 painted 2 changes 0 stable 1'\n")
    os.chmod(probe, 0o755)
    scene.thread.start()
    run = compare_measure.Run(scene.argv(), scene.env(), probe, 1, 10,
                              os.path.join(scene.work, "c.log"), ("python3",))
    run.wait_painted()
    run.end()


def main():
    # Helpers that detach are left to this process, as they are to the scripts.
    getattr(memory_measure, "adopt_orphans", lambda: None)()
    failures = []
    for what, run in (("memory_measure.measure", memory_run),
                      ("compare_measure.Run", compare_run)):
        work = tempfile.mkdtemp(prefix="wavelark-bench-own-")
        scene = Scene(work)
        try:
            run(scene)
            failures += scene.check(what)
        finally:
            scene.close()
            shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    if failures:
        sys.exit(1)
    print("ok: each run ended its own helpers and nothing else")


if __name__ == "__main__":
    main()
