// The code-page conversion layer: code pages 932, 949 and 65001 (UTF-8) to
// and from UTF-16, with the calling contract and the replacement rules of
// the Windows conversion service, and the two conversions the tools make
// of whole texts. Its backend is chosen at build time: the Windows service
// itself, or the project's own tables.
//
// Both functions take a code page, flags (only 0 is accepted), an input
// and its length in units, and an output buffer with its capacity in units.
// - An input length of -1 means the input runs up to and including its
//   terminating NUL, which is converted too and counted in the result.
//   Any other positive length converts exactly that many units.
// - A capacity of 0 is a size query: nothing is written and the result is
//   the length of the converted text (terminator included for length -1).
// - Otherwise the result is the number of units written, or 0 when the
//   converted text does not fit. The output then holds the longest prefix
//   of whole characters that fits, without a terminator, and nothing is
//   written past the capacity.
// - 0 is also returned for an unsupported code page, non-zero flags, a null
//   input, an input length of 0 or below -1, or a negative capacity.
//
// Replacement, with flags 0:
// - 932/949 to UTF-16: a lead byte takes the next byte, whatever it is
//   other than NUL, into one character, the code page's Unicode default
//   when the pair is undefined; a lead byte before the NUL or at the end of
//   the input gives the default, and the NUL still ends the text.
// - UTF-16 to 932/949: the vendor table's mapping, best-fit entries
//   included; everything else, each surrogate unit among it, gives '?'.
// - UTF-8 to UTF-16: each maximal subpart of an ill-formed sequence gives
//   U+FFFD; a NUL is never taken into a sequence.
// - UTF-16 to UTF-8: each lone surrogate gives U+FFFD (EF BF BD).
#ifndef BITEXT_CODEPAGE_CODEPAGE_H
#define BITEXT_CODEPAGE_CODEPAGE_H

#include <cstddef>

namespace bitext {

inline constexpr unsigned code_page_japanese = 932;
inline constexpr unsigned code_page_korean = 949;
inline constexpr unsigned code_page_utf8 = 65001;

int multi_byte_to_wide_char(unsigned code_page, unsigned flags, const char* input, int input_length,
    char16_t* output, int output_capacity);

int wide_char_to_multi_byte(unsigned code_page, unsigned flags, const char16_t* input, int input_length,
    char* output, int output_capacity);

// A text ended by its NUL, from code page 932 or 949 to UTF-8, and from
// UTF-8 to code page 932 or 949: exactly what multi_byte_to_wide_char and
// then wide_char_to_multi_byte, both with flags 0 and length -1, make of
// it. The result is the number of bytes written, the NUL included, or 0
// when the text does not fit `capacity` bytes; the output then holds the
// longest prefix of whole characters that fits. A backend may take the
// text through UTF-16 in those two calls, or convert it in one pass.
int code_page_to_utf8(unsigned code_page, const char* text, char* utf8, int capacity);
int utf8_to_code_page(unsigned code_page, const char* utf8, char* text, int capacity);

// A whole-text conversion, and whether it is exact: the result fits, and
// the other whole-text conversion takes it back into exactly the bytes of
// the text before its NUL.
struct CheckedConversion {
    int result;               // as code_page_to_utf8 or utf8_to_code_page
    bool exact;               // the result comes back as the same text
    std::size_t text_length;  // the bytes of the text before its NUL, when exact
};

CheckedConversion code_page_to_utf8_checked(unsigned code_page, const char* text, char* utf8, int capacity);
CheckedConversion utf8_to_code_page_checked(unsigned code_page, const char* utf8, char* text, int capacity);

// A field's text in UTF-8 and whether it is exact: the conversion of a
// text whose length is known, as the dump tool makes it of a record's
// field: the `length` bytes at `text` (at least one, none
// of them a NUL, and a NUL after them, `readable` bytes in all that may be
// read, at least length + 1; a vector kernel takes a text of up to 64
// bytes where it may read 65) in code page 932 or 949, to UTF-8 at
// `utf8`, which has room for field_decoding_room(length) bytes. It
// writes what code_page_to_utf8_checked writes, without the NUL, and may
// write anything into the room after that; `exact` is that function's.
// The quick way where the text allows it, and the general way behind it
// where it does not, so the caller needs no other call.
struct DecodedText {
    std::size_t size;  // the UTF-8 bytes, without a NUL
    bool exact;
};

constexpr std::size_t field_decoding_room(std::size_t length)
{
    return 3 * length + 8;
}

DecodedText decode_field_text(unsigned code_page, const unsigned char* text, std::size_t length,
    std::size_t readable, unsigned char* utf8);

// Both ways have a quick way built into their callers, over tables made on
// the first call for the code page: nullptr for another code page, and
// where the backend converts every text through the platform's service.
// The dump tool decodes a field with decode_text_quickly
// (codepage/quick_decoding.h), and what that leaves goes the general way,
// decode_field_text; the pack tool encodes a column with
// encode_text_quickly (codepage/quick_encoding.h), and what that leaves
// goes the general way, utf8_to_code_page_checked.
struct FlatDecoding;
const FlatDecoding* quick_decoding_tables(unsigned code_page);
struct QuickEncoding;
const QuickEncoding* quick_encoding_tables(unsigned code_page);

}  // namespace bitext

#endif
