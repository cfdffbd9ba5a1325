"""bitext.decode and bitext.encode: Windows' known conversions, the three
ways with characters that do not convert exactly, Python's error handlers,
round trips, and Python's own codecs as an oracle for the exact codes."""

import codecs
import functools
import threading

import pytest
from hypothesis import given
from hypothesis import strategies as st

import bitext
from support import build_code_pages

CODE_PAGES = build_code_pages()
# Python's codecs of the same code pages, made from the vendor's mapping
# tables without the best fits: where both decode a code exactly, they
# must agree.
PYTHON_CODECS = {932: "cp932", 949: "cp949"}
# The default character of both code pages' encoding.
DEFAULT_BYTE = b"?"


def is_lead_byte(code_page, byte):
    """A lead byte alone is ill-formed: it waits for its second byte."""
    try:
        bitext.decode(bytes([byte]), code_page, "strict")
    except UnicodeDecodeError as error:
        return error.reason.startswith("ill-formed")
    return False


@functools.lru_cache(maxsize=None)
def lead_bytes(code_page):
    return frozenset(byte for byte in range(256) if is_lead_byte(code_page, byte))


@functools.lru_cache(maxsize=None)
def every_code(code_page):
    """Every character's bytes: each single byte but NUL and the lead bytes,
    and each lead byte with each second byte but NUL."""
    leads = lead_bytes(code_page)
    singles = [bytes([byte]) for byte in range(1, 256) if byte not in leads]
    return singles + [bytes([lead, trail]) for lead in sorted(leads) for trail in range(1, 256)]


def converts_exactly(convert, value, code_page):
    try:
        convert(value, code_page, "strict")
    except UnicodeError:
        return False
    return True


@functools.lru_cache(maxsize=None)
def exact_codes(code_page):
    return [code for code in every_code(code_page) if converts_exactly(bitext.decode, code, code_page)]


@functools.lru_cache(maxsize=None)
def inexact_codes(code_page):
    return [code for code in every_code(code_page) if not converts_exactly(bitext.decode, code, code_page)]


def characters_of(data, code_page):
    """The bytes of each character of `data`, as the code page splits them:
    a lead byte takes the byte after it unless that is a NUL."""
    leads = lead_bytes(code_page)
    characters = []
    at = 0
    while at < len(data):
        size = 2 if data[at] in leads and at + 1 < len(data) and data[at + 1] != 0 else 1
        characters.append(data[at:at + size])
        at += size
    return characters


code_pages = st.sampled_from(CODE_PAGES)
texts = st.text(st.one_of(
    st.characters(),
    st.characters(blacklist_categories=()),  # lone surrogates too
    st.characters(min_codepoint=0x3000, max_codepoint=0x9FFF),
    st.characters(min_codepoint=0xAC00, max_codepoint=0xD7A3),
    st.characters(min_codepoint=0xFF00, max_codepoint=0xFFEF),
    st.characters(min_codepoint=0x80, max_codepoint=0x2FFF),
))


@st.composite
def code_page_bytes(draw):
    """A code page, and bytes of it: mostly whole codes, exact or not,
    with any byte among them."""
    code_page = draw(code_pages)
    pieces = st.one_of(st.sampled_from(exact_codes(code_page)), st.sampled_from(inexact_codes(code_page)),
                       st.binary(max_size=3))
    return code_page, b"".join(draw(st.lists(pieces, max_size=30)))


@st.composite
def exact_code_bytes(draw):
    code_page = draw(code_pages)
    return code_page, b"".join(draw(st.lists(st.sampled_from(exact_codes(code_page)), max_size=40)))


