"""Code pages 932 and 949 as Windows converts them, and the tables of the
bitext tools (dump110, pack110, dump170, pack170), from libbitext.

Conversion
    decode(data, code_page=932, errors="bestfit") -> str
    encode(text, code_page=932, errors="bestfit") -> bytes

    errors is "bestfit" (what Windows gives, best fits and default
    characters: the tools convert so), "replace" (U+FFFD decoding, "?"
    encoding, for each character that does not convert exactly), "strict"
    (UnicodeDecodeError or UnicodeEncodeError at the first such character;
    its reason starts with "no code", "best fit" or "ill-formed"), or the
    name of any error handler registered with codecs.register_error
    ("ignore", "backslashreplace", "xmlcharrefreplace", "surrogateescape",
    ...), which is called for each such character as Python's codecs call
    it. A name with no handler raises LookupError. A character converts
    exactly when it converts back to itself: "strict" is stricter than
    Python's cp932 codec, which, for one, decodes the NEC-selected b"\\xed\\x40"
    silently although its character encodes to b"\\xfa\\x5c".

Codecs
    At import, the codecs "bitext-932" and "bitext-949" (one for each code
    page of the library) are registered, so that b.decode("bitext-932") and
    s.encode("bitext-949", errors="bestfit") work, as do open(...,
    encoding="bitext-932") and the incremental codecs. Python normalizes the
    name: "BITEXT 932" and "bitext_932" name the same codec. Their errors
    are those above, with Python's default "strict"; "bestfit" is also
    registered as an error handler name (so that python -X dev accepts it),
    and other codecs given it raise their error, as "strict" does.

Tables
    dump(records, layout=110) -> DumpResult
    pack(text, layout=110) -> PackResult
    check(data, layout=110, tool="pack") -> CheckResult

    A whole table through the tool of that layout, with the report the tool
    writes to standard error as ReportItem tuples, whose message is exactly
    the line the tool writes. The GIL is released while a table runs.

Layouts
    layout(record_size) -> Layout, layouts() -> tuple of Layout,
    code_pages() -> tuple of int.
"""

import codecs as _codecs
import functools as _functools
import re as _re
from typing import List, NamedTuple, Optional, Tuple, Union

from . import _bitext
from ._bitext import decode, encode

__all__ = [
    "CheckResult",
    "DumpResult",
    "Field",
    "Layout",
    "PackResult",
    "ReportItem",
    "check",
    "code_pages",
    "codec_name",
    "decode",
    "dump",
    "encode",
    "layout",
    "layouts",
    "pack",
]

__version__ = _bitext.library_version

BytesLike = Union[bytes, bytearray, memoryview]


class ReportItem(NamedTuple):
    """One line of a tool's report on standard error.

    kind: "loss" (a record or text that does not come back), "note" (a
    likely mistake of an editor), "notice" (about the whole input: why
    pack refuses it) or "summary" (the closing line).
    line: the line of the text it speaks of, from 1, or 0 for none.
    record: the record, from 0, or None.
    field: the field ("ja_text", "ko_text", ...), or None.
    cause: for a note, what it stands for ("record_layout", "encoding",
    "language_columns", "line_ends"), or None.
    message: the line exactly as the tool writes it, without its line end.
    """

    kind: str
    line: int
    record: Optional[int]
    field: Optional[str]
    cause: Optional[str]
    message: str


class DumpResult(NamedTuple):
    """What dump gives: the interchange text (UTF-8, with its byte-order
    mark), the report, the records read, those of them that do not read
    back exactly, the notes, and the tool's exit status."""

    text: bytes
    report: List[ReportItem]
    record_count: int
    records_reported: int
    notes: int
    exit_status: int


class PackResult(NamedTuple):
    """What pack gives: the records, the report, the records written, those
    of them that do not hold exactly what the text says, the notes, whether
    pack refused the input (a UTF-16 save, or no text at all: then nothing
    is written), and the tool's exit status."""

    records: bytes
    report: List[ReportItem]
    record_count: int
    records_reported: int
    notes: int
    refused: bool
    exit_status: int


class CheckResult(NamedTuple):
    """What --check gives: its exit status (0 when nothing is reported,
    else 1), the whole report, with no cap on its lines, and the counts."""

    exit_status: int
    report: List[ReportItem]
    record_count: int
    records_reported: int
    notes: int
    refused: bool


class Field(NamedTuple):
    """A field of a layout: its name, offset and width in bytes, and the
    code page of a language text (else None)."""

    name: str
    offset: int
    width: int
    code_page: Optional[int]


class Layout(NamedTuple):
    """A record layout: its size in bytes, and its fields in the order of
    the record, which is the order of a line's columns."""

    record_size: int
    fields: Tuple[Field, ...]


def _report_items(report):
    return [ReportItem(*item) for item in report]


