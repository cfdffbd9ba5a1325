// The pack tool: interchange text in, a record stream out.
#ifndef BITEXT_PACK_PACK_RECORDS_H
#define BITEXT_PACK_PACK_RECORDS_H

#include <cstddef>

#include "codepage/codepage.h"
#include "layouts/record_layout.h"
#include "report/loss_report.h"
#include "streams/byte_streams.h"

namespace bitext {

// Passes over the input up to and including the next separator; false if
// the input ends first.
bool skip_to_separator(ByteInput& input);

// What a line's check has found: whether its record holds exactly what the
// line says, and if not, the first difference, in words.
struct LineCheck {
    bool exact = true;
    bool describe = true;  // build the message (false once the report is full)
    ReportLine message;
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
