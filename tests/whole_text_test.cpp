// The whole-text conversions the tools make (code page to UTF-8, UTF-8 to
// code page) held to their definition: what the two calls of the
// conversion service, through UTF-16 with length -1, make of the same text.
// The portable backend converts in one pass, so every byte pair, every
// UTF-16 unit and many random texts at every kind of capacity are compared
// with the two calls made one after the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "codepage/code_pages.h"
#include "codepage/codepage.h"
#include "codepage/portable_codepage.h"
#include "codepage/quick_encoding.h"
#include "codepage/quick_kernels.h"
#include "codepage/two_step.h"
#include "test_support.h"
#include "tests/quick_kernel_property.h"

namespace bitext {
namespace {

using ::bitext::testing::hex_dump;
using ::bitext::testing::Random;
using ::bitext::testing::utf8_of;

// The code pages of the registry, by number.
const std::vector<unsigned> double_byte_code_pages = [] {
    std::vector<unsigned> numbers;
    for (const CodePage& code_page : code_pages)
        numbers.push_back(code_page.number);
    return numbers;
}();

// What a byte of the output holds until a conversion writes it.
constexpr char unwritten = static_cast<char>(0xCC);

struct Converted {
    int result;
    std::string output;  // the whole buffer, capacity plus spare bytes
};

enum class Direction { to_utf8, from_utf8 };

Converted in_one_pass(Direction direction, unsigned code_page, const std::string& text, int capacity)
{
    std::string output(static_cast<std::size_t>(capacity) + 8, unwritten);
    const int result = direction == Direction::to_utf8
        ? code_page_to_utf8(code_page, text.c_str(), output.data(), capacity)
        : utf8_to_code_page(code_page, text.c_str(), output.data(), capacity);
    return {result, output};
}

Converted in_two_calls(Direction direction, unsigned code_page, const std::string& text, int capacity)
{
    std::string output(static_cast<std::size_t>(capacity) + 8, unwritten);
    const unsigned source = direction == Direction::to_utf8 ? code_page : code_page_utf8;
    const unsigned target = direction == Direction::to_utf8 ? code_page_utf8 : code_page;
    const int result = convert_in_two_steps(portable_multi_byte_to_wide_char, source,
        portable_wide_char_to_multi_byte, target, text.c_str(), output.data(), capacity);
    return {result, output};
}

// The whole-text conversions made of the two calls, as a backend with
// nothing but the two calls makes them.
int two_calls_to_utf8(unsigned code_page, const char* text, char* utf8, int capacity)
{
    return convert_in_two_steps(portable_multi_byte_to_wide_char, code_page, portable_wide_char_to_multi_byte,
        code_page_utf8, text, utf8, capacity);
}

int two_calls_from_utf8(unsigned code_page, const char* utf8, char* text, int capacity)
{
    return convert_in_two_steps(portable_multi_byte_to_wide_char, code_page_utf8,
        portable_wide_char_to_multi_byte, code_page, utf8, text, capacity);
}

// The checked conversion in one pass against converting back with the two
// calls: the same output, and exact for the same texts.
struct Checked {
    CheckedConversion conversion;
    std::string output;
};

Checked checked_in_one_pass(Direction direction, unsigned code_page, const std::string& text, int capacity)
{
    std::string output(static_cast<std::size_t>(capacity) + 8, unwritten);
    const CheckedConversion conversion = direction == Direction::to_utf8
        ? code_page_to_utf8_checked(code_page, text.c_str(), output.data(), capacity)
        : utf8_to_code_page_checked(code_page, text.c_str(), output.data(), capacity);
    return {conversion, output};
}

bool checked_by_converting_back(
    Direction direction, unsigned code_page, const std::string& text, int capacity)
{
    std::string output(static_cast<std::size_t>(capacity) + 8, unwritten);
    return direction == Direction::to_utf8 ? check_by_converting_back(two_calls_to_utf8, two_calls_from_utf8,
                                                 code_page, text.c_str(), output.data(), capacity)
                                                 .exact
                                           : check_by_converting_back(two_calls_from_utf8, two_calls_to_utf8,
                                                 code_page, text.c_str(), output.data(), capacity)
                                                 .exact;
}

// Compares both ways of converting `text`, checked and unchecked; returns
// false (after reporting) on the first difference, so that a broken table
// does not flood the log.
bool same_both_ways(Direction direction, unsigned code_page, const std::string& text, int capacity)
{
    const Converted expected = in_two_calls(direction, code_page, text, capacity);
    const Converted actual = in_one_pass(direction, code_page, text, capacity);
    const Checked checked = checked_in_one_pass(direction, code_page, text, capacity);
    const bool exact = checked_by_converting_back(direction, code_page, text, capacity);
    const bool length_known = !checked.conversion.exact || checked.conversion.text_length == text.size();
    if (expected.result == actual.result && expected.output == actual.output &&
        checked.conversion.result == actual.result && checked.output == actual.output &&
        checked.conversion.exact == exact && length_known)
        return true;
    ADD_FAILURE() << (direction == Direction::to_utf8 ? "to UTF-8" : "from UTF-8") << ", code page "
                  << code_page << ", capacity " << capacity << "\ntext:\n"
                  << hex_dump(text) << "two calls give " << expected.result << ":\n"
                  << hex_dump(expected.output) << "one pass gives " << actual.result << ":\n"
                  << hex_dump(actual.output) << "checked, it gives " << checked.conversion.result << ":\n"
                  << hex_dump(checked.output) << "exact: " << checked.conversion.exact
                  << ", by converting back: " << exact << "; text length " << checked.conversion.text_length;
    return false;
}

TEST(WholeTextConversion, EveryByteAndByteMatchesTheTwoCalls)
{
    for (unsigned code_page : double_byte_code_pages) {
        bool same = true;
        for (int first = 1; first < 256 && same; ++first) {
            // Alone (a lead byte then meets the NUL), and before each byte,
            // with a letter behind to show where the next character starts.
            same = same_both_ways(Direction::to_utf8, code_page, std::string(1, static_cast<char>(first)), 8);
            for (int second = 1; second < 256 && same; ++second) {
                const std::string text = {static_cast<char>(first), static_cast<char>(second), 'A'};
                same = same_both_ways(Direction::to_utf8, code_page, text, 16);
            }
        }
    }
}

TEST(WholeTextConversion, EveryCodePointMatchesTheTwoCalls)
{
    for (unsigned code_page : double_byte_code_pages) {
        bool same = true;
        for (char32_t code_point = 1; code_point < 0x10000 && same; ++code_point) {
            // Surrogates are no characters: their three-byte forms are
            // ill-formed UTF-8, which is as good a test input as any.
            same = same_both_ways(Direction::from_utf8, code_page, utf8_of(code_point) + "A", 8);
        }
        for (char32_t code_point = 0x10000; code_point < 0x110000 && same; code_point += 0x111)
            same = same_both_ways(Direction::from_utf8, code_page, utf8_of(code_point), 8);
    }
}

TEST(WholeTextConversion, IllFormedUtf8MatchesTheTwoCalls)
{
    const std::string cases[] = {
        "\x80",              // a lone continuation byte
        "\xC0\xAF",          // overlong
        "\xC1\xBF",          // overlong
        "\xE0\x80\xAF",      // overlong, three bytes
        "\xE0\x9F\xBF",      // overlong, second byte below A0
        "\xED\xA0\x80",      // a surrogate
        "\xED\xBF\xBF",      // a surrogate
        "\xF0\x8F\xBF\xBF",  // overlong, four bytes
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xF5\x80\x80\x80",  // no lead byte
        "\xFE\xFF",          // no lead bytes
        "\xE3\x81",          // cut by the NUL
        "\xE3",              // cut by the NUL
        "\xF0\x9F\x98",      // cut by the NUL
        "A\xE3\x81\x42",     // cut by a letter (B)
        "\xE3\x81\xE3\x81\x82",
        "\xF0\x9F\x98\x80\xF0",
    };
    for (unsigned code_page : double_byte_code_pages)
        for (const std::string& text : cases)
            for (int capacity : {1, 2, 3, 4, 31, 64})
                EXPECT_TRUE(same_both_ways(Direction::from_utf8, code_page, text, capacity));
}

// Random texts at random capacities, so that the output runs out before,
// inside and after each kind of character, in both directions.
TEST(WholeTextConversion, RandomTextsAtEveryCapacityMatchTheTwoCalls)
{
    Random random{20261222};
    const char32_t common[] = {0x41, 0x7C, 0xE9, 0x3042, 0x30A2, 0xFF71, 0x4E00, 0x898B, 0xAC00, 0xB620,
        0xD558, 0x2160, 0x2460, 0xFFFD, 0x1F600};
    for (unsigned code_page : double_byte_code_pages) {
        bool same = true;
        for (int round = 0; round < 4000 && same; ++round) {
            std::string bytes;
            std::string characters;
            const unsigned length = random.below(40);
            for (unsigned k = 0; k < length; ++k) {
                bytes += static_cast<char>(1 + random.below(255));
                characters += random.below(4) == 0 ? std::string(1, static_cast<char>(1 + random.below(255)))
                                                   : utf8_of(common[random.below(std::size(common))]);
            }
            const int capacity = 1 + static_cast<int>(random.below(90));
            same = same_both_ways(Direction::to_utf8, code_page, bytes, capacity) &&
                same_both_ways(Direction::from_utf8, code_page, characters, capacity);
        }
    }
}

// The decoding of a text of known length (the dump tool's), which may
// write past its result inside its room: the same bytes and the same
// exactness as the checked conversion of the text ended by its NUL.
bool same_as_checked(unsigned code_page, const std::string& text)
{
    std::string ended(std::size_t{3} * text.size() + 1, unwritten);
    const CheckedConversion checked =
        code_page_to_utf8_checked(code_page, text.c_str(), ended.data(), static_cast<int>(ended.size()));
    std::vector<unsigned char> room(field_decoding_room(text.size()), 0xCC);
    // Lead bytes after the NUL, which a vector kernel may read.
    const std::string padded = text + std::string(1, '\0') + std::string(64, '\x81');
    const DecodedText decoded = decode_field_text(code_page,
        reinterpret_cast<const unsigned char*>(padded.data()), text.size(), padded.size(), room.data());
    const std::string written(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(decoded.size));
    const bool exact = checked.exact && checked.text_length == text.size();
    const bool same = checked.result >= 1 &&
        written == ended.substr(0, static_cast<std::size_t>(checked.result - 1)) && decoded.exact == exact;
    EXPECT_TRUE(same) << code_page << ": " << hex_dump(text) << " gives " << hex_dump(written)
                      << (decoded.exact ? " exact" : " inexact");
    return same;
}

TEST(WholeTextConversion, TextsOfKnownLengthDecodeAsTheCheckedConversion)
{
    Random random{20261223};
    for (unsigned code_page : double_byte_code_pages) {
        bool same = true;
        // Every byte alone (a lead byte then meets the NUL) and every pair,
        // between ASCII runs long enough to be copied in bulk.
        for (int first = 1; first < 256 && same; ++first) {
            same = same_as_checked(code_page, std::string(1, static_cast<char>(first)));
            for (int second = 1; second < 256 && same; ++second)
                same = same_as_checked(code_page,
                    std::string("ABCDEFGHI") + static_cast<char>(first) + static_cast<char>(second) +
                        "abcdefgh");
        }
        // Random texts of every length up to a record's, mostly ASCII or
        // mostly not.
        for (int round = 0; round < 20000 && same; ++round) {
            const unsigned length = 1 + random.below(169);
            const unsigned ascii_in_four = random.below(5);
            std::string text;
            for (unsigned k = 0; k < length; ++k)
                text += static_cast<char>(
                    random.below(4) < ascii_in_four ? 1 + random.below(127) : 128 + random.below(128));
            same = same_as_checked(code_page, text);
        }
    }
}

// The bytes the general way leaves of a text in `capacity` bytes, where
// it does not fit: the longest prefix of whole characters that fits, found
// as the bytes that two runs into differently filled buffers agree on.
std::string general_prefix(unsigned code_page, const std::string& text, std::size_t capacity)
{
    std::string first(capacity, '\x33');
    std::string second(capacity, '\xCC');
    (void)utf8_to_code_page(code_page, text.c_str(), first.data(), static_cast<int>(capacity));
    (void)utf8_to_code_page(code_page, text.c_str(), second.data(), static_cast<int>(capacity));
    std::size_t written = 0;
    while (written < capacity && first[written] == second[written])
        ++written;
    return first.substr(0, written);
}

// Where the quick way fills the room with a text too long for it, it
// leaves what the general way leaves in room - 1 bytes, stores nothing but
// zero bytes past it, and says so only of a text that does not fit.
bool fills_as_the_general_way(unsigned code_page, const std::string& text, const std::string& padded,
    std::size_t readable, std::size_t room, const CheckedConversion& checked)
{
    const QuickEncoding* const quick = quick_encoding_tables(code_page);
    if (quick == nullptr || text.find('\0') != std::string::npos)
        return true;
    std::vector<unsigned char> out(room, 0xCC);
    std::size_t written = 0;
    const QuickFill fill = fill_text_quickly(*quick, reinterpret_cast<const unsigned char*>(padded.data()),
        text.size(), readable, out.data(), room, written);
    if (fill != QuickFill::full)
        return true;
    const std::string prefix = general_prefix(code_page, text, room - 1);
    const bool same = checked.result == 0 &&
        std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written)) == prefix &&
        std::all_of(out.begin() + static_cast<std::ptrdiff_t>(written), out.end(),
            [](unsigned char byte) { return byte == 0 || byte == 0xCC; });
    EXPECT_TRUE(same) << code_page << ": " << hex_dump(text) << " filled in " << room << ": " << written
                      << " bytes, the general way " << prefix.size();
    return same;
}

