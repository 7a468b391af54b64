#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz, writes seed corpora
# from the demo terminal and runs each target from its seeds.
#   FUZZ_RUNS=N     inputs per target (default 20000)
#   FUZZ_SECONDS=S  run each target for S seconds instead, all at once
# Findings (crash-*, leak-*, timeout-*) land in build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
RUNS=${FUZZ_RUNS:-20000}
SECONDS_EACH=${FUZZ_SECONDS:-}

CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVOSTREL_BUILD_FUZZ=ON -DVOSTREL_BUILD_APP=OFF -DVOSTREL_BUILD_TESTS=OFF \
    -DVOSTREL_BUILD_BENCH=OFF -DVOSTREL_SANITIZERS=
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target fuzzers

SEEDS="$BUILD_DIR/seeds"
rm -rf "$SEEDS"
"$BUILD_DIR/bin/make_seeds" "$SEEDS"
mkdir -p "$SEEDS/goods_csv"
cp fuzz/corpus/goods_csv/* "$SEEDS/goods_csv/"
mkdir -p "$SEEDS/discovery"
cp fuzz/corpus/discovery/* "$SEEDS/discovery/"

declare -A CORPUS=(
    [fuzz_replies]=replies [fuzz_journal]=journal
    [fuzz_summary]=summary [fuzz_goods_csv]=goods_csv
    [fuzz_discovery]=discovery
)

run_one() {
    local target=$1 seeds=$2 work="$BUILD_DIR/corpus/$1" out="$BUILD_DIR/findings/$1"
    mkdir -p "$work" "$out"
    local limit=(-runs="$RUNS")
    if [ -n "$SECONDS_EACH" ]; then limit=(-max_total_time="$SECONDS_EACH"); fi
    # New inputs go to the work corpus; the seeds stay as generated.
    "$BUILD_DIR/bin/$target" "${limit[@]}" -max_len=20000 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$out/" "$work" "$seeds" \
        >"$BUILD_DIR/findings/$target.log" 2>&1
}

status=0
pids=()
targets=()
for target in fuzz_replies fuzz_journal fuzz_summary fuzz_goods_csv fuzz_discovery; do
    if [ ! -x "$BUILD_DIR/bin/$target" ]; then
        echo "$target: not built, skipped"
        continue
    fi
    if [ -n "$SECONDS_EACH" ]; then
        run_one "$target" "$SEEDS/${CORPUS[$target]}" &
        pids+=($!)
        targets+=("$target")
    else
        if run_one "$target" "$SEEDS/${CORPUS[$target]}"; then
            echo "$target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD_DIR/findings/$target.log" | grep -o '[0-9]*$') inputs, no finding"
        else
            echo "$target: FAILED (log: $BUILD_DIR/findings/$target.log)"
            tail -n 40 "$BUILD_DIR/findings/$target.log"
            status=1
        fi
    fi
done
for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
        echo "${targets[$i]}: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD_DIR/findings/${targets[$i]}.log" | grep -o '[0-9]*$') inputs, no finding"
    else
        echo "${targets[$i]}: FAILED (log: $BUILD_DIR/findings/${targets[$i]}.log)"
        tail -n 40 "$BUILD_DIR/findings/${targets[$i]}.log"
        status=1
    fi
done
exit $status