class TestWindowsConversions:
    # What Windows gives, from the vendor's best-fit tables and its
    # default characters.
    ENCODINGS = [
        (932, "é", b"e"),                        # a best fit
        (932, "\u00a5", b"\\"),                  # YEN SIGN: the backslash's code
        (932, "\u301c", DEFAULT_BYTE),           # WAVE DASH: none (its twin U+FF5E has one)
        (932, "\U0001f600", DEFAULT_BYTE * 2),   # one default byte for each UTF-16 unit
        (949, "\U0001f600", DEFAULT_BYTE * 2),
        (932, "\u7e8a", b"\xfa\x5c"),            # the IBM code, not the NEC-selected ED40
        (932, "ア", b"\x83\x41"),
        (949, "가", b"\xb0\xa1"),
        (932, "a\udc80b", b"a" + DEFAULT_BYTE + b"b"),  # an unpaired UTF-16 surrogate: one default byte
        (949, "\ud83d\ude00", DEFAULT_BYTE * 2),       # two of them, not one character
    ]
    DECODINGS = [
        (932, b"\xed\x40", "\u7e8a"),            # NEC-selected: the character whose code is FA5C
        (932, b"\x85\x40", "\u30fb"),            # no character: the default U+30FB
        (932, b"ab\x83", "ab\u30fb"),            # a lead byte without its second byte
        (949, b"ab\xb0", "ab?"),                 # 949's default character is '?'
        (932, b"\x83\x41", "ア"),
        (949, b"\xb0\xa1", "가"),
    ]

    @pytest.mark.parametrize("code_page, text, expected", ENCODINGS)
    def test_encode(self, code_page, text, expected):
        assert bitext.encode(text, code_page) == expected
        assert bitext.encode(text, code_page=code_page, errors="bestfit") == expected

    @pytest.mark.parametrize("code_page, data, expected", DECODINGS)
    def test_decode(self, code_page, data, expected):
        assert bitext.decode(data, code_page) == expected

    def test_the_nec_selected_code_decodes_inexactly(self):
        assert bitext.decode(b"\xed\x40") == bitext.decode(b"\xfa\x5c")
        with pytest.raises(UnicodeDecodeError, match="^.*best fit"):
            bitext.decode(b"\xed\x40", 932, "strict")
        assert bitext.decode(b"\xfa\x5c", 932, "strict") == "\u7e8a"

    def test_the_default_code_page_is_932(self):
        assert bitext.encode("ア") == bitext.encode("ア", 932)
        assert bitext.decode(b"\x83\x41") == bitext.decode(b"\x83\x41", 932)


class TestAgainstPythonsCodecs:
    @pytest.mark.parametrize("code_page", CODE_PAGES)
    def test_every_exact_code_decodes_as_pythons_codec_decodes_it(self, code_page):
        python_codec = PYTHON_CODECS[code_page]
        for code in exact_codes(code_page):
            try:
                expected = code.decode(python_codec)
            except UnicodeDecodeError:
                continue  # a code of the best-fit table alone
            assert bitext.decode(code, code_page, "strict") == expected, code

    @pytest.mark.parametrize("code_page", CODE_PAGES)
    def test_a_code_python_decodes_that_is_inexact_is_a_twin(self, code_page):
        # Such a code decodes to the same character, which encodes to its
        # twin, the code the vendor table prefers.
        python_codec = PYTHON_CODECS[code_page]
        for code in inexact_codes(code_page):
            try:
                character = code.decode(python_codec)
            except UnicodeDecodeError:
                continue
            assert bitext.decode(code, code_page) == character
            twin = bitext.encode(character, code_page, "strict")
            assert twin != code and bitext.decode(twin, code_page, "strict") == character


class TestRoundTrips:
    @given(exact_code_bytes())
    def test_exact_codes_come_back(self, case):
        code_page, data = case
        text = bitext.decode(data, code_page, "strict")
        assert bitext.encode(text, code_page, "strict") == data

    @given(code_pages, texts)
    def test_a_text_that_encodes_exactly_comes_back(self, code_page, text):
        if converts_exactly(bitext.encode, text, code_page):
            assert bitext.decode(bitext.encode(text, code_page), code_page, "strict") == text


def strict_error(convert, value, code_page):
    with pytest.raises(UnicodeError) as caught:
        convert(value, code_page, "strict")
    return caught.value


