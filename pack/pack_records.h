// The pack tool: interchange text in, a record stream out.
#ifndef BITEXT_PACK_PACK_RECORDS_H
#define BITEXT_PACK_PACK_RECORDS_H

#include <cstddef>

#include "layouts/record_layout.h"
#include "streams/byte_streams.h"

namespace bitext {

// Passes over the input up to and including the next separator; false if
// the input ends first.
bool skip_to_separator(ByteInput& input);

struct ColumnRead {
    std::size_t kept;  // bytes stored in the destination
    bool input_ended;  // the input ended before the column's separator
};

// Reads one column up to and including its separator, storing its first
// `keep` bytes in `destination` and passing over the rest. A column cut by
// the end of the input ends there.
ColumnRead read_until_separator(ByteInput& input, unsigned char* destination, std::size_t keep);

// Converts a column's UTF-8 text, ended by a NUL, into a code-page field of
// `width` bytes: the longest prefix of whole characters that fits in
// width - 1 bytes, followed by zero bytes. The last byte is always 0.
void encode_into_field(
    const unsigned char* utf8, unsigned char* field, std::size_t width, unsigned code_page);

// Reads the columns of one line, after its opening separator, into
// `record`, which the caller has cleared.
void pack_line(const RecordLayout& layout, ByteInput& input, unsigned char* record);

// The whole run: one record for every line begun, until the input ends or
// a read or a write fails. The caller reports failures (finish_run).
void pack_records(const RecordLayout& layout, ByteInput& input, ByteOutput& output);

// A tool's entry point: pack_records on the standard streams. Returns the
// exit status.
int run_pack_tool(const char* tool, const RecordLayout& layout);

}  // namespace bitext

#endif
