#!/usr/bin/env bash
# Builds everything with its tests under AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan and runs them (the GUI tests offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ASAN_BUILD_DIR:-build-asan}
# -O1 with line tables: readable reports, and a quicker build than -O2 -g.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DVOSTREL_SANITIZERS=address,undefined -DVOSTREL_BUILD_APP=ON \
    -DVOSTREL_BUILD_BENCH=OFF -DVOSTREL_BUILD_FUZZ=OFF -DVOSTREL_BUILD_TESTS=ON
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)"
