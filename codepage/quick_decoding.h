// The quick way to decode a text of known length from code page 932 or 949
// into UTF-8, as the dump tool decodes a field: built into its caller,
// over the flat decoding (codepage/derived_tables.h) that
// quick_decoding_tables in codepage.h gives, or nothing where the backend
// is the platform's service. The general way, for the rare text the quick
// way leaves, is decode_field_text.
#ifndef BITEXT_CODEPAGE_QUICK_DECODING_H
#define BITEXT_CODEPAGE_QUICK_DECODING_H

#include <cstddef>

#include "codepage/codepage.h"
#include "codepage/derived_tables.h"

namespace bitext {

// The `length` bytes at `in` (at least one, none of them a NUL, and a NUL
// after them) into `out`, which has room for field_decoding_room(length)
// bytes, as code_page_to_utf8_checked converts them ended by that NUL;
// false, leaving `out` holding anything, for a text with a unit that is a
// surrogate, which the general way decodes. The scalar way, on any
// processor, and the twin of every vector kernel.
bool decode_known_length(const FlatDecoding& flat, const unsigned char* in, std::size_t length,
    unsigned char* out, DecodedText& decoded);

// As decode_known_length, where `readable` bytes may be read from `in`:
// the processor's vector kernel first, where it has one.
[[gnu::always_inline]] inline bool decode_text_quickly(const FlatDecoding& flat, const unsigned char* in,
    std::size_t length, std::size_t readable, unsigned char* out, DecodedText& decoded)
{
    if (flat.decode_short_text != nullptr) {
        const KernelDecoding by_kernel = flat.decode_short_text(flat, in, length, readable, out);
        if (by_kernel.taken) {
            decoded = {by_kernel.size, by_kernel.exact};
            return true;
        }
    }
    return decode_known_length(flat, in, length, out, decoded);
}

}  // namespace bitext

#endif
