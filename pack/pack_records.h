// The pack tool: interchange text in, a record stream out.
#ifndef BITEXT_PACK_PACK_RECORDS_H
#define BITEXT_PACK_PACK_RECORDS_H

#include "layouts/record_layout.h"
#include "pack/text_input.h"
#include "report/loss_report.h"
#include "streams/byte_streams.h"

namespace bitext {

// The whole run: one record for every line begun, until the input ends or
// a read or a write fails, and every record that does not hold exactly
// what its line says, and all text passed over but line ends and
// byte-order marks, in `report`. The caller reports failures.
void pack_records(const RecordLayout& layout, TextInput& input, ByteOutput& output, LossReport& report);

}  // namespace bitext

#endif
