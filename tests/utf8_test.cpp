// The UTF-8 rules that the conversions and the reports share: which bytes
// make a whole character, its code point, the maximal subpart of an
// ill-formed sequence, and the bytes of a code point.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "codepage/utf8.h"

namespace bitext {
namespace {

// The pointer reaches into the string's own buffer, so it holds only while that string lives
// unchanged; the tests pass named strings, not temporaries.
const unsigned char* bytes_of(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

// For a well-formed sequence whole and consumed are equal. For an ill-formed one whole is 0, while
// consumed still tells how many bytes one U+FFFD stands for, which is where decoding goes on.
struct CharacterCase {
    const char* what;
    std::string bytes;
    std::size_t whole;    // whole_utf8_character: 0 when ill formed
    int consumed;         // decode_utf8_character's bytes taken
    char32_t code_point;  // what it decodes to
};

// The subpart ends before the first byte that cannot follow: E3 81 41 takes 2, but E0 80 AF takes
// 1, as only A0 to BF may follow E0. Rows holding a NUL give std::string a length, since a bare
// literal would end at the NUL. The U+FFFD row shows that the decoded value alone does not tell an
// error; whole does.
const CharacterCase character_cases[] = {
    {"ASCII", "A", 1, 1, U'A'},
    {"the NUL is a character of its own", std::string(1, '\0'), 1, 1, 0},
    {"two bytes", "\xC3\xA9", 2, 2, 0xE9},
    {"three bytes", "\xE3\x81\x82", 3, 3, 0x3042},
    {"three bytes, lead ED below the surrogates", "\xED\x9F\xBF", 3, 3, 0xD7FF},
    {"U+FFFD itself is well formed", "\xEF\xBF\xBD", 3, 3, 0xFFFD},
    {"four bytes", "\xF0\x9F\x98\x80", 4, 4, 0x1F600},
    {"the last code point", "\xF4\x8F\xBF\xBF", 4, 4, 0x10FFFF},
    {"a lone continuation byte", "\x80", 0, 1, 0xFFFD},
    {"C0 never starts a character", "\xC0\xAF", 0, 1, 0xFFFD},
    {"C1 never starts a character", "\xC1\xBF", 0, 1, 0xFFFD},
    {"F5 never starts a character", "\xF5\x80\x80\x80", 0, 1, 0xFFFD},
    {"FF never starts a character", "\xFF", 0, 1, 0xFFFD},
    {"an overlong three-byte form stops at its second byte", "\xE0\x80\xAF", 0, 1, 0xFFFD},
    {"a surrogate stops at its second byte", "\xED\xA0\x80", 0, 1, 0xFFFD},
    {"above U+10FFFF stops at its second byte", "\xF4\x90\x80\x80", 0, 1, 0xFFFD},
    {"an overlong four-byte form stops at its second byte", "\xF0\x8F\xBF\xBF", 0, 1, 0xFFFD},
    {"a cut three-byte character is one subpart", "\xE3\x81\x41", 0, 2, 0xFFFD},
    {"a cut four-byte character is one subpart", "\xF0\x9F\x98\x41", 0, 3, 0xFFFD},
    {"a NUL is never a continuation byte", std::string("\xE3\x81\0", 3), 0, 2, 0xFFFD},
    {"ASCII after a lead byte", "\xC3\x41", 0, 1, 0xFFFD},
};

TEST(Utf8, EachCharacterCaseIsJudgedAndDecodedByTheRules)
{
    for (const CharacterCase& c : character_cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(whole_utf8_character(bytes_of(c.bytes), c.bytes.size()), c.whole);
        // No row expects 0 here, so a decoder that left consumed unset would fail.
        int consumed = 0;
        EXPECT_EQ(decode_utf8_character(bytes_of(c.bytes), c.bytes.size(), consumed), c.code_point);
        EXPECT_EQ(consumed, c.consumed);
        // code_point_of is handed the length already judged, and an ill-formed sequence has none
        // to give.
        if (c.whole != 0) {
            EXPECT_EQ(code_point_of(bytes_of(c.bytes), c.whole), c.code_point);
        }
    }
}

TEST(Utf8, ACharacterPastTheBytesAvailableIsNotWhole)
{
    const std::string kana = "\xE3\x81\x82";
    int consumed = 0;
    // The third byte is there in memory, but the length of 2 must hide it: E3 81 then counts as a
    // cut character, one subpart of two bytes.
    EXPECT_EQ(whole_utf8_character(bytes_of(kana), 2), 0u);
    EXPECT_EQ(decode_utf8_character(bytes_of(kana), 2, consumed), replacement_character);
    EXPECT_EQ(consumed, 2);
    // The same pointer without the bound gives the whole character, so the results above come from
    // the length and not from the bytes.
    EXPECT_EQ(decode_utf8_character(bytes_of(kana), utf8_unbounded, consumed), U'\u3042');
    EXPECT_EQ(consumed, 3);
}

// Every code point but the surrogates: its bytes have the length its range
// gives, are one whole character, and decode back into it.
TEST(Utf8, EveryCodePointEncodesIntoOneWholeCharacterThatDecodesBack)
{
    for (char32_t code_point = 0; code_point <= 0x10FFFF; ++code_point) {
        // A surrogate has no well-formed bytes: D800 would be ED A0 80, which the table above
        // expects to be refused.
        if (code_point >= 0xD800 && code_point <= 0xDFFF)
            continue;
        // Cleared for each code point, so no continuation byte is left over from the one before.
        // The check below offers all 4 bytes, so 41 00 00 00 must still give length 1.
        unsigned char bytes[4] = {};
        const int count = encode_utf8_character(code_point, bytes);
        const int expected = code_point < 0x80 ? 1 : code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
        // ASSERT ends the test at the first mismatch instead of reporting up to a million of them.
        ASSERT_EQ(count, expected) << std::hex << static_cast<unsigned long>(code_point);
        ASSERT_EQ(utf8_length_of(code_point), count);
        ASSERT_EQ(whole_utf8_character(bytes, 4), static_cast<std::size_t>(count));
        ASSERT_EQ(code_point_of(bytes, static_cast<std::size_t>(count)), code_point);
    }
}

// The quick forms agree with the general rule wherever they take a
// character: every lead byte with every second byte, the third byte a
// continuation byte or not.
TEST(Utf8, TheQuickFormsAgreeWithTheGeneralRule)
{
    for (unsigned lead = 0x80; lead < 0x100; ++lead) {
        for (unsigned second = 0; second < 0x100; ++second) {
            // 80 and BF are the ends of the continuation range and C0 lies just past it; 00 and 41
            // lie below it.
            for (const unsigned third : {0x00u, 0x41u, 0x80u, 0xBFu, 0xC0u}) {
                // The fourth byte is 0, so a four-byte lead never makes a whole character here and
                // the quick forms must refuse it.
                const unsigned char text[4] = {static_cast<unsigned char>(lead),
                    static_cast<unsigned char>(second), static_cast<unsigned char>(third), 0};
                int consumed = 0;
                const char32_t general = decode_utf8_character(text, 4, consumed);
                const bool whole = whole_utf8_character(text, 4) != 0;
                unsigned unit = 0;
                std::size_t taken = 0;
                const bool short_taken = decode_short_utf8_character(text, unit, taken);
                // The short form leaves E0 and ED to the general rule, since their second byte has
                // a narrower range: E0 A0 80 is a whole U+0800, yet it must not be taken.
                const bool short_expected = whole && consumed <= 3 && lead != 0xE0 && lead != 0xED;
                ASSERT_EQ(short_taken, short_expected) << std::hex << lead << ' ' << second << ' ' << third;
                if (short_taken) {
                    ASSERT_EQ(unit, general);
                    ASSERT_EQ(taken, static_cast<std::size_t>(consumed));
                }
                // Unlike the short form, this one must also answer for E0 and ED. Zero can mean
                // refusal because the smallest three-byte character is U+0800.
                if (is_utf8_three_byte_lead(lead)) {
                    const unsigned three = utf8_three_byte_unit(lead, second, third);
                    ASSERT_EQ(three != 0, whole && consumed == 3) << std::hex << lead << ' ' << second;
                    if (three != 0) {
                        ASSERT_EQ(three, general);
                    }
                }
                // The two-byte form is asked only about pairs already known to be whole; C0 and C1
                // are left out as overlong. C3 A9 gives 3 << 6 | 29 hex, which is E9.
                if (in_byte_range(lead, 0xC2, 0xDF) && is_utf8_continuation(second)) {
                    ASSERT_EQ(utf8_two_byte_unit(lead, second), general);
                }
            }
        }
    }
}

TEST(Utf8, TwoThreeByteCharactersAreFoundInOneWord)
{
    // あい, then a word whose second character lacks a continuation byte.
    const unsigned char kana[8] = {0xE3, 0x81, 0x82, 0xE3, 0x81, 0x84, 'x', 'y'};
    const unsigned char cut[8] = {0xE3, 0x81, 0x82, 0xE3, 0x81, 'x', 'y', 'z'};
    std::uint64_t word = 0;
    std::uint64_t cut_word = 0;
    // Going from the last byte down puts byte 0 in the lowest eight bits whatever the host's byte
    // order, so word becomes 79788481E38281E3 hex.
    for (int k = 7; k >= 0; --k) {
        word = word << 8 | kana[k];
        cut_word = cut_word << 8 | cut[k];
    }
    EXPECT_TRUE(two_three_byte_characters_in(word));
    EXPECT_EQ(unit_of_three_bytes(word), 0x3042u);
    // The shift drops the first character's 24 bits. The letters x and y still stand above the
    // second one, so the unit must come from the low three bytes alone.
    EXPECT_EQ(unit_of_three_bytes(word >> 24), 0x3044u);
    // The first character of this word is whole, so the answer is yes only when both are.
    EXPECT_FALSE(two_three_byte_characters_in(cut_word));
}

TEST(Utf8, CharactersBegunCountsTheBytesThatAreNoContinuation)
{
    // The bytes that count are a, C3, E3 and F0. The stray 80 adds nothing, while F0 counts
    // although its character is cut.
    const std::string text = "a\xC3\xA9\xE3\x81\x82\x80\xF0\x9F";
    EXPECT_EQ(utf8_characters_begun(bytes_of(text), text.size()), 4u);
    EXPECT_EQ(utf8_characters_begun(bytes_of(text), 0), 0u);
}

// The prefix stops at the first byte that starts no whole, well-formed
// character, whether it stands among ASCII words or at the end.
TEST(Utf8, TheWellFormedPrefixEndsAtTheFirstIllFormedByte)
{
    // The prefix is counted in bytes, not characters: two kanji give 6. A cut character at the end
    // is left out entirely, so 27 ASCII bytes and E3 81 give 27.
    struct PrefixCase {
        std::string text;
        std::size_t prefix;
    };
    const PrefixCase cases[] = {
        {"", 0},
        {"plain ASCII, longer than a word", 31},
        {"\xE8\xA6\x8B\xE6\x9C\xAC", 6},
        {"ASCII word\x80 then a lone continuation", 10},
        {"eight by\xC3\xA9", 10},
        {"a cut character at the end \xE3\x81", 27},
        {"an overlong \xC0\xAF form", 12},
        {"a surrogate \xED\xA0\x80", 12},
        {"\xF0\x9F\x98\x80 four bytes", 15},
        {"over U+10FFFF \xF4\x90\x80\x80", 14},
    };
    for (const PrefixCase& c : cases)
        EXPECT_EQ(utf8_well_formed_prefix(bytes_of(c.text), c.text.size()), c.prefix) << c.text;
}

}  // namespace
}  // namespace bitext
