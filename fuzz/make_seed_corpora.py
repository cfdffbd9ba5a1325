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
import json
import pathlib
import subprocess

TERMINATED, ANY_CAPACITY = 1, 2  # the option bits of the conversion targets
FROM_UTF8 = 0x80  # the whole-text target's bit for UTF-8 to the code page


class Registries:
    """The layouts and code pages of the build, as its layout_table prints them.

    A layout is chosen by its place in the list (the first byte of a dump,
    pack or round-trip input); a code page of a conversion target by its
    place, UTF-8 coming after them."""

    def __init__(self, tools):
        table = json.loads(subprocess.run([str(tools / "layout_table")], stdout=subprocess.PIPE, check=True).stdout)
        self.layouts = table["layouts"]
        self.code_pages = table["code_pages"]
        self.utf8 = len(self.code_pages)

    def sizes(self):
        return [(place, layout["record_size"]) for place, layout in enumerate(self.layouts)]

    def language_fields(self, place):
        """(code-page byte, offset, width) of a layout's language fields, in record order."""
        return [(self.code_pages.index(f["code_page"]), f["offset"], f["width"])
                for f in self.layouts[place]["fields"] if f["kind"] == "code_page_text"]


def records_of(table, size):
    return [table[i : i + size] for i in range(0, len(table) - size + 1, size)]


def field_text(record, offset, width):
    field = record[offset : offset + width]
    end = field.find(b"\0")
    return field if end < 0 else field[:end]


def conversion_seed(code_page, options, capacity, text):
    return bytes([code_page, options, capacity & 0xFF, capacity >> 8]) + text


def whole_text_seed(choice, capacity, text):
    """An input of the whole-text target: code page and direction, capacity, text."""
    return bytes([choice, capacity & 0xFF, (capacity >> 8) & 0xFF]) + text


