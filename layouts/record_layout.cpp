/*
 * Measures a field's text with one bounded memchr and copies nothing, so the view lasts only as
 * long as the record's bytes.
 */
#include "layouts/record_layout.h"

#include <cstring>

namespace bitext {

ByteView field_text(const RecordLayout& layout, ByteView record, const FieldSpec& field)
{
    const std::size_t end = record.size() < layout.record_size ? record.size() : layout.record_size;
    // Keeps the unsigned subtraction below from wrapping, as offset 63 in a 40-byte record would.
    if (field.offset >= end)
        return {};
    const unsigned char* start = record.data() + field.offset;
    const std::size_t room = end - field.offset;
    const void* nul = std::memchr(start, 0, room);
    // With no NUL, ja_text in a full Layout110 record gets 110 - 1 = 109 bytes.
    const std::size_t length =
        nul != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - start) : room;
    return {start, length};
}

}  // namespace bitext
