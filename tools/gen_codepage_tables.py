#!/usr/bin/env python3
"""Writes codepage/tableN.cpp from Microsoft's best-fit table bestfitN.txt
for each code page N of the registry, codepage/code_pages.def.

    python3 tools/gen_codepage_tables.py --source-dir DIR --output-dir codepage

The output is the same, byte for byte, on every run with the same sources.
The sources are checked on the way in (section counts, lead bytes, duplicate
keys, values the runtime could not hold) and any fault stops the run with a
message naming the file and line; nothing is written then.
"""

import argparse
import hashlib
import os
import re
import sys
import tempfile

# The registry of code pages, one row CODE_PAGE(number, ...) each.
REGISTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "codepage",
                        "code_pages.def")
REGISTRY_ROW = re.compile(r"^CODE_PAGE\(([0-9]+),", re.MULTILINE)

# The command written into each generated file. It names no folder, so that
# the output does not depend on where the sources were read from: DIR is
# whatever folder holds the bestfitN.txt of every code page.
REGENERATE = ("python3 tools/gen_codepage_tables.py "
              "--source-dir DIR --output-dir codepage (DIR: the folder with "
              "bestfitN.txt for each code page N of codepage/code_pages.def)")


def registry_code_pages(path=REGISTRY):
    """The numbers of the registry's code pages, in its order."""
    with open(path, encoding="utf-8") as registry:
        numbers = [int(n) for n in REGISTRY_ROW.findall(registry.read())]
    if not numbers or len(set(numbers)) != len(numbers):
        raise SourceError(f"{path}: no code page, or one twice")
    return numbers

KEYWORDS = ("CODEPAGE", "CPINFO", "MBTABLE", "DBCSRANGE", "DBCSTABLE", "WCTABLE",
            "ENDCODEPAGE")

HEX_TOKEN = re.compile(r"0[xX][0-9a-fA-F]+\Z")
DECIMAL_TOKEN = re.compile(r"[0-9]+\Z")
LEAD_COMMENT = re.compile(rb"LeadByte\s*=\s*0[xX]([0-9a-fA-F]+)")


class SourceError(Exception):
    pass


class BestFitTable:
    """What one best-fit file says, checked for consistency."""

    def __init__(self, path, code_page):
        self.path = path
        self.code_page = code_page
        self.max_char_size = None
        self.byte_default = None
        self.unicode_default = None
        self.singles = {}      # byte -> UTF-16 unit
        self.ranges = []       # (first, last) lead bytes
        self.pairs = {}        # lead -> {trail -> UTF-16 unit}
        self.wide = {}         # UTF-16 unit -> code (<= 0xFF one byte, else lead << 8 | trail)

    def is_lead(self, byte):
        return any(first <= byte <= last for first, last in self.ranges)

    def leads(self):
        return [b for b in range(256) if self.is_lead(b)]


def split_line(raw):
    """Tokens and comment of one line (bytes, without its b'\\n')."""
    if raw.endswith(b"\r"):
        raw = raw[:-1]
    text, _, comment = raw.partition(b";")
    tokens = [t for t in re.split(rb"[ \t]+", text) if t]
    return tokens, comment


def parse_number(token, where):
    if HEX_TOKEN.match(token):
        return int(token, 16)
    if DECIMAL_TOKEN.match(token):
        return int(token, 10)
    raise SourceError(f"{where}: not a number: {token!r}")


