"""bitext.dump, bitext.pack and bitext.check, and the layouts: what the
report items say of their lines, round trips of random records, and the
GIL left free during a long run."""

import sys
import threading

import pytest
from hypothesis import assume, given, settings
from hypothesis import strategies as st

import bitext
from support import build_code_pages, build_layouts, examples_folder, field_of, line_with, record_with

SIZES = list(build_layouts())


class TestLayouts:
    def test_layouts_are_the_registrys(self):
        assert [each.record_size for each in bitext.layouts()] == SIZES
        for each in bitext.layouts():
            expected = [(field["name"], field["offset"], field["width"], field["code_page"] or None)
                        for field in build_layouts()[each.record_size]]
            assert [tuple(field) for field in each.fields] == expected
            assert bitext.layout(each.record_size) == each

    def test_code_pages_are_the_registrys(self):
        assert list(bitext.code_pages()) == build_code_pages()

    @pytest.mark.parametrize("call", [
        lambda: bitext.layout(111),
        lambda: bitext.dump(b"", 111),
        lambda: bitext.pack(b"", 0),
        lambda: bitext.check(b"", -110),
        lambda: bitext.check(b"", 110, "copy"),
    ])
    def test_what_is_no_layout_or_tool(self, call):
        with pytest.raises(ValueError):
            call()

    def test_a_missing_layout_names_those_there_are(self):
        sizes = ", ".join(str(size) for size in SIZES)
        with pytest.raises(ValueError, match=f"the layouts are of {sizes} bytes"):
            bitext.dump(b"", 99)


record_sizes = st.sampled_from(SIZES)


@st.composite
def tables(draw):
    """A layout and a table of it: records of random fields, mostly of
    text that reads back (a NUL-ended text, zeros after it)."""
    size = draw(record_sizes)
    records = []
    for _ in range(draw(st.integers(0, 12))):
        values = {}
        for field in build_layouts()[size]:
            if field["name"] == "flag":
                values["flag"] = bytes([draw(st.sampled_from([0, 1, 1, 7]))])
            elif draw(st.integers(0, 9)) == 0:
                # Any bytes but '|', which would split the value in the text
                # and put the records after it out of step.
                values[field["name"]] = draw(st.binary(min_size=field["width"], max_size=field["width"])).replace(
                    b"|", b"/")
            else:
                text = draw(st.text(st.characters(min_codepoint=0x20, max_codepoint=0xD7A3,
                                                  blacklist_categories=("Cs",), blacklist_characters="|"),
                                    max_size=8))
                code_page = field["code_page"] or None
                data = bitext.encode(text, code_page) if code_page else text.encode("utf-8")
                data = data[:field["width"] - 1]
                # A best fit may be '|' (U+FF5C), which would split the value.
                shown = bitext.decode(data, code_page) if code_page else data.decode("utf-8", "replace")
                values[field["name"]] = b"" if "|" in shown else data
        records.append(record_with(size, values))
    return size, b"".join(records)


class TestRoundTrips:
    @settings(deadline=None)
    @given(tables())
    def test_a_table_dumped_without_report_packs_back(self, case):
        size, table = case
        dumped = bitext.dump(table, size)
        assert dumped.record_count == len(table) // size
        assert dumped.exit_status == 0
        packed = bitext.pack(dumped.text, size)
        if dumped.records_reported == 0:
            assert dumped.report == []
            assert packed.records == table
        else:
            # Each record reported is one that does not come back.
            reported = {item.record for item in dumped.report if item.kind == "loss" and item.record is not None}
            assert len(reported) == dumped.records_reported
            for record in range(dumped.record_count):
                start = record * size
                assert (packed.records[start:start + size] != table[start:start + size]) == (record in reported)
            assert dumped.report[-1].kind == "summary"


# Values of each language column, of no exact code and of one; Japanese
# text in the Korean column, or the other way round, would make pack note
# the whole text and leave those lines out.
JA_VALUES = ["é", "〜", "😀", "\u00a5", "見本", "ア", "abc", ""]
KO_VALUES = ["é", "〜", "😀", "\u00a5", "가", "견본", "abc", ""]