// The encoding of a text of known length (the pack tool's quick way):
// where it is taken, the same bytes and exactness as the checked
// conversion with the same room; it is not taken where that conversion
// would not fit. Tried three ways: with only the text and its NUL readable
// (read a character at a time), and read in words, the text followed by
// its NUL or by a separator, with bytes after that which read as
// characters, so that a word read past the text's end would show.
bool encodes_as_checked(unsigned code_page, const std::string& text, std::size_t room)
{
    std::string ended(room, unwritten);
    const CheckedConversion checked =
        utf8_to_code_page_checked(code_page, text.c_str(), ended.data(), static_cast<int>(room));
    static const std::string after_end = "\xE3\x81\x82\xE3\x81\x82\x41\x42";
    struct Reading {
        char after;
        std::size_t readable;
    };
    bool same = true;
    for (const Reading reading :
        {Reading{'\0', text.size() + 1}, Reading{'\0', text.size() + 1 + after_end.size()},
            Reading{'|', text.size() + 1 + after_end.size()}}) {
        const std::string padded = text + reading.after + after_end;
        std::vector<unsigned char> out(room, 0xCC);
        std::size_t written = 0;
        const QuickEncoding* const quick = quick_encoding_tables(code_page);
        const bool taken = quick != nullptr &&
            encode_text_quickly(*quick, reinterpret_cast<const unsigned char*>(padded.data()), text.size(),
                reading.readable, out.data(), room, written);
        if (taken) {
            // What the quick way takes is exact.
            same = checked.result == static_cast<int>(written + 1) &&
                std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written)) ==
                    ended.substr(0, written) &&
                std::all_of(out.begin() + static_cast<std::ptrdiff_t>(written), out.end(),
                    [](unsigned char byte) { return byte == 0 || byte == 0xCC; }) &&
                checked.exact && checked.text_length == text.size();
        } else {
            // Only a text with a NUL, a four-byte or ill-formed sequence, a
            // unit that is not exact, or one that does not fit goes the
            // general way.
            same = checked.result == 0 || !checked.exact || checked.text_length != text.size();
        }
        EXPECT_TRUE(same) << code_page << ": " << hex_dump(text) << " in " << room << ", " << reading.readable
                          << " readable, then " << static_cast<int>(reading.after)
                          << (taken ? " taken" : " not taken");
        if (!same)
            break;
        same = fills_as_the_general_way(code_page, text, padded, reading.readable, room, checked);
        if (!same)
            break;
    }
    return same;
}