class Parser:
    """Reads a best-fit file section by section.

    Each table section declares its number of entries; it takes that many
    data lines and no more. The lead-byte range lines of DBCSRANGE are not
    all at its head: each range line is followed by the DBCSTABLE sections of
    its lead bytes, so a data line seen after a full DBCSTABLE is the next
    range line while ranges are still owed, and an error otherwise."""

    def __init__(self, path, code_page):
        self.table = BestFitTable(path, code_page)
        self.path = path
        self.seen = set()
        self.section = None         # keyword of the open section
        self.header_line = 0
        self.declared = 0           # entries the open section's header declares
        self.found = 0              # entries read for it so far
        self.current_lead = None    # lead byte of the open DBCSTABLE
        self.ranges_declared = None
        self.current_range = None
        self.ended = False

    def fail(self, line_no, message):
        raise SourceError(f"{self.path}:{line_no}: {message}")

    def parse(self, data):
        if not data:
            raise SourceError(f"{self.path}: empty file")
        # Split on b"\n" only: the comments hold raw bytes of the code page,
        # 0x85 among them, which str.splitlines() would take for line breaks.
        for line_no, raw in enumerate(data.split(b"\n"), 1):
            tokens, comment = split_line(raw)
            if not tokens:
                continue
            try:
                words = [t.decode("ascii") for t in tokens]
            except UnicodeDecodeError:
                self.fail(line_no, "non-ASCII byte outside a comment")
            if self.ended:
                self.fail(line_no, "text after ENDCODEPAGE")
            if words[0][0].isalpha() and not HEX_TOKEN.match(words[0]):
                self.keyword(line_no, words, comment)
            else:
                self.data_line(line_no, words)
        if not self.ended:
            self.close_section(len(data.split(b"\n")))
            raise SourceError(f"{self.path}: no ENDCODEPAGE")
        self.check_whole()
        return self.table

    def close_section(self, line_no):
        if self.section in ("MBTABLE", "DBCSTABLE", "WCTABLE") and self.found != self.declared:
            self.fail(line_no, f"{self.section} at line {self.header_line} declares "
                               f"{self.declared} entries but {self.found} follow it")

    def close_ranges(self, line_no):
        if self.ranges_declared is None:
            self.fail(line_no, "no DBCSRANGE section before this point")
        if len(self.table.ranges) != self.ranges_declared:
            self.fail(line_no, f"DBCSRANGE declares {self.ranges_declared} ranges but "
                               f"{len(self.table.ranges)} were found")

    def keyword(self, line_no, words, comment):
        name = words[0]
        if name not in KEYWORDS:
            self.fail(line_no, f"unknown section {name!r}")
        self.close_section(line_no)
        if name != "DBCSTABLE":
            if name in self.seen:
                self.fail(line_no, f"second {name} section")
            self.seen.add(name)
        order = {"CODEPAGE": (), "CPINFO": ("CODEPAGE",), "MBTABLE": ("CPINFO",),
                 "DBCSRANGE": ("MBTABLE",), "DBCSTABLE": ("DBCSRANGE",),
                 "WCTABLE": ("DBCSRANGE",), "ENDCODEPAGE": ("WCTABLE",)}
        for before in order[name]:
            if before not in self.seen:
                self.fail(line_no, f"{name} before {before}")
        if name == "DBCSTABLE" and "WCTABLE" in self.seen:
            self.fail(line_no, "DBCSTABLE after WCTABLE")
        if name == "CODEPAGE" and len(self.seen) != 1:
            self.fail(line_no, "CODEPAGE is not the first section")

        expected_args = {"CODEPAGE": 1, "CPINFO": 3, "MBTABLE": 1, "DBCSRANGE": 1,
                         "DBCSTABLE": 1, "WCTABLE": 1, "ENDCODEPAGE": 0}[name]
        if len(words) - 1 != expected_args:
            self.fail(line_no, f"{name} takes {expected_args} values, found {len(words) - 1}")
        args = [parse_number(w, f"{self.path}:{line_no}") for w in words[1:]]

        self.section = name
        self.header_line = line_no
        self.found = 0
        self.declared = args[0] if args else 0
        table = self.table
        if name == "CODEPAGE":
            if args[0] != table.code_page:
                self.fail(line_no, f"file is for code page {args[0]}, expected {table.code_page}")
        elif name == "CPINFO":
            table.max_char_size, table.byte_default, table.unicode_default = args
            if table.max_char_size != 2:
                self.fail(line_no, f"maximum character size {table.max_char_size}, expected 2")
            if table.byte_default > 0xFF:
                self.fail(line_no, f"default byte 0x{table.byte_default:x} is not one byte")
            if table.unicode_default > 0xFFFF:
                self.fail(line_no, f"Unicode default 0x{table.unicode_default:x} is not one unit")
        elif name == "DBCSRANGE":
            self.ranges_declared = args[0]
            if args[0] == 0:
                self.fail(line_no, "DBCSRANGE declares no ranges")
        elif name == "DBCSTABLE":
            match = LEAD_COMMENT.search(comment)
            if not match:
                self.fail(line_no, "DBCSTABLE without 'LeadByte = 0xNN' in its comment")
            lead = int(match.group(1), 16)
            if self.current_range is None:
                self.fail(line_no, "DBCSTABLE before any lead byte range line")
            first, last = self.current_range
            if not first <= lead <= last:
                self.fail(line_no, f"lead byte 0x{lead:02x} is outside the DBCSRANGE range "
                                   f"0x{first:02x}-0x{last:02x} it follows")
            if lead in table.pairs:
                self.fail(line_no, f"second DBCSTABLE for lead byte 0x{lead:02x}")
            table.pairs[lead] = {}
            self.current_lead = lead
        elif name == "WCTABLE":
            self.close_ranges(line_no)
        elif name == "ENDCODEPAGE":
            self.ended = True

    def data_line(self, line_no, words):
        where = f"{self.path}:{line_no}"
        values = [parse_number(w, where) for w in words]
        section = self.section
        if section in ("MBTABLE", "DBCSTABLE", "WCTABLE") and self.found < self.declared:
            if len(values) != 2:
                self.fail(line_no, f"{section} entry with {len(values)} values, expected 2")
            self.found += 1
            self.entry(line_no, section, *values)
        elif section in ("DBCSRANGE", "DBCSTABLE") and len(self.table.ranges) < self.ranges_declared:
            try:
                self.range_line(line_no, values)
            except SourceError as error:
                if section != "DBCSTABLE":
                    raise
                raise SourceError(f"{error} (or DBCSTABLE at line {self.header_line} declares "
                                  f"{self.declared} entries but more follow it)") from None
        elif section in ("MBTABLE", "DBCSTABLE", "WCTABLE"):
            self.fail(line_no, f"{section} at line {self.header_line} declares "
                               f"{self.declared} entries but more follow it")
        else:
            self.fail(line_no, f"data line where {section or 'no section'} expects none")

    def range_line(self, line_no, values):
        if len(values) != 2:
            self.fail(line_no, f"lead byte range with {len(values)} values, expected 2")
        first, last = values
        if not 0 < first <= last <= 0xFF:
            self.fail(line_no, f"bad lead byte range 0x{first:x}-0x{last:x}")
        for other_first, other_last in self.table.ranges:
            if first <= other_last and other_first <= last:
                self.fail(line_no, "lead byte range overlaps an earlier one")
        self.table.ranges.append((first, last))
        self.current_range = (first, last)

    def entry(self, line_no, section, key, value):
        table = self.table
        if section == "MBTABLE":
            if key > 0xFF:
                self.fail(line_no, f"MBTABLE byte 0x{key:x} is not one byte")
            if value > 0xFFFF:
                self.fail(line_no, f"MBTABLE value 0x{value:x} is not one UTF-16 unit")
            if key in table.singles:
                self.fail(line_no, f"second MBTABLE entry for byte 0x{key:02x}")
            table.singles[key] = value
        elif section == "DBCSTABLE":
            trails = table.pairs[self.current_lead]
            if not 0 < key <= 0xFF:
                self.fail(line_no, f"trail byte 0x{key:x} is not a non-NUL byte")
            if value > 0xFFFF:
                self.fail(line_no, f"DBCSTABLE value 0x{value:x} is not one UTF-16 unit")
            if key in trails:
                self.fail(line_no, f"second entry for 0x{self.current_lead:02x} 0x{key:02x}")
            trails[key] = value
        else:
            if key > 0xFFFF:
                self.fail(line_no, f"WCTABLE unit 0x{key:x} is not one UTF-16 unit")
            if 0xD800 <= key <= 0xDFFF:
                # Every surrogate unit must encode to the default byte; the
                # runtime relies on the table holding none.
                self.fail(line_no, f"WCTABLE maps the surrogate unit 0x{key:04x}")
            if value > 0xFFFF:
                self.fail(line_no, f"WCTABLE value 0x{value:x} is more than two bytes")
            if key in table.wide:
                self.fail(line_no, f"second WCTABLE entry for 0x{key:04x}")
            table.wide[key] = value

    def check_whole(self):
        table = self.table
        where = self.path
        for byte in sorted(table.singles):
            if table.is_lead(byte):
                raise SourceError(f"{where}: MBTABLE maps 0x{byte:02x}, which is a lead byte")
        for unit, code in sorted(table.wide.items()):
            if code <= 0xFF:
                if table.is_lead(code):
                    raise SourceError(f"{where}: WCTABLE maps 0x{unit:04x} to the lone lead "
                                      f"byte 0x{code:02x}")
            else:
                lead, trail = code >> 8, code & 0xFF
                if not table.is_lead(lead) or trail == 0:
                    raise SourceError(f"{where}: WCTABLE maps 0x{unit:04x} to 0x{code:04x}, "
                                      "which is not a lead byte and a non-NUL trail byte")


