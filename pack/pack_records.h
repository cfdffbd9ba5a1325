// The pack tool: interchange text in, a record stream out.
#ifndef BITEXT_PACK_PACK_RECORDS_H
#define BITEXT_PACK_PACK_RECORDS_H

#include <cstddef>

#include "codepage/codepage.h"
#include "layouts/record_layout.h"
#include "pack/text_shape.h"
#include "report/loss_report.h"
#include "streams/byte_streams.h"

namespace bitext {

// Passes over the input up to and including the next separator; false if
// the input ends first.
bool skip_to_separator(ByteInput& input);

struct ColumnRead {
    std::size_t kept;                    // bytes stored in the destination
    std::size_t length;                  // bytes of the column, CR LF read as LF
    bool input_ended;                    // the input ended before the column's separator
    std::size_t characters_dropped = 0;  // UTF-8 characters begun among the bytes not kept
    unsigned char last = 0;              // the column's last byte, 0 when it is empty
    bool holds_lone_cr = false;          // a CR not before an LF
    bool holds_cr_before_lf = false;     // a CR, then an LF (CR CR LF in the input)
};

// Reads one column up to and including its separator, storing its first
// `keep` bytes in `destination` and passing over the rest. A column cut by
// the end of the input ends there.
ColumnRead read_until_separator(ByteInput& input, unsigned char* destination, std::size_t keep);

// Converts a column's UTF-8 text, the `length` bytes at `utf8` followed by a
// NUL, into a code-page field of `width` bytes, which the caller has
// cleared to zero bytes: the longest prefix of whole
// characters, up to the text's first NUL, that fits in width - 1 bytes,
// followed by zero bytes. The last byte is always 0. The result tells
// whether the field holds exactly the text: it fits, and converts back
// into the same UTF-8.
CheckedConversion encode_into_field(const unsigned char* utf8, std::size_t length, unsigned char* field,
    std::size_t width, unsigned code_page);

// One line of the report about a record's line: a loss line, "line N:
// ...", for a field that does not come back, or a note on line `line`.
struct CheckMessage {
    ReportLine text;
    std::size_t line = 0;
    bool note = false;
    ReportCause cause = ReportCause::none;
};

// What a line's check has found: whether its record holds exactly what the
// line says, and if not, every field that differs, in words, in record
// order; and the notes on the line.
struct LineCheck {
    static constexpr std::size_t messages_at_most = 2 * field_count;
    bool exact = true;
    // The report the messages go to: none is built once it is full, as
    // it then writes none (nullptr: all are built).
    const LossReport* report = nullptr;
    // How the text's lines end, for the notes on line ends rewritten.
    LineEnds line_ends = LineEnds::unknown;
    // The line's last column ran on into the next line (noted).
    bool ran_into_next_line = false;
    std::size_t messages_used = 0;
    CheckMessage messages[messages_at_most];
};

// Reads the columns of one line, after its opening separator, into
// `record`, which the caller has cleared. With a `check`, also finds
// whether the record holds exactly what the line says.
void pack_line(const RecordLayout& layout, ByteInput& input, unsigned char* record, LineCheck* check);

// The whole run: one record for every line begun, until the input ends or
// a read or a write fails, and every record that does not hold exactly
// what its line says, and all text passed over but line ends and
// byte-order marks, in `report`. The caller reports failures (finish_run).
void pack_records(const RecordLayout& layout, ByteInput& input, ByteOutput& output, LossReport& report);

}  // namespace bitext

#endif
