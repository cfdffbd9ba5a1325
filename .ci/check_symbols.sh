#!/bin/sh
# Checks the Debian control files of libbitext1 against the shared library
# they describe:
# - the symbols file lists every symbol the library exports, each with its
#   version node (bitext_decode@BITEXT_1, and the node BITEXT_1 itself), and
#   nothing it does not export;
# - the symbols file and the shlibs file name the library's SONAME;
# - the shlibs file asks for the highest version the symbols file names, so
#   that a program linked against the library today gets a dependency on a
#   package that has every function it may use.
# A function added to or removed from the API without its line in the
# symbols file fails here.
#
#     .ci/check_symbols.sh LIBRARY SYMBOLS-FILE [SHLIBS-FILE]
#
# The tools are nm and objdump of binutils (NM and OBJDUMP may name others).
set -eu
library=$1
symbols=$2
shlibs=${3:-}
nm=${NM:-nm}
objdump=${OBJDUMP:-objdump}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "check_symbols.sh: $*" >&2
    exit 1
}

# What the library exports, as name@node: a function's default version
# (name@@node) and the version node itself (an absolute symbol of that
# name); a symbol with no version would be name@Base.
"$nm" -D --defined-only "$library" > "$work/nm"
awk '
    $3 ~ /@@/ { sub(/@@/, "@", $3); print $3; next }
    $3 ~ /@/ { print $3; next }
    $2 == "A" { print $3 "@" $3; next }
    { print $3 "@Base" }
' "$work/nm" | sort > "$work/exported"
[ -s "$work/exported" ] || fail "$library exports no symbol"

# What the symbols file lists: the lines that start with a space, each a
# symbol and the version it first appeared in.
awk '/^ / { print $1 }' "$symbols" | sort > "$work/listed"
if ! cmp -s "$work/exported" "$work/listed"; then
    echo "check_symbols.sh: $symbols does not list what $library exports" >&2
    echo "(< exported only, > listed only):" >&2
    diff "$work/exported" "$work/listed" | grep '^[<>]' >&2 || true
    exit 1
fi
awk '/^ / && NF < 2 { bad = bad " " $1 } END { if (bad != "") { print bad; exit 1 } }' "$symbols" \
    > "$work/unversioned" || fail "$symbols gives no version for:$(cat "$work/unversioned")"

soname=$("$objdump" -p "$library" | awk '$1 == "SONAME" { print $2 }')
[ -n "$soname" ] || fail "$library has no SONAME"
header=$(sed -n 1p "$symbols")
case $header in
    "$soname "*) ;;
    *) fail "$symbols starts with '$header', not with the library's SONAME $soname" ;;
esac

if [ -n "$shlibs" ]; then
    # libbitext.so.1 is "libbitext 1" in a shlibs file.
    name=${soname%%.so.*}
    major=${soname#*.so.}
    line=$(grep -v '^#' "$shlibs" | grep -v '^[[:space:]]*$' | head -n 1)
    case $line in
        "$name $major "*) ;;
        *) fail "$shlibs says '$line', not '$name $major' for the SONAME $soname" ;;
    esac
    newest=$(awk '/^ / { print $2 }' "$symbols" | sort -V | tail -n 1)
    case $line in
        *"(>= $newest)") ;;
        *) fail "$shlibs says '$line': the dependency should be (>= $newest), the newest version in $symbols" ;;
    esac
fi
echo "check_symbols.sh: $symbols lists the $(wc -l < "$work/exported") symbols $soname exports"
