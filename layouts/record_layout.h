// The record layouts that the tools are built for, in one registry, and
// the text of a field as every reader takes it.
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

// The registry of layouts: every layout a pair of tools is built for, one
// literal each. The build makes dumpN and packN for each size N here
// (BITEXT_LAYOUT_SIZES in CMakeLists.txt names them again, to make the
// tools; a static_assert in the tools' main holds the two lists together).
inline constexpr RecordLayout record_layouts[] = {
    {110,
        {{
            {FieldName::flag, 0, 1, FieldKind::flag_byte, no_code_page},
            {FieldName::ja_text, 1, 31, FieldKind::code_page_text, code_page_japanese},
            {FieldName::ko_text, 32, 31, FieldKind::code_page_text, code_page_korean},
            {FieldName::short_text, 63, 5, FieldKind::raw_text, no_code_page},
            {FieldName::long_text, 68, 42, FieldKind::raw_text, no_code_page},
        }}},
    {170,
        {{
            {FieldName::flag, 0, 1, FieldKind::flag_byte, no_code_page},
            {FieldName::ko_text, 1, 51, FieldKind::code_page_text, code_page_korean},
            {FieldName::ja_text, 52, 51, FieldKind::code_page_text, code_page_japanese},
            {FieldName::short_text, 103, 5, FieldKind::raw_text, no_code_page},
            {FieldName::long_text, 108, 62, FieldKind::raw_text, no_code_page},
        }}},
};

inline constexpr std::size_t layout_count = sizeof record_layouts / sizeof record_layouts[0];

// The layout of `record_size` bytes, or nullptr.
constexpr const RecordLayout* layout_of_size(std::size_t record_size)
{
    for (const RecordLayout& layout : record_layouts)
        if (layout.record_size == record_size)
            return &layout;
    return nullptr;
}

// The first layout of the registry whose records an input of `input_size`
// bytes is a whole number of, where it is not one of `layout`'s: nullptr
// where it is one of `layout`'s, where it is 0, or where it fits none.
constexpr const RecordLayout* layout_of_length(const RecordLayout& layout, unsigned long long input_size)
{
    if (input_size == 0 || input_size % layout.record_size == 0)
        return nullptr;
    for (const RecordLayout& other : record_layouts)
        if (&other != &layout && input_size % other.record_size == 0)
            return &other;
    return nullptr;
}

inline constexpr const RecordLayout& Layout110 = *layout_of_size(110);
inline constexpr const RecordLayout& Layout170 = *layout_of_size(170);

// The largest record of any layout; fixed buffers are sized by it.
inline constexpr std::size_t max_record_size = [] {
    std::size_t largest = 0;
    for (const RecordLayout& layout : record_layouts)
        largest = layout.record_size > largest ? layout.record_size : largest;
    return largest;
}();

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

// Every layout is well formed, and no two have one size: the size names
// the tools, and is all that tells one layout from another.
constexpr bool layouts_are_well_formed()
{
    for (std::size_t k = 0; k < layout_count; ++k) {
        const RecordLayout& layout = record_layouts[k];
        if (!fields_tile_record(layout) || !fields_are_well_formed(layout) ||
            layout_of_size(layout.record_size) != &layout)
            return false;
    }
    return true;
}
static_assert(layouts_are_well_formed());

// A layout of the registry as a type of its own, which converts to the
// layout: code that takes it as a template argument has every field as a
// constant, and is made once for each layout.
template <std::size_t index>
struct KnownLayout {
    static constexpr const RecordLayout& layout = record_layouts[index];
    constexpr operator const RecordLayout&() const { return layout; }  // NOLINT(google-explicit-constructor)
};

// Calls visit(KnownLayout<k>{}) where `layout` is record_layouts[k], so that
// a generic `visit` is made for each layout of the registry with its fields
// as constants; visit(layout) for any other layout.
template <std::size_t index = 0, typename Visit>
[[gnu::always_inline]] inline decltype(auto) visit_layout(const RecordLayout& layout, Visit&& visit)
{
    if constexpr (index == layout_count) {
        return visit(layout);
    } else {
        if (&layout == &record_layouts[index])
            return visit(KnownLayout<index>{});
        return visit_layout<index + 1>(layout, visit);
    }
}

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

}  // namespace bitext

#endif
