#include "codepage/two_step.h"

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
    const int needed = to_wide(source_code_page, 0, text, -1, nullptr, 0);
    if (needed <= 0)
        return 0;
    char16_t on_stack[units_on_stack];
    std::vector<char16_t> on_heap;
    char16_t* units = on_stack;
    if (needed >= units_on_stack) {
        on_heap.resize(static_cast<std::size_t>(needed) + 1);
        units = on_heap.data();
    }
    const int got = to_wide(source_code_page, 0, text, -1, units, needed);
    if (got <= 0 || got > needed)
        return 0;
    // The second call reads up to a NUL: one always ends the buffer, even
    // from a service that has dropped the text's own.
    units[got] = 0;
    return from_wide(target_code_page, 0, units, -1, output, capacity);
}

}  // namespace bitext