TEST(WholeTextConversion, TextsOfKnownLengthEncodeAsTheCheckedConversion)
{
    Random random{20261224};
    const char32_t common[] = {0x41, 0x20, 0x7C, 0xE9, 0x3042, 0x30A2, 0xFF71, 0x4E00, 0x898B, 0xAC00, 0xB620,
        0xD558, 0xD7A3, 0x2160, 0x2460, 0xFFFD, 0x1F600};
    for (unsigned code_page : double_byte_code_pages) {
        bool same = true;
        // Every code point, between ASCII runs long enough to be copied in
        // bulk, with room to spare and with just the room it needs.
        for (char32_t code_point = 1; code_point < 0x10000 && same; ++code_point) {
            const std::string text = "ABCDEFGHI" + utf8_of(code_point) + "abcdefgh";
            same = encodes_as_checked(code_page, text, 64) && encodes_as_checked(code_page, text, 19) &&
                encodes_as_checked(code_page, text, 20);
        }
        for (int round = 0; round < 20000 && same; ++round) {
            std::string text;
            const unsigned characters = 1 + random.below(40);
            for (unsigned k = 0; k < characters; ++k)
                text += random.below(3) == 0
                    ? std::string(1 + random.below(9), static_cast<char>('a' + random.below(26)))
                    : random.below(8) == 0 ? std::string(1, static_cast<char>(random.below(256)))
                                           : utf8_of(common[random.below(std::size(common))]);
            const std::size_t terminated = text.find('\0');
            same = encodes_as_checked(code_page,
                text.substr(0, terminated == std::string::npos ? text.size() : terminated),
                2 + random.below(60));
        }
    }
}

