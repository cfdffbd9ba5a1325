// The dump tool: a record stream in, interchange text out.
#ifndef BITEXT_DUMP_DUMP_RECORDS_H
#define BITEXT_DUMP_DUMP_RECORDS_H

#include <cstddef>

#include "layouts/record_layout.h"
#include "pack/text_input.h"
#include "report/loss_report.h"
#include "streams/byte_streams.h"

namespace bitext {

// A code-page text of a record is at most max_record_size - 1 bytes, each
// of which gives at most one UTF-16 unit, and each unit at most three bytes
// of UTF-8; the terminating NUL adds one byte.
inline constexpr std::size_t max_decoded_bytes = 3 * (max_record_size - 1) + 1;

// The most one line can take before each LF becomes CR LF: the flag
// column, two converted texts and two raw texts with their separators, and
// the line's LF.
inline constexpr std::size_t max_line_bytes = 3 + 2 * (max_decoded_bytes + 1) + 2 * max_record_size + 1;
static_assert(2 * max_line_bytes <= output_buffer_size, "a line, each LF doubled, fits the output buffer");
static_assert(max_record_size < input_buffer_size, "a record fits the input buffer");

// The line written for one record, as it stands in the output buffer
// (until the next write), and whether the record surely packs back from
// it: false only says that it must be tried.
struct DumpedLine {
    const unsigned char* text;
    std::size_t size;
    std::size_t line_feeds;
    bool surely_exact;
};

// Takes the `count` bytes of a line written at output_room's place,
// `written`, every LF going out as CR LF, as the interchange text has its
// line ends: the room asked for must hold that many more bytes. Returns the
// number of LFs among them.
std::size_t commit_line_text(ByteOutput& output, unsigned char* written, std::size_t count);

// Writes the line of one record of `layout`.
DumpedLine dump_record(const RecordLayout& layout, ByteView record, ByteOutput& output);

// Whether the line, packed by itself through `scratch`, gives back exactly
// the record.
bool line_packs_back(const RecordLayout& layout, ByteView record, const DumpedLine& line, TextInput& scratch);

// The whole run: the byte-order mark, then one line per whole record until
// the input ends or a read or a write fails, and in `report` every record
// whose line would not pack back into it, the bytes of an incomplete last
// record, and a note when the input's length is that of a table of the
// other layout. The caller reports failures. `scratch` is where a line is
// packed again to learn whether it comes back.
void dump_records(
    const RecordLayout& layout, ByteInput& input, ByteOutput& output, LossReport& report, TextInput& scratch);

}  // namespace bitext

#endif