class TestReportItems:
    @settings(deadline=None)
    @given(size=record_sizes, rows=st.lists(st.tuples(st.sampled_from(JA_VALUES), st.sampled_from(KO_VALUES)),
                                            min_size=1, max_size=20))
    def test_a_loss_names_its_line_record_and_field(self, size, rows):
        text = "".join(line_with(size, {"ja_text": ja, "ko_text": ko}) for ja, ko in rows)
        packed = bitext.pack(text, size)
        assume(packed.notes == 0)
        layout = bitext.layout(size)
        fields = {field.name: field for field in layout.fields}
        losses = [item for item in packed.report if item.kind == "loss"]
        named = set()
        for item in losses:
            assert item.message.startswith(f"pack{size}: line {item.line}: {item.field}: ")
            assert item.record == item.line - 1
            named.add((item.record, item.field))
        # Exactly the fields whose text does not come back are named.
        for record, (ja, ko) in enumerate(rows):
            for name, value in (("ja_text", ja), ("ko_text", ko)):
                field = fields[name]
                data = field_of(packed.records[record * size:(record + 1) * size],
                                {"offset": field.offset, "width": field.width})
                back = bitext.decode(data.rstrip(b"\0"), field.code_page)
                assert ((record, name) in named) == (back != value)
        assert packed.records_reported == len({record for record, _ in named})
        if losses:
            assert packed.report[-1].kind == "summary"
            assert packed.report[-1].message.startswith(f"pack{size}: {packed.records_reported} of {len(rows)}")

    @pytest.mark.parametrize("size", SIZES)
    def test_check_reports_every_line_and_a_run_fifty(self, size):
        text = "".join(line_with(size, {"ja_text": f"é{n}"}) for n in range(80))
        checked = bitext.check(text, size)
        packed = bitext.pack(text, size)
        assert [item.line for item in checked.report if item.kind == "loss"] == list(range(1, 81))
        assert [item.line for item in packed.report if item.kind == "loss"] == list(range(1, 51))
        assert checked.exit_status == 1 and packed.exit_status == 0
        assert checked.records_reported == packed.records_reported == 80
        assert bitext.check(bitext.dump(packed.records, size).text, size).exit_status == 0

    @pytest.mark.parametrize("size", SIZES)
    def test_a_table_of_another_layout_gets_one_note(self, size):
        other = next(other for other in SIZES if other != size)
        table = (examples_folder() / f"sample{other}.bin").read_bytes()
        dumped = bitext.dump(table, size)
        notes = [item for item in dumped.report if item.kind == "note"]
        assert [(note.cause, note.line, note.record, note.field) for note in notes] == [
            ("record_layout", 0, None, None)]
        assert dumped.notes == 1
        assert bitext.dump(table, other).notes == 0

    @pytest.mark.parametrize("size", SIZES)
    def test_a_utf16_text_is_refused(self, size):
        packed = bitext.pack(line_with(size, {"ja_text": "見本"}).encode("utf-16"), size)
        assert (packed.refused, packed.records, packed.exit_status) == (True, b"", 1)
        assert [(item.kind, item.cause) for item in packed.report] == [("notice", None)]
        checked = bitext.check(line_with(size, {"ja_text": "見本"}).encode("utf-16"), size)
        assert checked.refused and checked.exit_status == 1


class TestInputs:
    @pytest.mark.parametrize("size", SIZES)
    def test_pack_takes_str_and_bytes_likes(self, size):
        text = line_with(size, {"ja_text": "見本", "ko_text": "견본"}) * 3
        expected = bitext.pack(text.encode("utf-8"), size)
        for given_text in (text, bytearray(text.encode("utf-8")), memoryview(text.encode("utf-8"))):
            assert bitext.pack(given_text, size) == expected
        assert bitext.dump(memoryview(expected.records), size) == bitext.dump(expected.records, size)

    @pytest.mark.parametrize("call", [
        lambda: bitext.dump("records", 110),
        lambda: bitext.check("records", 110, "dump"),
        lambda: bitext.pack(12, 110),
    ])
    def test_what_is_no_input(self, call):
        with pytest.raises(TypeError):
            call()

    def test_the_results_are_named(self):
        result = bitext.pack(line_with(SIZES[0], {"ja_text": "é"}), SIZES[0])
        assert result.report[0]._fields == ("kind", "line", "record", "field", "cause", "message")
        assert result._fields == ("records", "report", "record_count", "records_reported", "notes", "refused",
                                  "exit_status")


def long_table(size):
    one = record_with(size, {"ja_text": bitext.encode("見本の文字列です", 932),
                             "ko_text": bitext.encode("견본 문자열", 949)})
    return one * 200_000


# The long runs the GIL is released for: (name, function, its input).
LONG_RUNS = [
    ("dump", lambda data: bitext.dump(data, SIZES[0]), lambda: long_table(SIZES[0])),
    ("pack", lambda data: bitext.pack(data, SIZES[0]), lambda: bitext.dump(long_table(SIZES[0]), SIZES[0]).text),
    ("decode", lambda data: bitext.decode(data, 932), lambda: long_table(SIZES[0])),
    ("encode", lambda text: bitext.encode(text, 932), lambda: "見本の文字列です" * 1_000_000),
]


@pytest.mark.parametrize("name, run, make_input", LONG_RUNS, ids=[name for name, _, _ in LONG_RUNS])
def test_another_thread_runs_during_a_long_run(name, run, make_input):
    # With a switch interval longer than the test, a thread that holds the
    # GIL keeps it: the main thread, woken by `started`, gets it before the
    # run ends only if the run lets it go.
    data = make_input()
    started = threading.Event()
    finished = threading.Event()

    def worker():
        started.set()
        run(data)
        finished.set()

    interval = sys.getswitchinterval()
    sys.setswitchinterval(100)
    try:
        thread = threading.Thread(target=worker)
        thread.start()
        started.wait()
        finished_when_main_ran = finished.is_set()
        thread.join()
    finally:
        sys.setswitchinterval(interval)
    assert not finished_when_main_ran
