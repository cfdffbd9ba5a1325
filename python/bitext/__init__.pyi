"""Type stubs of the package bitext: code pages 932 and 949 as Windows
converts them, and the tables of the bitext tools."""

from typing import List, NamedTuple, Optional, Tuple, Union

BytesLike = Union[bytes, bytearray, memoryview]

__version__: str
CODEC_PREFIX: str

def decode(data: BytesLike, code_page: int = 932, errors: str = "bestfit") -> str:
    """The text of `data` in the code page, converted as Windows converts it."""

def encode(text: str, code_page: int = 932, errors: str = "bestfit") -> bytes:
    """The bytes of `text` in the code page, converted as Windows converts it."""

class ReportItem(NamedTuple):
    """One line of a tool's report on standard error."""

    kind: str
    line: int
    record: Optional[int]
    field: Optional[str]
    cause: Optional[str]
    message: str

class DumpResult(NamedTuple):
    """What dump gives."""

    text: bytes
    report: List[ReportItem]
    record_count: int
    records_reported: int
    notes: int
    exit_status: int

class PackResult(NamedTuple):
    """What pack gives."""

    records: bytes
    report: List[ReportItem]
    record_count: int
    records_reported: int
    notes: int
    refused: bool
    exit_status: int

class CheckResult(NamedTuple):
    """What --check gives."""

    exit_status: int
    report: List[ReportItem]
    record_count: int
    records_reported: int
    notes: int
    refused: bool

class Field(NamedTuple):
    """A field of a layout."""

    name: str
    offset: int
    width: int
    code_page: Optional[int]

class Layout(NamedTuple):
    """A record layout."""

    record_size: int
    fields: Tuple[Field, ...]

def dump(records: BytesLike, layout: int = 110) -> DumpResult:
    """The interchange text of a table of records, and its report."""

def pack(text: Union[BytesLike, str], layout: int = 110) -> PackResult:
    """The records an interchange text gives, and its report."""

def check(data: Union[BytesLike, str], layout: int = 110, tool: str = "pack") -> CheckResult:
    """What the tool run with --check gives."""

def layout(record_size: int) -> Layout:
    """The layout of records of `record_size` bytes."""

def layouts() -> Tuple[Layout, ...]:
    """Every layout of the library."""

def code_pages() -> Tuple[int, ...]:
    """The code pages the library converts."""

def codec_name(code_page: int) -> str:
    """The name of the codec of a code page: "bitext-932"."""
