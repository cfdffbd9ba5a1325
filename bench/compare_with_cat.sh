#!/usr/bin/env bash
# Times the tools on a million records against cat of the same input.
#
#   bench/compare_with_cat.sh [build-folder] [records]
#
# The table repeats the bundled sample records; the text is what dump makes
# of it. Uses hyperfine when it is installed, else the shell's time.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
count=${2:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for layout in 110 170; do
    python3 - "$root/examples/sample$layout.bin" "$work/table$layout.bin" "$count" "$layout" <<'PY'
import sys
sample, target, count, size = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
records = open(sample, 'rb').read()
per = len(records) // size
with open(target, 'wb') as out:
    block = records * 1000
    whole, rest = divmod(count, per * 1000)
    for _ in range(whole):
        out.write(block)
    out.write(records * (rest // per) + records[: (rest % per) * size])
PY
    "$build/dump$layout" < "$work/table$layout.bin" > "$work/table$layout.txt"
    "$build/pack$layout" < "$work/table$layout.txt" > "$work/back$layout.bin"
    cmp "$work/table$layout.bin" "$work/back$layout.bin"
    echo "layout $layout: $(wc -c < "$work/table$layout.bin") bytes of records, $(wc -c < "$work/table$layout.txt") bytes of text"
    if command -v hyperfine >/dev/null 2>&1; then
        hyperfine --warmup 1 --runs 5 \
            "cat $work/table$layout.bin > /dev/null" \
            "$build/dump$layout < $work/table$layout.bin > /dev/null" \
            "cat $work/table$layout.txt > /dev/null" \
            "$build/pack$layout < $work/table$layout.txt > /dev/null"
    else
        for command in "cat $work/table$layout.bin" "$build/dump$layout < $work/table$layout.bin" \
                       "cat $work/table$layout.txt" "$build/pack$layout < $work/table$layout.txt"; do
            echo "$command"
            if [ -x /usr/bin/time ]; then
                /usr/bin/time -f "  %e s, %M KiB" sh -c "$command > /dev/null"
            else
                time sh -c "$command > /dev/null"
            fi
        done
    fi
done
