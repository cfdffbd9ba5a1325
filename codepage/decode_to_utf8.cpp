// Code page 932 or 949 to UTF-8, the portable way: a whole text ended by its
// NUL in one pass over the flat decoding, and the text of known length that
// the dump tool decodes, the quick way where it can.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codepage/derived_tables.h"
#include "codepage/portable_codepage.h"
#include "codepage/quick_decoding.h"
#include "codepage/text_words.h"
#include "codepage/two_step.h"
#include "codepage/whole_text_pass.h"

namespace bitext {
namespace {

// The result of a pass that has met a surrogate unit, which the second
// call of the two would pair with its neighbour or replace: the text is
// left to those two calls. No vendor table decodes to one, but the rule
// stays exact.
constexpr int surrogate_pass_result = -1;

Pass decode_code_page_to_utf8(
    const FlatDecoding& flat, const unsigned char* in, unsigned char* out, std::size_t room)
{
    const std::uint32_t* const forms = flat.forms.data();
    constexpr std::uint32_t nul_form = 1u << form_count_shift;
    const unsigned char* const text = in;
    std::uint32_t seen = 0;  // every form or'ed together
    std::size_t written = 0;
    for (;;) {
        const unsigned byte = in[0];
        const unsigned row = flat.lead_row[byte];
        std::uint32_t form;
        if (row == 0) {
            form = forms[byte];
            in += 1;
        } else if (in[1] != 0) {
            form = forms[row * 256 + in[1]];
            in += 2;
        } else {
            form = flat.default_form;  // the NUL after it ends the text
            in += 1;
        }
        seen |= form;
        const std::size_t count = form >> form_count_shift;
        if (count == 0)
            return {surrogate_pass_result, false, 0};
        if (room - written < count)
            return {0, false, 0};
        unsigned char* const to = out + written;
        to[0] = static_cast<unsigned char>(form);
        if (count > 1)
            to[1] = static_cast<unsigned char>(form >> 8);
        if (count > 2)
            to[2] = static_cast<unsigned char>(form >> 16);
        written += count;
        if (form == nul_form)
            return {static_cast<int>(written), (seen & inexact_form) == 0,
                static_cast<std::size_t>(in - text - 1)};
    }
}

// A text of `length` bytes copied where none of them is 0x80 or more (in
// words, the last one ending at the text's end, or in two overlapping
// pieces of four); false, with anything copied, where one is or where the
// text is shorter than four bytes.
bool copy_if_ascii(const unsigned char* in, std::size_t length, unsigned char* out)
{
    if (length >= 8) {
        std::uint64_t high = 0;
        for (std::size_t at = 0; length - at > 8; at += 8) {
            const std::uint64_t word = load_word(in + at);
            high |= word;
            store_word(out + at, word);
        }
        const std::uint64_t last = load_word(in + length - 8);
        store_word(out + length - 8, last);
        return ((high | last) & high_bits) == 0;
    }
    if (length < 4)
        return false;
    const std::uint32_t first = load_quarter(in);
    const std::uint32_t last = load_quarter(in + length - 4);
    std::memcpy(out, &first, 4);
    std::memcpy(out + length - 4, &last, 4);
    return ((first | last) & 0x80808080u) == 0;
}

}  // namespace

// A text of known length, with room for three bytes after every character:
// one that starts with ASCII and holds ASCII alone, of four bytes or more,
// is copied as it is (a label, an identifier). Otherwise an ASCII byte
// starts a run copied a word at a time, as far as the word holds bytes
// below 0x80 (from the text's last eight bytes near its end); every other
// character is one look-up of its step and one of its form, whose four
// bytes are stored whatever its length, so that no branch waits on the
// length. Where the next character starts is decided by a branch on the
// lead byte, so that finding it never waits on the look-ups of the
// character before. A surrogate unit's form has no bytes and its own bit,
// which is tested once at the end. False for a text with a surrogate unit,
// left to the general way.
bool decode_known_length(const FlatDecoding& flat, const unsigned char* in, std::size_t length,
    unsigned char* out, DecodedText& decoded)
{
    if (in[0] < 0x80 && flat.ascii_unchanged && copy_if_ascii(in, length, out)) {
        decoded = {length, true};
        return true;
    }
    const std::uint32_t* const forms = flat.forms.data();
    const unsigned char* const end = in + length;
    unsigned char* const start = out;
    // The runs of ASCII in words, where a word's first byte is its lowest.
    const bool ascii_in_words =
        flat.ascii_unchanged && length >= 8 && std::endian::native == std::endian::little;
    std::uint32_t seen = 0;
    while (in < end) {
        const std::int32_t step = flat.steps[in[0]];
        std::uint32_t form;
        if (step < 0) {
            // in[1] is at most the NUL after the text; before it, the lead
            // byte gives the default and `in` passes the end by one.
            form = forms[static_cast<std::size_t>(in[1] - step)];
            in += 2;
        } else {
            if (step < 0x80 && ascii_in_words) {
                // The bytes from `in` on in the word's low bytes, zeros above
                // them where fewer than eight are left.
                const auto left = static_cast<std::size_t>(end - in);
                const std::uint64_t word = left >= 8 ? load_word(in) : load_word(end - 8) >> (8 * (8 - left));
                const auto below_high = static_cast<std::size_t>(std::countr_zero(word & high_bits)) / 8;
                const std::size_t ascii = below_high < left ? below_high : left;
                store_word(out, word);
                in += ascii;
                out += ascii;
                continue;
            }
            form = forms[static_cast<std::size_t>(step)];
            in += 1;
        }
        seen |= form;
        const std::uint32_t count = form >> form_count_shift;
        // The form's low three bytes are the character's from the first
        // on, where a word's first byte is its lowest: the form is stored
        // as it is, its top byte into the room after the character.
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, &form, 4);
        } else {
            const unsigned char bytes[4] = {static_cast<unsigned char>(form),
                static_cast<unsigned char>(form >> 8), static_cast<unsigned char>(form >> 16), 0};
            std::memcpy(out, bytes, 4);
        }
        out += count;
    }
    if ((seen & surrogate_form) != 0)
        return false;
    decoded = {static_cast<std::size_t>(out - start), (seen & inexact_form) == 0};
    return true;
}

