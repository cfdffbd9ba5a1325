#!/usr/bin/python3
"""A first look at the Python module bitext.

    convert_text.py                  a text to code page 932 and back, and one
                                     line to its 110-byte record and back
    convert_text.py dump SIZE FILE   the table FILE of SIZE-byte records as
                                     interchange text, on standard output
    convert_text.py pack SIZE FILE   the interchange text FILE as records, on
                                     standard output

The report comes as items on standard error, each with what it speaks of.
`dump 110 examples/sample110.bin` writes examples/sample110.txt, as dump110
does.
"""

import sys

import bitext


def print_report(report, out):
    """Each item: its kind, the line, record and field it is about, and the
    line the tool would write."""
    for item in report:
        where = [item.kind]
        if item.line:
            where.append(f"line {item.line}")
        if item.record is not None:
            where.append(f"record {item.record}")
        if item.field is not None:
            where.append(item.field)
        print(f"  [{' '.join(where)}] {item.message}", file=out)


def tour():
    print(f"bitext {bitext.__version__}, code pages {bitext.code_pages()}")
    text = "見本 café"
    encoded = bitext.encode(text, 932)
    print(f"{text!r} in code page 932: {encoded.hex(' ').upper()}")
    print(f"decoded back: {bitext.decode(encoded, 932)!r}")
    # "strict" raises at the first character that does not convert back.
    try:
        bitext.encode(text, 932, errors="strict")
    except UnicodeEncodeError as error:
        print(f"strict: {text[error.start:error.end]!r} at {error.start}: {error.reason}")
    # The module also registers codecs: bytes.decode("bitext-949") works.
    print(f"Korean: {'견본'.encode('bitext-949').hex(' ').upper()}")

    # One line of interchange text, whose U+301C has no code in 932.
    line = "|1|〜見本|견본|A01|Z99-abc|\r\n"
    print(f"packing {line.strip()}")
    packed = bitext.pack(line, 110)
    print_report(packed.report, sys.stdout)
    fields = bitext.layout(110).fields
    ja = next(field for field in fields if field.name == "ja_text")
    ja_bytes = packed.records[ja.offset:ja.offset + ja.width].rstrip(b"\0")
    print(f"ja_text in the record: {ja_bytes.hex(' ').upper()}")
    dumped = bitext.dump(packed.records, 110)
    print_report(dumped.report, sys.stdout)
    # The dump starts with the byte-order mark.
    print(f"dumped back: {dumped.text.decode('utf-8-sig').strip()}")
    return 0


def run_table(role, size, name):
    with open(name, "rb") as file:
        data = file.read()
    result = bitext.dump(data, size) if role == "dump" else bitext.pack(data, size)
    print_report(result.report, sys.stderr)
    if role == "pack" and result.refused:
        return 1
    sys.stdout.buffer.write(result.text if role == "dump" else result.records)
    print(f"convert_text.py: {result.record_count} records, {result.records_reported} of them reported, "
          f"{result.notes} notes", file=sys.stderr)
    return result.exit_status


def main(argv):
    if len(argv) == 1:
        return tour()
    if len(argv) == 4 and argv[1] in ("dump", "pack"):
        return run_table(argv[1], int(argv[2]), argv[3])
    print("usage: convert_text.py [dump|pack RECORD-SIZE FILE]", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
