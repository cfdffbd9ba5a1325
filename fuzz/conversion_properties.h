// The properties both conversion targets check, for either direction:
// - a size query gives the length of the whole conversion, and a
//   conversion with room for it gives that length and writes exactly it;
// - nothing is ever written past the capacity (canary units after it);
// - with too little room the result is 0, and what was written is the
//   longest prefix of whole characters of the whole conversion that fits;
// - a call with a negative capacity returns 0 and writes nothing;
// - text made of round-trip characters (characters whose encoding decodes
//   back to them) converts into the code page and back unchanged.
//
// The input of a target: byte 0 picks the code page, byte 1 holds options,
// bytes 2 and 3 give the capacity, and the rest is the text.
#ifndef BITEXT_FUZZ_CONVERSION_PROPERTIES_H
#define BITEXT_FUZZ_CONVERSION_PROPERTIES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codepage/code_pages.h"
#include "codepage/codepage.h"
#include "fuzz_support.h"

namespace bitext::fuzzing {

// The code page a request's first byte picks: one of the registry, or
// UTF-8 after them.
inline unsigned fuzzed_code_page(std::uint8_t choice)
{
    const std::size_t k = choice % (code_page_count + 1);
    return k < code_page_count ? code_pages[k].number : code_page_utf8;
}

struct ConversionRequest {
    unsigned code_page;
    bool terminated;    // convert with length -1 up to a NUL (else an explicit length)
    bool any_capacity;  // use the capacity as given (else bound it near the result)
    unsigned capacity;  // as given
    const std::uint8_t* text;
    std::size_t text_size;
};

inline constexpr std::size_t request_header_size = 4;

inline bool read_request(const std::uint8_t* data, std::size_t size, ConversionRequest& request)
{
    if (size < request_header_size)
        return false;
    request.code_page = fuzzed_code_page(data[0]);
    request.terminated = (data[1] & 1) != 0;
    request.any_capacity = (data[1] & 2) != 0;
    request.capacity = static_cast<unsigned>(data[2]) | static_cast<unsigned>(data[3]) << 8;
    request.text = data + request_header_size;
    request.text_size = size - request_header_size;
    return true;
}

template <typename In, typename Out>
using Converter = int (*)(unsigned, unsigned, const In*, int, Out*, int);

inline constexpr int canary_units = 16;

// Two fill values: a unit written by a conversion holds the same value in
// buffers filled with either, a unit left alone does not.
template <typename Out>
constexpr Out first_fill = static_cast<Out>(0x5A);
template <typename Out>
constexpr Out second_fill = static_cast<Out>(0xA5);

template <typename Out>
struct FilledBuffer {
    std::vector<Out> units;
    FilledBuffer(int capacity, Out fill)
        : units(static_cast<std::size_t>(capacity + canary_units), fill)
    {
    }
    Out* data() { return units.data(); }
    bool untouched_from(int from, Out fill) const
    {
        for (std::size_t i = static_cast<std::size_t>(from); i < units.size(); ++i)
            if (units[i] != fill)
                return false;
        return true;
    }
};

// Checks the contract on one input (`length` units, or -1 with `input`
// ending in a NUL) and returns the whole conversion. `boundary(full, i)`
// tells whether a character of the whole conversion `full` ends at i.
template <typename In, typename Out, typename Boundary>
std::vector<Out> check_capacity_contract(Converter<In, Out> convert, unsigned code_page, const In* input,
    int length, const ConversionRequest& request, Boundary boundary)
{
    const int query = convert(code_page, 0, input, length, nullptr, 0);
    require(query > 0, "a size query of a non-empty input gave 0");

    FilledBuffer<Out> full(query, first_fill<Out>);
    require(convert(code_page, 0, input, length, full.data(), query) == query,
        "a conversion with room for the size query gave another result");
    require(full.untouched_from(query, first_fill<Out>), "a conversion wrote past its capacity");
    std::vector<Out> result(full.units.begin(), full.units.begin() + query);

    const int capacity = request.any_capacity
        ? static_cast<int>(request.capacity)
        : static_cast<int>(request.capacity % static_cast<unsigned>(query + 3));
    if (capacity == 0) {
        FilledBuffer<Out> none(0, first_fill<Out>);
        require(
            convert(code_page, 0, input, length, none.data(), -static_cast<int>(request.capacity) - 1) == 0,
            "a negative capacity did not give 0");
        require(none.untouched_from(0, first_fill<Out>), "a call with a negative capacity wrote");
        return result;
    }
    FilledBuffer<Out> first(capacity, first_fill<Out>);
    FilledBuffer<Out> second(capacity, second_fill<Out>);
    const int got = convert(code_page, 0, input, length, first.data(), capacity);
    require(convert(code_page, 0, input, length, second.data(), capacity) == got,
        "the same conversion gave two results");
    require(
        first.untouched_from(capacity, first_fill<Out>) && second.untouched_from(capacity, second_fill<Out>),
        "a conversion wrote past its capacity");
    if (capacity >= query) {
        require(got == query, "a conversion with room to spare did not give the size query");
        for (int i = 0; i < query; ++i)
            require(first.units[static_cast<std::size_t>(i)] == result[static_cast<std::size_t>(i)],
                "a conversion with room to spare wrote other units");
        return result;
    }
    require(got == 0, "a conversion that does not fit did not give 0");
    int written = 0;
    while (written < capacity &&
        first.units[static_cast<std::size_t>(written)] == second.units[static_cast<std::size_t>(written)])
        ++written;
    for (int i = written; i < capacity; ++i)
        require(first.units[static_cast<std::size_t>(i)] != second.units[static_cast<std::size_t>(i)],
            "what a conversion that does not fit wrote is not a prefix");
    for (int i = 0; i < written; ++i)
        require(first.units[static_cast<std::size_t>(i)] == result[static_cast<std::size_t>(i)],
            "what a conversion that does not fit wrote is not the start of the whole conversion");
    int expected = capacity;
    while (expected > 0 && !boundary(result, expected))
        --expected;
    require(written == expected,
        "a conversion that does not fit did not write the longest prefix of whole characters");
    return result;
}

inline bool is_high_surrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

inline bool is_low_surrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The length in units of the character at text[i]: a surrogate pair is
// one character in UTF-8, two units of '?' in the double-byte code pages.
inline std::size_t character_length(const std::vector<char16_t>& text, std::size_t i, unsigned code_page)
{
    const bool pair = code_page == code_page_utf8 && i + 1 < text.size() && is_high_surrogate(text[i]) &&
        is_low_surrogate(text[i + 1]);
    return pair ? 2 : 1;
}

inline std::vector<char> encode(unsigned code_page, const char16_t* text, std::size_t length)
{
    if (length == 0)
        return {};
    const int size = wide_char_to_multi_byte(code_page, 0, text, static_cast<int>(length), nullptr, 0);
    std::vector<char> bytes(static_cast<std::size_t>(size));
    require(size > 0 &&
            wide_char_to_multi_byte(code_page, 0, text, static_cast<int>(length), bytes.data(), size) == size,
        "encoding failed");
    return bytes;
}

inline std::vector<char16_t> decode(unsigned code_page, const char* bytes, std::size_t length)
{
    if (length == 0)
        return {};
    const int size = multi_byte_to_wide_char(code_page, 0, bytes, static_cast<int>(length), nullptr, 0);
    std::vector<char16_t> units(static_cast<std::size_t>(size));
    require(size > 0 &&
            multi_byte_to_wide_char(code_page, 0, bytes, static_cast<int>(length), units.data(), size) ==
                size,
        "decoding failed");
    return units;
}

// The characters of `text` whose encoding decodes back to them, in order:
// such a text must convert into the code page and back unchanged.
inline void check_round_trip_of_mapped_text(const std::vector<char16_t>& text, unsigned code_page)
{
    std::vector<char16_t> mapped;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = character_length(text, i, code_page);
        const std::vector<char> bytes = encode(code_page, text.data() + i, length);
        const std::vector<char16_t> back = decode(code_page, bytes.data(), bytes.size());
        if (back.size() == length &&
            std::equal(back.begin(), back.end(), text.begin() + static_cast<long>(i)))
            mapped.insert(mapped.end(), text.begin() + static_cast<long>(i),
                text.begin() + static_cast<long>(i + length));
        i += length;
    }
    const std::vector<char> bytes = encode(code_page, mapped.data(), mapped.size());
    require(decode(code_page, bytes.data(), bytes.size()) == mapped,
        "a text of round-trip characters did not come back");
}

}  // namespace bitext::fuzzing

#endif