namespace {

// The rare text that the one pass gives up on, through the two calls.
int code_page_to_utf8_in_two_steps(unsigned code_page, const char* text, char* utf8, int capacity)
{
    return convert_in_two_steps(portable_multi_byte_to_wide_char, code_page, portable_wide_char_to_multi_byte,
        code_page_utf8, text, utf8, capacity);
}

}  // namespace

int portable_code_page_to_utf8(unsigned code_page, const char* text, char* utf8, int capacity)
{
    return portable_code_page_to_utf8_checked(code_page, text, utf8, capacity).result;
}

CheckedConversion portable_code_page_to_utf8_checked(
    unsigned code_page, const char* text, char* utf8, int capacity)
{
    const FlatDecoding* flat = flat_decoding_of(code_page);
    if (!arguments_usable(flat, text, utf8, capacity))
        return {0, false, 0};
    const Pass pass = decode_code_page_to_utf8(*flat, reinterpret_cast<const unsigned char*>(text),
        reinterpret_cast<unsigned char*>(utf8), static_cast<std::size_t>(capacity));
    if (pass.result != surrogate_pass_result)
        return {pass.result, pass.exact, pass.text_length};
    return check_by_converting_back(
        code_page_to_utf8_in_two_steps, portable_utf8_to_code_page, code_page, text, utf8, capacity);
}

const FlatDecoding* portable_quick_decoding_tables(unsigned code_page)
{
    return flat_decoding_of(code_page);
}

DecodedText portable_decode_field_text(unsigned code_page, const unsigned char* text, std::size_t length,
    std::size_t readable, unsigned char* utf8)
{
    const FlatDecoding* flat = flat_decoding_of(code_page);
    DecodedText decoded{0, false};
    if (flat != nullptr && decode_text_quickly(*flat, text, length, readable, utf8, decoded))
        return decoded;
    return decode_as_whole_text(portable_code_page_to_utf8_checked, code_page, text, length, utf8);
}

}  // namespace bitext