def utf16(text):
    return text.encode("utf-16-le", "surrogatepass")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--examples", required=True, type=pathlib.Path)
    parser.add_argument("--tools", required=True, type=pathlib.Path,
                        help="the build folder of the tools and layout_table")
    parser.add_argument("--output", required=True, type=pathlib.Path)
    arguments = parser.parse_args()

    registries = Registries(arguments.tools)
    seeds = {name: [] for name in ("dump", "pack", "to_wide", "to_multi", "whole_text", "round_trip", "scan")}
    texts = {}
    for layout, size in registries.sizes():
        table = (arguments.examples / f"sample{size}.bin").read_bytes()
        dumped = subprocess.run(
            [str(arguments.tools / f"dump{size}")], input=table, stdout=subprocess.PIPE, check=True
        ).stdout
        texts[size] = dumped
        seeds["dump"] += [bytes([layout]) + table, bytes([layout]) + table[:size]]
        seeds["pack"] += [bytes([layout]) + dumped, bytes([layout]) + dumped.splitlines(keepends=True)[0]]
        language_fields = registries.language_fields(layout)
        for record in records_of(table, size):
            for code_page, offset, width in language_fields:
                text = field_text(record, offset, width)
                if text:
                    seeds["whole_text"].append(whole_text_seed(code_page, 3 * len(text) + 1, text))
                    seeds["whole_text"].append(whole_text_seed(code_page, len(text), text))
                    seeds["to_wide"].append(conversion_seed(code_page, TERMINATED, len(text), text))
                    seeds["to_wide"].append(conversion_seed(code_page, 0, len(text) // 2, text))
        for line in dumped.decode("utf-8").splitlines():
            columns = line.split("|")
            # The language columns are the second and third, in the order of
            # the layout's fields.
            language_columns = [(code_page, columns[2 + k]) for k, (code_page, _, _) in enumerate(language_fields)]
            for code_page, column in language_columns:
                if column:
                    seeds["whole_text"].append(whole_text_seed(FROM_UTF8 | code_page, 30, column.encode("utf-8")))
                    seeds["whole_text"].append(whole_text_seed(FROM_UTF8 | code_page, 5, column.encode("utf-8")))
            for code_page, column in language_columns + [(registries.utf8, line)]:
                if column:
                    seeds["to_multi"].append(conversion_seed(code_page, TERMINATED, 2 * len(column), utf16(column)))
                    seeds["to_multi"].append(conversion_seed(code_page, 0, len(column), utf16(column)))
            seeds["to_wide"].append(conversion_seed(registries.utf8, 0, len(line) // 2, line.encode("utf-8")))
        seeds["round_trip"].append(bytes([layout]) + table[: 4 * size])

    # Hand-made cases: fields with no NUL, lead bytes before a NUL or at the
    # end, line ends and separators, ill-formed UTF-8 and lone surrogates.
    japanese, korean, utf8 = registries.code_pages.index(932), registries.code_pages.index(949), registries.utf8
    for layout, size in registries.sizes():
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
        # Texts pack refuses whole, and their near misses that it reads: a
        # dump's line in UTF-16 and UTF-32, marked and unmarked, an unmarked
        # one that does not read as a dump's line, input that is no text (a
        # NUL early on), and a NUL after the first bytes or in a column.
        dump_line = "|0|見本|견본|A01|x|\r\n|1|a|b|c|d|\r\n"
        seeds["pack"] += [bytes([layout]) + dump_line.encode(encoding) for encoding in
                          ("utf-16", "utf-16-le", "utf-16-be", "utf-32", "utf-32-le", "utf-32-be")]
        seeds["pack"] += [
            bytes([layout]) + "|x|a|\r\n".encode("utf-16-le") + dump_line.encode(),
            bytes([layout]) + "|x|a|\r\n".encode("utf-16-be") + dump_line.encode(),
            bytes([layout]) + b"\0",
            bytes([layout]) + b"A\0|0|||||\r\n",
            bytes([layout]) + b"\x1f\x8b\x08\0" + table[:size],
            bytes([layout]) + b"A" + b"x" * 300 + b"\0|1|a|b|c|d|\r\n",
            bytes([layout]) + b"|0|\0a|b\0|\0|d\0e|\r\n",
        ]
        seeds["round_trip"] += [bytes([layout]) + bytes(range(256)), bytes([layout]) + b"\xff" * 200]
        seeds["scan"] += [b"|\n" + dumped[:300], b"\0|" + table[:300]]
    seeds["to_wide"] += [
        conversion_seed(japanese, 0, 1, b"\x81"),
        conversion_seed(japanese, TERMINATED, 3, b"a\x81\0b"),
        conversion_seed(korean, 0, 2, b"\x8c\x63\xc7\xd1\xa1"),
        conversion_seed(utf8, 0, 3, b"\xf0\x9f\x98\x80\xed\xa0\x80\xe3\x81\xc0\xaf"),
        conversion_seed(utf8, ANY_CAPACITY | TERMINATED, 0xFFFF, b"\xef\xbb\xbfabc"),
    ]
    seeds["whole_text"] += [
        whole_text_seed(japanese, 8, b"\x81"),
        whole_text_seed(korean, 8, b"\x8c\x63\xc7"),
        whole_text_seed(FROM_UTF8 | japanese, 3, b"\xf0\x9f\x98\x80\xed\xa0\x80\xe3\x81\xc0\xaf"),
        whole_text_seed(FROM_UTF8 | korean, 50, "똠햏뷁쌰".encode() + b"\xe3"),
    ]
    seeds["scan"] += [b"\r\n" + bytes(range(256)), b"\0\0" + b"\0" * 100 + b"\x80", b"aa" + b"a" * 130]
    seeds["to_multi"] += [
        conversion_seed(japanese, 0, 1, utf16("見本") + b"\x00\xd8a\x00"),
        conversion_seed(korean, 0, 3, utf16("견본\ufffd")),
        conversion_seed(utf8, 0, 4, utf16("😀") + b"\x00\xdc\x00\xd8"),
        conversion_seed(utf8, ANY_CAPACITY, 2, utf16("\u00e9\u20ac")),
    ]

    for name, corpus in seeds.items():
        folder = arguments.output / name
        folder.mkdir(parents=True, exist_ok=True)
        for number, seed in enumerate(corpus):
            (folder / f"seed-{number:03d}").write_bytes(seed)


if __name__ == "__main__":
    main()
