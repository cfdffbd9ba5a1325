// The rules of UTF-8, in one place for every part of the tree: which bytes
// make a well-formed character, its code point, the bytes of a code point,
// and the quick forms of the rules for the characters of one to three
// bytes that the conversions' fast paths take.
#ifndef BITEXT_CODEPAGE_UTF8_H
#define BITEXT_CODEPAGE_UTF8_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bitext {

inline constexpr char32_t replacement_character = 0xFFFD;

// For a text ended by its NUL, where the bytes left are no bound: a NUL is
// never a continuation byte, so no character runs past it.
inline constexpr std::size_t utf8_unbounded = static_cast<std::size_t>(-1);

constexpr bool in_byte_range(unsigned byte, unsigned low, unsigned high)
{
    return byte - low <= high - low;
}

constexpr bool is_utf8_continuation(unsigned byte)
{
    return (byte & 0xC0) == 0x80;
}

// The characters begun among `count` bytes: the bytes that are no
// continuation byte.
constexpr std::size_t utf8_characters_begun(const unsigned char* bytes, std::size_t count)
{
    std::size_t characters = 0;
    for (std::size_t k = 0; k < count; ++k)
        characters += is_utf8_continuation(bytes[k]) ? 0 : 1;
    return characters;
}

// The range that the second byte of a character must lie in, given its
// first byte, and the character's length; length 0 for a byte that starts
// none (a continuation byte, C0, C1, F5 to FF). Every byte after the second
// is a continuation byte.
struct Utf8Shape {
    int length;
    unsigned second_low;
    unsigned second_high;
};

constexpr Utf8Shape utf8_shape(unsigned lead)
{
    if (lead < 0x80)
        return {1, 0, 0};
    if (in_byte_range(lead, 0xC2, 0xDF))
        return {2, 0x80, 0xBF};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF};
    if (lead == 0xED)
        return {3, 0x80, 0x9F};
    if (in_byte_range(lead, 0xE1, 0xEF))
        return {3, 0x80, 0xBF};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF};
    if (in_byte_range(lead, 0xF1, 0xF3))
        return {4, 0x80, 0xBF};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// The character at bytes[0], of the `available` bytes there (at least 1):
// its code point, and in `consumed` the bytes it takes. An ill-formed
// sequence gives U+FFFD for its maximal subpart (at least its first byte),
// whose length is then below the shape's.
constexpr char32_t decode_utf8_character(const unsigned char* bytes, std::size_t available, int& consumed)
{
    const unsigned lead = bytes[0];
    consumed = 1;
    if (lead < 0x80)
        return lead;
    const Utf8Shape shape = utf8_shape(lead);
    if (shape.length == 0)
        return replacement_character;
    char32_t code_point = lead & (0xFFu >> (shape.length + 1));
    for (int k = 1; k < shape.length; ++k) {
        if (static_cast<std::size_t>(k) >= available)
            return replacement_character;
        const unsigned byte = bytes[k];
        const unsigned low = k == 1 ? shape.second_low : 0x80;
        const unsigned high = k == 1 ? shape.second_high : 0xBF;
        if (!in_byte_range(byte, low, high))
            return replacement_character;
        code_point = (code_point << 6) | (byte & 0x3F);
        consumed = k + 1;
    }
    return code_point;
}

// The length of the UTF-8 character that starts at bytes[0], well formed
// and whole within `count` bytes (at least 1), or 0 when it is not one.
constexpr std::size_t whole_utf8_character(const unsigned char* bytes, std::size_t count)
{
    int consumed = 0;
    (void)decode_utf8_character(bytes, count, consumed);
    return consumed == utf8_shape(bytes[0]).length ? static_cast<std::size_t>(consumed) : 0;
}

// The length of the longest prefix of the `count` bytes that is
// well-formed UTF-8, whole characters only: `count` when all of them are.
// ASCII is passed over eight bytes at a time.
inline std::size_t utf8_well_formed_prefix(const unsigned char* bytes, std::size_t count)
{
    std::size_t i = 0;
    while (i < count) {
        if (i + 8 <= count) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, sizeof word);
            if ((word & 0x8080808080808080u) == 0) {
                i += 8;
                continue;
            }
        }
        const std::size_t length = bytes[i] < 0x80 ? 1 : whole_utf8_character(bytes + i, count - i);
        if (length == 0)
            return i;
        i += length;
    }
    return count;
}

// The code point of the well-formed UTF-8 character of `length` bytes
// (whole_utf8_character's result) at bytes[0].
constexpr char32_t code_point_of(const unsigned char* bytes, std::size_t length)
{
    int consumed = 0;
    return length <= 1 ? bytes[0] : decode_utf8_character(bytes, length, consumed);
}

constexpr int utf8_length_of(char32_t code_point)
{
    return code_point < 0x80 ? 1 : code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
}

// The UTF-8 bytes of a code point below 0x110000 in one word, the first
// byte lowest; utf8_length_of tells how many.
constexpr std::uint32_t utf8_bytes_in_word(char32_t code_point)
{
    if (code_point < 0x80)
        return code_point;
    if (code_point < 0x800)
        return (0xC0 | code_point >> 6) | (0x80 | (code_point & 0x3F)) << 8;
    if (code_point < 0x10000)
        return (0xE0 | code_point >> 12) | (0x80 | ((code_point >> 6) & 0x3F)) << 8 |
            (0x80 | (code_point & 0x3F)) << 16;
    return (0xF0 | code_point >> 18) | (0x80 | ((code_point >> 12) & 0x3F)) << 8 |
        (0x80 | ((code_point >> 6) & 0x3F)) << 16 | (0x80 | (code_point & 0x3F)) << 24;
}

