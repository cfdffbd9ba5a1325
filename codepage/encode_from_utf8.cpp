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

// Stores the code of `unit` at out[at] as two bytes whatever its length
// (after a single byte, a zero byte that the next code overwrites) and
// notes whether the unit is exact.
[[gnu::always_inline]] inline void put_code(
    const QuickEncoding& quick, unsigned unit, unsigned char* out, std::size_t& at, std::uint64_t& inexact)
{
    unsigned code = quick.written_codes[unit];
    if (code == 0) {
        inexact = 1;
        code = written_order(quick.flat->codes[unit]);
    }
    out[at] = static_cast<unsigned char>(code);
    out[at + 1] = static_cast<unsigned char>(code >> 8);
    at += code > 0xFF ? 2 : 1;
}

// A UTF-8 text of known length, the quick way. A run of ASCII bytes (each
// its own code) is copied up to eight at once, from one word, and its end
// found in the word; two three-byte characters in a row (kana, kanji,
// Hangul) are taken from one word too. Every other character is decoded by
// its length, Hangul from U+D000 (lead byte ED) included. Each unit is
// looked up, and its code stored as two bytes whatever its length. False as
// soon as anything else comes: a NUL, a four-byte or ill-formed sequence,
// or a code that would not fit. Past the `written` bytes, the quick way
// stores only zero bytes.
bool encode_known_length(const QuickEncoding& quick, const unsigned char* in, std::size_t length,
    unsigned char* out, std::size_t room, std::size_t& written, bool& exact)
{
    constexpr bool low_byte_first = std::endian::native == std::endian::little;
    const unsigned char* const end = in + length;
    std::uint64_t inexact = 0;
    std::size_t at = 0;
    while (in != end) {
        const unsigned lead = in[0];
        const auto left = static_cast<std::size_t>(end - in);
        if (lead < 0x80) {
            if (low_byte_first && quick.ascii_unchanged && length >= 8 && room - at >= 8) {
                // The last bytes of the text are read from the word that
                // ends with it, moved down, with zero bytes above them.
                const std::uint64_t word = left >= 8 ? load_word(in) : load_word(end - 8) >> (8 * (8 - left));
                std::size_t run = plain_ascii_bytes(word);
                run = run < left ? run : left;
                if (run > 0) {
                    const std::uint64_t kept = run == 8 ? word : word & ((std::uint64_t{1} << (8 * run)) - 1);
                    std::memcpy(out + at, &kept, sizeof kept);
                    in += run;
                    at += run;
                    continue;
                }
            }
            if (lead == 0)
                return false;
            if (room - at < 2)
                return false;
            put_code(quick, lead, out, at, inexact);
            in += 1;
            continue;
        }
        if (is_utf8_three_byte_lead(lead) && left >= 3) {
            if (low_byte_first && left >= 8 && room - at >= 4) {
                const std::uint64_t word = load_word(in);
                if (two_three_byte_characters_in(word)) {
                    const unsigned first = unit_of_three_bytes(word);
                    const unsigned second = unit_of_three_bytes(word >> 24);
                    if (three_byte_unit_allowed(first) && three_byte_unit_allowed(second)) {
                        put_code(quick, first, out, at, inexact);
                        put_code(quick, second, out, at, inexact);
                        in += 6;
                        continue;
                    }
                }
            }
            const unsigned unit = utf8_three_byte_unit(lead, in[1], in[2]);
            if (unit == 0 || room - at < 2)
                return false;
            put_code(quick, unit, out, at, inexact);
            in += 3;
            continue;
        }
        if (in_byte_range(lead, 0xC2, 0xDF) && is_utf8_continuation(in[1])) {
            if (room - at < 2)
                return false;
            put_code(quick, utf8_two_byte_unit(lead, in[1]), out, at, inexact);
            in += 2;
            continue;
        }
        return false;
    }
    if (at >= room)
        return false;  // no room for the NUL
    written = at;
    exact = inexact == 0;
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
    unsigned char* text, std::size_t room, std::size_t& written, bool& exact)
{
    const QuickEncoding* const quick = quick_encoding_of(code_page);
    return quick != nullptr && encode_known_length(*quick, utf8, length, text, room, written, exact);
}

}  // namespace bitext
