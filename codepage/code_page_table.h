// The shape of a generated double-byte code-page table. The data live in
// codepage/table<number>.cpp, one for each code page of codepage/code_pages.def,
// written by tools/gen_codepage_tables.py.
#ifndef BITEXT_CODEPAGE_CODE_PAGE_TABLE_H
#define BITEXT_CODEPAGE_CODE_PAGE_TABLE_H

#include <cstdint>

namespace bitext {

// A run of defined entries within one page of 256: the low bytes first to
// first + count - 1 are found at pool[start] onwards. Low bytes outside the
// run are undefined.
struct CodeSpan {
    std::uint16_t first;
    std::uint16_t count;
    std::uint32_t start;
};

struct CodePageTable {
    std::uint16_t code_page;
    char16_t unicode_default;   // what an undefined byte sequence decodes to
    std::uint8_t byte_default;  // what a character without a mapping encodes to

    // Decoding. single_bytes[b] is the character of byte b when b is not a
    // lead byte. lead_span[b] is 0 when b is not a lead byte, and otherwise
    // k, with pair_spans[k - 1] giving the trail bytes that follow b. An
    // undefined pair, outside the span or inside it, decodes to
    // unicode_default, which is also what the pool holds for it.
    const char16_t* single_bytes;   // [256]
    const std::uint8_t* lead_span;  // [256]
    const CodeSpan* pair_spans;
    const char16_t* pair_pool;

    // Encoding. wide_spans[u >> 8] gives, for the low byte of the UTF-16 unit
    // u, the bytes it encodes to: a value up to 0xFF is one byte, a larger
    // one is a lead byte (high) and a trail byte (low). Units outside the
    // span, and units inside it without a mapping (for which the pool holds
    // byte_default), encode to byte_default.
    const CodeSpan* wide_spans;  // [256]
    const std::uint16_t* wide_pool;
};

}  // namespace bitext

#endif