class TestStrict:
    # (convert, code page, input, start, end, the reason's start)
    CASES = [
        (bitext.encode, 932, "abcé", 3, 4, "best fit"),
        (bitext.encode, 932, "ア😀b", 1, 2, "no code"),
        (bitext.encode, 949, "가\u301c", 1, 2, "no code"),
        (bitext.encode, 932, "ア\udc80", 1, 2, "ill-formed"),
        (bitext.encode, 932, "\ud83d\ude00", 0, 1, "ill-formed"),  # two lone surrogates, not a pair
        (bitext.decode, 932, b"ab\xed\x40cd", 2, 4, "best fit"),
        (bitext.decode, 932, b"\x83\x41\x85\x40", 2, 4, "no code"),
        (bitext.decode, 932, b"ab\x83", 2, 3, "ill-formed"),
        (bitext.decode, 932, b"ab\x83\0", 2, 3, "ill-formed"),
        (bitext.decode, 949, b"\xb0\xa1\xb0", 2, 3, "ill-formed"),
    ]

    @pytest.mark.parametrize("convert, code_page, value, start, end, reason", CASES)
    def test_the_error_names_the_first_inexact_character(self, convert, code_page, value, start, end, reason):
        error = strict_error(convert, value, code_page)
        assert isinstance(error, UnicodeDecodeError if convert is bitext.decode else UnicodeEncodeError)
        assert (error.start, error.end) == (start, end)
        assert error.reason.startswith(reason)
        assert error.object == value
        assert error.encoding == bitext.codec_name(code_page)

    @given(code_pages, st.data())
    def test_encode_stops_after_the_exact_start(self, code_page, data):
        exact = [bitext.decode(code, code_page) for code in exact_codes(code_page)]
        start = data.draw(st.text(st.sampled_from(exact), max_size=30))
        bad = data.draw(st.sampled_from(["é", "😀", "\u301c", "\udc80", "\u00a0"]))
        if converts_exactly(bitext.encode, bad, code_page):
            return
        text = start + bad + data.draw(texts)
        error = strict_error(bitext.encode, text, code_page)
        assert (error.start, error.end) == (len(start), len(start) + 1)
        assert error.reason == strict_error(bitext.encode, bad, code_page).reason

    @given(code_pages, st.data())
    def test_decode_stops_after_the_exact_start(self, code_page, data):
        start = b"".join(data.draw(st.lists(st.sampled_from(exact_codes(code_page)), max_size=30)))
        bad = data.draw(st.sampled_from(inexact_codes(code_page)))
        rest = data.draw(st.binary(max_size=10))
        first = strict_error(bitext.decode, bad + rest, code_page)
        error = strict_error(bitext.decode, start + bad + rest, code_page)
        assert (error.start, error.end) == (len(start) + first.start, len(start) + first.end)
        assert error.reason == first.reason

    def test_far_into_a_long_text(self):
        text = "ア" * 300_000 + "é" + "イ" * 10
        error = strict_error(bitext.encode, text, 932)
        assert (error.start, error.end) == (300_000, 300_001)
        data = b"\x83\x41" * 300_000 + b"\xed\x40"
        error = strict_error(bitext.decode, data, 932)
        assert (error.start, error.end) == (600_000, 600_002)