def read_table(source_dir, code_page):
    path = os.path.join(source_dir, f"bestfit{code_page}.txt")
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as error:
        raise SourceError(f"cannot read {path}: {error.strerror}") from error
    return Parser(path, code_page).parse(data), hashlib.sha256(data).hexdigest()


class Pool:
    """Values of all runs, one after another; a run already present (or
    overlapping the end of what is there) is shared rather than repeated."""

    def __init__(self):
        self.values = []
        self.packed = bytearray()  # the values, two bytes each, for searching

    def place(self, run):
        run = list(run)
        if not run:
            return 0
        packed_run = b"".join(v.to_bytes(2, "big") for v in run)
        at = self.packed.find(packed_run)
        while at >= 0:
            if at % 2 == 0:
                return at // 2
            at = self.packed.find(packed_run, at + 1)
        n = len(run)
        overlap = min(n - 1, len(self.values))
        while overlap > 0 and self.values[-overlap:] != run[:overlap]:
            overlap -= 1
        start = len(self.values) - overlap
        self.values.extend(run[overlap:])
        self.packed += packed_run[2 * overlap:]
        return start


def run_of(entries, fill):
    """(first, values) covering the first to last defined key of {low: value}."""
    if not entries:
        return 0, ()
    first, last = min(entries), max(entries)
    return first, tuple(entries.get(low, fill) for low in range(first, last + 1))


