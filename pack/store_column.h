// How the pack tool stores a column into its field of the record: a
// language column converted into its code page, a raw column copied. The
// hot part of packing a line, built into pack/pack_line.cpp, whose loop
// over the fields it is inlined into; nothing else includes it.
#ifndef BITEXT_PACK_STORE_COLUMN_H
#define BITEXT_PACK_STORE_COLUMN_H

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "codepage/code_pages.h"
#include "codepage/codepage.h"
#include "codepage/quick_encoding.h"
#include "layouts/record_layout.h"
#include "pack/line_reader.h"

namespace bitext {

// What the quick way of encode_column leaves: the field cleared again and
// the text, ended by a NUL, converted the general way.
[[gnu::noinline]] inline CheckedConversion encode_column_the_general_way(
    const unsigned char* utf8, unsigned char* field, std::size_t width, unsigned code_page)
{
    std::memset(field, 0, width);
    // The text and its NUL fit the field exactly when the text has at most
    // width - 1 bytes.
    const CheckedConversion converted = utf8_to_code_page_checked(code_page,
        reinterpret_cast<const char*>(utf8), reinterpret_cast<char*>(field), static_cast<int>(width));
    if (converted.result == 0) {
        // Too long: again with room for width - 1 bytes, so that the
        // conversion keeps whole characters only and the final NUL never
        // cuts a double-byte character in half.
        std::memset(field, 0, width);
        (void)utf8_to_code_page(code_page, reinterpret_cast<const char*>(utf8),
            reinterpret_cast<char*>(field), static_cast<int>(width - 1));
    }
    field[width - 1] = 0;
    return converted;
}

// Converts a language column's UTF-8 text, its first language_column_keep
// bytes at most, into its code-page field of the cleared record: the
// longest prefix of whole characters, up to the text's first NUL, that
// fits in width - 1 bytes, followed by zero bytes. The result tells whether
// the field holds exactly the text: it fits, and converts back into the
// same UTF-8. The quick way reads the text up to the ASCII byte after it
// (its separator, as a rule); where that byte is not ASCII (a column cut at
// its keep), and for the general way, the byte after the text is made its
// NUL, then given back. Only then: a byte stored into the input just before
// a word over it is read makes that read wait for the store.
[[gnu::always_inline]] inline CheckedConversion encode_column(
    const ColumnView& column, const FieldSpec& field, unsigned char* record)
{
    const std::size_t length = std::min(column.kept, language_column_keep);
    unsigned char* const utf8 = column.bytes;
    unsigned char* const out = record + field.offset;
    const unsigned char byte_after = utf8[length];
    bool nul_made = byte_after >= 0x80;
    if (nul_made)
        utf8[length] = 0;
    const bool empty = length == 0 || utf8[0] == 0;
    CheckedConversion converted;
    std::size_t written = 0;
    const QuickEncoding* const quick = found_once<quick_encoding_tables>(field.code_page);
    const QuickFill fill = empty || field.width < 2 || quick == nullptr
        ? QuickFill::declined
        : fill_text_quickly(*quick, utf8, length, column.readable, out, field.width, written);
    if (empty || field.width < 2) {
        converted = {1, empty, 0};
    } else if (fill == QuickFill::whole) {
        out[written] = 0;  // the quick way may leave a byte stored past its text
        converted = {static_cast<int>(written + 1), true, length};
    } else if (fill == QuickFill::full) {
        // Too long, and all of it that fits quick: the field holds what
        // the general way would leave in it, zero bytes after it.
        converted = {0, false, 0};
    } else {
        utf8[length] = 0;
        nul_made = true;
        converted = encode_column_the_general_way(utf8, out, field.width, field.code_page);
    }
    if (nul_made)
        utf8[length] = byte_after;
    return converted;
}

// Bytes FF then bytes 00, for the masks of ramp_mask.
inline constexpr std::size_t ramp_reach = 64;
inline constexpr std::array<unsigned char, 2 * ramp_reach> byte_ramp = [] {
    std::array<unsigned char, 2 * ramp_reach> ramp{};
    for (std::size_t k = 0; k < ramp_reach; ++k)
        ramp[k] = 0xFF;
    return ramp;
}();

// The mask that keeps, of the word at byte `at` of a field, the bytes
// before `count` (both at most ramp_reach, `at` at most count + ramp_reach
// - 8): the eight bytes of byte_ramp from ramp_reach - count + at.
inline std::uint64_t ramp_mask(std::size_t count, std::size_t at)
{
    std::uint64_t mask;
    std::memcpy(&mask, byte_ramp.data() + (ramp_reach - count + at), sizeof mask);
    return mask;
}

// The bytes of a word (in memory order) that are NUL, each marked by its
// high bit; above a NUL, the borrow may mark other bytes too, but never
// below the first.
constexpr std::uint64_t nul_bytes_marked(std::uint64_t word)
{
    constexpr std::uint64_t low_bits = 0x0101010101010101u;
    return (word - low_bits) & ~word & (low_bits << 7);
}

// The first `count` bytes of a raw column into its field of the cleared
// record, and whether they hold a NUL, mostly without a branch on `count`
// where the column's bytes may be read a field's width at once. A field of
// at most eight bytes with room for a word in the record (short_text)
// takes one word with the bytes past `count` cleared: the fields after it,
// which that word reaches, are filled after it. A wider one (long_text)
// takes words over the field, the last one where the field ends, each with
// its bytes at or past `count` cleared by a mask (ramp_mask). A word's
// NULs are marked before the mask and kept only below `count`, so that a
// NUL past the column marks nothing (on a little-endian machine, where
// the first byte is lowest; elsewhere they are searched for).
[[gnu::always_inline]] inline bool copy_raw_column(
    unsigned char* record, const RecordLayout& layout, const FieldSpec& field, const ColumnView& column)
{
    const std::size_t count = std::min(column.kept, field.width);
    constexpr std::size_t word_size = sizeof(std::uint64_t);
    constexpr bool marks_in_order = std::endian::native == std::endian::little;
    unsigned char* const out = record + field.offset;
    std::uint64_t nuls = 0;
    if (field.width < word_size && field.offset + word_size <= layout.record_size &&
        column.readable >= word_size) {
        std::uint64_t word;
        std::memcpy(&word, column.bytes, word_size);
        const std::uint64_t mask = ramp_mask(count, 0);
        nuls = nul_bytes_marked(word) & mask;
        word &= mask;
        std::memcpy(out, &word, word_size);
    } else if (field.width >= word_size && field.width <= ramp_reach && column.readable >= field.width) {
        // The first words of the field whatever the column's length, as
        // most columns are short; the others only where the column reaches
        // them, the field being cleared.
        constexpr std::size_t words_always = 3;
        for (std::size_t at = 0; at < field.width; at += word_size) {
            if (at >= words_always * word_size && at >= count)
                break;
            const std::size_t from = at + word_size <= field.width ? at : field.width - word_size;
            std::uint64_t word;
            std::memcpy(&word, column.bytes + from, word_size);
            const std::uint64_t mask = ramp_mask(count, from);
            nuls |= nul_bytes_marked(word) & mask;
            word &= mask;
            std::memcpy(out + from, &word, word_size);
        }
    } else {
        std::memcpy(out, column.bytes, count);
        return std::memchr(column.bytes, 0, count) != nullptr;
    }
    if constexpr (marks_in_order)
        return nuls != 0;
    return std::memchr(column.bytes, 0, count) != nullptr;
}

}  // namespace bitext

#endif
