"""The module against the build's tools, run as programs: the conversion
of a language field, and whole tables with their reports."""

import zlib

import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import bitext
from support import (BYTE_ORDER_MARK, build_layouts, examples_folder, field_of, language_fields, line_with,
                     record_with, run_tool, stderr_lines)

TOOL_SETTINGS = settings(max_examples=60, deadline=None, suppress_health_check=[HealthCheck.too_slow])

# Characters of a value: from the whole of Unicode and, more often, from the
# blocks the two code pages hold. A '|' splits a column, CR and LF end a
# line (the dump writes each line break as CR LF), a NUL ends a field, and a
# lone surrogate has no UTF-8: none of these can stand in a value as itself.
NOT_IN_A_VALUE = "|\r\n\0"
value_characters = st.one_of(
    st.characters(blacklist_categories=("Cs",), blacklist_characters=NOT_IN_A_VALUE),
    st.characters(min_codepoint=0x3000, max_codepoint=0x30FF),   # CJK punctuation, kana
    st.characters(min_codepoint=0x4E00, max_codepoint=0x9FFF),   # CJK ideographs
    st.characters(min_codepoint=0xAC00, max_codepoint=0xD7A3),   # Hangul syllables
    st.characters(min_codepoint=0xFF00, max_codepoint=0xFFEF),   # full-width and half-width forms
    st.characters(min_codepoint=0x80, max_codepoint=0x24FF, blacklist_categories=("Cs",)),
)
# Fifteen characters take at most 30 bytes in either code page (one with
# no code takes one default byte for each UTF-16 unit, two at most), so a
# text of them always fits its field whole.
field_texts = st.text(value_characters, max_size=15)
# Bytes of a field: up to its width less the NUL that ends it, no NUL, and
# no CR or LF (each line break is written as CR LF).
field_bytes = st.binary(max_size=30).map(lambda data: data.translate(None, b"\0\r\n"))


@pytest.mark.parametrize("size, field", language_fields(),
                         ids=[f"{size}-{field['name']}" for size, field in language_fields()])
class TestConversionAsTheTools:
    @TOOL_SETTINGS
    @given(texts=st.lists(field_texts, min_size=1, max_size=40))
    def test_encode_gives_the_field_that_pack_writes(self, size, field, texts):
        lines = "".join(line_with(size, {field["name"]: text}) for text in texts)
        packed = run_tool(f"pack{size}", lines.encode("utf-8"))
        assert packed.returncode == 0, stderr_lines(packed)
        records = [packed.stdout[at:at + size] for at in range(0, len(packed.stdout), size)]
        assert len(records) == len(texts)
        for text, record in zip(texts, records):
            expected = bitext.encode(text, field["code_page"])
            assert field_of(record, field) == expected.ljust(field["width"], b"\0"), text

    @TOOL_SETTINGS
    @given(values=st.lists(field_bytes, min_size=1, max_size=40))
    def test_decode_gives_the_column_that_dump_writes(self, size, field, values):
        table = b"".join(record_with(size, {field["name"]: value}) for value in values)
        dumped = run_tool(f"dump{size}", table)
        assert dumped.returncode == 0, stderr_lines(dumped)
        lines = dumped.stdout[len(BYTE_ORDER_MARK):].split(b"\r\n")
        assert lines[-1] == b""
        assert len(lines) == len(values) + 1
        for value, line in zip(values, lines):
            expected = line_with(size, {field["name"]: bitext.decode(value, field["code_page"])})
            assert line + b"\r\n" == expected.encode("utf-8"), value


def sample(name):
    return (examples_folder() / name).read_bytes()


def lossy_text(size):
    """An interchange text with losses, notes and text passed over, in the
    columns of the layout of `size`."""
    lines = [
        line_with(size, {"ja_text": "café", "ko_text": "〜"}),
        line_with(size, {"ja_text": "見本", "ko_text": "견본", "short_text": "A01"}, flag="2"),
        "text before the line" + line_with(size, {"ja_text": "😀" * 3, "long_text": "x" * 80}),
        line_with(size, {"ja_text": "a|b"}),
        line_with(size, {"ko_text": "\u00a5" + "가" * 20}),
    ]
    return "".join(lines).encode("utf-8")


def many_losses_text(size):
    """More loss lines than a run writes (the cap of the report)."""
    return "".join(line_with(size, {"ja_text": f"é{n}"}) for n in range(80)).encode("utf-8")


def table_cases():
    """(tool, layout, input) for each run compared with the tool's."""
    cases = []
    for size in build_layouts():
        other = next(other for other in build_layouts() if other != size)
        cases += [
            ("dump", size, sample(f"sample{size}.bin")),
            ("pack", size, sample(f"sample{size}.txt")),
            ("pack", size, lossy_text(size)),
            ("pack", size, many_losses_text(size)),
            ("pack", size, lossy_text(size).replace(b"\r\n", b"\r")),
            ("pack", size, "|0|見本|견본|||\r\n".encode("utf-16")),
            ("pack", size, "|0|見本です|ミホン|||\r\n".encode("cp932") * 3),
            ("pack", size, b""),
            ("dump", size, sample(f"sample{other}.bin")),
            ("dump", size, sample(f"sample{size}.bin")[:-7]),
            ("dump", size, b"\x01" * (3 * size)),
            ("dump", size, b""),
        ]
    return cases


def case_id(case):
    tool, size, data = case
    return f"{tool}{size}-{len(data)}-bytes-{zlib.crc32(data):08x}"


@pytest.mark.parametrize("case", table_cases(), ids=case_id)
class TestTablesAsTheTools:
    def test_the_run_gives_the_tools_output_report_and_status(self, case):
        tool, size, data = case
        ran = run_tool(f"{tool}{size}", data)
        result = bitext.dump(data, size) if tool == "dump" else bitext.pack(data, size)
        assert (result.text if tool == "dump" else result.records) == ran.stdout
        assert [item.message for item in result.report] == stderr_lines(ran)
        assert result.exit_status == ran.returncode

    def test_check_gives_what_the_tools_check_gives(self, case):
        tool, size, data = case
        ran = run_tool(f"{tool}{size}", data, "--check")
        result = bitext.check(data, size, tool)
        assert ran.stdout == b""
        assert [item.message for item in result.report] == stderr_lines(ran)
        assert result.exit_status == ran.returncode