def _text_bytes(text):
    return text.encode("utf-8") if isinstance(text, str) else text


def dump(records: BytesLike, layout: int = 110) -> DumpResult:
    """The interchange text of a table of records of `layout` bytes, as the
    dump tool of that layout writes it, and its report (at most 50 lines and
    the summary, as the tool writes). ValueError for a layout the library
    lacks."""
    text, report, count, reported, notes, _, status = _bitext.run_table("dump", layout, records, False)
    return DumpResult(text, _report_items(report), count, reported, notes, status)


def pack(text: Union[BytesLike, str], layout: int = 110) -> PackResult:
    """The records of layout `layout` that an interchange text gives, as the
    pack tool of that layout writes them, and its report. `text` is bytes as
    read from a file, or a str, taken as its UTF-8. An input that pack
    refuses is no exception: the result says refused, and the report why."""
    records, report, count, reported, notes, refused, status = _bitext.run_table(
        "pack", layout, _text_bytes(text), False)
    return PackResult(records, _report_items(report), count, reported, notes, refused, status)


def check(data: Union[BytesLike, str], layout: int = 110, tool: str = "pack") -> CheckResult:
    """What the tool ("pack": `data` is text, bytes or str; "dump": `data` is
    records) of layout `layout` run with --check gives: everything read and
    checked, nothing written, every line of the report."""
    if tool == "pack":
        data = _text_bytes(data)
    _, report, count, reported, notes, refused, status = _bitext.run_table(tool, layout, data, True)
    return CheckResult(status, _report_items(report), count, reported, notes, refused)


def layout(record_size: int) -> Layout:
    """The layout of records of `record_size` bytes; ValueError for none."""
    size, fields = _bitext.layout(record_size)
    return Layout(size, tuple(Field(*field) for field in fields))


def layouts() -> Tuple[Layout, ...]:
    """Every layout of the library, in the order of its registry."""
    return tuple(layout(size) for size in _bitext.layout_sizes())


def code_pages() -> Tuple[int, ...]:
    """The code pages the library converts, in the order of its registry."""
    return _bitext.code_page_numbers()


CODEC_PREFIX = "bitext-"


def codec_name(code_page: int) -> str:
    """The name of the codec of a code page: "bitext-932"."""
    return f"{CODEC_PREFIX}{code_page}"


# The name a codec search function is given: lower case, with "-" and " "
# made "_" by Python.
_CODEC_NAME = _re.compile(r"bitext_([1-9][0-9]*)")


def _codec_info(code_page):
    """The CodecInfo of the codec bitext-<code_page>."""
    encode_function = _functools.partial(_bitext.codec_encode, code_page)
    decode_function = _functools.partial(_bitext.codec_decode, code_page)

    def decoded_whole_characters(input, errors, final):
        """(text, bytes decoded) of input but a last lead byte whose second
        byte has not come yet, or of all of input when final."""
        size = len(input) if final else _bitext.whole_characters(code_page, input)
        return _bitext.codec_decode(code_page, input[:size], errors)[0], size

    class IncrementalEncoder(_codecs.IncrementalEncoder):
        """Encodes piece by piece: each character converts alone."""

        def encode(self, input, final=False):
            return _bitext.encode(input, code_page, self.errors)

    class IncrementalDecoder(_codecs.BufferedIncrementalDecoder):
        """Decodes piece by piece, keeping a last lead byte for the next."""

        def _buffer_decode(self, input, errors, final):
            return decoded_whole_characters(input, errors, final)

    class StreamWriter(_codecs.StreamWriter):
        """Writes text as the code page's bytes."""

        def encode(self, input, errors="strict"):
            return encode_function(input, errors)

    class StreamReader(_codecs.StreamReader):
        """Reads the code page's bytes as text; a lead byte whose second
        byte never comes is left unread, as codecs.StreamReader leaves it."""

        def decode(self, input, errors="strict"):
            return decoded_whole_characters(input, errors, False)

    return _codecs.CodecInfo(
        name=codec_name(code_page),
        encode=encode_function,
        decode=decode_function,
        incrementalencoder=IncrementalEncoder,
        incrementaldecoder=IncrementalDecoder,
        streamwriter=StreamWriter,
        streamreader=StreamReader,
    )


def _search_codec(name):
    """The codec search function: bitext-<code page> for each code page of
    the library, else None."""
    found = _CODEC_NAME.fullmatch(name)
    if found is None or not _bitext.has_code_page(int(found.group(1))):
        return None
    return _codec_info(int(found.group(1)))


def _bestfit_elsewhere(error):
    """The error handler "bestfit" for codecs other than bitext's, which
    know no best fit of their own: it raises the error, as "strict" does."""
    raise error


_codecs.register(_search_codec)
try:
    _codecs.lookup_error("bestfit")
except LookupError:
    _codecs.register_error("bestfit", _bestfit_elsewhere)
