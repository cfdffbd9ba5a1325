// The project's own conversion tables and rules, on every platform: the
// functions of codepage.h, under their own names, so that a program can set
// them beside the Windows conversion service and compare the two.
// utf16_conversions.cpp holds the two calls, decode_to_utf8.cpp and
// encode_from_utf8.cpp the whole-text conversions each way.
#ifndef BITEXT_CODEPAGE_PORTABLE_CODEPAGE_H
#define BITEXT_CODEPAGE_PORTABLE_CODEPAGE_H

#include "codepage/codepage.h"

namespace bitext {

int portable_multi_byte_to_wide_char(unsigned code_page, unsigned flags, const char* input, int input_length,
    char16_t* output, int output_capacity);

int portable_wide_char_to_multi_byte(unsigned code_page, unsigned flags, const char16_t* input,
    int input_length, char* output, int output_capacity);

// In one pass, without the UTF-16 text in between.
int portable_code_page_to_utf8(unsigned code_page, const char* text, char* utf8, int capacity);
int portable_utf8_to_code_page(unsigned code_page, const char* utf8, char* text, int capacity);
CheckedConversion portable_code_page_to_utf8_checked(
    unsigned code_page, const char* text, char* utf8, int capacity);
CheckedConversion portable_utf8_to_code_page_checked(
    unsigned code_page, const char* utf8, char* text, int capacity);
DecodedText portable_decode_field_text(unsigned code_page, const unsigned char* text, std::size_t length,
    std::size_t readable, unsigned char* utf8);
const FlatDecoding* portable_quick_decoding_tables(unsigned code_page);
const QuickEncoding* portable_quick_encoding_tables(unsigned code_page);

}  // namespace bitext

#endif