class TestCharacterByCharacter:
    """Each character converts alone: a text converts as its characters
    one by one, each replaced as `errors` says."""

    @given(code_pages, texts)
    def test_encode_bestfit_and_replace(self, code_page, text):
        assert bitext.encode(text, code_page) == b"".join(bitext.encode(c, code_page) for c in text)
        expected = b"".join(bitext.encode(c, code_page) if converts_exactly(bitext.encode, c, code_page)
                            else DEFAULT_BYTE for c in text)
        assert bitext.encode(text, code_page, "replace") == expected

    @given(code_page_bytes())
    def test_decode_bestfit_and_replace(self, case):
        code_page, data = case
        characters = characters_of(data, code_page)
        assert bitext.decode(data, code_page) == "".join(bitext.decode(c, code_page) for c in characters)
        expected = "".join(bitext.decode(c, code_page) if converts_exactly(bitext.decode, c, code_page)
                           else "\ufffd" for c in characters)
        assert bitext.decode(data, code_page, "replace") == expected

    # The handler is called for each character that does not convert, and
    # the conversion goes on where it says (surrogateescape stops before a
    # byte below 0x80, which then starts a character of its own).
    @pytest.mark.parametrize("handler", ["ignore", "backslashreplace", "xmlcharrefreplace", "namereplace",
                                         "surrogateescape", "surrogatepass"])
    @given(code_page=code_pages, text=texts)
    def test_encode_with_pythons_error_handlers(self, handler, code_page, text):
        expected = []
        at = 0
        while at < len(text):
            character = text[at]
            if converts_exactly(bitext.encode, character, code_page):
                expected.append(bitext.encode(character, code_page))
                at += 1
                continue
            try:
                replacement, at = codecs.lookup_error(handler)(
                    UnicodeEncodeError("bitext", text, at, at + 1, "no code"))
            except UnicodeEncodeError:
                with pytest.raises(UnicodeEncodeError):
                    bitext.encode(text, code_page, handler)
                return
            if isinstance(replacement, str):
                replacement = bitext.encode(replacement, code_page, "strict")
            expected.append(replacement)
        assert bitext.encode(text, code_page, handler) == b"".join(expected)

    @pytest.mark.parametrize("handler", ["ignore", "backslashreplace", "surrogateescape", "replace"])
    @given(case=code_page_bytes())
    def test_decode_with_pythons_error_handlers(self, handler, case):
        code_page, data = case
        expected = []
        at = 0
        while at < len(data):
            character = characters_of(data[at:], code_page)[0]
            if converts_exactly(bitext.decode, character, code_page):
                expected.append(bitext.decode(character, code_page))
                at += len(character)
                continue
            try:
                replacement, at = codecs.lookup_error(handler)(
                    UnicodeDecodeError("bitext", data, at, at + len(character), "no code"))
            except UnicodeDecodeError:
                with pytest.raises(UnicodeDecodeError):
                    bitext.decode(data, code_page, handler)
                return
            expected.append(replacement)
        assert bitext.decode(data, code_page, handler) == "".join(expected)

    @given(code_page_bytes())
    def test_surrogateescape_brings_the_bytes_back(self, case):
        code_page, data = case
        try:
            text = bitext.decode(data, code_page, "surrogateescape")
        except UnicodeDecodeError:
            return  # an inexact character with a byte below 0x80, which it cannot hold
        assert bitext.encode(text, code_page, "surrogateescape") == data


class TestOwnErrorHandlers:
    def test_a_handler_may_go_on_elsewhere(self):
        def skip_one_more(error):
            return "<>" if isinstance(error, UnicodeDecodeError) else b"<>", error.end + 1

        codecs.register_error("test_bitext.skip_one_more", skip_one_more)
        assert bitext.encode("aéxb", 932, "test_bitext.skip_one_more") == b"a<>b"
        assert bitext.decode(b"a\xed\x40xb", 932, "test_bitext.skip_one_more") == "a<>b"

    def test_a_handler_may_go_back(self):
        seen = []

        def once_then_restart(error):
            seen.append(error.start)
            return ("", error.end) if len(seen) > 1 else ("", 0)

        codecs.register_error("test_bitext.restart", once_then_restart)
        assert bitext.decode(b"ab\x85\x40c", 932, "test_bitext.restart") == "ababc"
        assert seen == [2, 2]

    @pytest.mark.parametrize("answer, error", [
        ("not a tuple", TypeError),
        (("x", 99), IndexError),
        ((1, 1), TypeError),
    ])
    def test_a_handler_that_answers_wrongly(self, answer, error):
        codecs.register_error("test_bitext.wrong", lambda _: answer)
        with pytest.raises(error):
            bitext.encode("aé", 932, "test_bitext.wrong")
        with pytest.raises(error):
            bitext.decode(b"a\x85\x40", 932, "test_bitext.wrong")

    def test_a_replacement_with_no_code_raises_the_original_error(self):
        codecs.register_error("test_bitext.emoji", lambda error: ("😀", error.end))
        with pytest.raises(UnicodeEncodeError) as caught:
            bitext.encode("abé", 932, "test_bitext.emoji")
        assert (caught.value.start, caught.value.end) == (2, 3)

    def test_an_unknown_handler_name(self):
        with pytest.raises(LookupError):
            bitext.encode("a", 932, "no such handler")
        with pytest.raises(LookupError):
            bitext.decode(b"a", 932, "no such handler")


