#include "report/loss_report.h"

#include <cstring>

#include "streams/message_output.h"

namespace bitext {
namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

// C0 and C1 controls and DEL: a terminal may act on any of them.
bool is_control(const unsigned char* character, std::size_t length)
{
    if (length == 1)
        return character[0] < 0x20 || character[0] == 0x7F;
    // In UTF-8 the C1 controls are C2 80 to C2 9F; C2 A0 is the first printable character after
    // them.
    return length == 2 && character[0] == 0xC2 && character[1] < 0xA0;
}

void add_bytes(ReportLine& line, const char* bytes, std::size_t count)
{
    // `used` never passes capacity, so the subtraction cannot wrap.
    if (ReportLine::capacity - line.used < count)
        return;  // the line is full: the rest is left out whole
    std::memcpy(line.text + line.used, bytes, count);
    line.used += count;
}

void add_escaped_byte(ReportLine& line, unsigned char byte)
{
    const char escaped[4] = {'\\', 'x', hex_digits[byte >> 4], hex_digits[byte & 0xF]};
    add_bytes(line, escaped, sizeof escaped);
}

// `part` after what `line` holds, cut where the line is full.
void add_line(ReportLine& line, const ReportLine& part)
{
    const std::size_t room = ReportLine::capacity - line.used;
    std::size_t count = part.used < room ? part.used : room;
    // text[count] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut
    // lies inside a character, so it moves back until a whole character is left out.
    while (count < part.used && count > 0 && (static_cast<unsigned char>(part.text[count]) & 0xC0) == 0x80)
        --count;  // not into a character
    add_bytes(line, part.text, count);
}

// What write_line is told of a line, for an item.
struct LineOf {
    ReportKind kind;
    ReportCause cause = ReportCause::none;
    std::size_t record = no_record;
    ReportWhere where = {};
};

void write_line(const LossReport& report, const ReportLine& line, const LineOf& of)
{
    char out[ReportLine::capacity + 64];
    std::size_t used = 0;
    const std::size_t tool_length = std::strlen(report.tool);
    if (tool_length < 32) {
        std::memcpy(out, report.tool, tool_length);
        used = tool_length;
        out[used++] = ':';
        out[used++] = ' ';
    }
    std::memcpy(out + used, line.text, line.used);
    used += line.used;
    if (report.sink != nullptr) {
        out[used] = '\0';
        report.sink(report.sink_context, ReportItem{of.kind, of.where, of.record, of.cause, out, used});
        return;
    }
    out[used++] = '\n';
    write_message(report.fd, out, used);
}

}  // namespace

void add_text(ReportLine& line, const char* text)
{
    add_bytes(line, text, std::strlen(text));
}

void add_line_number(ReportLine& line, std::size_t line_number)
{
    add_text(line, "line ");
    add_number(line, line_number);
    add_text(line, ": ");
}

void add_field_name(ReportLine& line, FieldName name)
{
    add_text(line, field_name_text(name));
    add_text(line, ": ");
}

void add_number(ReportLine& line, unsigned long long number)
{
    const DecimalDigits digits = decimal_digits(number);
    add_bytes(line, digits.text, digits.size);
}

void add_byte_value(ReportLine& line, unsigned char byte)
{
    const char value[4] = {'0', 'x', hex_digits[byte >> 4], hex_digits[byte & 0xF]};
    add_bytes(line, value, sizeof value);
}

void add_hex(ReportLine& line, const unsigned char* bytes, std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k) {
        const char pair[3] = {' ', hex_digits[bytes[k] >> 4], hex_digits[bytes[k] & 0xF]};
        add_bytes(line, k == 0 ? pair + 1 : pair, k == 0 ? 2 : 3);
    }
}

void add_code_point(ReportLine& line, char32_t code_point)
{
    char text[8] = {'U', '+'};
    std::size_t count = 2;
    const int nibbles = code_point > 0xFFFFF ? 6 : code_point > 0xFFFF ? 5 : 4;
    for (int k = nibbles - 1; k >= 0; --k)
        text[count++] = hex_digits[(code_point >> (4 * k)) & 0xF];
    add_bytes(line, text, count);
}

