#!/usr/bin/env bash
# Builds the benchmark into ./build and prints its table (arguments go to the
# program, e.g. --repeat 15).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOSTREL_BUILD_BENCH=ON
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target vostrel_bench
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
"$BUILD_DIR/bin/vostrel_bench" "$@"
