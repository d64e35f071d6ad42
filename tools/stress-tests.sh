#!/usr/bin/env bash
# Runs the whole test suite with every core busy, three times over, to show that no verdict
# depends on the machine's load.
#   tools/stress-tests.sh [--asan] [build-dir]
# Not part of .ci/run (it takes a while); it must pass before a change that adds timing tests
# lands.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/prerequisites.sh
need_packages cmake g++ googletest libbenchmark-dev stress-ng

asan=0
if [ "${1:-}" = "--asan" ]; then
    asan=1
    shift
fi
cores=$(nproc)
if [ $asan -eq 1 ]; then
    build=${1:-build-stress-asan}
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_WERROR=ON -DQUORVEL_SANITIZE=ON >/dev/null
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
    build=${1:-build-stress}
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_WERROR=ON >/dev/null
fi
cmake --build "$build" -j "$cores"

# One busy worker on every core, stopped however this script ends.
stress-ng --cpu "$cores" --cpu-method loop --quiet &
load=$!
trap 'kill "$load" 2>/dev/null; wait "$load" 2>/dev/null || true' EXIT

status=0
ctest --test-dir "$build" -j $((2 * cores)) --repeat until-fail:3 --output-on-failure -LE bench || status=$?
if [ $status -eq 0 ]; then
    echo "== every test passed three times under load"
else
    echo "== tests failed under load"
fi
exit $status
