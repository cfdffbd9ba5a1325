// The report of what will not come back: one line on standard error for
// each record that a tool finds will not read back exactly, written as it
// is found, at most reported_lines_at_most of them, and a closing line with
// the counts whenever anything was reported. Standard output and the exit
// status do not depend on it.
//
// Every byte taken from the data goes through add_excerpt or add_hex, so a
// report is valid UTF-8 and holds no control character but its line ends.
#ifndef BITEXT_REPORT_LOSS_REPORT_H
#define BITEXT_REPORT_LOSS_REPORT_H

#include <cstddef>

#include "codepage/utf8.h"  // whole_utf8_character and code_point_of, for the reports
#include "layouts/record_layout.h"

namespace bitext {

inline constexpr std::size_t reported_lines_at_most = 50;

// The characters of data an excerpt shows at the most.
inline constexpr std::size_t excerpt_characters = 20;

// One line of the report, built in a fixed buffer; what does not fit is
// cut at a whole character.
struct ReportLine {
    static constexpr std::size_t capacity = 480;
    char text[capacity] = {};
    std::size_t used = 0;
};

void add_text(ReportLine& line, const char* text);
void add_number(ReportLine& line, unsigned long long number);
// "0x07"
void add_byte_value(ReportLine& line, unsigned char byte);
// "ED 40": bytes in hex, one space between them.
void add_hex(ReportLine& line, const unsigned char* bytes, std::size_t count);
// "U+00E9"
void add_code_point(ReportLine& line, char32_t code_point);
// Bytes of the data between double quotes: UTF-8 characters as they are,
// control characters and bytes that are not UTF-8 as \xNN, cut after
// excerpt_characters characters with an ellipsis, which also stands at the
// end when `cut` says the bytes are only the start of the data.
void add_excerpt(ReportLine& line, const unsigned char* bytes, std::size_t count, bool cut = false);

// "ja_text: ", the name of the field a line speaks of.
void add_field_name(ReportLine& line, FieldName name);

// Calls back with the index, from 0, of every record reported: how tests
// learn which records a run reported without reading its messages.
using ReportedRecordHook = void (*)(void* context, std::size_t record);

struct LossReport {
    const char* tool = "";
    int fd = 2;  // where the lines go
    std::size_t records_reported = 0;
    std::size_t lines_written = 0;  // record lines, up to the cap
    bool text_after_last_record = false;
    ReportedRecordHook hook = nullptr;
    void* hook_context = nullptr;
};

// Whether a line for the next reported record would still be written: when
// not, it need not be built.
bool report_has_room(const LossReport& report);

// Reports record `record` (from 0) with `line`, which must not name the
// tool: "tool: " goes before it.
void report_record(LossReport& report, std::size_t record, const ReportLine& line);

// Reports text passed over after the last record.
void report_text_after_last_record(LossReport& report, const ReportLine& line);

// A line about the whole input, outside the count and the cap.
void report_notice(const LossReport& report, const ReportLine& line);

// The closing line, "tool: 3 of 1204 records do not read back exactly",
// when anything was reported.
void finish_report(const LossReport& report, std::size_t records);

}  // namespace bitext

#endif
