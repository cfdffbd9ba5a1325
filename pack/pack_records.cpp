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
    bool code_page_save = false;            // the text was saved in a code page: a byte 7C may be no '|'
};

bool judge_whole_text(const RecordLayout& layout, TextInput& input, LossReport& report, WholeText& whole)
{
    read_ahead(input, judged_bytes_at_least);
    const unsigned char* const bytes = input.buffer + input.position;
    const std::size_t unread = input.end - input.position;
    const std::size_t count = unread < judged_bytes_at_most ? unread : judged_bytes_at_most;
    const TextShape shape = judge_text_shape(layout, bytes, count);
    input.line_style = shape.line_ends;
    const WholeTextNote note = whole_text_note(layout, shape, bytes, count, bytes_left_in_file(input));
    if (note.cause == ReportCause::none)
        return false;
    if (note.refused) {
        report.input_refused = true;
        report_notice(report, note.line);
        return true;
    }
    report_note_for_cause(report, note.line, note.cause);
    whole.code_page_save = shape.code_page_save != 0;
    // A text in another encoding or out of step on every line gives no
    // line whose report tells more than the note: all are left out.
    if (note.cause != ReportCause::language_columns)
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
        const ReportWhere where{message.line, message.field};
        if (message.note) {
            report_line_note(report, message.line, message.text, cause, message.field);
        } else if (!record_reported) {
            report_record(report, record, message.text, cause, where);
            record_reported = true;
        } else {
            report_record_again(report, message.text, cause, where);
        }
    }
    // Over the cap no line was built: the record is counted, and no line
    // is written for it.
    if (!check.exact && !record_reported) {
        static const ReportLine no_line{};
        report_record(report, record, no_line);
    }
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

// Why the reader is out of step, once it is noted: the records read out of
// step after it are named together, a run of them in one line, not blamed
// one by one on their own text.
enum class OutOfStepCause { none, typed_separator, missing_separator, code_page_separator };

struct OutOfStepRun {
    OutOfStepCause cause = OutOfStepCause::none;
    std::size_t cause_line = 0;
    std::size_t records = 0;  // in the run, that do not read back
    std::size_t first_line = 0;
    std::size_t last_line = 0;
};

// A run of records read out of step starts after `line`, unless a note on
// the whole text stands for every line's reports already.
void start_run(OutOfStepRun& run, OutOfStepCause cause, std::size_t line, const WholeText& whole)
{
    if (whole.cause == ReportCause::none)
        run = OutOfStepRun{cause, line, 0, 0, 0};
}

// The line that names a run: "lines 11-3001: 2991 records read out of step
// after the '|' typed on line 10 do not read back exactly".
void end_run(LossReport& report, OutOfStepRun& run)
{
    if (run.records > 0) {
        ReportLine line;
        add_text(line, run.first_line == run.last_line ? "line " : "lines ");
        add_number(line, run.first_line);
        if (run.first_line != run.last_line) {
            add_text(line, "\xE2\x80\x93");  // an en dash
            add_number(line, run.last_line);
        }
        add_text(line, ": ");
        add_number(line, run.records);
        add_text(
            line, run.records == 1 ? " record read out of step after " : " records read out of step after ");
        switch (run.cause) {
        case OutOfStepCause::typed_separator:
            add_text(line, "the '|' too many on line ");
            break;
        case OutOfStepCause::missing_separator:
            add_text(line, "the closing '|' missing on line ");
            break;
        case OutOfStepCause::code_page_separator:
            add_text(line, "the byte 7C of a double-byte character, read as '|', on line ");
            break;
        case OutOfStepCause::none:
            break;
        }
        add_number(line, run.cause_line);
        add_text(line, run.records == 1 ? " does not read back exactly" : " do not read back exactly");
        report_run(report, line, {run.first_line, no_field});
    }
    run = OutOfStepRun{};
}

// The values whose line breaks were rewritten, of each kind, over the
// whole text: how many, and where the first stands.
struct RewrittenBreaks {
    std::size_t values[rewritten_break_kinds] = {};
    std::size_t first_line[rewritten_break_kinds] = {};
};

