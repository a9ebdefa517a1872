#!/bin/sh
# Builds the network fuzz target with clang's libFuzzer and runs it.
#   tools/fuzz/run.sh [seconds]     default 60; CI runs it briefly (for example 30)
# FUZZ_BUILD picks the build directory (default build-fuzz). The corpus grows in $FUZZ_BUILD/corpus.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_BUILD:-"$root/build-fuzz"}
seconds=${1:-60}
jobs=${JOBS:-$(nproc)}

if ! command -v clang++-14 >/dev/null 2>&1; then
  echo "clang++-14 is not installed; skipping the fuzz run" >&2
  exit 0
fi
CC=clang-14 CXX=clang++-14 cmake -S "$root/tools/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target net_fuzz -j "$jobs"
mkdir -p "$build/corpus"
LSAN_OPTIONS="suppressions=$root/tools/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
  exec "$build/net_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 "$build/corpus"
