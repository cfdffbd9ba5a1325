// The constants of the interchange text, which the dump tools write and the
// pack tools read: the bytes that open the text, separate its columns and
// end its lines, and the flag column's digits.
#ifndef BITEXT_LAYOUTS_INTERCHANGE_TEXT_H
#define BITEXT_LAYOUTS_INTERCHANGE_TEXT_H

#include <array>

namespace bitext::text {

inline constexpr std::array<unsigned char, 3> byte_order_mark{0xEF, 0xBB, 0xBF};
inline constexpr unsigned char separator = '|';
inline constexpr unsigned char flag_set = '1';
inline constexpr unsigned char flag_clear = '0';
inline constexpr unsigned char flag_base = 0x30;  // flag byte = column byte - flag_base
inline constexpr unsigned char line_feed = 0x0A;
inline constexpr unsigned char carriage_return = 0x0D;
inline constexpr unsigned char substitute = 0x1A;  // ends console input on Windows

// Whether a byte ends a line: a CR or an LF, as the bytes stand in the
// input, before CR LF is read as one line end.
constexpr bool is_line_end(unsigned char byte)
{
    return byte == carriage_return || byte == line_feed;
}

}  // namespace bitext::text

#endif
