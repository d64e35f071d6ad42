#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz/<name>_fuzz.cpp) with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer in build-fuzz/, runs them side by side and prints, per target,
# the executions, executions per second and coverage features reached.
#   tools/fuzz.sh [target...] [--seconds N | --runs N] [--jobs N] [--workers N]
# Targets are the names without _fuzz (default: all). --jobs: targets fuzzed at once (4);
# --workers: processes per target, sharing its corpus (1); --runs counts all of them together. A finding stops its target; its input is
# left in build-fuzz/findings/<name>/ and the script exits non-zero. New inputs the fuzzer finds
# go to build-fuzz/corpus/<name>/, never into the seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/prerequisites.sh
need_packages cmake clang-14 libfuzzer-14-dev googletest

seconds=60
runs=""
jobs=4
workers=1
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --workers) workers=$2; shift 2 ;;
        -*) echo "usage: tools/fuzz.sh [target...] [--seconds N | --runs N] [--jobs N] [--workers N]" >&2
            exit 2 ;;
        *) targets+=("$1"); shift ;;
    esac
done
if [ ${#targets[@]} -eq 0 ]; then
    for f in tests/fuzz/*_fuzz.cpp; do
        n=$(basename "$f" .cpp)
        targets+=("${n%_fuzz}")
    done
fi

# The largest input each reader meets: a selector byte and a chain frame (at most 256 bytes),
# the boot loader's banner, register answers and the first erase answers (the rest of a download
# repeats the same read), small files of the instrument's own.
max_len() {
    case "$1" in
        am_chain) echo 257 ;;
        io_serial) echo 258 ;;
        msc1211) echo 512 ;;
        message) echo 512 ;;
        date_and_time) echo 64 ;;
        *) echo 4096 ;;
    esac
}

# Warnings as errors are the GCC builds' business: clang warns about other things.
build=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVEL_FUZZ=ON -DQUORVEL_WERROR=OFF >/dev/null
cmake --build "$build" -j 8 --target "${targets[@]/%/_fuzz}"

# Options of the caller's come after ours, so that they can change them.
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}
limit=(-max_total_time="$seconds")
[ -n "$runs" ] && limit=(-runs="$(( (runs + workers - 1) / workers ))")

run_one() {
    local name=$1
    local work="$build/corpus/$name" findings="$build/findings/$name/"
    mkdir -p "$work" "$findings" "$build/logs"
    rm -f "$build/logs/$name".*.log
    local seeds=tests/fuzz/corpus/$name regressions=() pids=() status=0
    [ -d "tests/fuzz/regressions/$name" ] && regressions=("tests/fuzz/regressions/$name")
    for w in $(seq "$workers"); do
        # A root of its own for the serial ports that every program opens before main.
        QUORVEL_SANDBOX="$PWD/$build/roots/$name.$w" "$build/tests/fuzz/${name}_fuzz" "$work" "$seeds" "${regressions[@]}" "${limit[@]}" \
            -max_len="$(max_len "$name")" -timeout=5 -rss_limit_mb=2048 -reload=30 \
            -print_final_stats=1 -artifact_prefix="$findings" >"$build/logs/$name.$w.log" 2>&1 &
        pids+=("$!")
    done
    for pid in "${pids[@]}"; do wait "$pid" || status=1; done
    return $status
}

status=0
pids=()
for name in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    run_one "$name" &
    pids+=("$!:$name")
done
for entry in "${pids[@]}"; do
    wait "${entry%%:*}" || { echo "FINDING in ${entry#*:}: see $build/logs/${entry#*:}.*.log"; status=1; }
done

printf '%-16s %14s %10s %10s\n' target executions exec/s features
for name in "${targets[@]}"; do
    # Executions and rates add up over the workers; the features are the most any one reached.
    cat "$build/logs/$name".*.log | awk -v name="$name" '
        /^stat::number_of_executed_units:/ { execs += $2 }
        /^stat::average_exec_per_sec:/ { rate += $2 }
        /ft: [0-9]+/ { for (i = 1; i < NF; i++) if ($i == "ft:" && $(i + 1) + 0 > ft) ft = $(i + 1) + 0 }
        END { printf "%-16s %14d %10d %10d\n", name, execs, rate, ft }'
done
exit $status
