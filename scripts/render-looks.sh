#!/usr/bin/env bash
# Builds the picture tool into ./build and writes pictures of the goods grid
# (filter drop-down, header menu, custom filter, grouping, filter builder) and
# of the check wizard's pages into the given folder (default build/looks),
# offscreen, against a simulator on 127.0.0.1. Nothing is checked: the pictures are for a person.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
OUT=${1:-$BUILD_DIR/looks}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target vostrel_render_looks
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bin/vostrel_render_looks" "$OUT"
