#include "codepage/derived_tables.h"

#include <algorithm>

#include "codepage/quick_kernels.h"
#include "codepage/table_lookup.h"
#include "codepage/utf8.h"

namespace bitext {
namespace {

bool is_surrogate(unsigned unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// Calls visit(trail, unit) for every byte but 0 after `lead`, a lead byte,
// in order: what the pair decodes to, the default where it is undefined.
template <typename Visit>
void for_each_pair_after(const CodePageTable& table, unsigned lead, Visit visit)
{
    for (unsigned trail = 1; trail < 256; ++trail)
        visit(trail, static_cast<unsigned>(decode_pair(table, lead, trail)));
}

// Calls visit(code, unit) for every byte sequence the table decodes as one
// character: each single byte that is no lead byte, and each lead byte
// followed by any byte but 0 (an undefined pair giving the default).
template <typename Visit>
void for_each_decoded_code(const CodePageTable& table, Visit visit)
{
    for (unsigned lead = 0; lead < 256; ++lead) {
        if (table.lead_span[lead] == 0) {
            visit(lead, static_cast<unsigned>(table.single_bytes[lead]));
            continue;
        }
        for_each_pair_after(
            table, lead, [lead, &visit](unsigned trail, unsigned unit) { visit(lead << 8 | trail, unit); });
    }
}

// Calls visit(unit, code) for every exact unit: one whose code decodes
// back into it. They are found from the side of the codes, of which there
// are fewer than units; a unit has one code, and so is visited once.
template <typename Visit>
void for_each_exact_unit(const CodePageTable& table, Visit visit)
{
    for_each_decoded_code(table, [&table, &visit](unsigned code, unsigned unit) {
        if (code_of_unit(table, unit) == code)
            visit(unit, code);
    });
}

// Every unit 01-7F has its own byte as its exact code.
bool ascii_unchanged_in(const CodePageTable& table)
{
    for (unsigned unit = 1; unit < 0x80; ++unit)
        if (code_of_unit(table, unit) != unit || table.lead_span[unit] != 0 ||
            table.single_bytes[unit] != unit)
            return false;
    return true;
}

std::uint32_t utf8_form(unsigned unit)
{
    if (is_surrogate(unit))
        return surrogate_form;
    return utf8_bytes_in_word(unit) | static_cast<std::uint32_t>(utf8_length_of(unit)) << form_count_shift;
}

// The form of the character `code` decodes to, marked inexact unless the
// character's unit encodes back into `code`.
std::uint32_t checked_utf8_form(const CodePageTable& table, unsigned unit, unsigned code)
{
    const std::uint32_t form = utf8_form(unit);
    return code_of_unit(table, unit) == code ? form : form | inexact_form;
}

// The low nibbles that make a lead byte after the high nibble `high`: bit l
// for each low nibble l.
unsigned lead_low_nibbles(const CodePageTable& table, unsigned high)
{
    unsigned set = 0;
    for (unsigned low = 0; low < 16; ++low)
        set |= (table.lead_span[high * 16 + low] != 0 ? 1u : 0u) << low;
    return set;
}

// The lead classes of a code page's lead bytes (FlatDecoding), or false
// where they take more than the eight bits of a class.
bool make_lead_classes(const CodePageTable& table, LeadClasses& classes)
{
    classes = {};
    unsigned sets[8] = {};
    unsigned count = 0;
    for (unsigned high = 0; high < 16; ++high) {
        const unsigned set = lead_low_nibbles(table, high);
        if (set == 0)
            continue;
        unsigned k = 0;
        while (k < count && sets[k] != set)
            ++k;
        if (k == 8)
            return false;
        if (k == count)
            sets[count++] = set;
        classes.of_high_nibble[high] |= static_cast<std::uint8_t>(1u << k);
    }
    for (unsigned k = 0; k < count; ++k)
        for (unsigned low = 0; low < 16; ++low)
            if ((sets[k] >> low & 1u) != 0)
                classes.of_low_nibble[low] |= static_cast<std::uint8_t>(1u << k);
    return true;
}

}  // namespace

FlatEncoding make_flat_encoding(const CodePageTable& table)
{
    FlatEncoding flat{std::vector<std::uint16_t>(0x10000, table.byte_default),
        std::vector<std::uint64_t>(0x10000 / 64), ascii_unchanged_in(table)};
    for (unsigned page = 0; page < 256; ++page) {
        const CodeSpan& span = table.wide_spans[page];
        std::copy_n(table.wide_pool + span.start, span.count, flat.codes.begin() + (page << 8 | span.first));
    }
    for_each_exact_unit(table,
        [&flat](unsigned unit, unsigned) { flat.exact[unit >> 6] |= std::uint64_t{1} << (unit & 63); });
    return flat;
}

QuickEncoding make_quick_encoding(const CodePageTable& table)
{
    QuickEncoding quick{std::vector<std::uint16_t>(0x10000), std::vector<std::uint16_t>(0x800),
        ascii_unchanged_in(table), short_text_encoder(), {}};
    if (quick.encode_short_text != nullptr)
        quick.codes_by_unit.assign(0x10001, 0);
    for_each_exact_unit(table, [&quick](unsigned unit, unsigned code) {
        if (unit == 0 || is_surrogate(unit))
            return;
        const auto written = static_cast<std::uint16_t>(written_order(code));
        if (!quick.codes_by_unit.empty())
            quick.codes_by_unit[unit] = written;
        if (unit < 0x80)
            return;
        if (unit < 0x800)
            quick.two_byte_codes[unit] = written;
        else
            quick.three_byte_codes[unit] = written;
    });
    return quick;
}

FlatDecoding make_flat_decoding(const CodePageTable& table)
{
    FlatDecoding flat{};
    flat.default_form = utf8_form(table.unicode_default) | inexact_form;
    // Sixteen rows for each high nibble that begins a lead byte, after
    // the row of the single bytes.
    unsigned rows = 1;
    for (unsigned high = 0; high < 16; ++high) {
        if (lead_low_nibbles(table, high) == 0)
            continue;
        flat.row_base[high] = static_cast<std::uint8_t>(rows);
        rows += 16;
    }
    flat.forms.assign(256 * static_cast<std::size_t>(rows), 0);
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (table.lead_span[byte] == 0) {
            flat.forms[byte] = checked_utf8_form(table, table.single_bytes[byte], byte);
            flat.steps[byte] = static_cast<std::int32_t>(byte);
            continue;
        }
        const unsigned row = flat.row_base[byte >> 4] + (byte & 15u);
        flat.lead_row[byte] = static_cast<std::uint8_t>(row);
        flat.steps[byte] = -static_cast<std::int32_t>(row * 256);
        flat.forms[std::size_t{256} * row] = flat.default_form;
        for_each_pair_after(table, byte, [&table, &flat, byte, row](unsigned trail, unsigned unit) {
            flat.forms[row * 256 + trail] = checked_utf8_form(table, unit, byte << 8 | trail);
        });
    }
    flat.ascii_unchanged = true;
    for (unsigned byte = 1; byte < 0x80; ++byte)
        flat.ascii_unchanged = flat.ascii_unchanged && flat.forms[byte] == (byte | 1u << form_count_shift);
    const bool classes_fit = make_lead_classes(table, flat.lead_classes);
    flat.decode_short_text = classes_fit ? short_text_decoder() : nullptr;
    return flat;
}

}  // namespace bitext
