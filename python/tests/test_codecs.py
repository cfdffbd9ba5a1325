"""The codecs bitext-932 and bitext-949, through str.encode, bytes.decode,
codecs and io, equal to bitext.encode and bitext.decode."""

import codecs
import io
import subprocess
import sys

import pytest
from hypothesis import given
from hypothesis import strategies as st

import bitext
from support import build_code_pages

CODE_PAGES = build_code_pages()
ERRORS = ["strict", "replace", "bestfit", "ignore", "backslashreplace"]

code_pages = st.sampled_from(CODE_PAGES)
texts = st.text(st.one_of(st.characters(), st.characters(min_codepoint=0x3000, max_codepoint=0xD7A3)))
# Bytes of either code page: lead bytes (0x81 to 0xFE) often, with what
# follows them.
code_page_data = st.lists(st.one_of(st.integers(0x81, 0xFE), st.integers(0, 0xFF)), max_size=60).map(bytes)


def outcome(call):
    """What a call gives: its value, or its exception's type and arguments."""
    try:
        return call()
    except UnicodeError as error:
        return type(error), error.args


class TestNames:
    @pytest.mark.parametrize("code_page", CODE_PAGES)
    @pytest.mark.parametrize("spelling", ["bitext-{}", "BITEXT-{}", "bitext_{}", "Bitext {}"])
    def test_the_codec_of_each_code_page(self, code_page, spelling):
        assert codecs.lookup(spelling.format(code_page)).name == bitext.codec_name(code_page)

    @pytest.mark.parametrize("name", ["bitext-1252", "bitext-0932", "bitext", "bitext-", "bitext-932x"])
    def test_names_of_no_codec(self, name):
        with pytest.raises(LookupError):
            codecs.lookup(name)


class TestAsTheFunctions:
    @pytest.mark.parametrize("errors", ERRORS)
    @given(code_page=code_pages, text=texts)
    def test_str_encode(self, errors, code_page, text):
        name = bitext.codec_name(code_page)
        assert outcome(lambda: text.encode(name, errors)) == outcome(lambda: bitext.encode(text, code_page, errors))

    @pytest.mark.parametrize("errors", ERRORS)
    @given(code_page=code_pages, data=code_page_data)
    def test_bytes_decode(self, errors, code_page, data):
        name = bitext.codec_name(code_page)
        assert outcome(lambda: data.decode(name, errors)) == outcome(lambda: bitext.decode(data, code_page, errors))

    @given(code_page=code_pages, data=code_page_data)
    def test_the_codecs_errors_are_pythons_strict(self, code_page, data):
        name = bitext.codec_name(code_page)
        assert outcome(lambda: data.decode(name)) == outcome(lambda: bitext.decode(data, code_page, "strict"))
        text = bitext.decode(data, code_page)
        assert outcome(lambda: text.encode(name)) == outcome(lambda: bitext.encode(text, code_page, "strict"))

    @pytest.mark.parametrize("code_page", CODE_PAGES)
    def test_codecs_encode_and_decode(self, code_page):
        name = bitext.codec_name(code_page)
        assert codecs.encode("ア가é", name, "bestfit") == bitext.encode("ア가é", code_page)
        assert codecs.decode(b"\x83\x41\xb0\xa1", name, "replace") == bitext.decode(b"\x83\x41\xb0\xa1", code_page,
                                                                                    "replace")
        assert codecs.lookup(name).encode("ア") == (bitext.encode("ア", code_page, "strict"), 1)
        assert codecs.lookup(name).decode(b"\xb0\xa1") == (bitext.decode(b"\xb0\xa1", code_page, "strict"), 2)


class TestIncremental:
    @given(code_page=code_pages, data=code_page_data, cuts=st.lists(st.integers(0, 60), max_size=8))
    def test_decoding_in_pieces_gives_the_whole(self, code_page, data, cuts):
        decoder = codecs.getincrementaldecoder(bitext.codec_name(code_page))("bestfit")
        bounds = sorted({0, len(data), *(cut for cut in cuts if cut < len(data))})
        text = "".join(decoder.decode(data[start:end]) for start, end in zip(bounds, bounds[1:]))
        text += decoder.decode(b"", final=True)
        assert text == bitext.decode(data, code_page)

    @given(code_page=code_pages, text=texts, cuts=st.lists(st.integers(0, 60), max_size=8))
    def test_encoding_in_pieces_gives_the_whole(self, code_page, text, cuts):
        encoder = codecs.getincrementalencoder(bitext.codec_name(code_page))("replace")
        bounds = sorted({0, len(text), *(cut for cut in cuts if cut < len(text))})
        data = b"".join(encoder.encode(text[start:end]) for start, end in zip(bounds, bounds[1:]))
        assert data + encoder.encode("", final=True) == bitext.encode(text, code_page, "replace")

    @pytest.mark.parametrize("code_page", CODE_PAGES)
    def test_a_last_lead_byte_waits_for_its_second(self, code_page):
        lead, second = bitext.encode("ア" if code_page == 932 else "가", code_page)
        decoder = codecs.getincrementaldecoder(bitext.codec_name(code_page))("strict")
        assert decoder.decode(bytes([0x61, lead])) == "a"
        assert decoder.decode(bytes([second])) == bitext.decode(bytes([lead, second]), code_page)
        assert decoder.decode(bytes([lead])) == ""
        with pytest.raises(UnicodeDecodeError, match="ill-formed"):
            decoder.decode(b"", final=True)

    @pytest.mark.parametrize("code_page", CODE_PAGES)
    def test_text_files(self, code_page, tmp_path):
        name = bitext.codec_name(code_page)
        text = "見本 가나다 abc\n" * 5000
        path = tmp_path / "table.txt"
        with open(path, "w", encoding=name, errors="replace", newline="") as output:
            output.write(text)
        assert path.read_bytes() == bitext.encode(text, code_page, "replace")
        with open(path, encoding=name, errors="replace", newline="") as read:
            assert read.read() == bitext.decode(path.read_bytes(), code_page, "replace")
        data = path.read_bytes()
        # A small buffer, so that many reads end between a character's bytes.
        wrapper = io.TextIOWrapper(io.BufferedReader(io.BytesIO(data), buffer_size=7), encoding=name,
                                   errors="bestfit", newline="")
        assert wrapper.read() == bitext.decode(data, code_page)
        with codecs.open(path, encoding=name, errors="replace") as stream:
            assert stream.read() == bitext.decode(data, code_page, "replace")


class TestTheBestfitName:
    @pytest.mark.parametrize("call", [
        lambda errors: "é".encode("ascii", errors),
        lambda errors: b"a\xff".decode("utf-8", errors),
        lambda errors: "가".encode("cp932", errors),
    ])
    def test_other_codecs_take_it_as_strict(self, call):
        assert outcome(lambda: call("bestfit")) == outcome(lambda: call("strict"))
        assert isinstance(outcome(lambda: call("strict"))[0], type)

    def test_python_dev_mode_accepts_it(self):
        # -X dev checks the name of the errors handler of every encode and decode.
        program = ("import bitext; print(b'\\xed\\x40'.decode('bitext-932', 'bestfit') == bitext.decode(b'\\xed\\x40'),"
                   " 'é'.encode('bitext-932', errors='bestfit'))")
        ran = subprocess.run([sys.executable, "-X", "dev", "-c", program], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, check=False, timeout=60)
        assert (ran.stdout, ran.stderr, ran.returncode) == ("True b'e'\n", "", 0)