class Layout:
    """The table in the shape of CodePageTable."""

    def __init__(self, table):
        default = table.unicode_default
        self.single_bytes = [default if table.is_lead(b) else table.singles.get(b, default)
                             for b in range(256)]

        self.lead_span = [0] * 256
        self.pair_spans = []            # (first, count, start)
        self.pair_pool = Pool()
        span_number = {}
        for lead in table.leads():
            first, values = run_of(table.pairs.get(lead, {}), default)
            key = (first, values)
            if key not in span_number:
                start = self.pair_pool.place(values)
                self.pair_spans.append((first, len(values), start))
                span_number[key] = len(self.pair_spans)
            self.lead_span[lead] = span_number[key]
        if len(self.pair_spans) > 0xFF:
            raise SourceError(f"{table.path}: {len(self.pair_spans)} distinct lead byte spans "
                              "do not fit lead_span")

        self.wide_spans = []
        self.wide_pool = Pool()
        pages = {}
        for unit, code in table.wide.items():
            pages.setdefault(unit >> 8, {})[unit & 0xFF] = code
        for page in range(256):
            first, values = run_of(pages.get(page, {}), table.byte_default)
            start = self.wide_pool.place(values)
            self.wide_spans.append((first, len(values), start if values else 0))

        if not self.pair_pool.values:
            self.pair_pool.values.append(default)  # keeps the array non-empty
        if not self.wide_pool.values:
            self.wide_pool.values.append(table.byte_default)


def hex_rows(values, width, per_line):
    items = [f"0x{v:0{width}x}," for v in values]
    return ["    " + " ".join(items[i:i + per_line]) for i in range(0, len(items), per_line)]


def span_rows(spans):
    items = [f"{{0x{first:02x}, 0x{count:02x}, 0x{start:04x}}}," for first, count, start in spans]
    return ["    " + " ".join(items[i:i + 4]) for i in range(0, len(items), 4)]


