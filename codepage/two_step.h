// A conversion from one code page to another through UTF-16, in the two
// calls of the conversion service: a text ended by its NUL goes to UTF-16
// and on to the target code page, both with length -1. Shared by every
// backend that has only the two calls.
#ifndef BITEXT_CODEPAGE_TWO_STEP_H
#define BITEXT_CODEPAGE_TWO_STEP_H

#include "codepage/codepage.h"

namespace bitext {

using ToWideFunction = int (*)(unsigned, unsigned, const char*, int, char16_t*, int);
using FromWideFunction = int (*)(unsigned, unsigned, const char16_t*, int, char*, int);

// The result of the second call: the bytes written, NUL included, or 0
// when the text does not fit `capacity` (or cannot be converted).
int convert_in_two_steps(ToWideFunction to_wide, unsigned source_code_page, FromWideFunction from_wide,
    unsigned target_code_page, const char* text, char* output, int capacity);

using WholeTextFunction = int (*)(unsigned, const char*, char*, int);

// Converts `text` with `convert`, then converts the result back with
// `convert_back` and compares: exact when the text comes back byte for
// byte. The way a backend that has no faster way tells a conversion exact.
CheckedConversion check_by_converting_back(WholeTextFunction convert, WholeTextFunction convert_back,
    unsigned code_page, const char* text, char* output, int capacity);

using CheckedFunction = CheckedConversion (*)(unsigned, const char*, char*, int);

// A text of known length (as decode_field_text takes it) decoded as the
// whole text ended by the NUL after it, with `convert`: the general way,
// for a backend or a text that has no quicker one.
DecodedText decode_as_whole_text(CheckedFunction convert, unsigned code_page, const unsigned char* text,
    std::size_t length, unsigned char* utf8);

}  // namespace bitext

#endif
