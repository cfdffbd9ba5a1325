#!/bin/sh
# Runs every fuzz target for a bounded time, starting from seed corpora made
# from the test fixtures, and fails if any of them finds a crash, a leak, a
# hang, a sanitizer report or a broken property.
#
#   .ci/run_fuzzers.sh BUILD [SECONDS]
#
# BUILD is a build folder configured with CXX=clang++ and
# -DBITEXT_BUILD_FUZZERS=ON (and built), best with a small input buffer
# (-DBITEXT_INPUT_BUFFER_SIZE=200, as CI builds it), so that every input
# crosses many refills; SECONDS is the time for each target (60 by
# default). The corpora grow in BUILD/corpus/TARGET across runs; an input
# that fails is saved as BUILD/crashes/TARGET-crash-... .
set -eu

if [ $# -lt 1 ]; then
    echo "usage: $0 BUILD [SECONDS]" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=${2:-60}

# The input buffer the targets were built with, for the log.
buffer=$(sed -n 's/^BITEXT_INPUT_BUFFER_SIZE:[A-Z]*=//p' "$build/CMakeCache.txt")
echo "-- input buffer: ${buffer:-65536 (the default)} bytes"

seeds="$build/corpus-seeds"
rm -rf "$seeds"
python3 "$root/fuzz/make_seed_corpora.py" --examples "$root/examples" --tools "$build" --output "$seeds"
mkdir -p "$build/crashes"

failed=""
for name in dump pack to_wide to_multi whole_text round_trip scan; do
    target="$build/fuzz/${name}_fuzzer"
    corpus="$build/corpus/$name"
    log="$build/fuzz-$name.log"
    mkdir -p "$corpus"
    echo "-- ${name}_fuzzer, $seconds s"
    if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$build/crashes/$name-" "$corpus" "$seeds/$name" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
        features=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1)
        units=$(sed -n 's/^stat::new_units_added: *//p' "$log")
        echo "   $runs executions in $time s, $features, $units new inputs, nothing found"
    else
        echo "   FAILED: see $log" >&2
        grep -E 'ERROR|SUMMARY|property failed|Test unit written' "$log" >&2 || tail -n 30 "$log" >&2
        failed="$failed $name"
    fi
done
if [ -n "$failed" ]; then
    echo "fuzzing found faults in:$failed" >&2
    exit 1
fi
