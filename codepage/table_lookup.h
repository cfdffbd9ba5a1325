// Look-ups in a generated double-byte code-page table (code_page_table.h):
// the table of a code page, a character's unit and a unit's code.
#ifndef BITEXT_CODEPAGE_TABLE_LOOKUP_H
#define BITEXT_CODEPAGE_TABLE_LOOKUP_H

#include <cstdint>

#include "codepage/code_page_table.h"
#include "codepage/code_pages.h"

namespace bitext {

// The table of a code page of the registry, or nullptr for another.
inline const CodePageTable* double_byte_table(unsigned code_page)
{
    const CodePage* const entry = code_page_of(code_page);
    return entry != nullptr ? entry->table : nullptr;
}

// The entry for the low byte `low` in a span, or `fallback` outside it.
template <typename Value>
Value span_lookup(const CodeSpan& span, const Value* pool, unsigned low, Value fallback)
{
    const unsigned index = low - span.first;  // wraps below `first`
    return index < span.count ? pool[span.start + index] : fallback;
}

// The unit of a lead byte (one that has a span) and the byte after it.
inline char16_t decode_pair(const CodePageTable& table, unsigned lead, unsigned trail)
{
    const CodeSpan& span = table.pair_spans[table.lead_span[lead] - 1];
    return span_lookup(span, table.pair_pool, trail, table.unicode_default);
}

// The code of a UTF-16 unit: a value up to 0xFF is one byte, a larger one a
// lead byte (high) and a trail byte (low).
inline std::uint16_t code_of_unit(const CodePageTable& table, unsigned unit)
{
    return span_lookup(
        table.wide_spans[unit >> 8], table.wide_pool, unit & 0xFF, std::uint16_t{table.byte_default});
}

}  // namespace bitext

#endif
