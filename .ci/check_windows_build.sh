#!/bin/sh
# Builds the tools for Windows with MinGW-w64 and tests them under Wine
# against the portable build:
# - the presets windows-x64 and windows-x64-portable, and windows-x86 and
#   windows-x86-portable when i686-w64-mingw32-g++-posix is installed, all
#   with warnings as errors;
# - each .exe, and bitext.dll, imports system DLLs only, and bitext.dll
#   exports the functions of the header (.ci/check_symbols.sh's list);
# - compare_conversion.exe compares the portable tables with the platform's
#   conversion service call by call; every difference must be one listed in
#   tests/windows/expected_differences.txt (tests/windows/check_differences.py);
# - tests/windows/compare_tools.py runs the same inputs through the native
#   tools and the Windows tools; every difference must be explained;
# - console_messages_test.exe tests how messages reach a console, a file
#   and a pipe; it runs in a terminal that script(1) makes, where Wine gives
#   it a console.
# 32-bit programs need the i386 Wine (package wine32); without it they are
# built but not run. Needs wine64, cmake 3.21 or later, python3 and script
# (util-linux).
#
#     .ci/check_windows_build.sh NATIVE-BUILD-FOLDER
#
# NATIVE-BUILD-FOLDER holds the tools built for this machine
# (cmake -S . -B build && cmake --build build). The Windows builds go to
# build-windows-* beside the sources.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
native=$(cd "$1" && pwd)
work=$(mktemp -d)
export WINEDEBUG=-all WINEPREFIX="$work/wine"
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
wine32=/usr/lib/wine/wine
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
jobs=$(nproc 2>/dev/null || echo 2)

# Builds one preset quietly, showing the log when it fails.
build_preset() {
    if ! { cmake --preset "$1" && cmake --build --preset "$1" -j"$jobs"; } > "$work/build-$1.log" 2>&1; then
        cat "$work/build-$1.log" >&2
        echo "check_windows_build.sh: preset $1 does not build" >&2
        exit 1
    fi
}

# Fails when a program imports a DLL that Windows itself does not provide.
check_imports() {
    for program in "$@"; do
        dlls=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
        for dll in $dlls; do
            case $(echo "$dll" | tr 'A-Z' 'a-z') in
                kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ntdll.dll | api-ms-win-*) ;;
                *) echo "check_windows_build.sh: $program imports $dll, not a system DLL" >&2; exit 1 ;;
            esac
        done
        echo "$(basename "$(dirname "$program")")/$(basename "$program"): imports" $dlls
    done
}

# Fails unless a DLL exports exactly the functions the symbols file of the
# Debian package libbitext1 lists (their names, without the version node).
check_exports() {
    sed -n 's/^ \(bitext_[A-Za-z0-9_]*\)@.*/\1/p' "$root/packaging/libbitext1/symbols" | sort > "$work/listed"
    for dll in "$@"; do
        x86_64-w64-mingw32-objdump -p "$dll" |
            sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' | sort > "$work/exported"
        if ! cmp -s "$work/listed" "$work/exported"; then
            echo "check_windows_build.sh: $dll does not export what packaging/libbitext1/symbols lists:" >&2
            diff "$work/listed" "$work/exported" >&2 || true
            exit 1
        fi
    done
    echo "bitext.dll exports the $(wc -l < "$work/listed") functions of the header"
}

# Runs the differential tests on one pair of builds with one Wine loader.
compare_under_wine() {
    name=$1 wine=$2
    started=$(date +%s)
    service="$root/build-$name" portable="$root/build-$name-portable"
    echo "-- $name: conversion layer, call by call"
    "$wine" "$service/compare_conversion.exe" > "$work/$name-differences.txt"
    python3 "$root/tests/windows/check_differences.py" "$root/tests/windows/expected_differences.txt" \
        "$work/$name-differences.txt"
    echo "-- $name: messages to a console, a file and a pipe"
    # Under script(1) the program's console is a terminal, so it writes its
    # results to a file of their own.
    if ! script -qec "\"$wine\" \"$service/console_messages_test.exe\" \"$work/$name-console.txt\"" /dev/null \
        < /dev/null > "$work/$name-console.log" 2>&1; then
        cat "$work/$name-console.txt" "$work/$name-console.log" >&2 || true
        echo "check_windows_build.sh: $name: console_messages_test.exe failed" >&2
        exit 1
    fi
    cat "$work/$name-console.txt"
    echo "-- $name: whole tools, native against Windows"
    mkdir -p "$work/$name"
    python3 "$root/tests/windows/compare_tools.py" "$native" "$service" "$portable" "$wine" "$work/$name"
    echo "-- $name: run under Wine in $(( $(date +%s) - started )) s"
}

# One Wine server for all runs, started with no standard streams of ours, so
# that a pipe to a tool is closed as soon as the tool ends.
start_wine() {
    mkdir -p "$WINEPREFIX"
    "$wineserver" -p < /dev/null > /dev/null 2>&1
    "$wine64" wineboot < /dev/null > /dev/null 2>&1
}

presets="windows-x64"
if command -v i686-w64-mingw32-g++-posix > /dev/null 2>&1; then
    presets="$presets windows-x86"
else
    echo "check_windows_build.sh: i686-w64-mingw32-g++-posix not found: no 32-bit build"
fi
for preset in $presets; do
    build_preset "$preset"
    build_preset "$preset-portable"
    check_imports "$root/build-$preset"/*.exe "$root/build-$preset"/bitext.dll \
        "$root/build-$preset-portable"/*.exe "$root/build-$preset-portable"/bitext.dll
    check_exports "$root/build-$preset"/bitext.dll "$root/build-$preset-portable"/bitext.dll
done

start_wine
compare_under_wine windows-x64 "$wine64"
case " $presets " in
    *" windows-x86 "*)
        if [ -x "$wine32" ]; then
            compare_under_wine windows-x86 "$wine32"
        else
            echo "check_windows_build.sh: 32-bit Wine ($wine32, package wine32) not installed: 32-bit tools built, not run"
        fi
        ;;
esac
echo "check_windows_build.sh: the Windows tools write what the native ones write, but for the explained differences"
