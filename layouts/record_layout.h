// Record layouts shared by all four tools, and the constants of the
// interchange text that the dump tools write and the pack tools read.
#ifndef BITEXT_LAYOUTS_RECORD_LAYOUT_H
#define BITEXT_LAYOUTS_RECORD_LAYOUT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "codepage/codepage.h"

namespace bitext {

enum class FieldName : std::uint8_t { flag, ja_text, ko_text, short_text, long_text };

enum class FieldKind : std::uint8_t {
    flag_byte,       // one byte: 0 clear, anything else set
    code_page_text,  // text in the field's code page, ended by a NUL
    raw_text,        // bytes copied unchanged, ended by a NUL unless they fill the field
};

// A field that holds no code-page text has no_code_page.
inline constexpr unsigned no_code_page = 0;

struct FieldSpec {
    FieldName name;
    std::size_t offset;
    std::size_t width;
    FieldKind kind;
    unsigned code_page;
};

inline constexpr std::size_t field_count = 5;

struct RecordLayout {
    std::size_t record_size;
    std::array<FieldSpec, field_count> fields;
};

inline constexpr RecordLayout Layout110{
    110,
    {{
        {FieldName::flag, 0, 1, FieldKind::flag_byte, no_code_page},
        {FieldName::ja_text, 1, 31, FieldKind::code_page_text, code_page_japanese},
        {FieldName::ko_text, 32, 31, FieldKind::code_page_text, code_page_korean},
        {FieldName::short_text, 63, 5, FieldKind::raw_text, no_code_page},
        {FieldName::long_text, 68, 42, FieldKind::raw_text, no_code_page},
    }},
};

inline constexpr RecordLayout Layout170{
    170,
    {{
        {FieldName::flag, 0, 1, FieldKind::flag_byte, no_code_page},
        {FieldName::ko_text, 1, 51, FieldKind::code_page_text, code_page_korean},
        {FieldName::ja_text, 52, 51, FieldKind::code_page_text, code_page_japanese},
        {FieldName::short_text, 103, 5, FieldKind::raw_text, no_code_page},
        {FieldName::long_text, 108, 62, FieldKind::raw_text, no_code_page},
    }},
};

// The largest record of any layout; fixed buffers are sized by it.
inline constexpr std::size_t max_record_size = 170;

// The fields start at offset 0, follow one another with no gap, and the
// last one ends at the end of the record.
constexpr bool fields_tile_record(const RecordLayout& layout)
{
    std::size_t next = 0;
    for (const FieldSpec& field : layout.fields) {
        if (field.offset != next || field.width == 0)
            return false;
        next = field.offset + field.width;
    }
    return next == layout.record_size;
}

// Every name occurs once, and the kinds come in the order that the
// interchange text's columns follow: the flag, two code-page texts, two raw
// texts, the raw ones being short_text and then long_text. Only code-page
// texts have a code page.
constexpr bool fields_are_well_formed(const RecordLayout& layout)
{
    constexpr std::array<FieldKind, field_count> kinds{FieldKind::flag_byte, FieldKind::code_page_text,
        FieldKind::code_page_text, FieldKind::raw_text, FieldKind::raw_text};
    unsigned seen = 0;
    for (std::size_t i = 0; i < field_count; ++i) {
        const FieldSpec& field = layout.fields[i];
        const unsigned bit = 1u << static_cast<unsigned>(field.name);
        if ((seen & bit) != 0 || field.kind != kinds[i])
            return false;
        seen |= bit;
        const bool has_code_page = field.code_page != no_code_page;
        if (has_code_page != (field.kind == FieldKind::code_page_text))
            return false;
        if (field.name == FieldName::ja_text && field.code_page != code_page_japanese)
            return false;
        if (field.name == FieldName::ko_text && field.code_page != code_page_korean)
            return false;
    }
    return seen == 0x1f && layout.fields[0].name == FieldName::flag && layout.fields[0].width == 1 &&
        layout.fields[3].name == FieldName::short_text && layout.fields[4].name == FieldName::long_text;
}

static_assert(fields_tile_record(Layout110));
static_assert(fields_tile_record(Layout170));
static_assert(fields_are_well_formed(Layout110));
static_assert(fields_are_well_formed(Layout170));
static_assert(Layout110.record_size <= max_record_size && Layout170.record_size <= max_record_size);

constexpr const FieldSpec& field_named(const RecordLayout& layout, FieldName name)
{
    for (const FieldSpec& field : layout.fields)
        if (field.name == name)
            return field;
    return layout.fields[0];  // unreachable for a well-formed layout
}

// The field's name as messages give it.
constexpr const char* field_name_text(FieldName name)
{
    switch (name) {
    case FieldName::flag:
        return "flag";
    case FieldName::ja_text:
        return "ja_text";
    case FieldName::ko_text:
        return "ko_text";
    case FieldName::short_text:
        return "short_text";
    case FieldName::long_text:
        return "long_text";
    }
    return "";
}

using ByteView = std::span<const unsigned char>;

// The text of a field as every reader takes it: from the field's offset up
// to the first NUL byte, running on into the following fields when the field
// holds none, and never past the end of the record. The result is a view
// into the record. A record shorter than the layout is bounded by its own
// end.
ByteView field_text(const RecordLayout& layout, ByteView record, const FieldSpec& field);

// True when the record's flag byte is set.
inline bool flag_is_set(ByteView record)
{
    return !record.empty() && record[0] != 0;
}

// Constants of the interchange text.
namespace text {
inline constexpr std::array<unsigned char, 3> byte_order_mark{0xEF, 0xBB, 0xBF};
inline constexpr unsigned char separator = '|';
inline constexpr unsigned char flag_set = '1';
inline constexpr unsigned char flag_clear = '0';
inline constexpr unsigned char flag_base = 0x30;  // flag byte = column byte - flag_base
inline constexpr unsigned char line_feed = 0x0A;
inline constexpr unsigned char carriage_return = 0x0D;
inline constexpr unsigned char substitute = 0x1A;  // ends console input on Windows

// A language column is read whole, up to its separator, but only its first
// language_column_keep bytes can reach the field. A field of width w holds
// at most w - 1 bytes of its code page, and every such byte comes from at
// most three bytes of UTF-8, so 3 * (w - 1) + 1 bytes of whole characters
// overfill it; a sequence cut at the bound spans at most three more bytes.
inline constexpr std::size_t language_column_keep = 160;

constexpr bool language_columns_fit_keep(const RecordLayout& layout)
{
    for (const FieldSpec& field : layout.fields)
        if (field.kind == FieldKind::code_page_text && language_column_keep < 3 * (field.width - 1) + 1 + 3)
            return false;
    return true;
}
static_assert(language_columns_fit_keep(Layout110));
static_assert(language_columns_fit_keep(Layout170));
}  // namespace text

}  // namespace bitext

#endif
