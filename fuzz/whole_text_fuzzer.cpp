// code_page_to_utf8 and utf8_to_code_page, the whole-text conversions the
// tools make, for every code page of the registry at arbitrary capacities: each must give what
// the two calls through UTF-16 give (the same result and the same bytes in
// the whole buffer), except for a text that decodes to a surrogate unit,
// which the one pass leaves to those two calls, and write nothing past its
// capacity. A text of known length decoded as the dump tool decodes it
// gives what code_page_to_utf8 gives, and the same exactness as the
// checked conversion; so does a UTF-8 text of known length encoded the
// pack tool's quick way, where it is taken, and the quick way's vector
// kernel, where the processor has one, writes what its scalar twin writes.
//
// Input: byte 0 picks the code page (its low seven bits) and the direction
// (its top bit: set for UTF-8 to the code page);
// bytes 1 and 2 give the capacity, 0 to 1023, low byte first; the rest is
// the text, up to its first NUL.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codepage/code_pages.h"
#include "codepage/codepage.h"
#include "codepage/portable_codepage.h"
#include "codepage/quick_encoding.h"
#include "codepage/quick_kernels.h"
#include "codepage/two_step.h"
#include "fuzz_support.h"
#include "tests/quick_kernel_property.h"

namespace {

constexpr std::size_t header_size = 3;
constexpr std::size_t canary_bytes = 16;
constexpr char unwritten = static_cast<char>(0x5A);

using bitext::fuzzing::require;

// Whether `text` (ended by its NUL) decodes in `code_page` to a UTF-16
// surrogate unit.
bool decodes_to_a_surrogate(unsigned code_page, const char* text)
{
    std::vector<char16_t> units(std::char_traits<char>::length(text) + 1);
    const int count = bitext::portable_multi_byte_to_wide_char(
        code_page, 0, text, -1, units.data(), static_cast<int>(units.size()));
    return std::any_of(units.begin(), units.begin() + std::max(count, 0),
        [](char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < header_size)
        return 0;
    // The low bits pick a code page of the registry, the top bit the way.
    const unsigned code_page = bitext::code_pages[(data[0] & 0x7F) % bitext::code_page_count].number;
    const bool to_utf8 = (data[0] & 0x80) == 0;
    const int capacity = (data[1] | data[2] << 8) % 1024;
    const std::string text(reinterpret_cast<const char*>(data + header_size), size - header_size);
    const char* const terminated = text.c_str();  // the text up to its first NUL

    std::vector<char> one_pass(static_cast<std::size_t>(capacity) + canary_bytes, unwritten);
    std::vector<char> two_calls(one_pass);
    const unsigned source = to_utf8 ? code_page : bitext::code_page_utf8;
    const unsigned target = to_utf8 ? bitext::code_page_utf8 : code_page;
    const int expected = bitext::convert_in_two_steps(bitext::portable_multi_byte_to_wide_char, source,
        bitext::portable_wide_char_to_multi_byte, target, terminated, two_calls.data(), capacity);
    const int result = to_utf8 ? bitext::code_page_to_utf8(code_page, terminated, one_pass.data(), capacity)
                               : bitext::utf8_to_code_page(code_page, terminated, one_pass.data(), capacity);
    // A text that decodes to a surrogate unit is handed by the one pass to
    // these same two calls, so for it they are no reference and only the
    // bounds are checked.
    const bool two_calls_made_it = to_utf8 && decodes_to_a_surrogate(code_page, terminated);
    if (!two_calls_made_it) {
        require(result == expected, "the one pass gives another result than the two calls through UTF-16");
        require(one_pass == two_calls, "the one pass writes other bytes than the two calls through UTF-16");
    }
    for (std::size_t k = static_cast<std::size_t>(capacity); k < one_pass.size(); ++k)
        require(one_pass[k] == unwritten, "a whole-text conversion wrote past its capacity");
    require(result == 0 || one_pass[static_cast<std::size_t>(result) - 1] == 0,
        "a whole-text conversion's result does not end in its NUL");
    const std::size_t length = std::char_traits<char>::length(terminated);
    if (to_utf8 && length > 0 && !two_calls_made_it) {
        std::vector<char> whole(3 * length + 1);
        const bitext::CheckedConversion checked = bitext::code_page_to_utf8_checked(
            code_page, terminated, whole.data(), static_cast<int>(whole.size()));
        std::vector<unsigned char> room(bitext::field_decoding_room(length));
        const bitext::DecodedText decoded = bitext::decode_field_text(
            code_page, reinterpret_cast<const unsigned char*>(terminated), length, length + 1, room.data());
        require(checked.result >= 1 && decoded.size == static_cast<std::size_t>(checked.result - 1),
            "decode_field_text gives another length than the checked conversion");
        require(std::equal(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(decoded.size),
                    reinterpret_cast<const unsigned char*>(whole.data())),
            "decode_field_text writes other bytes than the checked conversion");
        require(decoded.exact == (checked.exact && checked.text_length == length),
            "decode_field_text is exact other than the checked conversion is");
    }
    if (!to_utf8 && length > 0 && capacity > 0) {
        // The quick way of the pack tool, where it is taken, writes what
        // the checked conversion writes: read a character at a time (only
        // the text and its NUL readable), and in words, the text followed
        // by its NUL or by a separator, then bytes that read as characters
        // and must make no difference.
        std::vector<char> whole(static_cast<std::size_t>(capacity));
        const bitext::CheckedConversion checked =
            bitext::utf8_to_code_page_checked(code_page, terminated, whole.data(), capacity);
        const std::string after_end = "\xE3\x81\x82\xE3\x81\x82\x41\x42";
        const bitext::QuickEncoding* const quick = bitext::quick_encoding_tables(code_page);
        struct Reading {
            char after;
            bool in_words;
        };
        for (const Reading reading : {Reading{'\0', false}, Reading{'\0', true}, Reading{'|', true}}) {
            const std::string padded = std::string(terminated, length) + reading.after + after_end;
            const std::size_t readable = reading.in_words ? padded.size() : length + 1;
            std::vector<unsigned char> room(static_cast<std::size_t>(capacity));
            std::size_t written = 0;
            if (quick != nullptr &&
                bitext::encode_text_quickly(*quick, reinterpret_cast<const unsigned char*>(padded.data()),
                    length, readable, room.data(), room.size(), written)) {
                // What the quick way takes is exact.
                require(checked.result == static_cast<int>(written + 1),
                    "the quick way takes a text at another length than the checked conversion");
                require(std::equal(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(written),
                            reinterpret_cast<const unsigned char*>(whole.data())),
                    "the quick way writes other bytes than the checked conversion");
                require(checked.exact && checked.text_length == length,
                    "the quick way takes a text the checked conversion finds inexact");
            } else {
                require(checked.result == 0 || !checked.exact,
                    "the quick way declines a text that fits and is exact");
            }
        }
        // The vector kernel of the quick way, where the processor has one,
        // against its scalar twin, the word encoder
        // (tests/quick_kernel_property.h).
        if (quick != nullptr)
            for (const bitext::testing::EncodingKernel& kernel : bitext::testing::encoding_kernels())
                require(bitext::testing::kernel_against_words(kernel.encode, kernel.characters_at_most,
                            *quick, std::string(terminated, length), static_cast<std::size_t>(capacity))
                            .same,
                    "a vector kernel of the quick way writes other than the word encoder");
    }
    return 0;
}
