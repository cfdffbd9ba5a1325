#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the test fixtures.

The seeds are the sample tables in examples/ (their records, the text the
dump tools make of them, the code-page texts of their fields in both
directions) and a few small hand-made cases at the edges of the formats.
They are generated each time the fuzzers run, so none is committed:

    fuzz/make_seed_corpora.py --examples examples --tools build-fuzz --output build-fuzz/corpus

writes one folder per target under the output folder.
"""

import argparse
import pathlib
import subprocess

LAYOUT_110, LAYOUT_170 = 0, 1
CP932, CP949, UTF8 = 0, 1, 2  # the code-page bytes of the conversion targets
TERMINATED, ANY_CAPACITY = 1, 2  # their option bits

# (offset, width) of the language fields: ja_text, ko_text.
LANGUAGE_FIELDS = {110: ((1, 31), (32, 31)), 170: ((52, 51), (1, 51))}


def records_of(table, size):
    return [table[i : i + size] for i in range(0, len(table) - size + 1, size)]


def field_text(record, offset, width):
    field = record[offset : offset + width]
    end = field.find(b"\0")
    return field if end < 0 else field[:end]


def conversion_seed(code_page, options, capacity, text):
    return bytes([code_page, options, capacity & 0xFF, capacity >> 8]) + text


FROM_UTF8 = 2


def whole_text_seed(choice, capacity, text):
    """An input of the whole-text target: code page and direction, capacity, text."""
    return bytes([choice, capacity & 0xFF, (capacity >> 8) & 0xFF]) + text


def utf16(text):
    return text.encode("utf-16-le", "surrogatepass")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--examples", required=True, type=pathlib.Path)
    parser.add_argument("--tools", required=True, type=pathlib.Path, help="the build folder of dump110 and dump170")
    parser.add_argument("--output", required=True, type=pathlib.Path)
    arguments = parser.parse_args()

    seeds = {name: [] for name in ("dump", "pack", "to_wide", "to_multi", "whole_text", "round_trip", "scan")}
    texts = {}
    for size, layout in ((110, LAYOUT_110), (170, LAYOUT_170)):
        table = (arguments.examples / f"sample{size}.bin").read_bytes()
        dumped = subprocess.run(
            [str(arguments.tools / f"dump{size}")], input=table, stdout=subprocess.PIPE, check=True
        ).stdout
        texts[size] = dumped
        seeds["dump"] += [bytes([layout]) + table, bytes([layout]) + table[:size]]
        seeds["pack"] += [bytes([layout]) + dumped, bytes([layout]) + dumped.splitlines(keepends=True)[0]]
        for record in records_of(table, size):
            (ja_offset, ja_width), (ko_offset, ko_width) = LANGUAGE_FIELDS[size]
            for code_page, offset, width in ((CP932, ja_offset, ja_width), (CP949, ko_offset, ko_width)):
                text = field_text(record, offset, width)
                if text:
                    which = 0 if code_page == CP932 else 1
                    seeds["whole_text"].append(whole_text_seed(which, 3 * len(text) + 1, text))
                    seeds["whole_text"].append(whole_text_seed(which, len(text), text))
                    seeds["to_wide"].append(conversion_seed(code_page, TERMINATED, len(text), text))
                    seeds["to_wide"].append(conversion_seed(code_page, 0, len(text) // 2, text))
        for line in dumped.decode("utf-8").splitlines():
            columns = line.split("|")
            for which, column in ((0, columns[2]), (1, columns[3])):
                if column:
                    seeds["whole_text"].append(whole_text_seed(FROM_UTF8 | which, 30, column.encode("utf-8")))
                    seeds["whole_text"].append(whole_text_seed(FROM_UTF8 | which, 5, column.encode("utf-8")))
            for code_page, column in ((CP932, columns[2]), (CP949, columns[3]), (UTF8, line)):
                if column:
                    seeds["to_multi"].append(conversion_seed(code_page, TERMINATED, 2 * len(column), utf16(column)))
                    seeds["to_multi"].append(conversion_seed(code_page, 0, len(column), utf16(column)))
            seeds["to_wide"].append(conversion_seed(UTF8, 0, len(line) // 2, line.encode("utf-8")))
        seeds["round_trip"].append(bytes([layout]) + table[: 4 * size])

    # Hand-made cases: fields with no NUL, lead bytes before a NUL or at the
    # end, line ends and separators, ill-formed UTF-8 and lone surrogates.
    for layout, size in ((LAYOUT_110, 110), (LAYOUT_170, 170)):
        seeds["dump"] += [
            bytes([layout]) + b"\x81" * size,
            bytes([layout]) + b"\x01" + b"\x82\xa0" * ((size - 1) // 2) + b"\x82" * ((size - 1) % 2),
            bytes([layout]) + b"\x01\x0d\x0a\x1a|" * (size // 5) + b"\0" * (size % 5),
            bytes([layout]) + b"\xff" * (size - 1),
        ]
        seeds["pack"] += [
            bytes([layout]) + b"|1|a|b|c|d|\r\n|0|||||\n|7|x\r|y|\x1a|e|\r\r\n",
            bytes([layout]) + b"\xef\xbb\xbf|1|" + "ｶ".encode() * 60 + b"|" + b"\xe3\x81" * 90 + b"|12345678|" + b"L" * 70 + b"|",
            bytes([layout]) + b"|1|" + "😀".encode() * 40 + b"|\0\x80\xff|\r\n|",
            bytes([layout]) + b"|",
        ]
        seeds["round_trip"] += [bytes([layout]) + bytes(range(256)), bytes([layout]) + b"\xff" * 200]
        seeds["scan"] += [b"|\n" + dumped[:300], b"\0|" + table[:300]]
    seeds["to_wide"] += [
        conversion_seed(CP932, 0, 1, b"\x81"),
        conversion_seed(CP932, TERMINATED, 3, b"a\x81\0b"),
        conversion_seed(CP949, 0, 2, b"\x8c\x63\xc7\xd1\xa1"),
        conversion_seed(UTF8, 0, 3, b"\xf0\x9f\x98\x80\xed\xa0\x80\xe3\x81\xc0\xaf"),
        conversion_seed(UTF8, ANY_CAPACITY | TERMINATED, 0xFFFF, b"\xef\xbb\xbfabc"),
    ]
    seeds["whole_text"] += [
        whole_text_seed(0, 8, b"\x81"),
        whole_text_seed(1, 8, b"\x8c\x63\xc7"),
        whole_text_seed(FROM_UTF8, 3, b"\xf0\x9f\x98\x80\xed\xa0\x80\xe3\x81\xc0\xaf"),
        whole_text_seed(FROM_UTF8 | 1, 50, "똠햏뷁쌰".encode() + b"\xe3"),
    ]
    seeds["scan"] += [b"\r\n" + bytes(range(256)), b"\0\0" + b"\0" * 100 + b"\x80", b"aa" + b"a" * 130]
    seeds["to_multi"] += [
        conversion_seed(CP932, 0, 1, utf16("見本") + b"\x00\xd8a\x00"),
        conversion_seed(CP949, 0, 3, utf16("견본\ufffd")),
        conversion_seed(UTF8, 0, 4, utf16("😀") + b"\x00\xdc\x00\xd8"),
        conversion_seed(UTF8, ANY_CAPACITY, 2, utf16("\u00e9\u20ac")),
    ]

    for name, corpus in seeds.items():
        folder = arguments.output / name
        folder.mkdir(parents=True, exist_ok=True)
        for number, seed in enumerate(corpus):
            (folder / f"seed-{number:03d}").write_bytes(seed)


if __name__ == "__main__":
    main()
