#!/usr/bin/env bash
# Builds the tools and the table generator, then times dump and pack on
# large tables against a plain copy through a pipe (bench/run_benchmarks.py).
#
#   bench/run_benchmarks.sh [--build DIR] [--records N] [--runs N] [--layouts SIZE,...]
#                           [--corpora realistic,labels,translations] [--work DIR] [--peers]
#
# --build names the CMake build folder (default build-bench, configured here
# without the tests when it does not exist yet); --peers also builds the
# peers of bench/ (on iconv, on ICU where it is installed, on the Rust crate
# encoding_rs where cargo and Debian's librust-encoding-rs-dev are, and
# their framing alone) and times them beside the tools; the other options go
# to run_benchmarks.py. The translations corpus is read from the machine's
# message catalogs (bench/translations_corpus.py). The exit status is 0
# when every target is met, 1 when one that must be reached is missed, 2 on
# error.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
passed=()
targets="tools layout_table make_bench_tables"
while [ $# -gt 0 ]; do
    case $1 in
    --build)
        [ $# -ge 2 ] || { echo "run_benchmarks.sh: --build: missing folder" >&2; exit 2; }
        build=$2
        shift 2
        ;;
    --peers)
        targets="$targets bench_peers"
        passed+=("$1")
        shift
        ;;
    *)
        passed+=("$1")
        shift
        ;;
    esac
done

need() {
    if ! command -v "$1" >/dev/null 2>&1; then
        echo "run_benchmarks.sh: $1: not found; install it (Debian: apt-get install $2)" >&2
        exit 2
    fi
}
need cmake cmake
need python3 python3
need cmp diffutils
need cat coreutils
[ -x /usr/bin/time ] || { echo "run_benchmarks.sh: /usr/bin/time: not found; install GNU time (Debian: apt-get install time)" >&2; exit 2; }

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DBITEXT_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j 4 --target $targets >/dev/null
exec python3 "$root/bench/run_benchmarks.py" --bin "$build" ${passed[@]+"${passed[@]}"}
