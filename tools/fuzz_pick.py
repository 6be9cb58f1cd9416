#!/usr/bin/env python3
"""Picks the few fuzzer-found inputs worth committing to fuzz/corpus/<name>/.

    tools/fuzz_pick.py NAME [MAX]      (default 20; needs a built build-fuzz)

Runs build-fuzz/fuzz/NAME_fuzz in merge mode over the committed corpus and
build-fuzz/corpus/NAME/, then chooses greedily the found inputs that add the most
edges not yet covered by the committed corpus, at most MAX of them, and copies them
as found_<hash> into fuzz/corpus/NAME/.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    name, limit = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 20
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    fuzzer = os.path.join(root, "build-fuzz", "fuzz", name + "_fuzz")
    committed = os.path.join(root, "fuzz", "corpus", name)
    found = os.path.join(root, "build-fuzz", "corpus", name)
    with tempfile.TemporaryDirectory() as tmp:
        control = os.path.join(tmp, "control")
        out = os.path.join(tmp, "out")
        os.mkdir(out)
        subprocess.run([fuzzer, "-merge=1", "-merge_control_file=" + control, out,
                        committed, found], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        with open(control) as f:
            lines = f.read().splitlines()
    count = int(lines[0])
    files = lines[2:2 + count]
    cover = {}
    for line in lines[2 + count:]:
        parts = line.split()
        if parts and parts[0] == "COV":
            cover[int(parts[1])] = set(map(int, parts[2:]))
    have = set()
    candidates = {}
    for i, path in enumerate(files):
        edges = cover.get(i, set())
        if os.path.dirname(os.path.abspath(path)) == os.path.abspath(committed):
            have |= edges
        else:
            candidates[path] = edges
    chosen = []
    while candidates and len(chosen) < limit:
        path, edges = max(candidates.items(), key=lambda kv: (len(kv[1] - have),
                                                              -os.path.getsize(kv[0])))
        gain = len(edges - have)
        if gain == 0:
            break
        have |= edges
        chosen.append((path, gain))
        del candidates[path]
    for path, gain in chosen:
        with open(path, "rb") as f:
            digest = hashlib.sha1(f.read()).hexdigest()[:10]
        shutil.copy(path, os.path.join(committed, "found_" + digest))
        print("found_%s: %d new edges (%d bytes)" % (digest, gain, os.path.getsize(path)))
    print("%d inputs added to %s" % (len(chosen), committed))


if __name__ == "__main__":
    main()