// The quick encoding reads ASCII and pairs of three-byte characters a word
// at a time: every three-byte sequence at the edges of what is allowed
// (overlong below E0 A0, surrogates from ED A0, a byte after the lead that
// is no continuation byte), first or second of a pair, and ASCII runs that
// end at every place of a word, the text's end or a NUL among them.
TEST(WholeTextConversion, TextsOfKnownLengthEncodeAsTheCheckedConversionWordByWord)
{
    const std::string kanji = utf8_of(0x898B);
    const std::string ascii = "ABCDEFGHIJKLMNOPQ";
    for (unsigned code_page : double_byte_code_pages) {
        bool same = true;
        for (unsigned lead = 0xE0; lead <= 0xEF && same; ++lead) {
            for (const unsigned second : {0x3Fu, 0x80u, 0x9Fu, 0xA0u, 0xBFu, 0xC0u}) {
                for (const unsigned third : {0x41u, 0x80u, 0xBFu}) {
                    const std::string odd{
                        static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third)};
                    for (std::size_t before = 0; before <= 9 && same; ++before) {
                        const std::string head = ascii.substr(0, before);
                        same = encodes_as_checked(code_page, head + odd + kanji + "xy", 64) &&
                            encodes_as_checked(code_page, head + kanji + odd + "xy", 64) &&
                            encodes_as_checked(code_page, head + odd + odd + kanji + kanji + "z", 64);
                    }
                }
            }
        }
        for (std::size_t length = 1; length <= ascii.size() && same; ++length) {
            const std::string run = ascii.substr(0, length);
            for (std::size_t room = length; room <= length + 9 && same; ++room)
                same = encodes_as_checked(code_page, run, room) &&
                    encodes_as_checked(code_page, kanji + run, room + 2);
            for (std::size_t nul = 0; nul < length && same; ++nul) {
                std::string with_nul = run;
                with_nul[nul] = '\0';
                same = encodes_as_checked(code_page, with_nul, 64) &&
                    encodes_as_checked(code_page, with_nul + kanji, 64);
            }
        }
    }
}

