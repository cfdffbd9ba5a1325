// The report of what will not come back, on standard error.
//
// Two kinds of line. Loss lines name every record that a tool finds will
// not read back exactly (report_record), text passed over after the last
// record (report_text_after_last_record) and bytes that are no record
// (report_dropped_bytes). Notes are judgements, not proofs: "tool: note:
// ..." for the whole text (report_note) and "tool: line N: note: ..." for
// one line (report_line_note); each gives the likely cause and what to do.
// A note is not counted as a record that does not read back.
//
// Lines are written as they are found, at most reported_lines_at_most of
// loss lines and line notes together, or all of them in check mode, and a
// closing line with the counts whenever anything but a notice was
// reported. After a whole-text note that stands for a cause (note_cause),
// the lines of that cause are left out (report_has_room says so), and the
// closing line still counts them.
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
    // Only the first `used` bytes are ever read; the others are left unset,
    // for a line is begun for many a record and written for few.
    // cppcheck-suppress uninitMemberVar
    char text[capacity];
    std::size_t used = 0;
};

// The decimal digits of a number, as every text of the tools shows one.
struct DecimalDigits {
    char text[20];
    std::size_t size;
};
constexpr DecimalDigits decimal_digits(unsigned long long number)
{
    DecimalDigits digits{};
    char backwards[sizeof digits.text] = {};
    do {
        backwards[digits.size++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    for (std::size_t k = 0; k < digits.size; ++k)
        digits.text[k] = backwards[digits.size - 1 - k];
    return digits;
}

void add_text(ReportLine& line, const char* text);
void add_number(ReportLine& line, unsigned long long number);
// "0x07"
void add_byte_value(ReportLine& line, unsigned char byte);
// "ED 40": bytes in hex, one space between them.
void add_hex(ReportLine& line, const unsigned char* bytes, std::size_t count);
// "U+00E9"
void add_code_point(ReportLine& line, char32_t code_point);
// Bytes of the data between double quotes: UTF-8 characters as they are,
// CR and LF as \r and \n, other control characters and bytes that are not
// UTF-8 as \xNN, cut after
// excerpt_characters characters with an ellipsis, which also stands at the
// end when `cut` says the bytes are only the start of the data.
void add_excerpt(ReportLine& line, const unsigned char* bytes, std::size_t count, bool cut = false);

// "line 12: ", the line of the text a report line speaks of.
void add_line_number(ReportLine& line, std::size_t line_number);

// "ja_text: ", the name of the field a line speaks of.
void add_field_name(ReportLine& line, FieldName name);

// Calls back with the index, from 0, of every record reported: how tests
// learn which records a run reported without reading its messages.
using ReportedRecordHook = void (*)(void* context, std::size_t record);

// What a line of the report is, for a report taken line by line as items
// (the library's) rather than written to a file.
enum class ReportKind : unsigned char {
    loss = 1,  // a record, or text, that does not come back
    note,      // on one line of the text, or on the whole of it
    notice,    // about the input as a whole
    summary,   // the closing line
};

inline constexpr std::size_t no_record = static_cast<std::size_t>(-1);
inline constexpr int no_field = -1;

// Where a line of the text, and which field, a report line speaks of: 0
// and no_field where it speaks of none.
struct ReportWhere {
    std::size_t line = 0;
    int field = no_field;  // a FieldName's value
};

// The causes that a whole-text note can stand for: once noted, the lines
// of that cause are counted and left out.
enum class ReportCause : unsigned {
    none = 0,
    record_layout,     // dump: the input is no table of this layout: another layout's, or a text
    encoding,          // pack: the text is UTF-16 or UTF-32, not UTF-8
    language_columns,  // pack: the language columns hold no text their fields take: a code-page save,
                       // or the columns of another layout
    line_ends,         // pack: every line lacks its closing separator
};

struct ReportItem;
using ReportSink = void (*)(void* context, const ReportItem& item);

struct LossReport {
    const char* tool = "";
    int fd = 2;               // where the lines go
    bool check_mode = false;  // --check: every line is written, none left out for the cap
    std::size_t records = 0;  // read, once the run is finished (finish_report)
    std::size_t records_reported = 0;
    std::size_t lines_written = 0;   // loss lines and line notes written
    std::size_t lines_over_cap = 0;  // loss lines and line notes left out for the cap
    std::size_t notes = 0;           // notes of both kinds, any left out for the cap included
    bool text_after_last_record = false;
    std::size_t lines_passed_over = 0;  // pack: lines on which text was passed over
    bool input_refused = false;         // pack: the input is no text it can read (a run that failed)
    std::size_t bytes_dropped = 0;      // dump: the bytes of an incomplete last record
    // pack: records that hold what the text says, but a line break other
    // than the dump wrote, the text's line ends rewritten (noted)
    std::size_t records_rewritten = 0;
    unsigned noted_causes = 0;  // bit 1 << cause for each ReportCause noted
    ReportedRecordHook hook = nullptr;
    void* hook_context = nullptr;
    // Where not null, each line goes to the sink as an item, not to `fd`.
    ReportSink sink = nullptr;
    void* sink_context = nullptr;
    std::size_t last_record = no_record;  // the record reported last, for the lines after its first
};

// A line of the report as an item: `text` is the line as written to a
// file, NUL-terminated, without its line end, valid during the call.
struct ReportItem {
    ReportKind kind;
    ReportWhere where;
    std::size_t record;
    ReportCause cause;
    const char* text;
    std::size_t size;
};

// Marks `cause` as noted for the whole text: from now on its lines are
// counted and left out.
void note_cause(LossReport& report, ReportCause cause);

inline bool cause_is_noted(const LossReport& report, ReportCause cause)
{
    return (report.noted_causes >> static_cast<unsigned>(cause) & 1u) != 0;
}

// Whether a line for the next reported record (of `cause`) would still be
// written: when not, it need not be built. Asked for every record, so
// inline.
inline bool report_has_room(const LossReport& report, ReportCause cause = ReportCause::none)
{
    return (report.lines_written < reported_lines_at_most || report.check_mode) &&
        !cause_is_noted(report, cause);
}

// Reports record `record` (from 0) with `line`, which must not name the
// tool: "tool: " goes before it. A line of a noted cause is left out.
void report_record(LossReport& report, std::size_t record, const ReportLine& line,
    ReportCause cause = ReportCause::none, ReportWhere where = {});

// A record that does not read back, read out of step after a cause that
// is noted: counted and named by the line of its run (report_run), not by
// a line of its own.
void report_record_in_run(LossReport& report, std::size_t record);

// The line that names a run of records read out of step: a loss line,
// under the cap like the others.
void report_run(LossReport& report, const ReportLine& line, ReportWhere where = {});

// Another line for a record already reported, for a further field that
// does not come back: under the cap, not counted again.
void report_record_again(LossReport& report, const ReportLine& line, ReportCause cause = ReportCause::none,
    ReportWhere where = {});

// Reports text passed over before a record, which is counted apart from
// the records: the record after it may still read back exactly. A line
// of a noted cause is counted and left out; `written` false counts it
// only.
void report_passed_text(LossReport& report, const ReportLine& line, ReportCause cause = ReportCause::none,
    bool written = true, ReportWhere where = {});

// Reports text passed over after the last record; `written` false counts
// it only.
void report_text_after_last_record(LossReport& report, const ReportLine& line,
    ReportCause cause = ReportCause::none, bool written = true, ReportWhere where = {});

// Reports the `count` bytes of an incomplete last record, which are dropped.
void report_dropped_bytes(LossReport& report, std::size_t count, const ReportLine& line);

// A whole-text note: "tool: note: <line>". Never left out, never capped:
// there is one per cause.
void report_note(LossReport& report, const ReportLine& line, ReportCause cause = ReportCause::none);

// A whole-text note that stands for its cause's lines: reported, and the
// cause marked as noted (note_cause).
void report_note_for_cause(LossReport& report, const ReportLine& line, ReportCause cause);

// A note on one line of the text: "tool: line N: note: <line>", under the
// same cap as the loss lines, and left out when its cause is noted.
void report_line_note(LossReport& report, std::size_t line_number, const ReportLine& line,
    ReportCause cause = ReportCause::none, int field = no_field);

// A line about the whole input, outside the count and the cap.
void report_notice(const LossReport& report, const ReportLine& line);

// Whether anything was reported that --check fails on: a record or bytes
// that do not come back, text passed over, a note, or an input refused.
bool anything_reported(const LossReport& report);

// The closing line, "tool: 3 of 1204 records do not read back exactly",
// when anything was reported.
void finish_report(LossReport& report, std::size_t records);

// The exit status of a run whose streams gave `stream_status` (0, or 1
// after a read or a write error).
// Normally that status itself. In check mode: 2 after a read or a write
// error, else 1 when anything was reported, else 0 (the statuses of cmp
// and diff).
int run_exit_status(const LossReport& report, int stream_status);

}  // namespace bitext

#endif