void count_rewritten_breaks(
    RewrittenBreaks& breaks, const LineCheck& check, std::size_t line, LossReport& report)
{
    bool any = false;
    for (std::size_t k = 0; k < rewritten_break_kinds; ++k) {
        if (check.rewritten[k] == 0)
            continue;
        if (breaks.values[k] == 0)
            breaks.first_line[k] = line;
        breaks.values[k] += check.rewritten[k];
        any = true;
    }
    if (any)
        ++report.records_rewritten;
}

// The note on the text's line ends, one for each kind of rewritten line
// break, with the count of values and the first line.
void note_rewritten_breaks(LossReport& report, const RewrittenBreaks& breaks)
{
    for (std::size_t k = 0; k < rewritten_break_kinds; ++k) {
        const std::size_t values = breaks.values[k];
        if (values == 0)
            continue;
        ReportLine line;
        add_number(line, values);
        add_text(line, values == 1 ? " value on lines that end in " : " values on lines that end in ");
        add_text(line, rewritten_break_note(k).lines);
        add_text(line, ", the first on line ");
        add_number(line, breaks.first_line[k]);
        add_text(line, values == 1 ? ", holds" : ", hold");
        add_text(line, rewritten_break_note(k).what);
        report_note(report, line, ReportCause::line_ends);
    }
}

void note_typed_separator(LossReport& report, const LastRecord& last, const WholeText& whole)
{
    ReportLine line;
    add_text(line,
        "the line holds more '|' than its record has columns: a '|' inside a value splits it, the "
        "format has no escape for it, and the records after it are read out of step; take the '|' out "
        "of the value");
    report_line_note(report, last.line, line, whole.cause);
}

void report_text_after_records(
    LossReport& report, const PassedText& passed, bool in_run, const WholeText& whole)
{
    ReportLine line;
    add_line_number(line, passed.line);
    describe_passed_text(line, passed, false, PassedWhere::after_last_record);
    report_text_after_last_record(report, line, whole.cause, !in_run, {passed.line, no_field});
}

void report_passed_text_before_record(
    LossReport& report, const PassedText& passed, bool stray, bool written, const WholeText& whole)
{
    ReportLine line;
    add_line_number(line, passed.line);
    describe_passed_text(line, passed, stray, PassedWhere::before_record);
    report_passed_text(report, line, whole.cause, written, {passed.line, no_field});
}

// The record read last, once the search after it is done: reported by its
// own lines, or, read out of step after a noted cause, counted into the
// run.
void report_last_record(LossReport& report, const LastRecord& last, const LineCheck& check, OutOfStepRun& run,
    const WholeText& whole)
{
    if (run.cause == OutOfStepCause::none) {
        report_line_check(report, last.record, check, whole);
        return;
    }
    if (check.exact)
        return;
    if (run.records++ == 0)
        run.first_line = last.line;
    run.last_line = last.line;
    report_record_in_run(report, last.record);
}

// What the run keeps from one line to the next: made once, and brought
// back to its first state for every line where it belongs to a line.
struct PackRun {
    WholeText whole;
    SkipState state;
    PassedText passed;
    LineCheck check;
    LastRecord last;
    OutOfStepRun run;
    std::size_t line_in_step = 1;  // where the last record that started its line started
    RewrittenBreaks rewritten;
    std::size_t records = 0;
};