// The kernel against the words on one text (tests/quick_kernel_property.h).
bool kernel_writes_as_words(const ::bitext::testing::EncodingKernel& kernel, unsigned code_page,
    const std::string& text, std::size_t room)
{
    const ::bitext::testing::KernelAgainstWords checked = ::bitext::testing::kernel_against_words(
        kernel.encode, kernel.characters_at_most, *quick_encoding_tables(code_page), text, room);
    auto name = [](QuickFill fill) {
        return fill == QuickFill::whole ? "whole"
            : fill == QuickFill::full   ? "full"
            : fill == QuickFill::part   ? "part"
                                        : "declined";
    };
    EXPECT_TRUE(checked.same) << kernel.name << ", " << code_page << ": " << hex_dump(text) << " in " << room
                              << ": kernel " << name(checked.kernel_fill) << ", words "
                              << name(checked.words_fill);
    return checked.same;
}

// A kernel on a text of which only it and its separator may be read: it
// takes it as the words do, or declines it.
bool kernel_reads_no_further(const ::bitext::testing::EncodingKernel& kernel, unsigned code_page,
    const std::vector<unsigned char>& bytes)
{
    const QuickEncoding& quick = *quick_encoding_tables(code_page);
    const std::size_t length = bytes.size() - 1;
    std::vector<unsigned char> by_kernel(64, 0);
    std::vector<unsigned char> by_words(64, 0);
    std::size_t kernel_wrote = 0;
    std::size_t taken = 0;
    std::size_t words_wrote = 0;
    const QuickFill fill =
        kernel.encode(quick, bytes.data(), length, bytes.size(), by_kernel.data(), 64, kernel_wrote, taken);
    const QuickFill words =
        fill_text_by_words(quick, bytes.data(), length, bytes.size(), by_words.data(), 64, words_wrote);
    const bool same = fill == QuickFill::declined ||
        (fill == words && kernel_wrote == words_wrote &&
            std::equal(by_kernel.begin(), by_kernel.begin() + static_cast<std::ptrdiff_t>(kernel_wrote),
                by_words.begin()));
    EXPECT_TRUE(same) << kernel.name << ", " << code_page << ": " << length << " bytes";
    return same;
}

