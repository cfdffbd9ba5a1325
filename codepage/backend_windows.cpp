// The conversion layer on Windows: the platform's own conversion service,
// MultiByteToWideChar and WideCharToMultiByte, called as they are given.
//
// The results are held to the contract of codepage.h before they are handed
// back, so that a fault of the service never reaches the tools:
// - a result is never longer than the buffer it was written into;
// - with length -1 the result ends in the converted NUL, inside the buffer,
//   so that a later call with length -1 never runs past the buffer.
//
// Wine's 65001 decoder takes a lead byte with fewer bytes after it than its
// sequence needs to run to the end of the input: with length -1 it swallows
// the NUL, and after F0 to F4 also the byte before it ("\xF0" "A" gives one
// U+FFFD and neither the 'A' nor the NUL). When a result comes back without
// its NUL, the backend converts the text again followed by padding NULs, so
// that no sequence reaches the end of the input, and keeps the result up to
// the first NUL; a text too long for that gets its NUL written after the
// result when there is room, or fails with 0. A size query (capacity 0)
// returns what the service says, which under that fault leaves out the
// swallowed units: a conversion into a buffer of that size then fails with
// 0. The tools make no size queries.
#include "codepage/codepage.h"
#include "codepage/two_step.h"

#include "platform/windows_api.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 units are wchar_t on Windows");

namespace bitext {
namespace {

// The service's result for a call that converted into `output` (capacity
// above 0), held to the contract: 0 when it claims more than the buffer
// holds, and with length -1 a result that ends in its NUL.
template <typename Unit>
int checked_result(int result, int input_length, Unit* output, int output_capacity)
{
    if (result <= 0 || result > output_capacity)
        return 0;
    if (input_length != -1 || output[result - 1] == 0)
        return result;
    if (result == output_capacity)
        return 0;
    output[result] = 0;
    return result + 1;
}

// The longest text that is converted again with padding; the tools' texts
// are far shorter.
constexpr int padded_text_limit = 1024;
constexpr int padding = 4;  // more than the longest sequence's trail bytes

bool ends_in_nul(int result, const char16_t* output)
{
    return result > 0 && output[result - 1] == 0;
}

// The text before input's NUL, or -1 when it is longer than
// padded_text_limit.
int text_length(const char* input)
{
    for (int n = 0; n <= padded_text_limit; ++n)
        if (input[n] == 0)
            return n;
    return -1;
}

// `input` converted with its NUL and padding NULs after it, cut after the
// first NUL of the result: what length -1 gives where no sequence runs into
// the end of the input. Returns 0 when it does not fit `output`.
int convert_padded(unsigned code_page, const char* input, int length, char16_t* output, int output_capacity)
{
    char padded[padded_text_limit + padding];
    wchar_t wide[padded_text_limit + padding];
    for (int i = 0; i < length; ++i)
        padded[i] = input[i];
    for (int i = length; i < length + padding; ++i)
        padded[i] = 0;
    const int converted = MultiByteToWideChar(
        static_cast<UINT>(code_page), 0, padded, length + padding, wide, length + padding);
    int units = 0;
    while (units < converted && wide[units] != 0)
        ++units;
    if (units == converted || units + 1 > output_capacity)
        return 0;
    for (int i = 0; i <= units; ++i)
        output[i] = static_cast<char16_t>(wide[i]);
    return units + 1;
}

}  // namespace

int multi_byte_to_wide_char(unsigned code_page, unsigned flags, const char* input, int input_length,
    char16_t* output, int output_capacity)
{
    auto* wide = reinterpret_cast<wchar_t*>(output);
    const int result = MultiByteToWideChar(
        static_cast<UINT>(code_page), static_cast<DWORD>(flags), input, input_length, wide, output_capacity);
    if (output_capacity == 0)
        return result;
    if (input_length == -1 && flags == 0 && result > 0 && result <= output_capacity &&
        !ends_in_nul(result, output)) {
        const int length = text_length(input);
        if (length >= 0)
            return convert_padded(code_page, input, length, output, output_capacity);
    }
    return checked_result(result, input_length, output, output_capacity);
}

int wide_char_to_multi_byte(unsigned code_page, unsigned flags, const char16_t* input, int input_length,
    char* output, int output_capacity)
{
    const auto* wide = reinterpret_cast<const wchar_t*>(input);
    const int result = WideCharToMultiByte(static_cast<UINT>(code_page), static_cast<DWORD>(flags), wide,
        input_length, output, output_capacity, nullptr, nullptr);
    if (output_capacity == 0)
        return result;
    return checked_result(result, input_length, output, output_capacity);
}

}  // namespace bitext

namespace bitext {

// Whole texts go through the service's two calls, each with length -1.
int code_page_to_utf8(unsigned code_page, const char* text, char* utf8, int capacity)
{
    return convert_in_two_steps(
        multi_byte_to_wide_char, code_page, wide_char_to_multi_byte, code_page_utf8, text, utf8, capacity);
}

int utf8_to_code_page(unsigned code_page, const char* utf8, char* text, int capacity)
{
    return convert_in_two_steps(
        multi_byte_to_wide_char, code_page_utf8, wide_char_to_multi_byte, code_page, utf8, text, capacity);
}

// Whether a whole text comes back is asked of the service too: the result
// is converted back and compared.
CheckedConversion code_page_to_utf8_checked(unsigned code_page, const char* text, char* utf8, int capacity)
{
    return check_by_converting_back(code_page_to_utf8, utf8_to_code_page, code_page, text, utf8, capacity);
}

CheckedConversion utf8_to_code_page_checked(unsigned code_page, const char* utf8, char* text, int capacity)
{
    return check_by_converting_back(utf8_to_code_page, code_page_to_utf8, code_page, utf8, text, capacity);
}

DecodedText decode_field_text(unsigned code_page, const unsigned char* text, std::size_t length,
    std::size_t /*readable*/, unsigned char* utf8)
{
    return decode_as_whole_text(code_page_to_utf8_checked, code_page, text, length, utf8);
}

// The service has no quick way: every text goes the general way.
const FlatDecoding* quick_decoding_tables(unsigned /*code_page*/)
{
    return nullptr;
}

const QuickEncoding* quick_encoding_tables(unsigned /*code_page*/)
{
    return nullptr;
}

}  // namespace bitext