// Between two records, where there is anything to do: the text passed
// over, the record before reported, a run begun or ended. Gives whether
// the record to come starts its line (the reader is back in step), or
// false in `goes_on` at the end of the input.
[[gnu::noinline]] bool between_records(
    PackRun& pack, TextInput& input, LossReport& report, bool found_separator, bool& goes_on)
{
    const WholeText& whole = pack.whole;
    const SkipState& state = pack.state;
    const PassedText& passed = pack.passed;
    const LineCheck& check = pack.check;
    LastRecord& last = pack.last;
    OutOfStepRun& run = pack.run;
    if (passed.found && pack.records > 0) {
        // Text straight after the record, and text straight before the
        // separator that ends the search, or a line end straight after
        // it, where the value ends in a line break: the record's line
        // held more separators than the record took (a line of a dump
        // ends with its closing separator and a line end). In a
        // code-page save, a double-byte character's byte 7C was read
        // as one.
        const bool extra_separator =
            passed.right_after_record && (state.after_text || (found_separator && line_end_next(input)));
        if (extra_separator && found_separator && last.in_step && !check.ran_into_next_line &&
            run.cause == OutOfStepCause::none && !whole.code_page_save) {
            note_typed_separator(report, last, whole);
            start_run(run, OutOfStepCause::typed_separator, last.line, whole);
        }
    }
    if (last.reported) {
        report_last_record(report, last, check, run, whole);
        last.reported = false;
    }
    if (check.ran_into_next_line && last.in_step && run.cause == OutOfStepCause::none)
        start_run(run, OutOfStepCause::missing_separator, last.line, whole);
    // Whether the record to come starts its line: the reader is back in
    // step, which ends a run; in a code-page save, one that does not was
    // put out of step by a byte 7C of a character read as a separator, on
    // the line of the last that did.
    const bool next_in_step = !state.after_record || (state.line_end_since_record && !passed.found);
    if (next_in_step && found_separator && run.cause != OutOfStepCause::none)
        end_run(report, run);
    else if (!next_in_step && whole.code_page_save && run.cause == OutOfStepCause::none)
        start_run(run, OutOfStepCause::code_page_separator, pack.line_in_step, whole);
    // The text passed over is part of the run too, when the record after
    // it is read out of step.
    const bool in_run = run.cause != OutOfStepCause::none;
    if (!found_separator) {
        if (passed.found)
            report_text_after_records(report, passed, in_run, whole);
        goes_on = false;
        return false;
    }
    if (passed.found) {
        const bool stray = passed.right_after_record && !state.line_end_since_record;
        report_passed_text_before_record(report, passed, stray, !check.ran_into_next_line && !in_run, whole);
    }
    goes_on = true;
    return next_in_step;
}

}  // namespace

void pack_records(const RecordLayout& layout, TextInput& input, ByteOutput& output, LossReport& report)
{
    PackRun pack;
    if (judge_whole_text(layout, input, report, pack.whole)) {
        finish_report(report, 0);
        return;
    }
    LineCheck& check = pack.check;
    LastRecord& last = pack.last;
    check.report = &report;
    while (output.error == 0) {
        pack.passed.found = false;
        const bool found_separator = skip_to_separator_noting(input, pack.state, pack.passed);
        // Mostly a line end between two lines of the text, and nothing to
        // report: the record to come starts its line.
        bool next_in_step = true;
        if (found_separator && !pack.passed.found && !last.reported &&
            pack.run.cause == OutOfStepCause::none && !check.ran_into_next_line &&
            !pack.whole.code_page_save) {
            next_in_step = !pack.state.after_record || pack.state.line_end_since_record;
        } else {
            bool goes_on = true;
            next_in_step = between_records(pack, input, report, found_separator, goes_on);
            if (!goes_on)
                break;
        }
        unsigned char* const record = output_room(output, layout.record_size);
        std::memset(record, 0, layout.record_size);
        check.exact = true;
        check.messages_used = 0;
        check.ran_into_next_line = false;
        check.any_rewritten = false;
        last.line = current_line(input);
        last.in_step = next_in_step;
        check.in_step = next_in_step;
        if (next_in_step)
            pack.line_in_step = last.line;
        pack_line(layout, input, record, &check);
        if (input.error != 0)
            break;  // a failed read leaves no half-read record behind
        commit_bytes(output, layout.record_size);
        if (check.any_rewritten)
            count_rewritten_breaks(pack.rewritten, check, last.line, report);
        last.record = pack.records;
        last.reported = !check.exact || check.messages_used > 0;
        ++pack.records;
        pack.state.after_record = true;
        pack.state.line_end_since_record = false;
    }
    if (last.reported)  // the output failed after the record
        report_last_record(report, last, check, pack.run, pack.whole);
    end_run(report, pack.run);
    note_rewritten_breaks(report, pack.rewritten);
    finish_report(report, pack.records);
}

}  // namespace bitext
