// The words of dump's report: why a record's line does not pack back into
// the record, found again field by field once the line has failed to.
#ifndef BITEXT_DUMP_DUMP_REPORT_H
#define BITEXT_DUMP_DUMP_REPORT_H

#include "layouts/record_layout.h"
#include "report/loss_report.h"

namespace bitext {

// The first cause, in record order, that keeps the record from coming back
// from its line.
void describe_record_difference(ReportLine& line, const RecordLayout& layout, ByteView record);

}  // namespace bitext

#endif
