// What the one-pass conversions of a whole text ended by its NUL give, for
// the code-page to UTF-8 and the UTF-8 to code-page files alike.
#ifndef BITEXT_CODEPAGE_WHOLE_TEXT_PASS_H
#define BITEXT_CODEPAGE_WHOLE_TEXT_PASS_H

#include <cstddef>

namespace bitext {

// The result of one pass, as the whole-text functions of codepage.h count
// it, and whether every character in it was exact.
struct Pass {
    int result;
    bool exact;
    std::size_t text_length;  // bytes read before the NUL, when the pass ends at it
};

inline bool arguments_usable(const void* tables, const char* input, const char* output, int capacity)
{
    return tables != nullptr && input != nullptr && output != nullptr && capacity > 0;
}

}  // namespace bitext

#endif
