#include "codepage/two_step.h"

#include <climits>
#include <cstring>
#include <vector>

namespace bitext {

namespace {

// Enough for any text of a record; longer texts take a heap buffer.
constexpr int units_on_stack = 512;

}  // namespace

int convert_in_two_steps(ToWideFunction to_wide, unsigned source_code_page, FromWideFunction from_wide,
    unsigned target_code_page, const char* text, char* output, int capacity)
{
    if (text == nullptr || output == nullptr || capacity <= 0)
        return 0;
    // No code page gives more UTF-16 units than bytes, so the text's length
    // and its NUL bound the first result without a size query (which a
    // faulty service may answer short).
    const std::size_t length = std::strlen(text);
    if (length >= static_cast<std::size_t>(INT_MAX) - 1)
        return 0;
    const int room_for_units = static_cast<int>(length) + 1;
    char16_t on_stack[units_on_stack];
    std::vector<char16_t> on_heap;
    char16_t* units = on_stack;
    if (room_for_units >= units_on_stack) {
        on_heap.resize(static_cast<std::size_t>(room_for_units) + 1);
        units = on_heap.data();
    }
    const int got = to_wide(source_code_page, 0, text, -1, units, room_for_units);
    if (got <= 0 || got > room_for_units)
        return 0;
    // The second call reads up to a NUL: one always ends the buffer, even
    // from a service that has dropped the text's own.
    units[got] = 0;
    return from_wide(target_code_page, 0, units, -1, output, capacity);
}

CheckedConversion check_by_converting_back(WholeTextFunction convert, WholeTextFunction convert_back,
    unsigned code_page, const char* text, char* output, int capacity)
{
    const int result = convert(code_page, text, output, capacity);
    if (result <= 0)
        return {result, false, 0};
    const std::size_t length = std::strlen(text);
    // Nothing converts back into more bytes than it gave, plus its NUL, times
    // four: a code-page byte gives at most three bytes of UTF-8, and a UTF-8
    // byte at most one code-page byte.
    const std::size_t room = 4 * static_cast<std::size_t>(result) + 4;
    char on_stack[4 * units_on_stack];
    std::vector<char> on_heap;
    char* back = on_stack;
    if (room > sizeof on_stack) {
        on_heap.resize(room);
        back = on_heap.data();
    }
    const int back_result = convert_back(code_page, output, back, static_cast<int>(room));
    const bool exact = back_result > 0 && static_cast<std::size_t>(back_result) == length + 1 &&
        std::memcmp(back, text, length) == 0;
    return {result, exact, length};
}

DecodedText decode_as_whole_text(CheckedFunction convert, unsigned code_page, const unsigned char* text,
    std::size_t length, unsigned char* utf8)
{
    const CheckedConversion converted = convert(code_page, reinterpret_cast<const char*>(text),
        reinterpret_cast<char*>(utf8), static_cast<int>(3 * length + 1));
    return {converted.result > 1 ? static_cast<std::size_t>(converted.result - 1) : 0,
        converted.exact && converted.text_length == length};
}

}  // namespace bitext
