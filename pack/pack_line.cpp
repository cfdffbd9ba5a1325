#include "pack/pack_line.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "layouts/interchange_text.h"
#include "pack/line_reader.h"
#include "pack/pack_report.h"
#include "pack/store_column.h"

namespace bitext {
namespace {

// A new message of the line's check, or nullptr when none is to be built:
// the report is full, or the line has as many as it can hold.
CheckMessage* begin_message(LineCheck& check, std::size_t line, bool note, ReportCause cause, FieldName field)
{
    if ((check.report != nullptr && !report_has_room(*check.report)) ||
        check.messages_used == LineCheck::messages_at_most)
        return nullptr;
    CheckMessage& message = check.messages[check.messages_used++];
    message.text.used = 0;
    message.line = line;
    message.note = note;
    message.cause = cause;
    message.field = static_cast<int>(field);
    return &message;
}

// A field of the line that differs from its record, in words after
// "line N: ", where N is `line`: the one place a difference is noted.
// Every field that differs gets its message, in record order; `describe`
// writes the words, unless the report is full.
template <typename Describe>
[[gnu::noinline]] void note_difference(
    LineCheck* check, std::size_t line, FieldName field, ReportCause cause, Describe describe)
{
    if (check == nullptr)
        return;
    check->exact = false;
    CheckMessage* const message = begin_message(*check, line, false, cause, field);
    if (message == nullptr)
        return;
    add_line_number(message->text, line);
    describe(message->text);
}

// Each kind of rewritten line break, in the order of RewrittenBreak, which
// is the order they are looked for in: the line ends of the lines it is
// found on, what a column read by the text rules holds there that shows
// it, the words of the short note on its value (after the field's name),
// and those of the note on the text's line ends. The dump ends every line
// in CR LF and writes a value's LF as CR LF, its CR LF as CR CR LF: on a
// line that ends otherwise, a CR alone, CR CR LF or CR LF in a value is
// most likely such a line break, rewritten with the line's own ends. It
// writes every LF as CR LF, and CR CR CR LF only for a value that holds
// CR CR LF, which it notes.
struct RewrittenBreakKind {
    RewrittenBreak kind;
    LineEnds style;
    bool ColumnLineEnds::*shown_by;
    const char* value_words;
    RewrittenBreakNote text_note;
};

constexpr RewrittenBreakKind rewritten_breaks[] = {
    {RewrittenBreak::in_cr_lines, LineEnds::cr, &ColumnLineEnds::holds_lone_cr,
        " holds CR (0D) where the dump most likely wrote a line break as CR LF; CR is stored",
        {"CR alone",
            " CR where the dump wrote a line break as CR LF, and CR is stored in its place: vim's "
            "ff=mac and unix2mac write every CR LF as CR; restore the text with mac2unix, or in vim with "
            ":e ++ff=mac and then :set ff=dos, and pack it again"}},
    {RewrittenBreak::in_cr_cr_lf_lines, LineEnds::cr_cr_lf, &ColumnLineEnds::holds_cr_before_lf,
        " holds CR LF (0D 0A) where the dump most likely wrote a line break as CR LF; CR LF is stored",
        {"CR CR LF",
            " CR LF where the dump wrote a line break as CR LF, and CR LF is stored in its place: a "
            "program that writes every LF as CR LF once more (Python's csv module without newline='') "
            "makes CR CR LF of it; restore the text with dos2unix and pack it again"}},
    {RewrittenBreak::in_lf_lines, LineEnds::lf, &ColumnLineEnds::holds_cr_lf,
        " holds CR LF (0D 0A), read as LF, where the dump most likely wrote a CR LF of the record as "
        "CR CR LF; LF is stored",
        {"LF",
            " CR LF where the dump wrote a CR LF of the record as CR CR LF, and LF is stored in its "
            "place: dos2unix and vim's ff=unix write every CR LF as LF; restore the text in vim with "
            ":set ff=dos (unix2dos keeps these CR LF as they are) and pack it again"}},
    {RewrittenBreak::bare_lf_in_cr_lf_lines, LineEnds::cr_lf, &ColumnLineEnds::holds_bare_lf,
        " holds an LF (0A) alone, which the dump never writes, most likely for a CR of the record; LF is "
        "stored",
        {"CR LF",
            " an LF alone, which the dump never writes, most likely where the record held a CR, and LF "
            "is stored in its place: mac2unix writes every CR as LF, and is for texts whose lines end "
            "in CR alone; pack the text the dump wrote, or put the CR back in place of the LF, and pack "
            "it again"}},
    {RewrittenBreak::cr_added_in_cr_lf_lines, LineEnds::cr_lf, &ColumnLineEnds::holds_cr_cr_cr_lf,
        " holds CR CR CR LF, read as CR CR LF, where the dump most likely wrote a CR LF of the record as "
        "CR CR LF; CR CR LF is stored",
        {"CR LF",
            " CR CR CR LF where the dump wrote a CR LF of the record as CR CR LF, and CR CR LF is stored "
            "in its place: unix2dos writes a CR more before it, and is for texts whose lines end in LF; "
            "pack the text the dump wrote, or take the CR out, and pack it again"}},
};

// Whether the table holds every kind, each at its RewrittenBreak's value.
constexpr bool in_kind_order()
{
    for (std::size_t k = 0; k < std::size(rewritten_breaks); ++k)
        if (static_cast<std::size_t>(rewritten_breaks[k].kind) != k)
            return false;
    return std::size(rewritten_breaks) == rewritten_break_kinds;
}
static_assert(in_kind_order());

// The kind of rewritten line break a column read by the text rules holds,
// on a line that ends in `style`: the first of the table that it shows, or
// nullptr for none.
const RewrittenBreakKind* rewritten_break_in(LineEnds style, const ColumnLineEnds& ends)
{
    for (const RewrittenBreakKind& kind : rewritten_breaks)
        if (kind.style == style && ends.*kind.shown_by)
            return &kind;
    return nullptr;
}

// A value whose line break was rewritten: a short note on its line, which
// the note on the text's line ends at the end of the report explains.
void note_line_end_rewritten(
    LineCheck& check, LineEnds style, const FieldSpec& field, const ColumnLineEnds& ends)
{
    const RewrittenBreakKind* const kind = rewritten_break_in(style, ends);
    if (kind == nullptr)
        return;
    if (!check.any_rewritten) {
        check.any_rewritten = true;
        for (std::size_t& values : check.rewritten)
            values = 0;
    }
    ++check.rewritten[static_cast<std::size_t>(kind->kind)];
    CheckMessage* const message = begin_message(check, ends.line, true, ReportCause::none, field.name);
    if (message == nullptr)
        return;
    ReportLine& text = message->text;
    add_text(text, field_name_text(field.name));
    add_text(text, kind->value_words);
    add_text(text, " (see the note on line ends below)");
}

// The last column of a line that ends in a line end and is closed by a
// separator that opens the next line, not by one before the line end: the
// line lacks its closing separator. A dump's own line whose last value
// ends in a line break has its closing separator followed by a line end.
void note_missing_closing_separator(
    LineCheck& check, TextInput& input, const FieldSpec& field, const ColumnLineEnds& ends)
{
    if (!text::is_line_end(ends.last))
        return;
    if (input.position == input.end && !refill_text(input))
        return;
    const unsigned char after = input.buffer[input.position];
    if (text::is_line_end(after))
        return;
    check.ran_into_next_line = true;
    CheckMessage* const message = begin_message(check, ends.line, true, ReportCause::line_ends, field.name);
    if (message == nullptr)
        return;
    ReportLine& text = message->text;
    add_text(text, "the line lacks its closing '|': ");
    add_text(text, field_name_text(field.name));
    add_text(text,
        " ran on past the line end to the next line's opening '|', and the records after it "
        "are read out of step; add the '|' at the end of the line and pack it again");
}

[[gnu::always_inline]] inline void check_flag_column(
    LineCheck* check, const ColumnView& column, unsigned char first, unsigned char stored)
{
    if (check == nullptr || (column.length == 1 && (first == text::flag_clear || first == text::flag_set)))
        return;
    note_difference(check, column.line, FieldName::flag, ReportCause::none,
        [first, length = column.length, stored](
            ReportLine& message) { describe_flag_column(message, first, length, stored); });
}

// Whether the field holds exactly the column: the conversion is exact and
// took all of the column, which thus holds no NUL.
[[gnu::always_inline]] inline void check_language_column(
    LineCheck* check, const FieldSpec& field, const ColumnView& column, const CheckedConversion& converted)
{
    if (check == nullptr || (converted.exact && converted.text_length == column.length))
        return;
    note_difference(check, column.line, field.name, ReportCause::language_columns,
        [&field, bytes = column.bytes, kept = column.kept, length = column.length,
            dropped = column.characters_dropped](
            ReportLine& message) { describe_language_column(message, field, bytes, kept, length, dropped); });
}

// A raw column's bytes that its check compares, the first `kept` of
// `length`: they outlive the column's view.
struct RawColumn {
    std::size_t line;
    std::size_t kept;
    std::size_t length;
    const unsigned char* bytes;
    bool holds_nul;  // among the bytes stored in the field
};

// A raw column shorter than its field is followed there by a NUL: it comes
// back unless it holds one itself, and its field need not be looked at.
inline bool comes_back_surely(const FieldSpec& field, const RawColumn& column)
{
    return column.length < field.width && !column.holds_nul;
}

// Whether a raw column is what its field gives back: the field's text as
// dump takes it, which runs on into the next field when the field is full,
// is the column's bytes.
[[gnu::always_inline]] inline void check_raw_column(LineCheck* check, const RecordLayout& layout,
    const FieldSpec& field, const unsigned char* record, const RawColumn& column)
{
    if (check == nullptr)
        return;
    if (comes_back_surely(field, column))
        return;
    const ByteView given_back = field_text(layout, {record, layout.record_size}, field);
    if (column.kept == column.length && given_back.size() == column.length &&
        (column.length == 0 || std::memcmp(given_back.data(), column.bytes, column.length) == 0))
        return;
    note_difference(check, column.line, field.name, ReportCause::none,
        [&field, bytes = column.bytes, kept = std::min(column.kept, field.width), length = column.length,
            given_back](
            ReportLine& message) { describe_raw_column(message, field, bytes, kept, length, given_back); });
}

// The end of the input inside a column: the record is cut short.
[[gnu::always_inline]] inline bool note_input_ended(LineCheck* check, const TextInput& input,
    const ColumnView& column, const LineReader& reader, const RecordLayout& layout, const FieldSpec& field)
{
    if (!column.input_ended)
        return false;
    // A line end just before the end of the input ends the text's last
    // line, which the record is on.
    // (It was read by the text rules: the input ends in no other.)
    const ColumnLineEnds& ends = reader.line_ends[reader.next_column - 1];
    const bool after_line_end = ends.last == text::line_feed ||
        (ends.last == text::carriage_return && input.line_style == LineEnds::cr);
    note_difference(check, current_line(input) - (after_line_end ? 1 : 0), field.name, ReportCause::none,
        [&layout, &field](ReportLine& message) { describe_input_ended(message, layout, field); });
    return true;
}

// The first raw column, kept for its check until the field after it is
// filled; only when the check can fail, that is when it fills its field or
// holds a NUL.
struct PendingRawCheck {
    const FieldSpec* field = nullptr;
    RawColumn column{};
    unsigned char bytes[max_record_size];
};

void keep_for_check(PendingRawCheck& pending, const FieldSpec& field, const RawColumn& raw)
{
    if (comes_back_surely(field, raw))
        return;
    std::memcpy(pending.bytes, raw.bytes, raw.kept);
    pending.field = &field;
    pending.column = raw;
    pending.column.bytes = pending.bytes;
}

// What packing a line works on: its record, in the cleared output, and
// the check of it (nullptr for none).
struct LinePacking {
    const RecordLayout& layout;
    TextInput& input;
    const LineReader& reader;
    unsigned char* record;
    LineCheck* check;
};

// Each of the three below stores a column into its field and checks it;
// false when the input ended in the column, which ends the line.

[[gnu::always_inline]] inline bool pack_flag_column(
    LinePacking& line, const FieldSpec& field, const ColumnView& column)
{
    const unsigned char first = column.kept > 0 ? column.bytes[0] : text::flag_base;
    line.record[field.offset] = static_cast<unsigned char>(first - text::flag_base);
    if (note_input_ended(line.check, line.input, column, line.reader, line.layout, field))
        return false;
    check_flag_column(line.check, column, first, line.record[field.offset]);
    return true;
}

[[gnu::always_inline]] inline bool pack_language_column(
    LinePacking& line, const FieldSpec& field, const ColumnView& column)
{
    const CheckedConversion converted = encode_column(column, field, line.record);
    if (note_input_ended(line.check, line.input, column, line.reader, line.layout, field))
        return false;
    check_language_column(line.check, field, column, converted);
    return true;
}

// The first raw column is checked once the last one fills the field after
// it: `pending` keeps it till then.
[[gnu::always_inline]] inline bool pack_raw_column(LinePacking& line, const FieldSpec& field,
    const ColumnView& column, std::size_t keep, bool last, PendingRawCheck& pending)
{
    const bool holds_nul = copy_raw_column(line.record, line.layout, field, column);
    const RawColumn raw{column.line, std::min(column.kept, keep), column.length, column.bytes, holds_nul};
    if (!last) {
        if (note_input_ended(line.check, line.input, column, line.reader, line.layout, field))
            return false;
        if (line.check != nullptr)
            keep_for_check(pending, field, raw);
        return true;
    }
    if (pending.field != nullptr)
        check_raw_column(line.check, line.layout, *pending.field, line.record, pending.column);
    if (note_input_ended(line.check, line.input, column, line.reader, line.layout, field))
        return false;
    check_raw_column(line.check, line.layout, field, line.record, raw);
    return true;
}

// The notes on the line ends of a whole line's columns read by the text
// rules, once the line is read: the input is then just past its last
// column's separator.
[[gnu::noinline]] void note_line_ends(const RecordLayout& layout, const LineReader& reader, LineCheck& check)
{
    // How the line ends: as found ahead of it, or, where its end lay past
    // what could be seen then, as the bytes after its closing separator
    // show it now.
    TextInput& input = reader.input;
    if (!reader.style_found) {
        read_ahead(input, 3);
        const LineEnds style =
            line_ends_at(input.buffer + input.position, input.end - input.position, 0, input.at_end);
        if (style != LineEnds::unknown)
            input.line_style = style;
    }
    for (std::size_t k = 1; k < field_count; ++k) {
        if ((reader.text_rules_columns >> k & 1u) == 0)
            continue;
        note_line_end_rewritten(check, input.line_style, layout.fields[k], reader.line_ends[k]);
        if (k + 1 == field_count)
            note_missing_closing_separator(check, reader.input, layout.fields[k], reader.line_ends[k]);
    }
}

// The columns of a line into the fields of its record, each checked as it
// is stored; inlined for each layout of the tools, whose fields are then
// constants. (The record is written through `line`, which clang-tidy does
// not follow.)
[[gnu::always_inline]] inline void pack_fields(const RecordLayout& layout, TextInput& input,
    unsigned char* record,  // NOLINT(readability-non-const-parameter)
    LineCheck* check)
{
    LineReader reader(input);
    LinePacking line{layout, input, reader, record, check};
    PendingRawCheck pending;
#pragma GCC unroll 5
    for (std::size_t k = 0; k < field_count; ++k) {
        const FieldSpec& field = layout.fields[k];
        const std::size_t keep = column_keep(layout, k);
        const ColumnView column = read_column(reader, keep);
        bool goes_on = true;
        switch (field.kind) {
        case FieldKind::flag_byte:
            goes_on = pack_flag_column(line, field, column);
            break;
        case FieldKind::code_page_text:
            goes_on = pack_language_column(line, field, column);
            break;
        case FieldKind::raw_text:
            goes_on = pack_raw_column(line, field, column, keep, k + 1 == field_count, pending);
            break;
        }
        if (!goes_on)
            return;
    }
    if (check != nullptr && reader.text_rules_columns != 0 && check->in_step)
        note_line_ends(layout, reader, *check);
}

}  // namespace

const RewrittenBreakNote& rewritten_break_note(std::size_t kind)
{
    return rewritten_breaks[kind].text_note;
}

void pack_line(const RecordLayout& layout, TextInput& input, unsigned char* record, LineCheck* check)
{
    visit_layout(
        layout, [&input, record, check ](const auto& known) __attribute__((always_inline)) {
            const RecordLayout& fields = known;
            pack_fields(fields, input, record, check);
        });
}

bool pack_line_alone(const RecordLayout& layout, std::span<const unsigned char> line, unsigned char* record,
    TextInput& scratch)
{
    TextInput& alone = scratch;
    start_text_over_bytes(alone, line);
    std::memset(record, 0, layout.record_size);
    if (!skip_to_separator(alone))
        return false;
    pack_line(layout, alone, record, nullptr);
    return !skip_to_separator(alone);
}

}  // namespace bitext
