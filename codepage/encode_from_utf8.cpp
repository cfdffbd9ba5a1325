// UTF-8 to code page 932 or 949, the portable way: a whole text ended by its
// NUL in one pass over the flat encoding. (The quick way for a column of
// known length is codepage/quick_encoding.h.)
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

const QuickEncoding* portable_quick_encoding_tables(unsigned code_page)
{
    const QuickEncoding* const quick = quick_encoding_of(code_page);
    return quick != nullptr && quick->ascii_unchanged ? quick : nullptr;
}

}  // namespace bitext
