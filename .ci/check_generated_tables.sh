#!/bin/sh
# Regenerates the code-page tables from the vendor best-fit tables into a
# temporary folder and fails when they differ from the committed
# codepage/tableN.cpp, for each code page N of codepage/code_pages.def.
#
#     .ci/check_generated_tables.sh SOURCE-DIR
#
# SOURCE-DIR holds bestfitN.txt for each of them.
set -eu

me=$(basename "$0")
if [ "$#" -ne 1 ]; then
    echo "usage: $me SOURCE-DIR (the folder with bestfitN.txt for each code page N of codepage/code_pages.def)" >&2
    exit 2
fi
sources=$1
root=$(cd "$(dirname "$0")/.." && pwd)
code_pages=$(python3 "$root/tools/gen_codepage_tables.py" --list)

for cp in $code_pages; do
    if [ ! -f "$sources/bestfit$cp.txt" ]; then
        echo "$me: $sources/bestfit$cp.txt not found" >&2
        exit 2
    fi
done

fresh=$(mktemp -d "${TMPDIR:-/tmp}/bitext-tables.XXXXXX")
trap 'rm -rf "$fresh"' EXIT INT TERM

if ! python3 "$root/tools/gen_codepage_tables.py" --quiet --source-dir "$sources" --output-dir "$fresh"; then
    echo "$me: FAILED: the generator rejected the sources in $sources" >&2
    exit 1
fi

status=0
for cp in $code_pages; do
    committed="$root/codepage/table$cp.cpp"
    if [ ! -f "$committed" ]; then
        echo "$me: FAILED: codepage/table$cp.cpp is missing" >&2
        status=1
    elif ! cmp -s "$fresh/table$cp.cpp" "$committed"; then
        echo "$me: FAILED: codepage/table$cp.cpp differs from what $sources/bestfit$cp.txt gives." >&2
        echo "First differences (--- committed, +++ regenerated):" >&2
        diff -u "$committed" "$fresh/table$cp.cpp" | head -n 40 >&2 || true
        status=1
    fi
done

if [ "$status" -ne 0 ]; then
    echo "$me: regenerate with: cmake --build <build-dir> --target regenerate_tables" \
         "(a build configured with -DBITEXT_TABLE_SOURCES=$sources)" >&2
    echo "$me: or: python3 tools/gen_codepage_tables.py --source-dir $sources --output-dir codepage" >&2
    exit "$status"
fi
echo "$me: the tables of code pages $(echo $code_pages) match $sources"
