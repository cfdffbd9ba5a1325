// The conversion layer where the platform has no conversion service of its
// own (or the build asks for the project's tables): the portable backend.
#include "codepage/codepage.h"
#include "codepage/portable_codepage.h"

namespace bitext {

// backend_windows.cpp defines the same functions, so a program links just one of the two backends.
int multi_byte_to_wide_char(unsigned code_page, unsigned flags, const char* input, int input_length,
    char16_t* output, int output_capacity)
{
    return portable_multi_byte_to_wide_char(code_page, flags, input, input_length, output, output_capacity);
}

int wide_char_to_multi_byte(unsigned code_page, unsigned flags, const char16_t* input, int input_length,
    char* output, int output_capacity)
{
    return portable_wide_char_to_multi_byte(code_page, flags, input, input_length, output, output_capacity);
}

// No length is passed, so `text` must end in a NUL.
int code_page_to_utf8(unsigned code_page, const char* text, char* utf8, int capacity)
{
    return portable_code_page_to_utf8(code_page, text, utf8, capacity);
}

int utf8_to_code_page(unsigned code_page, const char* utf8, char* text, int capacity)
{
    return portable_utf8_to_code_page(code_page, utf8, text, capacity);
}

// The Windows backend checks by converting the result back; here the portable layer supplies both
// the result and the verdict.
CheckedConversion code_page_to_utf8_checked(unsigned code_page, const char* text, char* utf8, int capacity)
{
    return portable_code_page_to_utf8_checked(code_page, text, utf8, capacity);
}

CheckedConversion utf8_to_code_page_checked(unsigned code_page, const char* utf8, char* text, int capacity)
{
    return portable_utf8_to_code_page_checked(code_page, utf8, text, capacity);
}

DecodedText decode_field_text(unsigned code_page, const unsigned char* text, std::size_t length,
    std::size_t readable, unsigned char* utf8)
{
    return portable_decode_field_text(code_page, text, length, readable, utf8);
}

const FlatDecoding* quick_decoding_tables(unsigned code_page)
{
    return portable_quick_decoding_tables(code_page);
}

const QuickEncoding* quick_encoding_tables(unsigned code_page)
{
    return portable_quick_encoding_tables(code_page);
}

}  // namespace bitext
