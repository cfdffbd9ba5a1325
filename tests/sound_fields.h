// What pack must leave in a language field, whatever its text: shared by
// the round-trip tests and the pack fuzz target.
#ifndef BITEXT_TESTS_SOUND_FIELDS_H
#define BITEXT_TESTS_SOUND_FIELDS_H

#include <cstddef>
#include <string>

#include "codepage/codepage.h"

namespace bitext::testing {

// Whether `byte` is a lead byte of a double-byte code page: a lead byte
// takes the byte after it, whatever it is, into one character, so followed
// by '@' it decodes to one unit.
inline bool is_lead_byte(unsigned code_page, unsigned char byte)
{
    const char probe[2] = {static_cast<char>(byte), '@'};
    char16_t units[2];
    return multi_byte_to_wide_char(code_page, 0, probe, 2, units, 2) == 1;
}

// What is wrong with a language field, or nullptr when nothing is: it must
// end in a NUL, hold only zero bytes after its text, and its text must end
// on a character boundary of its code page.
inline const char* fault_of_language_field(const std::string& field, unsigned code_page)
{
    if (field.back() != '\0')
        return "the last byte is not 0";
    const std::size_t end = field.find('\0');
    if (field.find_first_not_of('\0', end) != std::string::npos)
        return "bytes after the text are not 0";
    for (std::size_t i = 0; i < end;) {
        const bool lead = is_lead_byte(code_page, static_cast<unsigned char>(field[i]));
        if (lead && i + 1 >= end)
            return "the text ends in half a character";
        i += lead ? 2 : 1;
    }
    return nullptr;
}

}  // namespace bitext::testing

#endif
