#include "pack/pack_records.h"

#include <cstring>

#include "pack/pack_line.h"
#include "pack/pack_report.h"
#include "pack/passed_text.h"
#include "pack/text_shape.h"

namespace bitext {
namespace {

// The judgement of the whole text, made on the first buffer of input
// before any record is read (see pack/text_shape.h): its note goes first,
// and the cause it stands for is noted, so that the reports of each line
// that it causes are left out. A text in UTF-16 or UTF-32 that says so by
// its byte-order mark is refused: true, and nothing is to be read.
struct WholeText {
    ReportCause cause = ReportCause::none;  // what every line's reports come from, once noted
    LineEnds line_ends = LineEnds::unknown;
};

bool judge_whole_text(const RecordLayout& layout, TextInput& input, LossReport& report, WholeText& whole)
{
    read_ahead(input, judged_bytes_at_least);
    const unsigned char* const bytes = input.buffer + input.position;
    const std::size_t unread = input.end - input.position;
    const std::size_t count = unread < judged_bytes_at_most ? unread : judged_bytes_at_most;
    const TextShape shape = judge_text_shape(layout, bytes, count);
    whole.line_ends = shape.line_ends;
    input.lone_cr_ends_line = shape.line_ends == LineEnds::cr;
    const WholeTextNote note = whole_text_note(shape, bytes, count);
    if (note.cause == ReportCause::none)
        return false;
    if (note.refused) {
        report.input_refused = true;
        report_notice(report, note.line);
        return true;
    }
    report_note(report, note.line);
    note_cause(report, note.cause);
    // A text in another encoding or out of step on every line gives no
    // line whose report tells more than the note: all are left out.
    if (note.cause != ReportCause::code_page)
        whole.cause = note.cause;
    return false;
}

ReportCause cause_of(const CheckMessage& message, const WholeText& whole)
{
    return whole.cause != ReportCause::none ? whole.cause : message.cause;
}

// The messages of a record's line, in order: the first loss line reports
// the record, the others follow it.
void report_line_check(LossReport& report, std::size_t record, const LineCheck& check, const WholeText& whole)
{
    bool record_reported = false;
    for (std::size_t k = 0; k < check.messages_used; ++k) {
        const CheckMessage& message = check.messages[k];
        const ReportCause cause = cause_of(message, whole);
        if (message.note) {
            report_line_note(report, message.line, message.text, cause);
        } else if (!record_reported) {
            report_record(report, record, message.text, cause);
            record_reported = true;
        } else {
            report_record_again(report, message.text, cause);
        }
    }
    // Over the cap no line was built: the record is counted, and no line
    // is written for it.
    if (!check.exact && !record_reported)
        report_record(report, record, ReportLine{});
}

// The record read last: where its line started, for the note on its line
// that the search after it may find, and whether its check has lines to
// report, which wait for that note: it goes first.
struct LastRecord {
    std::size_t record = 0;
    std::size_t line = 0;   // where the record's line started
    bool in_step = false;   // the record started a line: its line's separators are its own
    bool reported = false;  // its check has lines to report
};

void note_typed_separator(LossReport& report, const LastRecord& last, const WholeText& whole)
{
    ReportLine line;
    add_text(line,
        "the line holds more '|' than its record has columns: a '|' inside a value splits it, the "
        "format has no escape for it, and the records after it are read out of step; take the '|' out "
        "of the value");
    report_line_note(report, last.line, line, whole.cause);
}

void report_text_after_records(LossReport& report, const PassedText& passed, const WholeText& whole)
{
    ReportLine line;
    add_line_number(line, passed.line);
    describe_passed_text(line, passed, false, PassedWhere::after_last_record);
    report_text_after_last_record(report, line, whole.cause);
}

void report_passed_text_before_record(
    LossReport& report, const PassedText& passed, bool stray, bool noted_already, const WholeText& whole)
{
    ReportLine line;
    add_line_number(line, passed.line);
    describe_passed_text(line, passed, stray, PassedWhere::before_record);
    report_passed_text(report, line, whole.cause, !noted_already);
}

}  // namespace

void pack_records(const RecordLayout& layout, TextInput& input, ByteOutput& output, LossReport& report)
{
    WholeText whole;
    if (judge_whole_text(layout, input, report, whole)) {
        finish_report(report, 0);
        return;
    }
    SkipState state;
    std::size_t records = 0;
    // Made once, and brought back to their first state for every line.
    PassedText passed;
    LineCheck check;
    check.report = &report;
    check.line_ends = whole.line_ends;
    LastRecord last;
    while (output.error == 0) {
        passed.found = false;
        const bool found_separator = skip_to_separator_noting(input, state, passed);
        if (passed.found && records > 0) {
            // Text straight after the record, and text straight before the
            // separator that ends the search: the record's line held more
            // separators than the record took (a line of a dump ends with
            // its closing separator and a line end).
            const bool extra_separator = passed.right_after_record && state.after_text;
            if (extra_separator && found_separator && last.in_step && !check.ran_into_next_line)
                note_typed_separator(report, last, whole);
        }
        if (last.reported) {
            report_line_check(report, last.record, check, whole);
            last.reported = false;
        }
        if (!found_separator) {
            if (passed.found)
                report_text_after_records(report, passed, whole);
            break;
        }
        if (passed.found) {
            const bool stray = passed.right_after_record && !state.line_end_since_record;
            report_passed_text_before_record(report, passed, stray, check.ran_into_next_line, whole);
        }
        unsigned char* const record = output_room(output, layout.record_size);
        std::memset(record, 0, layout.record_size);
        check.exact = true;
        check.messages_used = 0;
        check.ran_into_next_line = false;
        last.line = current_line(input);
        last.in_step = !state.after_record || (state.line_end_since_record && !passed.found);
        check.in_step = last.in_step;
        pack_line(layout, input, record, &check);
        if (input.error != 0)
            break;  // a failed read leaves no half-read record behind
        commit_bytes(output, layout.record_size);
        last.record = records;
        last.reported = !check.exact || check.messages_used > 0;
        ++records;
        state.after_record = true;
        state.line_end_since_record = false;
    }
    if (last.reported)  // the output failed after the record
        report_line_check(report, last.record, check, whole);
    finish_report(report, records);
}

}  // namespace bitext