// The UTF-8 bytes of a code point below 0x110000 into `to`, which has room
// for four; the count of them.
constexpr int encode_utf8_character(char32_t code_point, unsigned char* to)
{
    const std::uint32_t word = utf8_bytes_in_word(code_point);
    const int count = utf8_length_of(code_point);
    for (int k = 0; k < count; ++k)
        to[k] = static_cast<unsigned char>(word >> (8 * k));
    return count;
}

// The quick forms, for the characters of one to three bytes.

// A lead byte and a continuation byte, the lead known to be C2 to DF.
constexpr unsigned utf8_two_byte_unit(unsigned lead, unsigned second)
{
    return ((lead & 0x1Fu) << 6) | (second & 0x3Fu);
}

constexpr bool is_utf8_three_byte_lead(unsigned lead)
{
    return (lead & 0xF0) == 0xE0;
}

// The bits of a lead byte 1110xxxx and two continuation bytes.
constexpr unsigned utf8_three_byte_bits(unsigned lead, unsigned second, unsigned third)
{
    return ((lead & 0x0Fu) << 12) | ((second & 0x3Fu) << 6) | (third & 0x3Fu);
}

// Whether a unit made of three bytes is neither overlong nor a surrogate.
constexpr bool three_byte_unit_allowed(unsigned unit)
{
    return (unit >= 0x800) & (unit - 0xD800 >= 0x800);
}

// The unit of a three-byte character whose lead byte is 1110xxxx, or 0
// when it is ill formed: a byte after the lead that is no continuation
// byte, an overlong form or a surrogate.
constexpr unsigned utf8_three_byte_unit(unsigned lead, unsigned second, unsigned third)
{
    const unsigned unit = utf8_three_byte_bits(lead, second, third);
    if ((((second ^ 0x80u) | (third ^ 0x80u)) & 0xC0u) != 0 || !three_byte_unit_allowed(unit))
        return 0;
    return unit;
}

// Two three-byte characters in a row at the bottom of a word of eight
// bytes (the first lowest): lead, continuation, continuation, twice, by
// their high bits alone.
constexpr bool two_three_byte_characters_in(std::uint64_t word)
{
    return (word & 0xC0C0F0C0C0F0u) == 0x8080E08080E0u;
}

// The unit of the three bytes at the bottom of `word` (the first lowest),
// known to be a lead byte 1110xxxx and two continuation bytes.
constexpr unsigned unit_of_three_bytes(std::uint64_t word)
{
    return static_cast<unsigned>(((word & 0x0F) << 12) | ((word >> 2) & 0xFC0) | ((word >> 16) & 0x3F));
}

// The units of two three-byte characters at the bottom of `word`, known to
// be in their form (two_three_byte_characters_in), made at once: the
// first's in bits 0 to 15, the second's in bits 24 to 39.
constexpr std::uint64_t units_of_two_three_byte_characters(std::uint64_t word)
{
    return ((word & 0x0F00000Fu) << 12) | ((word >> 2) & 0xFC0000FC0u) | ((word >> 16) & 0x3F00003Fu);
}

// A three-byte character at the bottom of `word`, by its high bits alone.
constexpr bool one_three_byte_character_in(std::uint64_t word)
{
    return (word & 0xC0C0F0u) == 0x8080E0u;
}

// A lead byte 110xxxxx and a continuation byte at the bottom of `word`, by
// their high bits alone (C0 and C1 included, whose units are overlong).
constexpr bool one_two_byte_character_in(std::uint64_t word)
{
    return (word & 0xC0E0u) == 0x80C0u;
}

// The unit of the two bytes at the bottom of `word`, known to be in the
// form one_two_byte_character_in tells.
constexpr unsigned unit_of_two_bytes(std::uint64_t word)
{
    return static_cast<unsigned>(((word & 0x1F) << 6) | ((word >> 8) & 0x3F));
}

// A well-formed character of one, two or three bytes at bytes[0], in a
// text ended by its NUL, as one unit; false for anything else (four bytes,
// ill formed), and for the lead bytes E0 and ED, whose second byte has a
// narrower range. The third byte is read only once the second has been
// seen to be no NUL.
constexpr bool decode_short_utf8_character(const unsigned char* bytes, unsigned& unit, std::size_t& consumed)
{
    const unsigned lead = bytes[0];
    if (lead < 0x80) {
        unit = lead;
        consumed = 1;
        return true;
    }
    if (!is_utf8_continuation(bytes[1]))
        return false;
    if (in_byte_range(lead, 0xC2, 0xDF)) {
        unit = utf8_two_byte_unit(lead, bytes[1]);
        consumed = 2;
        return true;
    }
    if ((in_byte_range(lead, 0xE1, 0xEC) || lead == 0xEE || lead == 0xEF) && is_utf8_continuation(bytes[2])) {
        unit = utf8_three_byte_bits(lead, bytes[1], bytes[2]);
        consumed = 3;
        return true;
    }
    return false;
}

}  // namespace bitext

#endif
