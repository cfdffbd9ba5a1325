#!/bin/sh
# Runs clang-tidy (with the committed .clang-tidy) and cppcheck over every
# source file of the project, tools, tests, benchmarks and fuzz targets,
# the generated code-page tables included, and fails on any finding.
#
#   .ci/static_analysis.sh [BUILD]
#
# BUILD (build-analysis by default) is configured here with clang++ and the
# fuzz targets on, only to write compile_commands.json; nothing is built.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-analysis"}
jobs=$(nproc 2>/dev/null || echo 2)
cd "$root"

CXX=clang++ cmake -S . -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBITEXT_BUILD_FUZZERS=ON >/dev/null
build=$(cd "$build" && pwd)

# The project's own files in the compilation database, once each.
files=$(python3 - "$build/compile_commands.json" "$root" <<'PY'
import json, os, sys
database, root = sys.argv[1], sys.argv[2]
build = os.path.dirname(os.path.abspath(database))
seen = sorted({os.path.normpath(os.path.join(e["directory"], e["file"])) for e in json.load(open(database))})
print("\n".join(f for f in seen if f.startswith(root + os.sep) and not f.startswith(build + os.sep)))
PY
)
count=$(printf '%s\n' "$files" | wc -l)

status=0
logs="$build/clang-tidy-logs"
rm -rf "$logs"
mkdir -p "$logs"
echo "-- clang-tidy on $count files"
printf '%s\n' "$files" | xargs -P "$jobs" -I{} sh -c \
    'clang-tidy -quiet -p "$0" --warnings-as-errors="*" "$1" >"$2/$(echo "$1" | tr / _).log" 2>&1 || echo "$1" >>"$2/failed"' \
    "$build" {} "$logs"
if [ -s "$logs/failed" ]; then
    while read -r file; do
        grep -E '(warning|error):' "$logs/$(echo "$file" | tr / _).log" | sed "s#^$root/##"
    done <"$logs/failed" | sort -u
    echo "clang-tidy: findings in $(wc -l <"$logs/failed") files" >&2
    status=1
fi

# cppcheck, with the rules of the test framework and POSIX. Left out:
# - useStlAlgorithm: it asks for algorithms in place of plain loops, which
#   are the style here;
# - missingIncludeSystem: the system and GoogleTest headers are not
#   analysed, only the project's own.
echo "-- cppcheck on $count files"
mkdir -p "$build/cppcheck"
if ! cppcheck --project="$build/compile_commands.json" --library=googletest --library=posix \
    --enable=warning,style,performance,portability --std=c++20 --inline-suppr \
    --suppress=missingIncludeSystem --suppress=useStlAlgorithm -i"$build" \
    --cppcheck-build-dir="$build/cppcheck" --error-exitcode=1 -j"$jobs" --quiet \
    --template='{file}:{line}: {severity}: {message} [{id}]' 2>"$build/cppcheck.log"; then
    sed "s#^$root/##" "$build/cppcheck.log" | sort -u
    echo "cppcheck: findings" >&2
    status=1
fi
[ "$status" -ne 0 ] || echo "static analysis: no findings"
exit "$status"
