#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for N seconds.
#   [FUZZ_JOBS=N] tools/fuzz.sh [SECONDS] [NAME...]   (default 60 seconds, every target)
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

# Runs one target; prints its last figures and answers its exit status.
run_one() {
    local n="$1" log="build-fuzz/$1.log" rc dict=()
    # A target's words, when it has a list of them (fuzz/<name>.dict).
    [ -f "fuzz/$n.dict" ] && dict=(-dict="fuzz/$n.dict")
    mkdir -p "build-fuzz/corpus/$n" "build-fuzz/artifacts/$n"
    set +e
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=fuzz/lsan.supp nice -n 10 "build-fuzz/fuzz/${n}_fuzz" -max_total_time="$seconds" \
        -print_final_stats=1 -rss_limit_mb=2048 -timeout=10 "${dict[@]}" \
        -artifact_prefix="build-fuzz/artifacts/$n/" \
        "build-fuzz/corpus/$n" "fuzz/corpus/$n" >"$log" 2>&1
    rc=$?
    set -e
    echo "== $n: $seconds s"
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb|cov: " "$log" | tail -3
    if [ $rc -ne 0 ]; then
        echo "!! $n failed (exit $rc); see $log and build-fuzz/artifacts/$n/"
    fi
    return $rc
}

# FUZZ_JOBS=N runs up to N targets at the same time (default one after the other).
jobs="${FUZZ_JOBS:-1}"
status=0
pids=()
for n in "${names[@]}"; do
    run_one "$n" &
    pids+=($!)
    if [ ${#pids[@]} -ge "$jobs" ]; then
        wait "${pids[0]}" || status=1
        pids=("${pids[@]:1}")
    fi
done
for p in "${pids[@]}"; do
    wait "$p" || status=1
done
exit $status
