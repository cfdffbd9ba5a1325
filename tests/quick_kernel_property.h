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
#include "platform/vector_level.h"

namespace bitext::testing {

// The encoding kernels this processor runs, each with the most characters
// it takes unless all are ASCII: every one is held to the words, whichever
// the quick way chooses.
struct EncodingKernel {
    const char* name;
    ShortTextEncoder encode;
    std::size_t characters_at_most;
};

inline std::vector<EncodingKernel> encoding_kernels()
{
    std::vector<EncodingKernel> kernels;
#if BITEXT_QUICK_X86_64
    if (processor_vector_level() >= VectorLevel::avx512)
        kernels.push_back({"AVX-512", encode_short_text_avx512, short_text_characters});
#endif
    return kernels;
}

struct KernelAgainstWords {
    bool same;  // the property holds
    QuickFill kernel_fill;
    QuickFill words_fill;
};

// Whether `text` is within a kernel's reach: at most short_text_bytes
// bytes, and at most `characters_at_most` characters unless all are ASCII.
inline bool within_short_text_reach(const std::string& text, std::size_t characters_at_most)
{
    const auto characters = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char byte) { return (byte & 0xC0) != 0x80; }));
    const bool ascii = std::all_of(text.begin(), text.end(), [](char byte) { return (byte & 0x80) == 0; });
    return text.size() <= short_text_bytes && (ascii || characters <= characters_at_most);
}

// The words and the kernel on `text` with room for `room` bytes, the text
// followed by a separator and bytes that read as characters, which the
// words may read. The quick way with the kernel (fill_text_quickly) gives
// what the words alone give. The kernel alone writes, of whatever it
// takes, what the words write, and zero bytes past it at most, within the
// room (declining, anything within the room): all of a text in its
// reach that the words take whole, or that they fill the room with and
// would take whole in a larger one; else a part that the words take whole
// by itself, or none.
inline KernelAgainstWords kernel_against_words(ShortTextEncoder kernel, std::size_t characters_at_most,
    const QuickEncoding& quick, const std::string& text, std::size_t room)
{
    constexpr unsigned char unwritten = 0xCC;
    constexpr std::size_t past_room = 72;
    std::string padded = text + "|";
    while (padded.size() < text.size() + 72)
        padded += "\xE3\x81\x82\x41";
    const auto* const in = reinterpret_cast<const unsigned char*>(padded.data());
    auto by_words = [&](std::vector<unsigned char>& out, std::size_t in_room, std::size_t& wrote) {
        return fill_text_by_words(quick, in, text.size(), padded.size(), out.data(), in_room, wrote);
    };
    std::vector<unsigned char> words(room + past_room, unwritten);
    std::vector<unsigned char> alone(room + past_room, unwritten);
    std::vector<unsigned char> quickly(room + past_room, unwritten);
    std::size_t words_wrote = 0;
    std::size_t alone_wrote = 0;
    std::size_t alone_took = 0;
    std::size_t quickly_wrote = 0;
    QuickEncoding with_kernel = quick;
    with_kernel.encode_short_text = kernel;
    const QuickFill words_fill = by_words(words, room, words_wrote);
    const QuickFill alone_fill =
        kernel(quick, in, text.size(), padded.size(), alone.data(), room, alone_wrote, alone_took);
    const QuickFill quickly_fill =
        fill_text_quickly(with_kernel, in, text.size(), padded.size(), quickly.data(), room, quickly_wrote);
    auto same_bytes = [&words](const std::vector<unsigned char>& out, std::size_t count) {
        return std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count), words.begin());
    };
    // Past what it wrote, only zero bytes, and nothing past the room.
    auto unwritten_from = [room](const std::vector<unsigned char>& out, std::size_t count) {
        return std::all_of(out.begin() + static_cast<std::ptrdiff_t>(count),
                   out.begin() + static_cast<std::ptrdiff_t>(room),
                   [](unsigned char byte) { return byte == unwritten || byte == 0; }) &&
            std::all_of(out.begin() + static_cast<std::ptrdiff_t>(room), out.end(),
                [](unsigned char byte) { return byte == unwritten; });
    };
    const bool taken_whole = alone_fill == QuickFill::whole || alone_fill == QuickFill::full;
    const bool answered = words_fill == QuickFill::whole || words_fill == QuickFill::full;
    std::vector<unsigned char> larger(text.size() + 8, unwritten);
    std::size_t larger_wrote = 0;
    const bool whole_when_larger = words_fill == QuickFill::whole ||
        (words_fill == QuickFill::full && by_words(larger, larger.size(), larger_wrote) == QuickFill::whole);
    const bool quickly_same = quickly_fill == words_fill &&
        (!answered || (quickly_wrote == words_wrote && same_bytes(quickly, words_wrote)));
    // A part is what the words make of its bytes alone.
    bool part_same = true;
    if (alone_fill == QuickFill::part) {
        const std::string part = text.substr(0, alone_took) + "|";
        std::vector<unsigned char> of_part(room + past_room, unwritten);
        std::size_t part_wrote = 0;
        part_same = alone_took <= text.size() &&
            fill_text_by_words(quick, reinterpret_cast<const unsigned char*>(part.data()), alone_took,
                part.size(), of_part.data(), room, part_wrote) == QuickFill::whole &&
            part_wrote == alone_wrote &&
            std::equal(
                alone.begin(), alone.begin() + static_cast<std::ptrdiff_t>(part_wrote), of_part.begin());
    }
    // Declined, it may have stored anything within the room, which the
    // general way clears.
    const std::size_t kept = alone_fill == QuickFill::declined ? room : alone_wrote;
    const bool alone_same =
        (!taken_whole ||
            (alone_fill == words_fill && alone_wrote == words_wrote && same_bytes(alone, alone_wrote))) &&
        part_same && unwritten_from(alone, kept) &&
        (taken_whole || !(within_short_text_reach(text, characters_at_most) && whole_when_larger));
    return {quickly_same && alone_same, alone_fill, words_fill};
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
    const KernelDecoding by_vector = kernel(flat, in, text.size(), readable, by_kernel.data());
    const bool kernel_took = by_vector.taken;
    if (kernel_took)
        vector = {by_vector.size, by_vector.exact};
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
