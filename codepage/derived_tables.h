// The tables derived from a code page's generated table for the quick
// conversions, each made on first use, once, by a function-local static
// (made_once_for): a flat array of every unit's code for encoding, the codes
// of the exact units in the order the quick encoder writes them, and a flat
// array of every character's UTF-8 form for decoding.
#ifndef BITEXT_CODEPAGE_DERIVED_TABLES_H
#define BITEXT_CODEPAGE_DERIVED_TABLES_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "codepage/code_page_table.h"
#include "codepage/code_pages.h"
#include "codepage/codepage.h"
#include "codepage/quick_encoding.h"

namespace bitext {

// The code of every UTF-16 unit in one flat array (a value up to 0xFF is
// one byte, a larger one a lead and a trail byte): one look-up per
// character where the text is long. Beside it, one bit per unit tells
// whether the unit is exact: its code decodes back into the same unit, so
// that a text of exact units comes back unchanged.
struct FlatEncoding {
    std::vector<std::uint16_t> codes;
    std::vector<std::uint64_t> exact;  // bit (unit & 63) of word (unit >> 6)
    bool ascii_unchanged;              // every unit 01-7F has its own byte as its exact code
};

// Bit 0 set when the unit is not exact.
inline std::uint64_t inexact_bit(unsigned unit, const std::uint64_t* exact)
{
    return ~(exact[unit >> 6] >> (unit & 63)) & 1;
}

// A code (one byte, or a lead and a trail byte) in the order its bytes are
// written; a double-byte code's trail byte is never 0, so it is above FF.
inline unsigned written_order(unsigned code)
{
    return code > 0xFF ? (code >> 8) | (code & 0xFFu) << 8 : code;
}

// Every character a table decodes to, in UTF-8, in one flat array: row 0
// holds the single bytes, and each lead byte has a row of 256, indexed by
// the trail byte. An entry (a form) holds the bytes from the low byte up,
// their count in the top two bits (count 0, with bit 28 set, marks a
// surrogate unit), and in bit 29 whether the character is inexact: its
// UTF-16 unit does not encode back into the same bytes.
//
// For a text whose length is known, each byte also has a step: a single
// byte's is the index of its form; a lead byte's is negative, the index of
// its row negated, from which the byte after it is counted (`steps`). A
// lead byte's row holds in its entry 0 the default, for a lead byte before
// the NUL.
//
// A lead byte's row is found from its two halves (nibbles): each high
// nibble that begins any lead byte has 16 rows, one for each low nibble,
// whether that byte is a lead byte or not, from row_base of the high
// nibble on. So a vector kernel finds the rows of 32 bytes at once with
// two table look-ups of 16 entries, and tells the lead bytes by two more
// (lead_classes): for each high nibble, a bit that stands for its set of
// low nibbles that make lead bytes, and for each low nibble, the bits of
// the sets it is in, so that a byte is a lead byte when the two share a
// bit. That takes at most eight different sets; a code page that has more
// is decoded by the scalar way alone.
struct LeadClasses {
    std::uint8_t of_high_nibble[16];
    std::uint8_t of_low_nibble[16];
};

struct FlatDecoding;

// A vector kernel of the quick way to decode (codepage/quick_kernels.h):
// a text of `length` bytes at `in`, as decode_known_length takes it
// (codepage/quick_decoding.h), from which `readable` bytes may be read.
// Where it has `taken` the text, it has written and found what
// decode_known_length does; a text it does not take goes to that
// function. (Returned in registers.)
struct KernelDecoding {
    std::size_t size;
    bool exact;
    bool taken;
};
using ShortTextDecoder = KernelDecoding (*)(const FlatDecoding& flat, const unsigned char* in,
    std::size_t length, std::size_t readable, unsigned char* out);

struct FlatDecoding {
    std::uint8_t lead_row[256];  // 0 for a byte that is no lead byte
    std::uint8_t row_base[16];   // by high nibble: its first row, 0 where no lead byte has it
    LeadClasses lead_classes;
    std::uint32_t default_form;  // a lead byte before the NUL
    std::vector<std::uint32_t> forms;
    std::int32_t steps[256];  // a single byte's form's index; minus a lead byte's row's
    bool ascii_unchanged;     // every byte 01-7F decodes, exactly, to itself
    // The processor's vector kernel, where it has one and the code page's
    // lead bytes fit lead_classes; else nullptr.
    ShortTextDecoder decode_short_text;
};

inline constexpr unsigned form_count_shift = 30;
inline constexpr std::uint32_t inexact_form = 1u << 29;
inline constexpr std::uint32_t surrogate_form = 1u << 28;  // count 0: a unit that is a surrogate

FlatEncoding make_flat_encoding(const CodePageTable& table);
QuickEncoding make_quick_encoding(const CodePageTable& table);
FlatDecoding make_flat_decoding(const CodePageTable& table);

// The table that `make` derives from the generated table of a code page of
// the registry, made on the first call for that code page, or nullptr for
// another code page. Each accessor below instantiates it with its own
// `make`, and so has statics of its own. Built into each caller, so that a
// call once the table is made costs the search of the registry and the test
// of its guard and no more.
template <typename Derived, typename Make>
[[gnu::always_inline]] inline const Derived* made_once_for(unsigned code_page, Make make)
{
    return visit_code_page(
        code_page, [&make](auto place) __attribute__((always_inline)) {
            static const Derived derived = make(*code_pages[place].table);
            return &derived;
        });
}

inline const FlatEncoding* flat_encoding_of(unsigned code_page)
{
    return made_once_for<FlatEncoding>(
        code_page, [](const CodePageTable& table) { return make_flat_encoding(table); });
}

inline const QuickEncoding* quick_encoding_of(unsigned code_page)
{
    return made_once_for<QuickEncoding>(
        code_page, [](const CodePageTable& table) { return make_quick_encoding(table); });
}

inline const FlatDecoding* flat_decoding_of(unsigned code_page)
{
    return made_once_for<FlatDecoding>(
        code_page, [](const CodePageTable& table) { return make_flat_decoding(table); });
}

}  // namespace bitext

#endif
