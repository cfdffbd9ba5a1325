// The conversion layer where the platform has no conversion service of its
// own (or the build asks for the project's tables): the portable backend.
#include "codepage/codepage.h"
#include "codepage/portable_codepage.h"

namespace bitext {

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

}  // namespace bitext
