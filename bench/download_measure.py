#!/usr/bin/env python3
"""Times a download through Wavelark against curl, both from one loopback server.

The server answers every request for /big.zip with the same body and its Content-Length.
Each round runs curl (`curl -s -o FILE`) and then the browser: `wavelark --headless` with
its own registry and device root in a temporary folder is told to go to the address; its
download form (the file browser, template 130) is answered with a file name by script.
The browser's time runs from the line that reports the form's OK to the line that reports
the completion beep; curl's from its start to its end (so curl's figure carries its
process start, the browser's does not). The written files are checked byte for byte.
Prints the median and best of each and their ratio. Uses the standard library only.
"""
import argparse
import hashlib
import http.server
import os
import shutil
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
import time

FILE_BROWSER = 130
FILE_NAME_EDIT = 1002


class Body:
    data = b""
    digest = ""


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/zip")
        self.send_header("Content-Length", str(len(Body.data)))
        self.send_header("Connection", "close")
        self.end_headers()
        view = memoryview(Body.data)
        step = 1 << 20
        try:
            for at in range(0, len(view), step):
                self.wfile.write(view[at:at + step])
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def digest_of(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def run_curl(url, folder):
    out = os.path.join(folder, "curl.zip")
    start = time.monotonic()
    subprocess.run(["curl", "-s", "-o", out, url], check=True)
    took = time.monotonic() - start
    ok = digest_of(out) == Body.digest
    os.remove(out)
    return took, ok


def run_browser(wavelark, url, folder, timeout):
    root = os.path.join(folder, "root")
    os.makedirs(os.path.join(root, "dl"), exist_ok=True)
    env = dict(os.environ)
    env["WAVELARK_REGISTRY"] = os.path.join(folder, "registry.reg")
    env["WAVELARK_ROOT"] = root
    env["XDG_CACHE_HOME"] = os.path.join(folder, "cache")
    env["XDG_CONFIG_HOME"] = os.path.join(folder, "config")
    for name in ("http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"):
        env.pop(name, None)
    # The first wait lets the start page load: Goto URL is disabled until then.
    script = (
        'wait\n'
        f'dialog {FILE_BROWSER} set "{FILE_NAME_EDIT}=\\\\dl\\\\big.zip" ok\n'
        f'url "{url}"\nenter\nwait {int(timeout * 1000)}\nquit\n'
    )
    proc = subprocess.Popen([wavelark, "--headless"], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                            text=True)
    proc.stdin.write(script)
    proc.stdin.flush()
    proc.stdin.close()
    form_ok = beep = None
    deadline = time.monotonic() + timeout
    for line in proc.stdout:
        now = time.monotonic()
        if line.startswith(f"dialog {FILE_BROWSER} ok") and form_ok is None:
            form_ok = now
        elif line.startswith("beep") and beep is None:
            beep = now
        if now > deadline:
            break
    proc.wait(timeout=60)
    saved = os.path.join(root, "dl", "big.zip")
    ok = os.path.exists(saved) and digest_of(saved) == Body.digest
    if os.path.exists(saved):
        os.remove(saved)
    if form_ok is None or beep is None:
        return None, ok
    return beep - form_ok, ok


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wavelark", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--megabytes", type=int, default=50)
    args = parser.parse_args()

    Body.data = os.urandom(args.megabytes << 20)
    Body.digest = hashlib.sha256(Body.data).hexdigest()
    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/big.zip"
    folder = tempfile.mkdtemp(prefix="wavelark-download-")
    curl_times, browser_times = [], []
    try:
        for run in range(args.runs):
            c, c_ok = run_curl(url, folder)
            b, b_ok = run_browser(os.path.abspath(args.wavelark), url, folder, 120)
            if not c_ok or not b_ok or b is None:
                print(f"run {run + 1}: failed (curl {'ok' if c_ok else 'bad'}, "
                      f"browser {'ok' if b_ok else 'bad'})", file=sys.stderr)
                continue
            curl_times.append(c)
            browser_times.append(b)
            print(f"run {run + 1}: curl {c:.3f} s, browser {b:.3f} s")
    finally:
        server.shutdown()
        shutil.rmtree(folder, ignore_errors=True)
    if not curl_times:
        sys.exit("no run succeeded")
    cm, bm = statistics.median(curl_times), statistics.median(browser_times)
    print(f"{args.megabytes} MB, {len(curl_times)} runs: curl median {cm:.3f} s "
          f"(best {min(curl_times):.3f}), browser median {bm:.3f} s "
          f"(best {min(browser_times):.3f}), browser/curl {bm / cm:.2f}x "
          f"(best to best {min(browser_times) / min(curl_times):.2f}x)")


if __name__ == "__main__":
    main()
