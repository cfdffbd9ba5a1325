// The conversion layer held to the behaviour of the Windows conversion
// service: the calling contract, the replacement rules of each direction,
// and what a too-small output buffer ends up holding.
#include "codepage/code_pages.h"
#include "codepage/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "test_support.h"

namespace bitext {
namespace {

using namespace std::string_literals;
using ::bitext::testing::bytes;
using ::bitext::testing::hex_dump;

constexpr unsigned cp932 = 932;
constexpr unsigned cp949 = 949;
constexpr unsigned utf8 = 65001;

// Length -1: the input runs up to and including its NUL.
constexpr int to_nul = -1;

// What an output unit holds until the conversion writes it. Both are real
// characters too (0xCCCC is a Hangul syllable in 949), so a check for the
// sentinel only looks past what a call should have written.
constexpr char byte_sentinel = static_cast<char>(0xCC);
constexpr char16_t wide_sentinel = 0xCCCC;

// Room past the capacity given to a call, to catch writes beyond it.
constexpr std::size_t spare = 8;

std::u16string units(std::initializer_list<int> values)
{
    std::u16string result;
    for (int value : values)
        result.push_back(static_cast<char16_t>(value));
    return result;
}

// "0041 30fb ..." for failure messages.
std::string hex16(const std::u16string& text)
{
    std::string out;
    char piece[8];
    for (char16_t unit : text) {
        (void)std::snprintf(piece, sizeof piece, "%04x ", static_cast<unsigned>(unit));
        out += piece;
    }
    return out.empty() ? "(empty)" : out;
}

// Both arguments appear twice, so a failing check evaluates them again for the message: when
// actual is a call of decode(), the conversion and its own checks run a second time. The macro
// ends in an open stream expression, which lets decode() append more text with <<.
#define EXPECT_UNITS(expected, actual)                                                                       \
    EXPECT_EQ(expected, actual) << "expected: " << ::bitext::hex16(expected) << "\n"                         \
                                << "actual:   " << ::bitext::hex16(actual)

// The length argument for `input`: its size, or -1 to run to its NUL
// (a std::string keeps one after its contents).
template <typename Text>
int length_of(const Text& input, bool nul_ended)
{
    return nul_ended ? to_nul : static_cast<int>(input.size());
}

template <typename Unit>
constexpr Unit sentinel_of()
{
    if constexpr (sizeof(Unit) == 1)
        return byte_sentinel;
    else
        return wide_sentinel;
}

// One call into a buffer of `capacity` units plus spare room, all holding
// the sentinel beforehand.
template <typename Unit>
struct Conversion {
    int result = 0;
    std::basic_string<Unit> buffer;  // all of it, spare room included
};

// The buffer is larger than the call is told: with capacity 4 it has 12 units, and the last eight
// must come back as sentinels. With capacity 0 the pointer still isn't null, which makes this a
// size query with a real output. A negative capacity must not come here, since the cast to size_t
// would make it huge; tests of that case call the functions directly. Unit has to be named by the
// caller, since nothing in the arguments gives it away.
template <typename Unit, typename Call>
Conversion<Unit> convert_into(Call call, int capacity)
{
    Conversion<Unit> out;
    out.buffer.assign(static_cast<std::size_t>(capacity) + spare, sentinel_of<Unit>());
    out.result = call(out.buffer.data(), capacity);
    return out;
}

Conversion<char16_t> to_wide(unsigned code_page, const std::string& input, int length, int capacity)
{
    return convert_into<char16_t>(
        [&](char16_t* output, int room) {
            return multi_byte_to_wide_char(code_page, 0, input.c_str(), length, output, room);
        },
        capacity);
}

Conversion<char> to_bytes(unsigned code_page, const std::u16string& input, int length, int capacity)
{
    return convert_into<char>(
        [&](char* output, int room) {
            return wide_char_to_multi_byte(code_page, 0, input.c_str(), length, output, room);
        },
        capacity);
}

// The buffer with its first `written` units as expected and every unit
// after them still the sentinel.
template <typename Unit>
std::basic_string<Unit> expected_buffer(const std::basic_string<Unit>& written, std::size_t size)
{
    // A written text longer than size would be cut here and hide part of the expectation, so size
    // is the whole buffer's, spare room included. For "A" and size 12 the result is the letter and
    // eleven sentinels, and a single comparison then covers both what was written and what was
    // left alone.
    std::basic_string<Unit> buffer = written;
    buffer.resize(size, sentinel_of<Unit>());
    return buffer;
}

// Converts with ample room and checks what any successful conversion must
// satisfy: nothing is written past the result, and a size query, with a
// null output or with a real one it must leave alone, gives the same.
// Returns the converted text.
std::u16string decode(unsigned code_page, const std::string& input, int length)
{
    // Decoding gives at most one unit per byte, and -1 adds one for the NUL. "AB" needs three
    // units at most and gets six; an empty text needs one and gets two.
    const int room = static_cast<int>(input.size()) * 2 + 2;
    const auto got = to_wide(code_page, input, length, room);
    const auto query = to_wide(code_page, input, length, 0);
    const std::size_t count = static_cast<std::size_t>(std::max(got.result, 0));
    std::u16string text = got.buffer.substr(0, count);
    EXPECT_GT(got.result, 0) << "input:\n" << hex_dump(input);
    // Compares all of the buffer with the text it begins with and sentinels after that. The text
    // comes from the buffer itself, so this can only find stray writes; whether the text is right
    // is left to the caller.
    EXPECT_UNITS(expected_buffer(text, got.buffer.size()), got.buffer) << "\nwritten past the result";
    EXPECT_EQ(query.result, got.result) << "size query; input:\n" << hex_dump(input);
    EXPECT_UNITS(expected_buffer(u""s, spare), query.buffer) << "\na size query wrote";
    EXPECT_EQ(multi_byte_to_wide_char(code_page, 0, input.c_str(), length, nullptr, 0), got.result);
    return text;
}

std::string encode(unsigned code_page, const std::u16string& input, int length)
{
    // UTF-8 needs at most three bytes for one unit, and four for a surrogate pair, which is two
    // units; 932 and 949 need at most two. Four per unit and four more for the NUL are therefore
    // enough: u"A" gets eight bytes.
    const int room = static_cast<int>(input.size()) * 4 + 4;
    const auto got = to_bytes(code_page, input, length, room);
    const auto query = to_bytes(code_page, input, length, 0);
    const std::size_t count = static_cast<std::size_t>(std::max(got.result, 0));
    std::string text = got.buffer.substr(0, count);
    EXPECT_GT(got.result, 0) << "input: " << hex16(input);
    EXPECT_BYTES(expected_buffer(text, got.buffer.size()), got.buffer) << "written past the result";
    EXPECT_EQ(query.result, got.result) << "size query; input: " << hex16(input);
    EXPECT_BYTES(expected_buffer(""s, spare), query.buffer) << "a size query wrote";
    EXPECT_EQ(wide_char_to_multi_byte(code_page, 0, input.c_str(), length, nullptr, 0), got.result);
    return text;
}

// Bytes from "8c a9 96 7b".
std::string from_hex(const std::string& text)
{
    // Digits must come in pairs, with blanks only between pairs, because two characters are taken
    // at a time: "8c a9" gives 0x8C and 0xA9. std::stoi throws on a pair such as "zz", which fails
    // the test.
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// States the lead byte ranges apart from the library's tables, so that the exhaustive tests don't
// check the tables against themselves. 932 has a gap from 0xA0 to 0xDF, filled by single bytes:
// 0xB1 is a katakana there but a lead byte in 949. Any code page other than 932 is answered as
// 949, so UTF-8 must not be asked about.
bool is_lead_byte(unsigned code_page, unsigned byte)
{
    if (code_page == cp932)
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    return byte >= 0x81 && byte <= 0xFE;
}

// What a byte sequence without a character turns into: the katakana middle dot U+30FB for 932, a
// question mark for 949. Encoding differs: there both code pages fall back to '?'.
char16_t unicode_default(unsigned code_page)
{
    return code_page == cp932 ? char16_t{0x30FB} : char16_t{0x003F};
}

// ---------------------------------------------------------------------------
// The calling contract

TEST(CodepageContract, UnsupportedCodePagesGiveZeroAndWriteNothing)
{
    const std::string narrow = "AB";
    const std::u16string wide = u"AB";
    for (unsigned code_page : {0u, 1u, 2u, 3u, 42u, 437u, 850u, 936u, 950u, 1200u, 1201u, 1252u, 20932u,
             51949u, 65000u, 65002u, 0xFFFFFFFFu}) {
        if (code_page_of(code_page) != nullptr)
            continue;  // a code page of the registry is supported
        SCOPED_TRACE(code_page);
        EXPECT_EQ(multi_byte_to_wide_char(code_page, 0, narrow.c_str(), to_nul, nullptr, 0), 0);
        EXPECT_EQ(wide_char_to_multi_byte(code_page, 0, wide.c_str(), to_nul, nullptr, 0), 0);
        const auto decoded = to_wide(code_page, narrow, to_nul, 4);
        EXPECT_EQ(decoded.result, 0);
        EXPECT_UNITS(expected_buffer(u""s, 4 + spare), decoded.buffer);
        const auto encoded = to_bytes(code_page, wide, to_nul, 4);
        EXPECT_EQ(encoded.result, 0);
        EXPECT_BYTES(expected_buffer(""s, 4 + spare), encoded.buffer);
    }
}

TEST(CodepageContract, NonZeroFlagsGiveZeroAndWriteNothing)
{
    const std::string narrow = "AB";
    const std::u16string wide = u"AB";
    for (unsigned code_page : {cp932, cp949, utf8}) {
        // Every value goes to both directions, whichever of them gives the bit a meaning on
        // Windows. The contract allows flags of 0 only; a nonzero value has to fail rather than be
        // ignored, or a caller would believe that it had been obeyed.
        for (unsigned flags : {0x1u, 0x2u, 0x4u, 0x8u, 0x80u, 0x200u, 0x400u, 0x800u, 0x80000000u}) {
            SCOPED_TRACE(
                ::testing::Message() << "code page " << code_page << ", flags 0x" << std::hex << flags);
            EXPECT_EQ(multi_byte_to_wide_char(code_page, flags, narrow.c_str(), to_nul, nullptr, 0), 0);
            EXPECT_EQ(wide_char_to_multi_byte(code_page, flags, wide.c_str(), to_nul, nullptr, 0), 0);
            std::u16string wide_out(4, wide_sentinel);
            EXPECT_EQ(
                multi_byte_to_wide_char(code_page, flags, narrow.c_str(), to_nul, wide_out.data(), 4), 0);
            EXPECT_UNITS(std::u16string(4, wide_sentinel), wide_out);
            std::string narrow_out(4, byte_sentinel);
            EXPECT_EQ(
                wide_char_to_multi_byte(code_page, flags, wide.c_str(), to_nul, narrow_out.data(), 4), 0);
            EXPECT_BYTES(std::string(4, byte_sentinel), narrow_out);
        }
    }
}

TEST(CodepageContract, RejectedArgumentsGiveZero)
{
    const std::string narrow = "AB";
    const std::u16string wide = u"AB";
    char16_t wide_out[4] = {};
    char narrow_out[4] = {};
    for (unsigned code_page : {cp932, cp949, utf8}) {
        SCOPED_TRACE(code_page);
        // A null input.
        EXPECT_EQ(multi_byte_to_wide_char(code_page, 0, nullptr, to_nul, wide_out, 4), 0);
        // A null input is refused whatever the length says, even in a size query, where the output
        // isn't involved. Length -1 matters in particular, because it would send the function
        // looking for a NUL behind the null pointer.
        EXPECT_EQ(multi_byte_to_wide_char(code_page, 0, nullptr, 2, nullptr, 0), 0);
        EXPECT_EQ(wide_char_to_multi_byte(code_page, 0, nullptr, to_nul, narrow_out, 4), 0);
        EXPECT_EQ(wide_char_to_multi_byte(code_page, 0, nullptr, 2, nullptr, 0), 0);
        // Input lengths of 0 and below -1.
        for (int length : {0, -2, -100}) {
            SCOPED_TRACE(length);
            EXPECT_EQ(multi_byte_to_wide_char(code_page, 0, narrow.c_str(), length, wide_out, 4), 0);
            EXPECT_EQ(multi_byte_to_wide_char(code_page, 0, narrow.c_str(), length, nullptr, 0), 0);
            EXPECT_EQ(wide_char_to_multi_byte(code_page, 0, wide.c_str(), length, narrow_out, 4), 0);
            EXPECT_EQ(wide_char_to_multi_byte(code_page, 0, wide.c_str(), length, nullptr, 0), 0);
        }
        // A negative capacity, and a null output with room claimed.
        EXPECT_EQ(multi_byte_to_wide_char(code_page, 0, narrow.c_str(), to_nul, wide_out, -1), 0);
        EXPECT_EQ(wide_char_to_multi_byte(code_page, 0, wide.c_str(), to_nul, narrow_out, -1), 0);
        // A null output is valid with capacity 0 only, as a size query. With 4 units claimed there
        // is nowhere to write them, so the call must fail instead of falling back to a query.
        EXPECT_EQ(multi_byte_to_wide_char(code_page, 0, narrow.c_str(), to_nul, nullptr, 4), 0);
        EXPECT_EQ(wide_char_to_multi_byte(code_page, 0, wide.c_str(), to_nul, nullptr, 4), 0);
    }
}

// How much of the input is converted and what the result counts; decode()
// and encode() also hold the size query to the same count.
TEST(CodepageContract, InputLengthDecidesWhatIsConvertedAndCounted)
{
    struct NarrowInput {
        const char* what;
        unsigned code_page;
        std::string input;
        int length;
        std::u16string expected;
    };
    // The s suffix on an expected text keeps a NUL written in it; without it the constructor would
    // stop at that NUL. Lengths count input bytes: in "aあ😀" they are 1 + 3 + 4 = 8, which decode
    // to 1 + 1 + 2 = 4 units. The length of 3 for B0 DF BA BB leaves BA without its trail byte,
    // and a question mark takes its place.
    const NarrowInput decode_cases[] = {
        {"-1 converts and counts the NUL", cp932, "AB", to_nul, u"AB\0"s},
        {"-1 on an empty text gives the NUL alone", cp932, "", to_nul, u"\0"s},
        {"-1 stops at the first NUL", cp932, "A\0B"s, to_nul, u"A\0"s},
        {"an explicit length counts no terminator", cp932, "AB", 2, u"AB"},
        {"an explicit length may take the NUL in", cp932, "AB\0"s, 3, u"AB\0"s},
        {"an explicit length stops short of the rest", cp932, "ABC", 2, u"AB"},
        {"an explicit length goes past a NUL", cp932, "A\0B"s, 3, u"A\0B"s},
        {"-1 with double-byte characters", cp932, bytes({0x8C, 0xA9, 0x96, 0x7B}), to_nul, u"見本\0"s},
        {"explicit length, double-byte characters", cp949, bytes({0xB0, 0xDF, 0xBA, 0xBB}), 4, u"견본"},
        {"explicit length cutting a pair in two", cp949, bytes({0xB0, 0xDF, 0xBA, 0xBB}), 3, u"견?"},
        {"-1 in UTF-8", utf8, "aあ", to_nul, u"aあ\0"s},
        {"-1 on an empty UTF-8 text", utf8, "", to_nul, u"\0"s},
        {"explicit length in UTF-8", utf8, "aあ😀", 8, u"aあ😀"},
    };
    for (const NarrowInput& c : decode_cases) {
        SCOPED_TRACE(::testing::Message() << c.what << " (code page " << c.code_page << ")");
        EXPECT_UNITS(c.expected, decode(c.code_page, c.input, c.length));
    }

    struct WideInput {
        const char* what;
        unsigned code_page;
        std::u16string input;
        int length;
        std::string expected;
    };
    const WideInput encode_cases[] = {
        {"-1 converts and counts the NUL", cp932, u"見本", to_nul, bytes({0x8C, 0xA9, 0x96, 0x7B, 0x00})},
        {"-1 on an empty text gives the NUL alone", cp949, u"", to_nul, "\0"s},
        {"-1 stops at the first NUL", cp949, u"A\0B"s, to_nul, "A\0"s},
        {"an explicit length counts no terminator", cp932, u"見本", 2, bytes({0x8C, 0xA9, 0x96, 0x7B})},
        {"an explicit length stops short of the rest", cp932, u"見本", 1, bytes({0x8C, 0xA9})},
        {"an explicit length goes past a NUL", cp949, u"A\0B"s, 3, "A\0B"s},
        {"-1 in UTF-8", utf8, u"あ", to_nul, "あ\0"s},
        {"-1 on an empty UTF-8 text", utf8, u"", to_nul, "\0"s},
        {"explicit length in UTF-8", utf8, u"a😀", 3, "a😀"},
    };
    for (const WideInput& c : encode_cases) {
        SCOPED_TRACE(::testing::Message() << c.what << " (code page " << c.code_page << ")");
        EXPECT_BYTES(c.expected, encode(c.code_page, c.input, c.length));
    }
}

// ---------------------------------------------------------------------------
// Code pages 932 and 949 to UTF-16

struct DecodeCase {
    const char* what;
    unsigned code_page;
    std::string input;
    bool nul_ended;  // convert with -1 rather than the input's size
    std::u16string expected;
};

// Runs one case through decode(), so each table row also gets the size query and the stray-write
// check. The trace carries the name and the bytes of the row, which a failing line number alone
// wouldn't give, as all rows share one line.
void check_decoding(const DecodeCase& c)
{
    SCOPED_TRACE(::testing::Message() << c.what << " (code page " << c.code_page << ")\ninput:\n"
                                      << hex_dump(c.input));
    EXPECT_UNITS(c.expected, decode(c.code_page, c.input, length_of(c.input, c.nul_ended)));
}

// Some single bytes go to private-use units: in 932 0xA0 to U+F8F0 and 0xFD to 0xFF to U+F8F1 to
// U+F8F3, in 949 0xFF to U+F8F7. They don't become the default character, so nothing is lost and
// MappingFollowsTheVendorTable can check the way back. The one-byte NUL input needs the s suffix,
// or it would be an empty string, whose length 0 is refused.
TEST(CodepageDecode, SingleBytesFollowTheTable)
{
    const DecodeCase cases[] = {
        {"NUL", cp932, "\0"s, false, u"\0"s},
        {"ASCII", cp932, "Az~\x7F", false, u"Az~\x7F"},
        {"backslash stays a backslash", cp932, "\\", false, u"\\"},
        {"0x80", cp932, "\x80", false, units({0x0080})},
        {"0xA0", cp932, "\xA0", false, units({0xF8F0})},
        {"0xFD 0xFE 0xFF", cp932, "\xFD\xFE\xFF", false, units({0xF8F1, 0xF8F2, 0xF8F3})},
        {"half-width katakana, first", cp932, "\xA1", false, units({0xFF61})},
        {"half-width katakana, middle", cp932, "\xB1\xC0\xC5", false, units({0xFF71, 0xFF80, 0xFF85})},
        {"half-width katakana, last", cp932, "\xDF", false, units({0xFF9F})},
        {"NUL", cp949, "\0"s, false, u"\0"s},
        {"ASCII", cp949, "Az~\x7F\\", false, u"Az~\x7F\\"},
        {"0x80", cp949, "\x80", false, units({0x0080})},
        {"0xFF", cp949, "\xFF", false, units({0xF8F7})},
    };
    for (const DecodeCase& c : cases)
        check_decoding(c);
}

// A lead byte takes the next byte whatever that is, NUL excepted. In 81 81 41 the second 81 is the
// trail byte of the first, giving U+FF1D, and 41 stays a letter. In 81 20 41 the pair is
// undefined: U+30FB stands for both bytes, the blank is gone, and the 41 follows. A decoder that
// gave the trail byte back after a failed lookup would yield one unit too many.
TEST(CodepageDecode, LeadByteAndTrailByteMakeOneCharacter)
{
    // Several pairs can share one character, as FA 40 and EE EF both give U+2170, so a decoded
    // text doesn't tell which bytes it came from. The user-defined rows run in sequence: in 949 C9
    // A1 is U+E000, and two rows of 94 characters end 187 places later, at FE FE with U+E0BB.
    const DecodeCase cases[] = {
        // Defined pairs.
        {"kanji", cp932, bytes({0x8C, 0xA9, 0x96, 0x7B}), false, u"見本"},
        {"ideographic space and comma", cp932, bytes({0x81, 0x40, 0x81, 0x41}), false,
            units({0x3000, 0x3001})},
        {"a trail byte that is also a lead byte", cp932, bytes({0x81, 0x81, 0x41}), false,
            units({0xFF1D, 0x41})},
        {"the last pair of a lead byte", cp932, bytes({0x81, 0xFC}), false, units({0x25EF})},
        {"full-width digit", cp932, bytes({0x82, 0x4F}), false, units({0xFF10})},
        {"NEC special character", cp932, bytes({0x87, 0x40}), false, units({0x2460})},
        {"NEC row 13 duplicate of 81 E0", cp932, bytes({0x87, 0x90}), false, units({0x2252})},
        {"IBM extension and its NEC-selected twin", cp932, bytes({0xFA, 0x40, 0xEE, 0xEF}), false,
            units({0x2170, 0x2170})},
        {"NEC-selected IBM extension", cp932, bytes({0xED, 0x40}), false, units({0x7E8A})},
        {"user-defined area", cp932, bytes({0xF0, 0x40}), false, units({0xE000})},
        {"the last defined pair", cp932, bytes({0xFC, 0x4B}), false, units({0x9ED1})},
        {"KS X 1001 Hangul", cp949, bytes({0xB0, 0xDF, 0xBA, 0xBB}), false, u"견본"},
        {"extended Hangul 똠", cp949, bytes({0x8C, 0x63}), false, u"똠"},
        {"extended Hangul 햏", cp949, bytes({0xC1, 0x64}), false, u"햏"},
        {"extended Hangul 뷁", cp949, bytes({0x94, 0xEE}), false, u"뷁"},
        {"first extended Hangul, ASCII trail", cp949, bytes({0x81, 0x41}), false, units({0xAC02})},
        {"last Hangul syllable", cp949, bytes({0xC6, 0x52}), false, units({0xD7A3})},
        {"ideographic space", cp949, bytes({0xA1, 0xA1}), false, units({0x3000})},
        {"hanja", cp949, bytes({0xF9, 0xD3, 0xED, 0xAE}), false, u"漢字"},
        {"user-defined area", cp949, bytes({0xC9, 0xA1, 0xFE, 0xFE}), false, units({0xE000, 0xE0BB})},
        // Undefined pairs: the default character, and the trail byte is gone
        // even when it is ASCII.
        {"trail byte below the range, a space", cp932, bytes({0x81, 0x20, 0x41}), false,
            units({0x30FB, 0x41})},
        {"trail byte a line feed", cp932, bytes({0x81, 0x0A}), false, units({0x30FB})},
        {"gap inside a lead byte's range", cp932, bytes({0x81, 0xAD}), false, units({0x30FB})},
        {"trail byte 0x7F", cp932, bytes({0x81, 0x7F}), false, units({0x30FB})},
        {"trail byte above the range", cp932, bytes({0x81, 0xFE}), false, units({0x30FB})},
        {"trail byte 0xFF", cp932, bytes({0x9F, 0xFF}), false, units({0x30FB})},
        {"a lead byte with no pairs defined", cp932, bytes({0x85, 0x40, 0xEB, 0x9F}), false,
            units({0x30FB, 0x30FB})},
        {"past the last defined pair", cp932, bytes({0xFC, 0x4C}), false, units({0x30FB})},
        {"trail byte below the range, a space", cp949, bytes({0x81, 0x20, 0x41}), false, units({0x3F, 0x41})},
        {"trail byte between ranges", cp949, bytes({0x81, 0x5B}), false, units({0x3F})},
        {"trail byte 0x40", cp949, bytes({0x81, 0x40}), false, units({0x3F})},
        {"trail byte 0xFF", cp949, bytes({0x81, 0xFF}), false, units({0x3F})},
        {"just past the last Hangul syllable", cp949, bytes({0xC6, 0x53}), false, units({0x3F})},
    };
    for (const DecodeCase& c : cases)
        check_decoding(c);
}

// The NUL is the one byte that a lead byte never takes. Were it swallowed as a trail byte, a text
// converted with -1 would lose its terminator; so 41 8C 00 gives three units, the letter, the
// default and the NUL. At the end of an explicit length, where no byte is left, the lead byte
// gives the default as well.
TEST(CodepageDecode, LeadByteWithoutTrailByteGivesTheDefault)
{
    const DecodeCase cases[] = {
        {"before the NUL", cp932, bytes({0x81}), true, units({0x30FB, 0x0000})},
        {"after a character, before the NUL", cp932, bytes({0x41, 0x8C}), true,
            units({0x41, 0x30FB, 0x0000})},
        {"before a NUL inside an explicit length", cp932, bytes({0x81, 0x00, 0x41}), false,
            units({0x30FB, 0x0000, 0x41})},
        {"last byte of an explicit length", cp932, bytes({0x41, 0x81}), false, units({0x41, 0x30FB})},
        {"the whole explicit-length input", cp932, bytes({0xFC}), false, units({0x30FB})},
        {"before the NUL", cp949, bytes({0xB0}), true, units({0x3F, 0x0000})},
        {"before a NUL inside an explicit length", cp949, bytes({0xB0, 0x00, 0x41}), false,
            units({0x3F, 0x0000, 0x41})},
        {"last byte of an explicit length", cp949, bytes({0x41, 0xFE}), false, units({0x41, 0x3F})},
    };
    for (const DecodeCase& c : cases)
        check_decoding(c);
}

// Every two-byte input: a lead byte takes any trail byte but the NUL into
// one character, everything else gives two, and U+FFFD never appears.
TEST(CodepageDecode, EveryTwoByteInputKeepsTheRules)
{
    for (unsigned code_page : {cp932, cp949}) {
        SCOPED_TRACE(code_page);
        std::vector<std::string> faults;
        for (unsigned first = 0; first < 256; ++first) {
            for (unsigned second = 0; second < 256; ++second) {
                const char input[2] = {static_cast<char>(first), static_cast<char>(second)};
                char16_t output[4] = {wide_sentinel, wide_sentinel, wide_sentinel, wide_sentinel};
                const int result = multi_byte_to_wide_char(code_page, 0, input, 2, output, 4);
                // The expected count follows from the two bytes alone: 81 40 and 81 20 each give
                // one unit, defined or not, while 81 00 and 41 42 give two. Using expected rather
                // than result in the ranges below keeps them inside the four-unit output even when
                // result is wrong.
                const bool pair = is_lead_byte(code_page, first) && second != 0;
                const int expected = pair ? 1 : 2;
                bool fault = result != expected ||
                    std::count(output, output + expected, char16_t{0xFFFD}) != 0 ||
                    std::count(output + expected, output + 4, wide_sentinel) != 4 - expected;
                if (!fault && is_lead_byte(code_page, first) && second == 0)
                    fault = output[0] != unicode_default(code_page) || output[1] != 0;
                if (fault && faults.size() < 20) {
                    char line[96];
                    (void)std::snprintf(line, sizeof line, "%02x %02x -> result %d: %04x %04x %04x", first,
                        second, result, static_cast<unsigned>(output[0]), static_cast<unsigned>(output[1]),
                        static_cast<unsigned>(output[2]));
                    faults.emplace_back(line);
                }
            }
        }
        std::string listing;
        for (const std::string& line : faults)
            listing += line + "\n";
        EXPECT_TRUE(faults.empty()) << listing;
    }
}

// ---------------------------------------------------------------------------
// UTF-16 to code pages 932 and 949

struct EncodeCase {
    const char* what;
    unsigned code_page;
    std::u16string input;
    std::string expected;
};

// The best-fit rows go one way only. U+00A5 becomes 0x5C in 932, and 0x5C decodes to a backslash,
// not to a yen sign; é turns into a plain e. Such text comes back changed, with no sign of it in
// the result, which is why the round-trip texts further down can't contain these characters. The
// same unit may also differ by code page: the yen sign is A1 CD in 949.
TEST(CodepageEncode, MappingFollowsTheVendorTable)
{
    const EncodeCase cases[] = {
        {"ASCII", cp932, u"Az\\~\x7F", "Az\\~\x7F"},
        {"U+0080", cp932, units({0x0080}), "\x80"},
        {"kanji", cp932, u"見本", bytes({0x8C, 0xA9, 0x96, 0x7B})},
        {"ideographic space and comma", cp932, units({0x3000, 0x3001}), bytes({0x81, 0x40, 0x81, 0x41})},
        {"half-width katakana", cp932, units({0xFF61, 0xFF71, 0xFF9F}), "\xA1\xB1\xDF"},
        {"private-use units of the single bytes", cp932, units({0xF8F0, 0xF8F1, 0xF8F2, 0xF8F3}),
            "\xA0\xFD\xFE\xFF"},
        {"user-defined area", cp932, units({0xE000}), bytes({0xF0, 0x40})},
        {"full-width tilde", cp932, units({0xFF5E}), bytes({0x81, 0x60})},
        {"best fit: yen sign", cp932, units({0x00A5}), "\x5C"},
        {"best fit: e acute", cp932, units({0x00E9}), "e"},
        {"best fit: broken bar", cp932, units({0x00A6}), "|"},
        {"best fit: not sign", cp932, units({0x00AC}), bytes({0x81, 0xCA})},
        {"U+0080", cp949, units({0x0080}), "\x80"},
        {"private-use unit of 0xFF", cp949, units({0xF8F7}), "\xFF"},
        {"KS X 1001 Hangul", cp949, u"견본", bytes({0xB0, 0xDF, 0xBA, 0xBB})},
        {"extended Hangul", cp949, u"똠햏뷁", bytes({0x8C, 0x63, 0xC1, 0x64, 0x94, 0xEE})},
        {"first and last extended Hangul", cp949, units({0xAC02, 0xD7A3}), bytes({0x81, 0x41, 0xC6, 0x52})},
        {"euro sign", cp949, units({0x20AC}), bytes({0xA2, 0xE6})},
        {"user-defined area", cp949, units({0xE000}), bytes({0xC9, 0xA1})},
        {"best fit: yen sign", cp949, units({0x00A5}), bytes({0xA1, 0xCD})},
        {"best fit: e acute", cp949, units({0x00E9}), "e"},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(
            ::testing::Message() << c.what << " (code page " << c.code_page << "), input " << hex16(c.input));
        EXPECT_BYTES(c.expected, encode(c.code_page, c.input, length_of(c.input, false)));
    }
}

// Where several byte sequences decode to one character, encoding takes the
// table's choice.
TEST(CodepageEncode, SharedCharactersTakeTheTablesChoice)
{
    // The bytes named after each "not" don't survive decoding and encoding: ED 40 decodes to
    // U+7E8A, which encodes to FA 5C. The choice follows no single rule of position, since U+2252
    // takes the lower pair 81 E0 over 87 90 and U+2170 the higher FA 40 over EE EF. It therefore
    // has to come from the table. U+30FB has its own pair 81 45, although decoding also uses it
    // for undefined pairs.
    const EncodeCase cases[] = {
        {"small roman numeral one: FA 40, not EE EF", cp932, units({0x2170}), bytes({0xFA, 0x40})},
        {"approximately equal: 81 E0, not 87 90", cp932, units({0x2252}), bytes({0x81, 0xE0})},
        {"not sign: 81 CA, not EE F9 or FA 54", cp932, units({0xFFE2}), bytes({0x81, 0xCA})},
        {"because: 81 E6, not 87 9A or FA 5B", cp932, units({0x2235}), bytes({0x81, 0xE6})},
        {"roman numeral one: 87 54, not FA 4A", cp932, units({0x2160}), bytes({0x87, 0x54})},
        {"kanji: FA 5C, not ED 40", cp932, units({0x7E8A}), bytes({0xFA, 0x5C})},
        {"katakana middle dot: 81 45, not an undefined pair", cp932, units({0x30FB}), bytes({0x81, 0x45})},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.what << " (code page " << c.code_page << ")");
        EXPECT_BYTES(c.expected, encode(c.code_page, c.input, length_of(c.input, false)));
    }
}

// The two code pages treat each unit by itself: a surrogate pair is two units without a mapping
// and gives two question marks, where UTF-8 would join it into one character. A question mark in
// the output may therefore stand for itself, for an unmapped unit or for half a character. U+FFFD
// has no mapping either, so a replacement that came from UTF-8 decoding ends as '?'.
TEST(CodepageEncode, UnmappedUnitsAndSurrogatesGiveQuestionMarks)
{
    const EncodeCase cases[] = {
        {"euro sign", cp932, units({0x20AC}), "?"},
        {"wave dash", cp932, units({0x301C}), "?"},
        {"minus sign", cp932, units({0x2212}), "?"},
        {"Hangul", cp932, u"한", "?"},
        {"replacement character", cp932, units({0xFFFD}), "?"},
        {"between mapped characters", cp932, units({0x41, 0x20AC, 0x42}), "A?B"},
        {"a surrogate pair", cp932, u"😀", "??"},
        {"a lone high surrogate", cp932, units({0xD800, 0x41}), "?A"},
        {"a lone low surrogate", cp932, units({0xDC00}), "?"},
        {"katakana middle dot", cp949, units({0x30FB}), "?"},
        {"Thai", cp949, units({0x0E01}), "?"},
        {"half-width katakana", cp949, units({0xFF71}), "?"},
        {"replacement character", cp949, units({0xFFFD}), "?"},
        {"a surrogate pair", cp949, units({0xD83D, 0xDE00}), "??"},
        {"a lone low surrogate", cp949, units({0xDC00}), "?"},
        {"a lone high surrogate at the end", cp949, units({0x41, 0xDBFF}), "A?"},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(
            ::testing::Message() << c.what << " (code page " << c.code_page << "), input " << hex16(c.input));
        EXPECT_BYTES(c.expected, encode(c.code_page, c.input, length_of(c.input, false)));
    }
}

// Every UTF-16 unit alone: a surrogate gives '?', anything else one byte
// that is not a lead byte or a lead byte and a trail byte other than NUL,
// and that output decodes back to one character.
TEST(CodepageEncode, EveryUnitGivesOneWholeCharacter)
{
    for (unsigned code_page : {cp932, cp949}) {
        SCOPED_TRACE(code_page);
        std::vector<std::string> faults;
        for (unsigned unit = 0; unit < 0x10000; ++unit) {
            const char16_t input = static_cast<char16_t>(unit);
            char output[4] = {byte_sentinel, byte_sentinel, byte_sentinel, byte_sentinel};
            const int result = wide_char_to_multi_byte(code_page, 0, &input, 1, output, 4);
            const auto first = static_cast<unsigned char>(output[0]);
            bool fault;
            // Surrogates have to be sorted out first. The next branch accepts any single byte that
            // isn't a lead byte, so a surrogate that gave some other character instead of '?'
            // would pass there.
            if (unit >= 0xD800 && unit <= 0xDFFF)
                fault = result != 1 || output[0] != '?';
            else if (result == 1)
                fault = is_lead_byte(code_page, first);
            else
                fault = result != 2 || !is_lead_byte(code_page, first) || output[1] == 0;
            // Results other than 1 or 2 are faults already, and || stops there, so the count runs
            // only with a valid offset. Three sentinels must be left after one byte, two after a
            // pair.
            fault =
                fault || std::count(output + std::max(result, 0), output + 4, byte_sentinel) != 4 - result;
            if (!fault) {
                char16_t back[4] = {};
                // Asks only for one unit back, not for the same one. Best-fit units change on the
                // way, as é goes to 'e' and returns as U+0065, so comparing the units would report
                // them as faults.
                fault = multi_byte_to_wide_char(code_page, 0, output, result, back, 4) != 1;
            }
            if (fault && faults.size() < 20) {
                char line[80];
                (void)std::snprintf(line, sizeof line, "U+%04X -> result %d: %02x %02x %02x", unit, result,
                    first, static_cast<unsigned char>(output[1]), static_cast<unsigned char>(output[2]));
                faults.emplace_back(line);
            }
        }
        std::string listing;
        for (const std::string& line : faults)
            listing += line + "\n";
        EXPECT_TRUE(faults.empty()) << listing;
    }
}

// ---------------------------------------------------------------------------
// UTF-8 to UTF-16 and back

TEST(CodepageUtf8, WellFormedSequencesDecode)
{
    // The rows sit on the edges of each length and of the surrogate range. Four-byte characters
    // come out as pairs: F0 90 80 80 is U+10000, whose offset 0 gives D800 DC00, and F0 9F 98 80
    // is U+1F600, whose offset 0xF600 splits into 0x3D and 0x200 and gives D83D DE00. The byte
    // order mark's literal is broken off before "a", because the letter would be read as one more
    // hexadecimal digit of the escape.
    const DecodeCase cases[] = {
        {"ASCII", utf8, "Az\x7F", false, u"Az\x7F"},
        {"two bytes, lowest", utf8, "\xC2\x80", false, units({0x0080})},
        {"two bytes, highest", utf8, "\xDF\xBF", false, units({0x07FF})},
        {"three bytes, lowest", utf8, "\xE0\xA0\x80", false, units({0x0800})},
        {"last before the surrogates", utf8, "\xED\x9F\xBF", false, units({0xD7FF})},
        {"first after the surrogates", utf8, "\xEE\x80\x80", false, units({0xE000})},
        {"a byte order mark is kept", utf8,
            "\xEF\xBB\xBF"
            "a",
            false, units({0xFEFF, 0x61})},
        {"U+FFFD itself", utf8, "\xEF\xBF\xBD", false, units({0xFFFD})},
        {"three bytes, highest", utf8, "\xEF\xBF\xBF", false, units({0xFFFF})},
        {"four bytes, lowest", utf8, "\xF0\x90\x80\x80", false, units({0xD800, 0xDC00})},
        {"emoji", utf8, "\xF0\x9F\x98\x80", false, units({0xD83D, 0xDE00})},
        {"four bytes, highest", utf8, "\xF4\x8F\xBF\xBF", false, units({0xDBFF, 0xDFFF})},
        {"Japanese", utf8, "見本ｶﾀ", false, u"見本ｶﾀ"},
    };
    for (const DecodeCase& c : cases)
        check_decoding(c);
}

// One U+FFFD stands for the longest start of a valid sequence, and reading goes on at the first
// byte that doesn't fit. In the first row F1 80 80 makes one replacement, E1 80 the next and C2
// the third; then the letter 62 is kept, and each stray 80 or BF counts by itself.
TEST(CodepageUtf8, IllFormedSequencesGiveOneReplacementPerMaximalSubpart)
{
    // What may follow the first byte decides the count. E0 needs A0 to BF next, so in E0 80 AF the
    // E0 stands alone and the other two bytes are strays, three replacements in all. ED stops at
    // 9F, which bars surrogates, and F4 at 8F, which bars anything past U+10FFFF. E3 81 is a good
    // start that breaks off, so its two bytes give one.
    const DecodeCase cases[] = {
        {"the Unicode Standard's example", utf8,
            bytes({0x61, 0xF1, 0x80, 0x80, 0xE1, 0x80, 0xC2, 0x62, 0x80, 0x63, 0x80, 0xBF, 0x64}), false,
            units({0x61, 0xFFFD, 0xFFFD, 0xFFFD, 0x62, 0xFFFD, 0x63, 0xFFFD, 0xFFFD, 0x64})},
        {"overlong two bytes", utf8, bytes({0xC0, 0xAF}), false, units({0xFFFD, 0xFFFD})},
        {"overlong two bytes, C1", utf8, bytes({0xC1, 0xBF}), false, units({0xFFFD, 0xFFFD})},
        {"overlong three bytes", utf8, bytes({0xE0, 0x80, 0xAF}), false, units({0xFFFD, 0xFFFD, 0xFFFD})},
        {"overlong three bytes, highest", utf8, bytes({0xE0, 0x9F, 0xBF}), false,
            units({0xFFFD, 0xFFFD, 0xFFFD})},
        {"overlong four bytes", utf8, bytes({0xF0, 0x8F, 0xBF, 0xBF}), false,
            units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
        {"high surrogate", utf8, bytes({0xED, 0xA0, 0x80}), false, units({0xFFFD, 0xFFFD, 0xFFFD})},
        {"low surrogate", utf8, bytes({0xED, 0xBF, 0xBF}), false, units({0xFFFD, 0xFFFD, 0xFFFD})},
        {"surrogate pair encoded as two sequences", utf8, bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}), false,
            std::u16string(6, char16_t{0xFFFD})},
        {"above U+10FFFF", utf8, bytes({0xF4, 0x90, 0x80, 0x80}), false,
            units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
        {"F5", utf8, bytes({0xF5}), false, units({0xFFFD})},
        {"F5 with continuation bytes", utf8, bytes({0xF5, 0x80, 0x80, 0x80}), false,
            units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
        {"FE and FF", utf8, bytes({0xFE, 0xFF}), false, units({0xFFFD, 0xFFFD})},
        {"lone continuation byte", utf8, bytes({0x80}), false, units({0xFFFD})},
        {"two continuation bytes", utf8, bytes({0x41, 0x80, 0xBF, 0x42}), false,
            units({0x41, 0xFFFD, 0xFFFD, 0x42})},
        {"truncated at the end", utf8, bytes({0xE3, 0x81}), false, units({0xFFFD})},
        {"truncated two-byte at the end", utf8, bytes({0x41, 0xC3}), false, units({0x41, 0xFFFD})},
        {"truncated four-byte at the end", utf8, bytes({0xF0, 0x9F, 0x98}), false, units({0xFFFD})},
        {"truncated before ASCII", utf8, bytes({0xE3, 0x81, 0x41}), false, units({0xFFFD, 0x41})},
        {"truncated before another lead", utf8, bytes({0xE3, 0x81, 0xE3, 0x81, 0x82}), false,
            units({0xFFFD, 0x3042})},
        {"an explicit length cutting a character", utf8, "あい"s.substr(0, 5), false,
            units({0x3042, 0xFFFD})},
    };
    for (const DecodeCase& c : cases)
        check_decoding(c);
}

// The NUL can't continue a sequence, so it ends the broken one and is then converted itself; with
// -1 the output keeps its terminator that way. In F0 00 80 80 the F0 is replaced, the NUL follows,
// and the two continuation bytes, now without a first byte, give one replacement each.
TEST(CodepageUtf8, TruncatedSequenceLeavesTheNul)
{
    const DecodeCase cases[] = {
        {"three-byte before the NUL", utf8, bytes({0xE3, 0x81}), true, units({0xFFFD, 0x0000})},
        {"four-byte before the NUL", utf8, bytes({0xF0, 0x9F, 0x98}), true, units({0xFFFD, 0x0000})},
        {"two-byte before the NUL", utf8, bytes({0x41, 0xC3}), true, units({0x41, 0xFFFD, 0x0000})},
        {"before a NUL inside an explicit length", utf8, bytes({0xE3, 0x81, 0x00, 0x41}), false,
            units({0xFFFD, 0x0000, 0x41})},
        {"four-byte before a NUL inside an explicit length", utf8, bytes({0xF0, 0x00, 0x80, 0x80}), false,
            units({0xFFFD, 0x0000, 0xFFFD, 0xFFFD})},
    };
    for (const DecodeCase& c : cases)
        check_decoding(c);
}

// Unlike 932 and 949, UTF-8 looks at the next unit. A high surrogate without a low one after it is
// replaced alone, and the unit behind it is read afresh: in D800 D83D DE00 only the first is
// replaced, while the other two still make one character. If two units were consumed at the
// failure, that pair would be torn apart.
TEST(CodepageUtf8, EncodingReplacesEachLoneSurrogate)
{
    struct Case {
        const char* what;
        std::u16string input;
        bool nul_ended;
        std::string expected;
    };
    const std::string replacement = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"ASCII", u"Az\x7F", false, "Az\x7F"},
        {"two bytes", units({0x0080, 0x07FF}), false, "\xC2\x80\xDF\xBF"},
        {"three bytes", units({0x0800, 0x3042, 0xFFFF}), false, "\xE0\xA0\x80\xE3\x81\x82\xEF\xBF\xBF"},
        {"U+FFFD itself", units({0xFFFD}), false, replacement},
        {"a valid pair", units({0xD83D, 0xDE00}), false, "\xF0\x9F\x98\x80"},
        {"lowest and highest pairs", units({0xD800, 0xDC00, 0xDBFF, 0xDFFF}), false,
            "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        {"lone high", units({0xD800}), false, replacement},
        {"lone low", units({0xDC00}), false, replacement},
        {"high followed by non-low", units({0xD83D, 0x41}), false, replacement + "A"},
        {"high followed by high and low", units({0xD800, 0xD83D, 0xDE00}), false,
            replacement + "\xF0\x9F\x98\x80"},
        {"low followed by high", units({0xDE00, 0xD83D}), false, replacement + replacement},
        {"high at the end", units({0x41, 0xDBFF}), false, "A" + replacement},
        {"high before the NUL", units({0xD83D}), true, replacement + "\0"s},
        {"high before a NUL inside an explicit length", units({0xD83D, 0x0000, 0xDE00}), false,
            replacement + "\0"s + replacement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.what << ", input " << hex16(c.input));
        EXPECT_BYTES(c.expected, encode(utf8, c.input, length_of(c.input, c.nul_ended)));
    }
}

TEST(CodepageUtf8, ExplicitLengthSplittingAPairLeavesALoneSurrogate)
{
    // The low surrogate is there in memory right behind the converted part. An encoder that peeked
    // past the length of 1 would find a valid pair and write four bytes; the three expected here
    // are the replacement for the high half.
    const std::u16string pair = units({0xD83D, 0xDE00});
    const auto got = to_bytes(utf8, pair, 1, 8);
    EXPECT_EQ(got.result, 3);
    EXPECT_BYTES(expected_buffer("\xEF\xBF\xBD"s, 8 + spare), got.buffer);
}

// ---------------------------------------------------------------------------
// Output too small: the call gives 0, and the buffer holds the longest
// prefix of whole characters that fits, no terminator, nothing past it.

template <typename Input, typename Output>
struct OverflowCase {
    const char* what;
    unsigned code_page;
    Input input;
    bool nul_ended;
    int capacity;
    Output written;  // what the buffer must begin with
    int result;      // 0, or the length of a conversion that just fits
};

// A result of 0 doesn't mean that nothing was written: "AB" with -1 and room for two units leaves
// both letters in the buffer and still fails for want of the NUL. So after a failure the caller
// can't learn from the result how much is there.
TEST(CodepageOverflow, DecodingKeepsWholeCharacters)
{
    using Case = OverflowCase<std::string, std::u16string>;
    // After the first character that doesn't fit, the conversion stops for good. With room for one
    // unit the emoji is refused, and the b behind it, which would fit, must not be written. In
    // "a😀" with capacity 2, one unit stays free rather than take half a surrogate pair.
    const Case cases[] = {
        {"second kanji does not fit", cp932, bytes({0x8C, 0xA9, 0x96, 0x7B}), false, 1, u"見", 0},
        {"both kanji just fit", cp932, bytes({0x8C, 0xA9, 0x96, 0x7B}), false, 2, u"見本", 2},
        {"no room for the NUL", cp932, "AB", true, 2, u"AB", 0},
        {"room for the NUL", cp932, "AB", true, 3, u"AB\0"s, 3},
        {"a lone lead byte does not fit", cp932, bytes({0x41, 0x81}), false, 1, u"A", 0},
        {"a single kanji just fits", cp932, bytes({0x8C, 0xA9}), false, 1, u"見", 1},
        {"second Hangul does not fit", cp949, bytes({0xB0, 0xDF, 0xBA, 0xBB}), false, 1, u"견", 0},
        {"extended Hangul, then no room", cp949, bytes({0x41, 0x8C, 0x63, 0x42}), false, 2, u"A똠", 0},
        {"no room for the NUL", cp949, bytes({0xB0, 0xDF}), true, 1, u"견", 0},
        {"pair straddles the end", utf8, "a\xF0\x9F\x98\x80", false, 2, u"a", 0},
        {"pair just fits", utf8, "a\xF0\x9F\x98\x80", false, 3, u"a😀", 3},
        {"a pair refused, a later unit not taken", utf8,
            "\xF0\x9F\x98\x80"
            "b",
            false, 1, u"", 0},
        {"second kana does not fit", utf8, "あい", false, 1, u"あ", 0},
        {"replacements count as characters", utf8, bytes({0x80, 0x80, 0x80}), false, 2,
            units({0xFFFD, 0xFFFD}), 0},
        {"no room for the NUL", utf8, "a", true, 1, u"a", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
            << c.what << " (code page " << c.code_page << ", capacity " << c.capacity << ")\ninput:\n"
            << hex_dump(c.input));
        // Goes through to_wide because decode() always makes ample room and expects a result above
        // 0, which the failing rows here don't have.
        const auto got = to_wide(c.code_page, c.input, length_of(c.input, c.nul_ended), c.capacity);
        EXPECT_EQ(got.result, c.result);
        EXPECT_UNITS(expected_buffer(c.written, got.buffer.size()), got.buffer);
    }
}

TEST(CodepageOverflow, EncodingKeepsWholeCharacters)
{
    using Case = OverflowCase<std::u16string, std::string>;
    // The capacities lie around the edge of a multi-byte character. 見本 with capacity 3 leaves 8C
    // A9 and one untouched sentinel, since the next character needs two bytes. A letter and a
    // replacement need 1 + 3 = 4 bytes and get 3, so just the letter remains; "aあ" has the same
    // lengths and succeeds with room for 4.
    const Case cases[] = {
        {"kanji straddles the end", cp932, u"A見", false, 2, "A", 0},
        {"kanji just fits", cp932, u"A見", false, 3, bytes({0x41, 0x8C, 0xA9}), 3},
        {"kanji refused, a later byte not taken", cp932, u"見A", false, 1, "", 0},
        {"second kanji straddles the end", cp932, u"見本", false, 3, bytes({0x8C, 0xA9}), 0},
        {"no room for the NUL", cp932, u"AB", true, 2, "AB", 0},
        {"room for the NUL", cp932, u"AB", true, 3, "AB\0"s, 3},
        {"question marks count as characters", cp932, units({0xD83D, 0xDE00}), false, 1, "?", 0},
        {"Hangul straddles the end", cp949, u"A견", false, 2, "A", 0},
        {"second Hangul straddles the end", cp949, u"견본", false, 3, bytes({0xB0, 0xDF}), 0},
        {"no room for the NUL", cp949, u"견", true, 2, bytes({0xB0, 0xDF}), 0},
        {"three bytes straddle the end", utf8, u"aあ", false, 3, "a", 0},
        {"three bytes just fit", utf8, u"aあ", false, 4, "aあ", 4},
        {"three bytes refused, a later byte not taken", utf8, u"あa", false, 2, "", 0},
        {"four bytes straddle the end", utf8, u"😀", false, 3, "", 0},
        {"two bytes straddle the end", utf8, u"é", false, 1, "", 0},
        {"a replacement straddles the end", utf8, units({0x61, 0xD800}), false, 3, "a", 0},
        {"no room for the NUL", utf8, u"ab", true, 2, "ab", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.what << " (code page " << c.code_page << ", capacity "
                                          << c.capacity << "), input " << hex16(c.input));
        const auto got = to_bytes(c.code_page, c.input, length_of(c.input, c.nul_ended), c.capacity);
        EXPECT_EQ(got.result, c.result);
        EXPECT_BYTES(expected_buffer(c.written, got.buffer.size()), got.buffer);
    }
}

// ---------------------------------------------------------------------------
// Round trips: UTF-8 to UTF-16 to the code page and back again.

TEST(CodepageRoundTrip, RealisticTextsComeBackUnchanged)
{
    struct Case {
        unsigned code_page;
        std::string text;    // UTF-8
        std::string stored;  // in the code page
    };
    // A text can come back unchanged only if each of its characters has an exact mapping in the
    // code page; best-fit or unmapped ones would return as something else. Half-width katakana
    // take one byte and full-width characters two, so ｶﾀｶﾅ is B6 C0 B6 C5, next to 83 65 for テ.
    const Case cases[] = {
        {cp932, "日本語のテキスト、漢字とかなとｶﾀｶﾅ（ﾃｽﾄ）。",
            from_hex(
                "93 fa 96 7b 8c ea 82 cc 83 65 83 4c 83 58 83 67 81 41 8a bf 8e 9a 82 c6 82 a9 82 c8 82 c6 "
                "b6 c0 b6 c5 81 69 c3 bd c4 81 6a 81 42")},
        {cp932, "見本№１２３ ABC～", from_hex("8c a9 96 7b 87 82 82 50 82 51 82 52 20 41 42 43 81 60")},
        {cp949, "한국어 텍스트: 똠방각하, 햏, 뷁!",
            from_hex("c7 d1 b1 b9 be ee 20 c5 d8 bd ba c6 ae 3a 20 8c 63 b9 e6 b0 a2 c7 cf 2c 20 c1 64 2c 20 "
                     "94 ee 21")},
        {cp949, "견본 漢字 가나다 ㄱㄴ",
            from_hex("b0 df ba bb 20 f9 d3 ed ae 20 b0 a1 b3 aa b4 d9 20 a4 a1 a4 a4")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "code page " << c.code_page << ": " << c.text);
        const std::u16string wide = decode(utf8, c.text, length_of(c.text, false));
        const std::string stored = encode(c.code_page, wide, length_of(wide, false));
        // The stored bytes are compared too, because encoding and decoding errors that cancel each
        // other out would otherwise go unseen.
        EXPECT_BYTES(c.stored, stored);
        const std::u16string back = decode(c.code_page, stored, length_of(stored, false));
        EXPECT_UNITS(wide, back);
        EXPECT_BYTES(c.text, encode(utf8, back, length_of(back, false)));
    }
}

}  // namespace
}  // namespace bitext