TEST(WholeTextConversion, ShortTextKernelsWriteWhatTheWordsWrite)
{
    const std::vector<::bitext::testing::EncodingKernel> kernels = ::bitext::testing::encoding_kernels();
    if (kernels.empty())
        GTEST_SKIP() << (BITEXT_QUICK_X86_64
                ? "no vector kernel of the quick way on this processor: it needs AVX2, or AVX-512 with its "
                  "byte and word instructions, VBMI2 and BMI2"
                : "no vector kernel of the quick way in this build: it is built for x86-64 with GCC "
                  "or Clang, unless configured with -DBITEXT_VECTOR_SCAN=OFF");
    const std::string kana = utf8_of(0x3042);
    const std::string greek = utf8_of(0x03B1);  // two bytes of UTF-8 and two in either code page
    const std::string half_width = utf8_of(0xFF71);
    auto times = [](const std::string& part, std::size_t count) {
        std::string whole;
        for (std::size_t k = 0; k < count; ++k)
            whole += part;
        return whole;
    };
    struct Case {
        std::string text;
        std::size_t room;
    };
    const std::vector<Case> cases = {
        {"", 1}, {"A", 1},  // no room for the NUL
        {"A", 2}, {times("a", 63), 64}, {times("a", 64), 64}, {times("a", 64), 65},
        {times("a", 65), 100},                                      // beyond its reach in bytes
        {times(kana, 15) + "a", 32}, {times(kana, 15) + "ab", 32},  // 32 bytes and the NUL: no room
        {times(kana, 16), 40},                                      // one gather
        {times(kana, 17), 40},                                      // two
        {times(kana, 21) + "a", 64},                                // 64 bytes
        {times(kana, 21) + "ab", 64},                               // 65
        {times(greek, 16) + times("a", 16), 64},                    // 32 characters
        {times(greek, 16) + times("a", 17), 64},                    // 33
        {times("a", 61) + kana, 80},
        {times("a", 62) + kana.substr(0, 2), 80},  // a lead and one continuation at the end
        {times("a", 63) + kana.substr(0, 1), 80},
        // Cut at the 64th byte where the bytes given would make an exact
        // unit with the missing ones 0: U+3080 and U+0440 in both code pages.
        {times(kana, 20) + "ab\xE3\x82", 80}, {times(kana, 21) + "\xD1", 80}, {"ab" + greek.substr(0, 1), 16},
        {"a" + half_width + "b" + kana + greek, 16}, {std::string("a\0b", 3) + kana, 16},
        {kana + std::string(1, '\0'), 16}, {"\xC0\x80" + kana, 16},  // overlong forms
        {"\xC1\xBF" + kana, 16}, {"\xE0\x80\x80" + kana, 16}, {"\xE0\x9F\xBF" + kana, 16},
        {"\xE0\xA0\x80" + kana, 16},                                   // the first three-byte unit
        {"\xED\x9F\xBF" + kana, 16},                                   // before the surrogates
        {"\xED\xA0\x80" + kana, 16},                                   // a surrogate
        {"\xEF\xBF\xBF" + kana, 16}, {"\xF0\x9F\x98\x80" + kana, 16},  // four bytes
        {"\x80" + kana, 16},                                           // a continuation with no lead
        {kana + "\xBF", 16}, {"\xE3\x81" + kana, 16},                  // a lead short of a continuation
        {"\xFF" + kana, 16}, {"caf\xC3\xA9", 16},                      // not exact in either code page
        {utf8_of(0xAC00) + " " + utf8_of(0xD7A3), 16},
        {utf8_of(0x4E00) + utf8_of(0x898B) + utf8_of(0xFFE5), 16},
        // Too long for the room: the longest prefix of whole characters.
        {times("a", 40), 31}, {times("a", 100), 31},
        {times(kana, 15) + "a", 31},                                // 31 bytes: the NUL does not fit
        {times(kana, 16), 31},                                      // a pair cut from its second byte
        {"a" + times(kana, 16), 31}, {times(kana, 30), 31},         // beyond its reach: the first 63 bytes
        {times(kana, 30), 51},                                      // the first 63 bytes fit: the words go on
        {times(kana, 40) + "a", 51}, {times(greek + "a", 20), 31},  // 33 characters cut to 32
        {times("a", 40) + times(kana, 10), 51},
        {times(kana, 20) + "\xC3\xA9", 31},            // not quick after the cut
        {times(kana, 20) + std::string(1, '\0'), 31},  // a NUL after it
        {times(kana, 20) + "\xFF", 31},                // ill-formed after it
        {"\xC3\xA9" + times(kana, 20), 31},            // not quick before it
        {times(half_width, 40), 31},                   // one byte of the code page from three of UTF-8
    };
    const char32_t common[] = {0x41, 0x20, 0x7C, 0xE9, 0x3B1, 0x416, 0x3042, 0x30A2, 0xFF71, 0xFF9F, 0x4E00,
        0x898B, 0xAC00, 0xB620, 0xD558, 0xD7A3, 0x2160, 0x2460, 0xFFFD, 0x1F600};
    for (const ::bitext::testing::EncodingKernel& kernel : kernels) {
        Random random{20261225};
        for (unsigned code_page : double_byte_code_pages) {
            bool same = true;
            for (const Case& c : cases)
                same = kernel_writes_as_words(kernel, code_page, c.text, c.room) && same;
            // Texts of every length up to beyond the kernels' reach, mostly
            // of characters both code pages have, now and then a random
            // byte.
            for (int round = 0; round < 20000 && same; ++round) {
                std::string text;
                const unsigned characters = random.below(60);
                for (unsigned k = 0; k < characters; ++k)
                    text += random.below(16) == 0 ? std::string(1, static_cast<char>(random.below(256)))
                        : random.below(3) == 0
                        ? std::string(1 + random.below(6), static_cast<char>('a' + random.below(26)))
                        : utf8_of(common[random.below(std::size(common))]);
                same = kernel_writes_as_words(kernel, code_page, text, 1 + random.below(64));
            }
            // Beyond its reach, a kernel still takes the first part of a
            // text that is quick throughout, cut where a character starts.
            struct Long {
                std::string text;
                std::size_t room;
                QuickFill fill;
            };
            const Long long_texts[] = {
                {times(kana, 30), 31, QuickFill::full},
                {times(kana, 30), 51, QuickFill::part},
                {"ab" + times(kana, 30), 51, QuickFill::part},  // 64 bytes would cut a character
                {"a" + times(kana, 30), 51, QuickFill::part},
                {times(greek + "a", 30), 64, QuickFill::part},  // over 32 characters
                {times("a", 100), 80, QuickFill::part},
            };
            // A text with nothing readable after its separator (a heap
            // block of just those bytes, for the sanitizers to see a read
            // past it): a kernel that must read further declines it.
            for (const std::size_t length : {std::size_t{1}, std::size_t{8}, std::size_t{31}, std::size_t{32},
                     std::size_t{33}, std::size_t{63}}) {
                const std::string text =
                    times(kana, 21).substr(0, length - length % 3) + times("a", length % 3);
                std::vector<unsigned char> bytes(text.size() + 1, '|');  // allocated to its size
                std::copy(text.begin(), text.end(), bytes.begin());
                same = kernel_reads_no_further(kernel, code_page, bytes) && same;
            }
            for (const Long& text : long_texts) {
                std::vector<unsigned char> out(text.room);
                std::size_t written = 0;
                std::size_t taken = 0;
                const std::string padded = text.text + "|" + times("a", 80);
                EXPECT_EQ(text.fill,
                    kernel.encode(*quick_encoding_tables(code_page),
                        reinterpret_cast<const unsigned char*>(padded.data()), text.text.size(),
                        padded.size(), out.data(), text.room, written, taken))
                    << kernel.name << ", " << code_page << ": " << hex_dump(text.text) << " in " << text.room;
            }
        }
    }
}

