#!/bin/sh
# Builds the tools for Windows with MinGW-w64, warnings as errors, and runs
# them under Wine on the sample tables and on a table of awkward records:
# their output must equal that of the native build, byte for byte.
#
#     tools/check_windows_build.sh NATIVE-BUILD-FOLDER
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
native=$1
windows="$root/build-windows"
work=$(mktemp -d)
export WINEDEBUG=-all WINEPREFIX="$work/wine"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT

if ! cmake -S "$root" -B "$windows" -DCMAKE_TOOLCHAIN_FILE="$root/tools/mingw-w64.cmake" \
        -DBITEXT_BUILD_TESTS=OFF -DBITEXT_BUILD_BENCHMARKS=OFF -DBITEXT_WERROR=ON > "$work/configure.log" 2>&1; then
    cat "$work/configure.log" >&2
    exit 1
fi
cmake --build "$windows" -j"$(nproc 2>/dev/null || echo 2)"

# Records holding CR, LF, 0x1A, separators and bytes of every value.
python3 - "$work/awkward.bin" <<'PY'
import random, sys
random.seed(1)
data = bytearray()
for _ in range(2000):
    data += bytes(random.choice([0, 0x0A, 0x0D, 0x1A, 0x7C, random.randrange(256)]) for _ in range(170))
open(sys.argv[1], 'wb').write(data + b'tail')
PY

for layout in 110 170; do
    for table in "$root/examples/sample$layout.bin" "$work/awkward.bin"; do
        "$native/dump$layout" < "$table" > "$work/native.txt"
        "$wine" "$windows/dump$layout.exe" < "$table" > "$work/windows.txt"
        cmp "$work/native.txt" "$work/windows.txt"
        "$native/pack$layout" < "$work/native.txt" > "$work/native.bin"
        # Text through a pipe, records from a file: both kinds of input.
        cat "$work/native.txt" | "$wine" "$windows/pack$layout.exe" > "$work/windows.bin"
        cmp "$work/native.bin" "$work/windows.bin"
    done
done
echo "check_windows_build.sh: the Windows tools write what the native ones write"
