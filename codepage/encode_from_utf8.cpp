// UTF-8 to code page 932 or 949, the portable way: a whole text ended by its
// NUL in one pass over the flat encoding, and the column of known length
// that the pack tool encodes, the quick way where it can.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codepage/derived_tables.h"
#include "codepage/portable_codepage.h"
#include "codepage/text_words.h"
#include "codepage/utf8.h"
#include "codepage/whole_text_pass.h"

namespace bitext {
namespace {

// Stores the code of a UTF-16 unit at out[written] when it has the room.
bool put_code_of_unit(
    const std::uint16_t* codes, unsigned char* out, std::size_t room, std::size_t& written, unsigned unit)
{
    const std::uint16_t code = codes[unit];
    if (code <= 0xFF) {
        if (written == room)
            return false;
        out[written] = static_cast<unsigned char>(code);
        written += 1;
    } else {
        if (room - written < 2)
            return false;
        out[written] = static_cast<unsigned char>(code >> 8);
        out[written + 1] = static_cast<unsigned char>(code & 0xFF);
        written += 2;
    }
    return true;
}

// A character that decode_short_utf8_character leaves: four bytes, or an
// ill-formed sequence, which decodes as U+FFFD and so never gives its
// bytes back. The high unit of a surrogate pair is written here; the unit
// left for the caller to write comes back in `unit`. False when there is
// no room.
bool take_uncommon_character(const std::uint16_t* codes, const unsigned char*& in, unsigned char* out,
    std::size_t room, std::size_t& written, unsigned& unit, std::uint64_t& inexact)
{
    int taken;
    const char32_t code_point = decode_utf8_character(in, utf8_unbounded, taken);
    in += taken;
    inexact |= code_point == replacement_character ? 1 : 0;
    if (code_point < 0x10000) {
        unit = code_point;
        return true;
    }
    // Each unit of the surrogate pair has its own code.
    inexact = 1;
    unit = 0xDC00 + ((code_point - 0x10000) & 0x3FF);
    return put_code_of_unit(codes, out, room, written, 0xD800 + ((code_point - 0x10000) >> 10));
}

Pass encode_utf8_to_code_page(
    const FlatEncoding& flat, const unsigned char* in, unsigned char* out, std::size_t room)
{
    const std::uint16_t* const codes = flat.codes.data();
    const std::uint64_t* const exact_units = flat.exact.data();
    const unsigned char* const text = in;
    std::uint64_t inexact = 0;  // bit 0 once any unit is not exact
    std::size_t written = 0;
    for (;;) {
        unsigned unit;
        std::size_t consumed;
        if (decode_short_utf8_character(in, unit, consumed))
            in += consumed;
        else if (!take_uncommon_character(codes, in, out, room, written, unit, inexact))
            return {0, false, 0};
        inexact |= inexact_bit(unit, exact_units);
        if (!put_code_of_unit(codes, out, room, written, unit))
            return {0, false, 0};
        if (unit == 0)
            return {static_cast<int>(written), inexact == 0, static_cast<std::size_t>(in - text - 1)};
    }
}

// The eight bytes at `in`, those at or past `end` as zero bytes (there is
// at least one byte before `end`).
inline std::uint64_t word_before(const unsigned char* in, const unsigned char* end)
{
    const auto left = static_cast<std::size_t>(end - in);
    const std::uint64_t word = load_word(in);
    return left >= 8 ? word : word & ((std::uint64_t{1} << (8 * left)) - 1);
}

// The `count` lowest bytes of a word (one to eight), the others cleared.
inline std::uint64_t lowest_bytes(std::uint64_t word, std::size_t count)
{
    return word & (~std::uint64_t{0} >> (64 - 8 * count));
}

// Stores a code in written order at out[at] as two bytes whatever its
// length (after a single byte, a zero byte that the next code overwrites)
// and steps past it. Only where the quick way runs: a little-endian machine.
[[gnu::always_inline]] inline void put_code(unsigned code, unsigned char* out, std::size_t& at)
{
    const auto two = static_cast<std::uint16_t>(code);
    std::memcpy(out + at, &two, sizeof two);
    at += code > 0xFF ? 2 : 1;
}

// The rest of a text, a character at a time, each code stored only where
// it has its room: the last bytes of a field, and a text that may not be
// read eight bytes at a time. False as the quick way is: a NUL, a character
// that is not quick, a code that would not fit.
bool encode_rest_by_character(const QuickEncoding& quick, const unsigned char* in, const unsigned char* end,
    unsigned char* out, std::size_t room, std::size_t& at)
{
    while (in != end) {
        const unsigned lead = in[0];
        const auto left = static_cast<std::size_t>(end - in);
        unsigned code = 0;
        std::size_t taken = 0;
        if (lead < 0x80) {
            code = lead;  // 0 for a NUL
            taken = 1;
        } else if (is_utf8_three_byte_lead(lead) && left >= 3) {
            if (((in[1] ^ 0x80u) | (in[2] ^ 0x80u)) & 0xC0u)
                return false;
            code = quick.three_byte_codes[utf8_three_byte_bits(lead, in[1], in[2])];
            taken = 3;
        } else if (in_byte_range(lead, 0xC2, 0xDF) && left >= 2 && is_utf8_continuation(in[1])) {
            code = quick.two_byte_codes[utf8_two_byte_unit(lead, in[1])];
            taken = 2;
        }
        const std::size_t size = code > 0xFF ? 2 : 1;
        if (code == 0 || room - at < size)
            return false;
        out[at] = static_cast<unsigned char>(code);
        if (size == 2)
            out[at + 1] = static_cast<unsigned char>(code >> 8);
        at += size;
        in += taken;
    }
    return true;
}

// A UTF-8 text of known length, the quick way: eight bytes at a time from
// one word while the field has room for eight more, then a character at a
// time. From the word: two three-byte characters (kana, kanji, Hangul) at
// once, their units made together; a run of ASCII bytes (each its own code)
// copied; else one three-byte or two-byte character. Each unit's code is
// one look-up, whose 0 sends the text the general way, as does anything
// else: a NUL, a four-byte or ill-formed sequence, a code that would not
// fit. Every code a character has is no longer than its UTF-8, so the
// field's room is all that bounds the stores. Past the `written` bytes,
// the quick way stores only zero bytes.
bool encode_known_length(const QuickEncoding& quick, const unsigned char* in, std::size_t length,
    std::size_t readable, unsigned char* out, std::size_t room, std::size_t& written)
{
    const unsigned char* const end = in + length;
    std::size_t at = 0;
    // Each word read lies within the first length + 7 bytes.
    const bool by_words = std::endian::native == std::endian::little && readable >= length + 7 && room >= 8;
    while (by_words && in != end && room - at >= 8) {
        const std::uint64_t word = word_before(in, end);
        if (two_three_byte_characters_in(word)) {
            const std::uint64_t units = units_of_two_three_byte_characters(word);
            const unsigned first = quick.three_byte_codes[units & 0xFFFF];
            const unsigned second = quick.three_byte_codes[(units >> 24) & 0xFFFF];
            if (first == 0 || second == 0)
                return false;
            put_code(first, out, at);
            put_code(second, out, at);
            in += 6;
        } else if ((word & 0x80) == 0) {
            const std::size_t run = plain_ascii_bytes(word);
            if (run == 0)
                return false;  // a NUL
            store_word(out + at, lowest_bytes(word, run));
            in += run;
            at += run;
        } else if (one_three_byte_character_in(word)) {
            const unsigned code = quick.three_byte_codes[unit_of_three_bytes(word)];
            if (code == 0)
                return false;
            put_code(code, out, at);
            in += 3;
        } else if (one_two_byte_character_in(word)) {
            const unsigned code = quick.two_byte_codes[unit_of_two_bytes(word)];
            if (code == 0)
                return false;
            put_code(code, out, at);
            in += 2;
        } else {
            return false;
        }
    }
    if (!encode_rest_by_character(quick, in, end, out, room, at) || at >= room)
        return false;  // at >= room: no room for the NUL
    written = at;
    return true;
}

}  // namespace

int portable_utf8_to_code_page(unsigned code_page, const char* utf8, char* text, int capacity)
{
    return portable_utf8_to_code_page_checked(code_page, utf8, text, capacity).result;
}

CheckedConversion portable_utf8_to_code_page_checked(
    unsigned code_page, const char* utf8, char* text, int capacity)
{
    const FlatEncoding* flat = flat_encoding_of(code_page);
    if (!arguments_usable(flat, utf8, text, capacity))
        return {0, false, 0};
    const Pass pass = encode_utf8_to_code_page(*flat, reinterpret_cast<const unsigned char*>(utf8),
        reinterpret_cast<unsigned char*>(text), static_cast<std::size_t>(capacity));
    return {pass.result, pass.exact, pass.text_length};
}

bool portable_try_encode_text_fast(unsigned code_page, const unsigned char* utf8, std::size_t length,
    std::size_t readable, unsigned char* text, std::size_t room, std::size_t& written, bool& exact)
{
    const QuickEncoding* const quick = quick_encoding_of(code_page);
    // Every unit the quick way takes is exact, and so is the text.
    exact = true;
    return quick != nullptr && quick->ascii_unchanged &&
        encode_known_length(*quick, utf8, length, readable, text, room, written);
}

}  // namespace bitext
