#include "codepage/derived_tables.h"

#include "codepage/table_lookup.h"
#include "codepage/utf8.h"

namespace bitext {
namespace {

// Whether `code` (one byte, or a lead and a trail byte) decodes into `unit`
// as one whole character, followed by the text's NUL or by anything else.
bool code_decodes_to(const CodePageTable& table, unsigned code, unsigned unit)
{
    if (code <= 0xFF)
        return table.lead_span[code] == 0 && table.single_bytes[code] == unit;
    const unsigned lead = code >> 8;
    const unsigned trail = code & 0xFF;
    return table.lead_span[lead] != 0 && trail != 0 && decode_pair(table, lead, trail) == unit;
}

bool is_surrogate(unsigned unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

std::uint32_t utf8_form(unsigned unit)
{
    if (is_surrogate(unit))
        return surrogate_form;
    return utf8_bytes_in_word(unit) | static_cast<std::uint32_t>(utf8_length_of(unit)) << form_count_shift;
}

// The form of the character `code` decodes to, marked inexact unless the
// character's unit encodes back into `code`.
std::uint32_t checked_utf8_form(unsigned unit, unsigned code, const std::uint16_t* codes)
{
    const std::uint32_t form = utf8_form(unit);
    return codes[unit] == code ? form : form | inexact_form;
}

}  // namespace

FlatEncoding make_flat_encoding(const CodePageTable& table)
{
    FlatEncoding flat{std::vector<std::uint16_t>(0x10000), std::vector<std::uint64_t>(0x10000 / 64), false};
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
        const std::uint16_t code = code_of_unit(table, unit);
        flat.codes[unit] = code;
        if (code_decodes_to(table, code, unit))
            flat.exact[unit >> 6] |= std::uint64_t{1} << (unit & 63);
    }
    flat.ascii_unchanged = true;
    for (unsigned unit = 1; unit < 0x80; ++unit)
        if (flat.codes[unit] != unit || inexact_bit(unit, flat.exact.data()) != 0)
            flat.ascii_unchanged = false;
    return flat;
}

QuickEncoding make_quick_encoding(const FlatEncoding& flat)
{
    QuickEncoding quick{
        std::vector<std::uint16_t>(0x10000), std::vector<std::uint16_t>(0x800), flat.ascii_unchanged};
    for (unsigned unit = 0x80; unit < 0x10000; ++unit) {
        if (inexact_bit(unit, flat.exact.data()) != 0 || is_surrogate(unit))
            continue;
        const auto code = static_cast<std::uint16_t>(written_order(flat.codes[unit]));
        if (unit < 0x800)
            quick.two_byte_codes[unit] = code;
        else
            quick.three_byte_codes[unit] = code;
    }
    return quick;
}

FlatDecoding make_flat_decoding(const CodePageTable& table)
{
    const std::uint16_t* const codes = flat_encoding_of(table.code_page)->codes.data();
    FlatDecoding flat{};
    flat.default_form = utf8_form(table.unicode_default) | inexact_form;
    flat.forms.assign(256, 0);
    for (unsigned byte = 0; byte < 256; ++byte)
        flat.forms[byte] = checked_utf8_form(table.single_bytes[byte], byte, codes);
    unsigned rows = 1;
    for (unsigned lead = 0; lead < 256; ++lead) {
        if (table.lead_span[lead] == 0)
            continue;
        flat.steps[lead] = -static_cast<std::int32_t>(rows * 256);
        flat.lead_row[lead] = static_cast<std::uint8_t>(rows++);
        flat.forms.push_back(flat.default_form);
        for (unsigned trail = 1; trail < 256; ++trail)
            flat.forms.push_back(
                checked_utf8_form(decode_pair(table, lead, trail), lead << 8 | trail, codes));
    }
    flat.ascii_unchanged = true;
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (table.lead_span[byte] == 0)
            flat.steps[byte] = static_cast<std::int32_t>(byte);
        if (byte >= 1 && byte < 0x80 && flat.forms[byte] != (byte | 1u << form_count_shift))
            flat.ascii_unchanged = false;
    }
    return flat;
}

}  // namespace bitext
