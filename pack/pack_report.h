// The words of pack's report: what a column holds that its field does not
// give back, found again character by character once a check has failed.
#ifndef BITEXT_PACK_PACK_REPORT_H
#define BITEXT_PACK_PACK_REPORT_H

#include <cstddef>

#include "layouts/record_layout.h"
#include "report/loss_report.h"

namespace bitext {

// The flag column, of `length` bytes, whose first is `first`, stored as
// the flag byte `stored`.
void describe_flag_column(ReportLine& line, unsigned char first, std::size_t length, unsigned char stored);

// A language column of `length` bytes, of which `bytes` holds the first
// `available`; `characters_after` counts the characters of the rest.
// Every character that the field does not give back is named in the one
// line, and then a NUL, ill-formed bytes or the cut where the field is full.
void describe_language_column(ReportLine& line, const FieldSpec& field, const unsigned char* bytes,
    std::size_t available, std::size_t length, std::size_t characters_after);

// A raw column of `length` bytes, of which `bytes` holds the first
// `available` (all that the field takes), and `given_back`, the field's
// text as readers take it.
void describe_raw_column(ReportLine& line, const FieldSpec& field, const unsigned char* bytes,
    std::size_t available, std::size_t length, ByteView given_back);

// The input ended inside `field`'s column, before its separator.
void describe_input_ended(ReportLine& line, const RecordLayout& layout, const FieldSpec& field);

// Text that the search for a separator passed over, and where.
struct PassedText {
    bool found = false;  // any text but line ends and byte-order marks
    std::size_t line = 0;
    bool right_after_record = false;  // on the line where the record before it ended
    unsigned char excerpt[64] = {};
    std::size_t excerpt_size = 0;
    std::size_t text_size = 0;  // all of it from its first byte, line ends among it as CR LF
};

enum class PassedWhere { before_record, after_last_record };

void describe_passed_text(ReportLine& line, const PassedText& text, bool stray_column, PassedWhere where);

}  // namespace bitext

#endif