bool decoding_kernel_writes_as_scalar(ShortTextDecoder kernel, unsigned code_page, const std::string& text,
    const std::string& after, std::size_t readable)
{
    const bool same = ::bitext::testing::decoding_kernel_against_scalar(
        kernel, *flat_decoding_of(code_page), text, after, readable);
    EXPECT_TRUE(same) << code_page << ": " << hex_dump(text) << " then " << hex_dump(after) << ", "
                      << readable << " readable";
    return same;
}

TEST(WholeTextConversion, DecodingKernelWritesWhatTheScalarWayWrites)
{
    const ShortTextDecoder kernel = short_text_decoder();
    if (kernel == nullptr)
        GTEST_SKIP() << (BITEXT_QUICK_X86_64
                ? "no vector kernel of the quick way to decode on this processor: it needs AVX2"
                : "no vector kernel of the quick way to decode in this build: it is built for x86-64 with "
                  "GCC or Clang, unless configured with -DBITEXT_VECTOR_SCAN=OFF");
    auto times = [](const std::string& part, std::size_t count) {
        std::string whole;
        for (std::size_t k = 0; k < count; ++k)
            whole += part;
        return whole;
    };
    const std::string kanji = "\x8C\xA9";     // a pair in both code pages
    const std::string trail_7c = "\x83\x7C";  // 932's katakana PO: a second byte that is '|'
    const std::string leads = "\x81\x81";     // a lead byte as the second byte of a pair
    // The bytes after the NUL: lead bytes, which decode nothing if read.
    const std::string after = times("\x81", 80);
    struct Case {
        std::string text;
        std::size_t readable;  // 0: all of the text, its NUL and `after`
    };
    const std::vector<Case> cases = {
        {"a", 0},
        {"\x81", 0},  // a lead byte before the NUL
        {times("a", 7), 0},
        {times("a", 8), 0},  // ASCII stored at once
        {times("a", 32), 0},
        {times("a", 33), 0},
        {times("a", 31) + kanji, 0},   // a pair across the two blocks
        {times("a", 31) + "\x81", 0},  // a lead byte at the 32nd byte, then the NUL
        {times(kanji, 16), 0},
        {times(kanji, 16) + "a", 0},
        {times(kanji, 32), 0},            // 64 bytes
        {times(kanji, 31) + "a\x81", 0},  // a lead byte at the 64th byte
        {times(kanji, 32) + "a", 0},      // 65: beyond its reach
        {times(leads, 3) + "a", 0},       // runs of lead bytes, even and odd, in pairs
        {times("\x81", 5) + "a", 0},
        {"a" + times("\x81", 30) + "a", 0},
        {times("\x81", 64), 0},
        {"a" + times("\x81", 63), 0},
        {trail_7c + "|" + trail_7c + "a", 0},
        {"\xB1\xB2\xB3" + kanji + "\xDF" + kanji, 0},  // 932's half-width katakana, 949's lead bytes
        {"\x80\xA0\xFD\xFE\xFF" + kanji, 0},
        {"\x85\x40\x87\x90\xED\x40", 0},  // undefined, duplicated, NEC-selected
        {times("a", 20), 32},             // the reads of one block, and one fewer
        {times("a", 20), 33},
        {times(kanji, 10), 32},
        {times(kanji, 10), 33},
        {times(kanji, 20), 64},
        {times(kanji, 20), 65},
    };
    Random random{20270101};
    for (unsigned code_page : double_byte_code_pages) {
        bool same = true;
        for (const Case& c : cases)
            same = decoding_kernel_writes_as_scalar(kernel, code_page, c.text, after,
                       c.readable == 0 ? c.text.size() + 1 + after.size() : c.readable) &&
                same;
        // Every byte alone, and every pair at each end of a block.
        for (int first = 1; first < 256 && same; ++first) {
            same = decoding_kernel_writes_as_scalar(
                kernel, code_page, std::string(1, static_cast<char>(first)), after, 1 + after.size() + 1);
            for (int second = 1; second < 256 && same; ++second) {
                const std::string pair{static_cast<char>(first), static_cast<char>(second)};
                same = decoding_kernel_writes_as_scalar(
                    kernel, code_page, pair + times("a", 30) + pair, after, 64 + 1 + after.size());
            }
        }
        // Random texts of every length up to beyond its reach, of ASCII,
        // lead bytes and any byte in random shares.
        for (int round = 0; round < 20000 && same; ++round) {
            const unsigned length = 1 + random.below(70);
            const unsigned lead_share = random.below(5);
            std::string text;
            for (unsigned k = 0; k < length; ++k) {
                const unsigned kind = random.below(4);
                text += static_cast<char>(kind < lead_share ? 0x81 + random.below(0x7E)
                        : kind < 3                          ? 1 + random.below(127)
                                                            : 1 + random.below(255));
            }
            same = decoding_kernel_writes_as_scalar(
                kernel, code_page, text, after, length + 1 + random.below(80));
        }
    }
}

