#!/usr/bin/env bash
# Builds everything for this machine and runs every test.
#   tools/test.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/prerequisites.sh
need_packages cmake g++ googletest libbenchmark-dev
build=${1:-build}
shift || true
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure -LE bench