def render(table, digest):
    layout = Layout(table)
    cp = table.code_page
    pairs = sum(len(t) for t in table.pairs.values())
    ranges = ", ".join(f"0x{a:02x}-0x{b:02x}" for a, b in table.ranges)
    out = [
        "// clang-format off",
        f"// Generated by tools/gen_codepage_tables.py from Microsoft's best-fit table "
        f"bestfit{cp}.txt for code page {cp}; regenerate with: {REGENERATE}",
        "// Do not edit by hand; .ci/check_generated_tables.sh tells whether it is current.",
        f"// Source SHA-256: {digest}",
        f"// Holds {len(table.singles)} single-byte characters, lead bytes {ranges} with "
        f"{pairs} defined pairs,",
        f"// and {len(table.wide)} UTF-16 units with their bytes, best-fit mappings included.",
        "// It departs from the vendor table nowhere: every sequence the table leaves",
        f"// undefined decodes to 0x{table.unicode_default:04x} and every unit it leaves out "
        f"encodes to 0x{table.byte_default:02x}.",
        "",
        '#include "codepage/code_pages.h"',
        "",
        "namespace bitext {",
        "namespace {",
        "",
        "const char16_t single_bytes[256] = {",
        *hex_rows(layout.single_bytes, 4, 16),
        "};",
        "",
        "const std::uint8_t lead_span[256] = {",
        *hex_rows(layout.lead_span, 2, 16),
        "};",
        "",
        f"const CodeSpan pair_spans[{len(layout.pair_spans)}] = {{",
        *span_rows(layout.pair_spans),
        "};",
        "",
        f"const char16_t pair_pool[{len(layout.pair_pool.values)}] = {{",
        *hex_rows(layout.pair_pool.values, 4, 12),
        "};",
        "",
        "const CodeSpan wide_spans[256] = {",
        *span_rows(layout.wide_spans),
        "};",
        "",
        f"const std::uint16_t wide_pool[{len(layout.wide_pool.values)}] = {{",
        *hex_rows(layout.wide_pool.values, 4, 12),
        "};",
        "",
        "}  // namespace",
        "",
        f"const CodePageTable table_{cp}{{",
        f"    .code_page = {cp},",
        f"    .unicode_default = 0x{table.unicode_default:04x},",
        f"    .byte_default = 0x{table.byte_default:02x},",
        "    .single_bytes = single_bytes,",
        "    .lead_span = lead_span,",
        "    .pair_spans = pair_spans,",
        "    .pair_pool = pair_pool,",
        "    .wide_spans = wide_spans,",
        "    .wide_pool = wide_pool,",
        "};",
        "",
        "}  // namespace bitext",
        "",
    ]
    summary = (f"code page {cp}: {len(layout.pair_spans)} pair spans, "
               f"{len(layout.pair_pool.values)} pair pool entries, "
               f"{sum(1 for s in layout.wide_spans if s[1])} wide pages, "
               f"{len(layout.wide_pool.values)} wide pool entries")
    return "\n".join(out), summary


def write_file(path, text):
    directory = os.path.dirname(path) or "."
    fd, temporary = tempfile.mkstemp(dir=directory, prefix=".gen-", suffix=".tmp")
    try:
        with os.fdopen(fd, "w", encoding="ascii", newline="\n") as f:
            f.write(text)
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source-dir",
                        help="folder holding bestfitN.txt for each code page N of the registry")
    parser.add_argument("--output-dir",
                        help="folder to write tableN.cpp into")
    parser.add_argument("--list", action="store_true",
                        help="print the registry's code pages, one a line, and write nothing")
    parser.add_argument("--quiet", action="store_true", help="print no summary")
    args = parser.parse_args(argv)

    name = os.path.basename(sys.argv[0])
    try:
        code_pages = registry_code_pages()
        if args.list:
            print("\n".join(str(cp) for cp in code_pages))
            return 0
        if args.source_dir is None or args.output_dir is None:
            parser.error("--source-dir and --output-dir are needed, unless --list is given")
        # Everything is read and checked before anything is written.
        outputs = []
        for cp in code_pages:
            table, digest = read_table(args.source_dir, cp)
            text, summary = render(table, digest)
            outputs.append((os.path.join(args.output_dir, f"table{cp}.cpp"), text, summary))
        if not os.path.isdir(args.output_dir):
            raise SourceError(f"output folder {args.output_dir} does not exist")
        for path, text, summary in outputs:
            write_file(path, text)
            if not args.quiet:
                print(f"{name}: wrote {path} ({summary})")
    except SourceError as error:
        print(f"{name}: error: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
