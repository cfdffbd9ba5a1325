// The quick way's vector kernels against their scalar twins: the
// encoding kernel against the word encoder (codepage/quick_encoding.h),
// the decoding kernel against decode_known_length. Where a kernel takes a
// text, it writes what its twin writes (and, encoding, not a byte past
// it); it takes every text within its reach that its twin takes, and none
// beyond its reach; nothing is ever written past the room. Shared by the
// whole-text tests and fuzz target.
#ifndef BITEXT_TESTS_QUICK_KERNEL_PROPERTY_H
#define BITEXT_TESTS_QUICK_KERNEL_PROPERTY_H

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "codepage/derived_tables.h"
#include "codepage/quick_encoding.h"
#include "codepage/quick_kernels.h"

namespace bitext::testing {

struct KernelAgainstWords {
    bool same;  // the property holds
    bool kernel_took;
    bool words_took;
};

// Whether `text` is within the kernel's reach: at most short_text_bytes
// bytes, and at most short_text_characters characters unless all are ASCII.
inline bool within_short_text_reach(const std::string& text)
{
    const auto characters = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char byte) { return (byte & 0xC0) != 0x80; }));
    const bool ascii = std::all_of(text.begin(), text.end(), [](char byte) { return (byte & 0x80) == 0; });
    return text.size() <= short_text_bytes && (ascii || characters <= short_text_characters);
}

// Both encoders on `text` with room for `room` bytes, the text followed by
// a separator and bytes that read as characters, which the words may read.
inline KernelAgainstWords kernel_against_words(
    ShortTextEncoder kernel, const QuickEncoding& quick, const std::string& text, std::size_t room)
{
    constexpr unsigned char unwritten = 0xCC;
    constexpr std::size_t past_room = 72;
    const std::string padded = text + "|\xE3\x81\x82\xE3\x81\x82\x41\x42";
    const auto* const in = reinterpret_cast<const unsigned char*>(padded.data());
    std::vector<unsigned char> by_words(room + past_room, unwritten);
    std::vector<unsigned char> by_kernel(room + past_room, unwritten);
    std::size_t words_wrote = 0;
    std::size_t kernel_wrote = 0;
    KernelAgainstWords result{false, kernel(quick, in, text.size(), by_kernel.data(), room, kernel_wrote),
        encode_text_by_words(quick, in, text.size(), padded.size(), by_words.data(), room, words_wrote)};
    const std::size_t kept = result.kernel_took ? kernel_wrote : 0;
    result.same = result.kernel_took == (result.words_took && within_short_text_reach(text)) &&
        (!result.kernel_took ||
            (kernel_wrote == words_wrote &&
                std::equal(by_kernel.begin(), by_kernel.begin() + static_cast<std::ptrdiff_t>(kept),
                    by_words.begin()))) &&
        std::all_of(by_kernel.begin() + static_cast<std::ptrdiff_t>(kept), by_kernel.end(),
            [](unsigned char byte) { return byte == unwritten; });
    return result;
}

// The most bytes of a text that the decoding kernel takes, and how many
// bytes it may then read from the text's start.
inline constexpr std::size_t short_decoded_bytes = 64;
inline constexpr std::size_t short_decoded_reads = 65;

// The decoding kernel and decode_known_length on `text` (no NUL in it, at
// least one byte), followed by its NUL and `after` (bytes that the kernel
// may read but must not decode), of which the kernel is told it may read
// `readable`.
inline bool decoding_kernel_against_scalar(ShortTextDecoder kernel, const FlatDecoding& flat,
    const std::string& text, const std::string& after, std::size_t readable)
{
    constexpr unsigned char unwritten = 0xCC;
    constexpr std::size_t past_room = 72;
    const std::string padded = text + std::string(1, '\0') + after;
    const auto* const in = reinterpret_cast<const unsigned char*>(padded.data());
    const std::size_t room = field_decoding_room(text.size());
    std::vector<unsigned char> by_scalar(room + past_room, unwritten);
    std::vector<unsigned char> by_kernel(room + past_room, unwritten);
    DecodedText scalar{0, false};
    DecodedText vector{0, false};
    const bool scalar_took = decode_known_length(flat, in, text.size(), by_scalar.data(), scalar);
    const bool kernel_took = kernel(flat, in, text.size(), readable, by_kernel.data(), vector);
    const std::size_t blocks = (text.size() + 31) / 32;
    const bool within_reach = text.size() <= short_decoded_bytes && readable >= 32 * blocks + 1;
    return kernel_took == (scalar_took && within_reach) &&
        (!kernel_took ||
            (vector.size == scalar.size && vector.exact == scalar.exact &&
                std::equal(by_kernel.begin(), by_kernel.begin() + static_cast<std::ptrdiff_t>(scalar.size),
                    by_scalar.begin()))) &&
        std::all_of(by_kernel.begin() + static_cast<std::ptrdiff_t>(room), by_kernel.end(),
            [](unsigned char byte) { return byte == unwritten; });
}

}  // namespace bitext::testing

#endif