void add_excerpt(ReportLine& line, const unsigned char* bytes, std::size_t count, bool cut)
{
    add_text(line, "\"");
    std::size_t characters = 0;
    std::size_t i = 0;
    while (i < count && characters < excerpt_characters) {
        const std::size_t length = whole_utf8_character(bytes + i, count - i);
        // A length of 0 means that no whole UTF-8 character starts here: one byte is escaped and
        // the scan goes on at the next. A two-byte control is escaped as both its bytes, such as
        // \xC2\x85, but counts as one character of the excerpt.
        if (length == 0 || is_control(bytes + i, length)) {
            for (std::size_t k = 0; k < (length == 0 ? 1 : length); ++k) {
                // Line ends as \r and \n, so that words on both sides of
                // one stay apart and the ends read as they are written.
                if (bytes[i + k] == '\r')
                    add_text(line, "\\r");
                else if (bytes[i + k] == '\n')
                    add_text(line, "\\n");
                else
                    add_escaped_byte(line, bytes[i + k]);
            }
            i += length == 0 ? 1 : length;
        } else {
            add_bytes(line, reinterpret_cast<const char*>(bytes + i), length);
            i += length;
        }
        ++characters;
    }
    // i is short of count only when the character limit ended the loop.
    add_text(line, i < count || cut ? "\xE2\x80\xA6\"" : "\"");  // an ellipsis where it is cut
}

void note_cause(LossReport& report, ReportCause cause)
{
    // ReportCause::none must never get a bit: cause_is_noted would then hold for every line
    // reported without a cause. ReportCause::encoding, of value 2, sets bit 4.
    if (cause != ReportCause::none)  // the cause of lines that are never left out
        report.noted_causes |= 1u << static_cast<unsigned>(cause);
}

namespace {

// Writes a loss line or a line note unless its cause is noted or the cap
// is reached, counting it either way.
void write_capped_line(LossReport& report, const ReportLine& line, ReportCause cause, const LineOf& of)
{
    if (cause_is_noted(report, cause))
        return;
    if (!report_has_room(report)) {
        ++report.lines_over_cap;
        return;
    }
    ++report.lines_written;
    write_line(report, line, of);
}

LineOf loss_of(std::size_t record, ReportCause cause, ReportWhere where)
{
    return {ReportKind::loss, cause, record, where};
}

}  // namespace

void report_record_in_run(LossReport& report, std::size_t record)
{
    ++report.records_reported;
    report.last_record = record;
    if (report.hook != nullptr)
        report.hook(report.hook_context, record);
}

void report_record(
    LossReport& report, std::size_t record, const ReportLine& line, ReportCause cause, ReportWhere where)
{
    report_record_in_run(report, record);
    write_capped_line(report, line, cause, loss_of(record, cause, where));
}

void report_run(LossReport& report, const ReportLine& line, ReportWhere where)
{
    write_capped_line(report, line, ReportCause::none, loss_of(no_record, ReportCause::none, where));
}

void report_record_again(LossReport& report, const ReportLine& line, ReportCause cause, ReportWhere where)
{
    write_capped_line(report, line, cause, loss_of(report.last_record, cause, where));
}

void report_passed_text(
    LossReport& report, const ReportLine& line, ReportCause cause, bool written, ReportWhere where)
{
    ++report.lines_passed_over;
    if (written)
        write_capped_line(report, line, cause, loss_of(no_record, cause, where));
}

void report_text_after_last_record(
    LossReport& report, const ReportLine& line, ReportCause cause, bool written, ReportWhere where)
{
    report.text_after_last_record = true;
    ++report.lines_passed_over;
    if (written)
        write_capped_line(report, line, cause, loss_of(no_record, cause, where));
}

void report_dropped_bytes(LossReport& report, std::size_t count, const ReportLine& line)
{
    report.bytes_dropped = count;
    write_capped_line(report, line, ReportCause::none, loss_of(no_record, ReportCause::none, {}));
}

void report_note(LossReport& report, const ReportLine& line, ReportCause cause)
{
    ++report.notes;
    ReportLine note;
    add_text(note, "note: ");
    add_line(note, line);
    write_line(report, note, {ReportKind::note, cause});
}

void report_note_for_cause(LossReport& report, const ReportLine& line, ReportCause cause)
{
    report_note(report, line, cause);
    note_cause(report, cause);
}

void report_line_note(
    LossReport& report, std::size_t line_number, const ReportLine& line, ReportCause cause, int field)
{
    if (cause_is_noted(report, cause))
        return;
    ++report.notes;
    ReportLine note;
    add_line_number(note, line_number);
    add_text(note, "note: ");
    add_line(note, line);
    write_capped_line(
        report, note, ReportCause::none, {ReportKind::note, cause, no_record, {line_number, field}});
}

void report_notice(const LossReport& report, const ReportLine& line)
{
    write_line(report, line, {ReportKind::notice});
}

bool anything_reported(const LossReport& report)
{
    // text_after_last_record needs no test of its own, since lines_passed_over rises with it.
    return report.records_reported > 0 || report.lines_passed_over > 0 || report.bytes_dropped > 0 ||
        report.notes > 0 || report.input_refused;
}