// The texts that do not come back, and why: each kind once, in both
// directions, with the result still that of the unchecked conversion.
TEST(WholeTextConversion, CheckedConversionsTellWhatDoesNotComeBack)
{
    struct Case {
        Direction direction;
        unsigned code_page;
        const char* text;
        int capacity;
        bool exact;
        const char* why;
    };
    const Case cases[] = {
        {Direction::to_utf8, code_page_japanese, "\x8C\xA9\x96\x7B", 64, true, "kanji"},
        {Direction::to_utf8, code_page_japanese, "\xB1\xB2", 64, true, "half-width katakana"},
        {Direction::to_utf8, code_page_japanese, "\xED\x40", 64, false, "NEC-selected code, FA 5C preferred"},
        {Direction::to_utf8, code_page_japanese, "\x87\x90", 64, false, "row 13 code that row 2 also has"},
        {Direction::to_utf8, code_page_japanese, "\x85\x40", 64, false, "undefined pair"},
        {Direction::to_utf8, code_page_japanese, "A\x81", 64, false, "lead byte before the NUL"},
        {Direction::to_utf8, code_page_korean, "\xB0\xDF", 64, true, "KS X 1001 syllable"},
        {Direction::to_utf8, code_page_korean, "\x8C\x63", 64, true, "syllable outside KS X 1001"},
        {Direction::to_utf8, code_page_korean, "\xB0\xDF\xBA\xBB", 4, false, "does not fit"},
        {Direction::from_utf8, code_page_japanese, "\xE8\xA6\x8B\xE6\x9C\xAC", 64, true, "kanji"},
        {Direction::from_utf8, code_page_japanese, "\xEF\xBD\x9E", 64, true, "U+FF5E"},
        {Direction::from_utf8, code_page_japanese, "\xC3\xA9", 64, false, "best fit: e"},
        {Direction::from_utf8, code_page_japanese, "\xC2\xA5", 64, false, "best fit: backslash"},
        {Direction::from_utf8, code_page_japanese, "\xF0\x9F\x98\x80", 64, false, "no code at all"},
        {Direction::from_utf8, code_page_japanese, "\xEF\xBF\xBD", 64, false, "U+FFFD itself"},
        {Direction::from_utf8, code_page_korean, "\xE3\x81", 64, false, "ill-formed"},
        {Direction::from_utf8, code_page_korean, "\xED\x9E\xA3", 64, true, "syllable U+D7A3, lead byte ED"},
        {Direction::from_utf8, code_page_korean, "\xEA\xB2\xAC\xEB\xB3\xB8", 3, false, "does not fit"},
    };
    for (const Case& c : cases) {
        std::string output(static_cast<std::size_t>(c.capacity), unwritten);
        const CheckedConversion checked = c.direction == Direction::to_utf8
            ? code_page_to_utf8_checked(c.code_page, c.text, output.data(), c.capacity)
            : utf8_to_code_page_checked(c.code_page, c.text, output.data(), c.capacity);
        EXPECT_EQ(c.exact, checked.exact) << c.why;
        EXPECT_EQ(c.capacity == 64, checked.result > 0) << c.why;
        if (checked.exact) {
            EXPECT_EQ(std::string(c.text).size(), checked.text_length) << c.why;
        }
    }
}

TEST(WholeTextConversion, ResultCountsTheNulAndZeroMeansItDidNotFit)
{
    // 見本 in code page 932 is 8C A9 96 7B; in UTF-8 it is six bytes.
    const std::string sample = "\x8C\xA9\x96\x7B";
    char utf8[16];
    ASSERT_EQ(7, code_page_to_utf8(code_page_japanese, sample.c_str(), utf8, sizeof utf8));
    EXPECT_EQ("\xE8\xA6\x8B\xE6\x9C\xAC", std::string(utf8));
    EXPECT_EQ(0, code_page_to_utf8(code_page_japanese, sample.c_str(), utf8, 6));  // no room for the NUL
    EXPECT_EQ(0, code_page_to_utf8(code_page_japanese, sample.c_str(), utf8, 5));
    EXPECT_EQ("\xE8\xA6\x8B", std::string(utf8, 3));  // the whole first character only

    char field[8];
    ASSERT_EQ(5, utf8_to_code_page(code_page_japanese, "\xE8\xA6\x8B\xE6\x9C\xAC", field, sizeof field));
    EXPECT_EQ(sample, std::string(field));
    EXPECT_EQ(0, utf8_to_code_page(code_page_japanese, "\xE8\xA6\x8B\xE6\x9C\xAC", field, 3));
    EXPECT_EQ("\x8C\xA9", std::string(field, 2));  // never half of the second character

    EXPECT_EQ(1, code_page_to_utf8(code_page_korean, "", utf8, 1));
    EXPECT_TRUE(code_page_to_utf8_checked(code_page_korean, "", utf8, 1).exact);
    EXPECT_EQ(0, code_page_to_utf8(65001, "A", utf8, sizeof utf8));  // not a double-byte code page
    EXPECT_EQ(0, utf8_to_code_page(code_page_korean, "A", field, 0));
}

}  // namespace
}  // namespace bitext
