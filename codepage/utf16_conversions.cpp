// The two calls of the conversion service, portably: code pages 932, 949
// and UTF-8 to and from UTF-16, with the calling contract of codepage.h.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "codepage/portable_codepage.h"
#include "codepage/table_lookup.h"
#include "codepage/utf8.h"

namespace bitext {
namespace {

// Where an input ends: after `length` units, or at its first NUL, which is
// converted too (the length -1 of the calling contract).
enum class Stop { at_length, after_nul };

// Each conversion below is built four times: for both ways of ending the
// input, and for writing or only counting (a size query). It returns the
// number of units written, or needed, or -1 when the output has no room
// for the next whole character; the output then holds the characters that
// fit.
using Count = long long;
constexpr Count no_room = -1;

template <Stop stop, bool counting, typename Unit>
bool put_unit(Unit* output, std::size_t capacity, Count& written, Unit unit)
{
    if constexpr (!counting) {
        if (static_cast<std::size_t>(written) == capacity)
            return false;
        output[written] = unit;
    }
    ++written;
    return true;
}

template <Stop stop, bool counting, typename Unit>
bool put_pair(Unit* output, std::size_t capacity, Count& written, Unit first, Unit second)
{
    if constexpr (!counting) {
        if (capacity - static_cast<std::size_t>(written) < 2)
            return false;
        output[written] = first;
        output[written + 1] = second;
    }
    written += 2;
    return true;
}

template <Stop stop>
bool input_left(std::size_t i, std::size_t length)
{
    return stop == Stop::after_nul || i < length;
}
bool is_supported(unsigned code_page)
{
    return code_page == code_page_utf8 || double_byte_table(code_page) != nullptr;
}

// A lead byte takes the next byte into one character unless that byte is
// the NUL or past the end: the lead byte alone then gives the default, and
// the NUL, if there is one, is left to end the text.
template <Stop stop, bool counting>
Count decode_double_byte(const CodePageTable& table, const unsigned char* input, std::size_t length,
    char16_t* output, std::size_t capacity)
{
    const CodePageTable local = table;  // not reloaded after each store
    Count written = 0;
    std::size_t i = 0;
    while (input_left<stop>(i, length)) {
        const unsigned byte = input[i];
        char16_t unit;
        if (local.lead_span[byte] == 0) {
            unit = local.single_bytes[byte];
            i += 1;
        } else if (input_left<stop>(i + 1, length) && input[i + 1] != 0) {
            unit = decode_pair(local, byte, input[i + 1]);
            i += 2;
        } else {
            unit = local.unicode_default;
            i += 1;
        }
        if (!put_unit<stop, counting>(output, capacity, written, unit))
            return no_room;
        if (stop == Stop::after_nul && byte == 0)
            break;
    }
    return written;
}

template <Stop stop, bool counting>
Count encode_double_byte(
    const CodePageTable& table, const char16_t* input, std::size_t length, char* output, std::size_t capacity)
{
    const CodePageTable local = table;  // not reloaded after each store
    Count written = 0;
    for (std::size_t i = 0; input_left<stop>(i, length); ++i) {
        const unsigned unit = input[i];
        const std::uint16_t code = code_of_unit(local, unit);
        bool taken;
        if (code <= 0xFF) {
            taken = put_unit<stop, counting>(output, capacity, written, static_cast<char>(code));
        } else {
            taken = put_pair<stop, counting>(
                output, capacity, written, static_cast<char>(code >> 8), static_cast<char>(code & 0xFF));
        }
        if (!taken)
            return no_room;
        if (stop == Stop::after_nul && unit == 0)
            break;
    }
    return written;
}

template <Stop stop, bool counting>
Count decode_utf8(const unsigned char* input, std::size_t length, char16_t* output, std::size_t capacity)
{
    Count written = 0;
    std::size_t i = 0;
    while (input_left<stop>(i, length)) {
        const unsigned byte = input[i];
        if (byte < 0x80) {
            if (!put_unit<stop, counting>(output, capacity, written, static_cast<char16_t>(byte)))
                return no_room;
            ++i;
            if (stop == Stop::after_nul && byte == 0)
                break;
            continue;
        }
        int consumed;
        const char32_t code_point =
            decode_utf8_character(input + i, stop == Stop::after_nul ? utf8_unbounded : length - i, consumed);
        i += static_cast<std::size_t>(consumed);
        bool taken;
        if (code_point < 0x10000) {
            taken = put_unit<stop, counting>(output, capacity, written, static_cast<char16_t>(code_point));
        } else {
            const char32_t offset = code_point - 0x10000;
            taken = put_pair<stop, counting>(output, capacity, written,
                static_cast<char16_t>(0xD800 + (offset >> 10)),
                static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        }
        if (!taken)
            return no_room;
    }
    return written;
}

bool is_high_surrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The UTF-8 form of a code point below 0x110000, written straight into
// the output when it has room for it.
template <bool counting>
bool put_utf8(char* output, std::size_t capacity, Count& written, char32_t code_point)
{
    const int count = utf8_length_of(code_point);
    if constexpr (!counting) {
        if (capacity - static_cast<std::size_t>(written) < static_cast<std::size_t>(count))
            return false;
        (void)encode_utf8_character(code_point, reinterpret_cast<unsigned char*>(output + written));
    }
    written += count;
    return true;
}

template <Stop stop, bool counting>
Count encode_utf8(const char16_t* input, std::size_t length, char* output, std::size_t capacity)
{
    Count written = 0;
    for (std::size_t i = 0; input_left<stop>(i, length); ++i) {
        char32_t code_point = input[i];
        if (is_high_surrogate(code_point) || is_low_surrogate(code_point)) {
            // In a text ended by its NUL, the unit after a high surrogate is
            // there to be read: at worst it is the NUL.
            if (is_high_surrogate(code_point) && input_left<stop>(i + 1, length) &&
                is_low_surrogate(input[i + 1])) {
                code_point = 0x10000 + ((code_point - 0xD800) << 10) + (input[i + 1] - 0xDC00u);
                ++i;
            } else {
                code_point = replacement_character;
            }
        }
        if (!put_utf8<counting>(output, capacity, written, code_point))
            return no_room;
        if (stop == Stop::after_nul && code_point == 0)
            break;
    }
    return written;
}

bool arguments_valid(unsigned code_page, unsigned flags, const void* input, int input_length,
    const void* output, int output_capacity)
{
    return is_supported(code_page) && flags == 0 && input != nullptr &&
        (input_length > 0 || input_length == -1) && output_capacity >= 0 &&
        (output_capacity == 0 || output != nullptr);
}

// Runs `convert` built for the call's way of ending the input and for
// writing or counting, and turns its count into the contract's result.
template <typename Convert>
int run_conversion(int input_length, int output_capacity, Convert convert)
{
    using AtLength = std::integral_constant<Stop, Stop::at_length>;
    using AfterNul = std::integral_constant<Stop, Stop::after_nul>;
    Count count;
    if (input_length == -1)
        count = output_capacity == 0 ? convert(AfterNul{}, std::true_type{})
                                     : convert(AfterNul{}, std::false_type{});
    else
        count = output_capacity == 0 ? convert(AtLength{}, std::true_type{})
                                     : convert(AtLength{}, std::false_type{});
    if (count < 0 || count > INT_MAX)
        return 0;
    return static_cast<int>(count);
}

}  // namespace

int portable_multi_byte_to_wide_char(unsigned code_page, unsigned flags, const char* input, int input_length,
    char16_t* output, int output_capacity)
{
    if (!arguments_valid(code_page, flags, input, input_length, output, output_capacity))
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(input);
    const std::size_t length = input_length > 0 ? static_cast<std::size_t>(input_length) : 0;
    const auto capacity = static_cast<std::size_t>(output_capacity);
    const CodePageTable* table = double_byte_table(code_page);
    return run_conversion(input_length, output_capacity, [&](auto stop, auto counting) {
        if (table != nullptr)
            return decode_double_byte<stop(), counting()>(*table, bytes, length, output, capacity);
        return decode_utf8<stop(), counting()>(bytes, length, output, capacity);
    });
}

int portable_wide_char_to_multi_byte(unsigned code_page, unsigned flags, const char16_t* input,
    int input_length, char* output, int output_capacity)
{
    if (!arguments_valid(code_page, flags, input, input_length, output, output_capacity))
        return 0;
    const std::size_t length = input_length > 0 ? static_cast<std::size_t>(input_length) : 0;
    const auto capacity = static_cast<std::size_t>(output_capacity);
    const CodePageTable* table = double_byte_table(code_page);
    return run_conversion(input_length, output_capacity, [&](auto stop, auto counting) {
        if (table != nullptr)
            return encode_double_byte<stop(), counting()>(*table, input, length, output, capacity);
        return encode_utf8<stop(), counting()>(input, length, output, capacity);
    });
}
}  // namespace bitext