class TestEdges:
    @pytest.mark.parametrize("code_page", CODE_PAGES)
    @pytest.mark.parametrize("errors", ["strict", "replace", "bestfit", "ignore"])
    def test_empty_input(self, code_page, errors):
        assert bitext.decode(b"", code_page, errors) == ""
        assert bitext.encode("", code_page, errors) == b""

    @pytest.mark.parametrize("code_page", CODE_PAGES)
    @pytest.mark.parametrize("errors", ["strict", "replace", "bestfit"])
    def test_a_nul_converts_to_a_nul(self, code_page, errors):
        text = "ア\0가\0\0z"
        parts = text.split("\0")
        encoded = b"\0".join(bitext.encode(part, code_page, "replace") for part in parts)
        assert bitext.encode(text, code_page, "replace") == encoded
        assert bitext.decode(encoded, code_page, "replace") == "\0".join(
            bitext.decode(part, code_page, "replace") for part in encoded.split(b"\0"))
        assert bitext.encode("\0", code_page, errors) == b"\0"
        assert bitext.decode(b"\0\0", code_page, errors) == "\0\0"

    @pytest.mark.parametrize("code_page", CODE_PAGES)
    def test_long_inputs_convert_whole(self, code_page):
        pieces = ["ア見本", "가나다", "abc", "é", "😀", "\0", "ｱ"]
        chunks = [pieces[n % len(pieces)] * (n % 5) for n in range(200_000)]
        encoded = bitext.encode("".join(chunks), code_page)
        assert encoded == b"".join(bitext.encode(chunk, code_page) for chunk in chunks)
        parts = encoded.split(b"\0")
        assert bitext.decode(encoded, code_page) == "\0".join(bitext.decode(part, code_page) for part in parts)

    @pytest.mark.parametrize("kind", [bytes, bytearray, memoryview])
    def test_any_bytes_like_decodes(self, kind):
        data = b"\x83\x41\xed\x40a"
        assert bitext.decode(kind(data)) == bitext.decode(data)
        with pytest.raises(UnicodeDecodeError) as caught:
            bitext.decode(kind(data), errors="strict")
        assert caught.value.object == data

    def test_conversions_in_threads_at_once(self):
        data = b"\x83\x41\xb0\xa1a" * 100_000
        expected = {code_page: bitext.decode(data, code_page) for code_page in CODE_PAGES}
        results = []

        def convert(code_page):
            for _ in range(3):
                text = bitext.decode(data, code_page)
                results.append(text == expected[code_page] and bitext.decode(bitext.encode(text, code_page),
                                                                              code_page) == text)

        threads = [threading.Thread(target=convert, args=(CODE_PAGES[n % len(CODE_PAGES)],)) for n in range(6)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        assert results == [True] * 18


class TestArguments:
    @pytest.mark.parametrize("code_page", [1252, 0, -932, 2**40, 2**70, True])
    def test_a_code_page_the_library_lacks(self, code_page):
        known = ", ".join(str(number) for number in CODE_PAGES)
        for convert, value in ((bitext.decode, b"a"), (bitext.encode, "a")):
            with pytest.raises(ValueError, match=f"the code pages are {known}$"):
                convert(value, code_page)

    def test_keywords(self):
        assert bitext.decode(data=b"\xb0\xa1", code_page=949, errors="strict") == "가"
        assert bitext.encode(text="가", errors="strict", code_page=949) == b"\xb0\xa1"

    @pytest.mark.parametrize("call", [
        lambda: bitext.decode("text"),
        lambda: bitext.encode(b"bytes"),
        lambda: bitext.decode(),
        lambda: bitext.decode(b"a", 932, "strict", 1),
        lambda: bitext.decode(b"a", 932, data=b"a"),
        lambda: bitext.decode(b"a", page=932),
        lambda: bitext.encode("a", "932"),
        lambda: bitext.encode("a", 932, errors=1),
    ])
    def test_wrong_arguments(self, call):
        with pytest.raises(TypeError):
            call()

    def test_docstrings(self):
        for function in (bitext.decode, bitext.encode):
            assert function.__doc__ and function.__text_signature__
