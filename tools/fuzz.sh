#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for N seconds.
#   tools/fuzz.sh [SECONDS] [NAME...]     (default 60 seconds, every target)
# New inputs go to build-fuzz/corpus/<name>/ (not committed); crashes to
# build-fuzz/artifacts/<name>/. See fuzz/README.md for adding findings to the corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true

# Address and undefined-behaviour checks; undefined behaviour stops the run.
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined"
flags+=" -fno-omit-frame-pointer -g"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DWAVELARK_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null

if [ $# -gt 0 ]; then
    names=("$@")
else
    names=()
    for src in fuzz/*_fuzz.cpp; do
        n="$(basename "$src" .cpp)"
        names+=("${n%_fuzz}")
    done
fi
targets=()
for n in "${names[@]}"; do targets+=("${n}_fuzz"); done
cmake --build build-fuzz --target "${targets[@]}" -j "$(nproc)"

status=0
for n in "${names[@]}"; do
    mkdir -p "build-fuzz/corpus/$n" "build-fuzz/artifacts/$n"
    echo "== $n: $seconds s"
    log="build-fuzz/$n.log"
    set +e
    ASAN_OPTIONS=detect_leaks=1 "build-fuzz/fuzz/${n}_fuzz" -max_total_time="$seconds" \
        -print_final_stats=1 -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="build-fuzz/artifacts/$n/" \
        "build-fuzz/corpus/$n" "fuzz/corpus/$n" >"$log" 2>&1
    rc=$?
    set -e
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb|cov: " "$log" | tail -3
    if [ $rc -ne 0 ]; then
        echo "!! $n failed (exit $rc); see $log and build-fuzz/artifacts/$n/"
        status=1
    fi
done
exit $status