namespace {

void add_records(ReportLine& line, std::size_t records, const char* one, const char* many)
{
    add_number(line, records);
    add_text(line, records == 1 ? one : many);
}

// "text was passed over on 2 lines"
void add_lines_passed_over(ReportLine& line, std::size_t count)
{
    add_text(line, "text was passed over on ");
    add_records(line, count, " line", " lines");
}

// "5 bytes after the last record are dropped"
void add_dropped_bytes(ReportLine& line, std::size_t count)
{
    add_records(line, count, " byte after the last record is", " bytes after the last record are");
    add_text(line, " dropped");
}

// ", and 3 hold line breaks other than the dump wrote": records whose
// line ends were rewritten, which come back as the text has them only.
void add_records_rewritten(ReportLine& line, std::size_t rewritten)
{
    add_text(line, ", and ");
    add_number(line, rewritten);
    add_text(line,
        rewritten == 1 ? " holds line breaks other than the dump wrote"
                       : " hold line breaks other than the dump wrote");
}

// "all 7 records read back exactly", "the 1 record reads back exactly";
// where line ends were rewritten, "all 7 records read back as the text
// has them, and 3 hold line breaks other than the dump wrote".
void add_records_read_back(ReportLine& line, std::size_t records, const char* article, std::size_t rewritten)
{
    add_text(line, article);
    add_records(line, records, " record reads", " records read");
    if (rewritten == 0) {
        add_text(line, " back exactly");
        return;
    }
    add_text(line, records == 1 ? " back as the text has it" : " back as the text has them");
    add_records_rewritten(line, rewritten);
}

const char* all_or_the(std::size_t records)
{
    return records == 1 ? "the " : "all ";
}

}  // namespace

void finish_report(LossReport& report, std::size_t records)
{
    report.records = records;
    if (!anything_reported(report) || report.input_refused)
        return;
    ReportLine line;
    const bool passed_over = report.lines_passed_over > 0;
    const bool dropped = report.bytes_dropped > 0;
    if (report.records_reported > 0) {
        add_number(line, report.records_reported);
        add_text(line, " of ");
        add_records(line, records, " record does", " records do");
        add_text(line, " not read back exactly");
        if (report.records_rewritten > 0)
            add_records_rewritten(line, report.records_rewritten);
        if (passed_over) {
            add_text(line, ", and ");
            add_lines_passed_over(line, report.lines_passed_over);
        }
        if (dropped) {
            add_text(line, ", and ");
            add_dropped_bytes(line, report.bytes_dropped);
        }
    } else if (records == 0 && passed_over) {
        add_text(line, "no record in the text: all of it is passed over");
    } else if (records == 0 && dropped) {
        add_text(line, "no record in the input: its ");
        add_records(line, report.bytes_dropped, " byte is", " bytes are");
        add_text(line, " dropped");
    } else if (passed_over) {
        add_records_read_back(line, records, all_or_the(records), report.records_rewritten);
        add_text(line, "; ");
        add_lines_passed_over(line, report.lines_passed_over);
    } else if (dropped) {
        add_dropped_bytes(line, report.bytes_dropped);
        add_text(line, "; ");
        add_records_read_back(line, records, "the ", report.records_rewritten);
    } else if (records == 0) {
        add_text(line, "no record was read");
    } else {
        add_records_read_back(line, records, all_or_the(records), report.records_rewritten);
    }
    // Every record reads back as the text has it, but the text itself is
    // judged to have been changed by mistake: the closing line says so
    // too, not "all is well" alone.
    if (report.records_reported == 0 && report.notes > 0 && records > 0) {
        add_text(line, report.notes == 1 ? "; see the note above" : "; see the ");
        if (report.notes > 1) {
            add_number(line, report.notes);
            add_text(line, " notes above");
        }
    }
    if (report.lines_over_cap > 0) {
        add_text(line, " (the first ");
        add_number(line, reported_lines_at_most);
        add_text(line, " are shown)");
    }
    write_line(report, line, {ReportKind::summary});
}

int run_exit_status(const LossReport& report, int stream_status)
{
    // A stream error comes before any finding, because a check that could not read or write
    // everything proves nothing: 2 even when records were reported.
    if (report.check_mode)
        return stream_status != 0 ? 2 : anything_reported(report) ? 1 : 0;
    // A refused input fails the run as a read error would; under --check
    // it is what the check reports.
    return stream_status == 0 && report.input_refused ? 1 : stream_status;
}

}  // namespace bitext
