#include "pack/pack_records.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "codepage/codepage.h"
#include "codepage/quick_encoding.h"
#include "pack/line_reader.h"
#include "pack/pack_report.h"
#include "pack/text_shape.h"

namespace bitext {

bool skip_to_separator(ByteInput& input)
{
    return skip_past(input, text::separator);
}

namespace {

// How many bytes of a line's column `k` pack uses: the flag's first byte;
// of a language column, as many as can reach its field; of the first raw
// column, up to a record's size, since a full field gives back its bytes
// and the next field's text, to be compared; of the last, its field's.
constexpr std::size_t column_keep(const RecordLayout& layout, std::size_t k)
{
    const FieldSpec& field = layout.fields[k];
    if (field.kind == FieldKind::flag_byte)
        return 1;
    if (field.kind == FieldKind::code_page_text)
        return text::language_column_keep;
    return k + 1 < field_count ? max_record_size : field.width;
}

constexpr std::size_t at_most(std::size_t count, std::size_t bound)
{
    return count < bound ? count : bound;
}

// A new message of the line's check, or nullptr when none is to be built:
// the report is full, or the line has as many as it can hold.
CheckMessage* begin_message(LineCheck& check, std::size_t line, bool note, ReportCause cause)
{
    if ((check.report != nullptr && !report_has_room(*check.report)) ||
        check.messages_used == LineCheck::messages_at_most)
        return nullptr;
    CheckMessage& message = check.messages[check.messages_used++];
    message.text.used = 0;
    message.line = line;
    message.note = note;
    message.cause = cause;
    return &message;
}

// A field of the line that differs from its record, in words after
// "line N: ", where N is `line`: the one place a difference is noted.
// Every field that differs gets its message, in record order; `describe`
// writes the words, unless the report is full.
template <typename Describe>
[[gnu::noinline]] void note_difference(
    LineCheck* check, std::size_t line, ReportCause cause, Describe describe)
{
    if (check == nullptr)
        return;
    check->exact = false;
    CheckMessage* const message = begin_message(*check, line, false, cause);
    if (message == nullptr)
        return;
    add_line_number(message->text, line);
    describe(message->text);
}

// A column read by the text rules that holds a CR, in a text whose lines
// end in CR alone or in CR CR LF: the column's line break was most likely
// written by the dump as CR LF, which an editor or a program then rewrote
// with the text's other line ends.
void note_line_end_rewritten(LineCheck& check, const FieldSpec& field, const ColumnLineEnds& ends)
{
    const bool lone = check.line_ends == LineEnds::cr && ends.holds_lone_cr;
    const bool before_lf = check.line_ends == LineEnds::cr_cr_lf && ends.holds_cr_before_lf;
    if (!(lone || before_lf))
        return;
    CheckMessage* const message = begin_message(check, ends.line, true, ReportCause::none);
    if (message == nullptr)
        return;
    ReportLine& text = message->text;
    add_text(text,
        lone ? "the lines of the text end in CR alone, as in an editor's \"mac\" format, so the CR (0D) in "
             : "the lines of the text end in CR CR LF, as a program that adds a CR to each CR LF "
               "writes, so the CR LF (0D 0A) in ");
    add_text(text, field_name_text(field.name));
    add_text(text, " is most likely a line break that the dump wrote as CR LF: ");
    add_text(text, lone ? "CR" : "CR LF");
    add_text(text, " is stored in its place; save the text with CR LF or LF line ends and pack it again");
}

// The last column of a line that ends in a line end and is closed by a
// separator that opens the next line, not by one before the line end: the
// line lacks its closing separator. A dump's own line whose last value
// ends in a line break has its closing separator followed by a line end.
void note_missing_closing_separator(
    LineCheck& check, ByteInput& input, const FieldSpec& field, const ColumnLineEnds& ends)
{
    if (ends.last != text::line_feed && ends.last != text::carriage_return)
        return;
    if (input.position == input.end && !refill(input))
        return;
    const unsigned char after = input.buffer[input.position];
    if (after == text::line_feed || after == text::carriage_return)
        return;
    check.ran_into_next_line = true;
    CheckMessage* const message = begin_message(check, ends.line, true, ReportCause::line_ends);
    if (message == nullptr)
        return;
    ReportLine& text = message->text;
    add_text(text, "the line lacks its closing '|': ");
    add_text(text, field_name_text(field.name));
    add_text(text,
        " ran on past the line end to the next line's opening '|', and the records after it "
        "are read out of step; add the '|' at the end of the line and pack it again");
}

// The quick way's tables of a language field's code page (932 or 949),
// asked for once.
[[gnu::always_inline]] inline const QuickEncoding* quick_encoding_once(unsigned code_page)
{
    if (code_page == code_page_japanese) {
        static const QuickEncoding* const japanese = quick_encoding(code_page_japanese);
        return japanese;
    }
    static const QuickEncoding* const korean = quick_encoding(code_page_korean);
    return korean;
}

// What the quick way of encode_column leaves: the field cleared again and
// the text, ended by a NUL, converted the general way.
[[gnu::noinline]] CheckedConversion encode_column_the_general_way(
    const unsigned char* utf8, unsigned char* field, std::size_t width, unsigned code_page)
{
    std::memset(field, 0, width);
    // The text and its NUL fit the field exactly when the text has at most
    // width - 1 bytes.
    const CheckedConversion converted = utf8_to_code_page_checked(code_page,
        reinterpret_cast<const char*>(utf8), reinterpret_cast<char*>(field), static_cast<int>(width));
    if (converted.result == 0) {
        // Too long: again with room for width - 1 bytes, so that the
        // conversion keeps whole characters only and the final NUL never
        // cuts a double-byte character in half.
        std::memset(field, 0, width);
        (void)utf8_to_code_page(code_page, reinterpret_cast<const char*>(utf8),
            reinterpret_cast<char*>(field), static_cast<int>(width - 1));
    }
    field[width - 1] = 0;
    return converted;
}

// Converts a language column's UTF-8 text, its first language_column_keep
// bytes at most, into its code-page field of the cleared record: the
// longest prefix of whole characters, up to the text's first NUL, that
// fits in width - 1 bytes, followed by zero bytes. The result tells whether
// the field holds exactly the text: it fits, and converts back into the
// same UTF-8. The quick way reads the text up to the ASCII byte after it
// (its separator, as a rule); where that byte is not ASCII (a column cut at
// its keep), and for the general way, the byte after the text is made its
// NUL, then given back. Only then: a byte stored into the input just before
// a word over it is read makes that read wait for the store.
[[gnu::always_inline]] inline CheckedConversion encode_column(
    const ColumnView& column, const FieldSpec& field, unsigned char* record)
{
    const std::size_t length = at_most(column.kept, text::language_column_keep);
    unsigned char* const utf8 = column.bytes;
    unsigned char* const out = record + field.offset;
    const unsigned char byte_after = utf8[length];
    bool nul_made = byte_after >= 0x80;
    if (nul_made)
        utf8[length] = 0;
    const bool empty = length == 0 || utf8[0] == 0;
    CheckedConversion converted;
    std::size_t written = 0;
    if (empty || field.width < 2) {
        converted = {1, empty, 0};
    } else if (const QuickEncoding* const quick = quick_encoding_once(field.code_page); quick != nullptr &&
               encode_text_quickly(*quick, utf8, length, column.readable, out, field.width, written)) {
        out[written] = 0;  // the quick way may leave a byte stored past its text
        converted = {static_cast<int>(written + 1), true, length};
    } else {
        utf8[length] = 0;
        nul_made = true;
        converted = encode_column_the_general_way(utf8, out, field.width, field.code_page);
    }
    if (nul_made)
        utf8[length] = byte_after;
    return converted;
}

// Bytes FF then bytes 00, for the masks of ramp_mask.
inline constexpr std::size_t ramp_reach = 64;
inline constexpr std::array<unsigned char, 2 * ramp_reach> byte_ramp = [] {
    std::array<unsigned char, 2 * ramp_reach> ramp{};
    for (std::size_t k = 0; k < ramp_reach; ++k)
        ramp[k] = 0xFF;
    return ramp;
}();

// The mask that keeps, of the word at byte `at` of a field, the bytes
// before `count` (both at most ramp_reach, `at` at most count + ramp_reach
// - 8): the eight bytes of byte_ramp from ramp_reach - count + at.
inline std::uint64_t ramp_mask(std::size_t count, std::size_t at)
{
    std::uint64_t mask;
    std::memcpy(&mask, byte_ramp.data() + (ramp_reach - count + at), sizeof mask);
    return mask;
}

// The bytes of a word (in memory order) that are NUL, each marked by its
// high bit; above a NUL, the borrow may mark other bytes too, but never
// below the first.
constexpr std::uint64_t nul_bytes_marked(std::uint64_t word)
{
    constexpr std::uint64_t low_bits = 0x0101010101010101u;
    return (word - low_bits) & ~word & (low_bits << 7);
}

// The first `count` bytes of a raw column into its field of the cleared
// record, and whether they hold a NUL, mostly without a branch on `count`
// where the column's bytes may be read a field's width at once. A field of
// at most eight bytes with room for a word in the record (short_text)
// takes one word with the bytes past `count` cleared: the fields after it,
// which that word reaches, are filled after it. A wider one (long_text)
// takes words over the field, the last one where the field ends, each with
// its bytes at or past `count` cleared by a mask (ramp_mask). A word's
// NULs are marked before the mask and kept only below `count`, so that a
// NUL past the column marks nothing (on a little-endian machine, where
// the first byte is lowest; elsewhere they are searched for).
[[gnu::always_inline]] inline bool copy_raw_column(
    unsigned char* record, const RecordLayout& layout, const FieldSpec& field, const ColumnView& column)
{
    const std::size_t count = at_most(column.kept, field.width);
    constexpr std::size_t word_size = sizeof(std::uint64_t);
    constexpr bool marks_in_order = std::endian::native == std::endian::little;
    unsigned char* const out = record + field.offset;
    std::uint64_t nuls = 0;
    if (field.width < word_size && field.offset + word_size <= layout.record_size &&
        column.readable >= word_size) {
        std::uint64_t word;
        std::memcpy(&word, column.bytes, word_size);
        const std::uint64_t mask = ramp_mask(count, 0);
        nuls = nul_bytes_marked(word) & mask;
        word &= mask;
        std::memcpy(out, &word, word_size);
    } else if (field.width >= word_size && field.width <= ramp_reach && column.readable >= field.width) {
        // The first words of the field whatever the column's length, as
        // most columns are short; the others only where the column reaches
        // them, the field being cleared.
        constexpr std::size_t words_always = 3;
        for (std::size_t at = 0; at < field.width; at += word_size) {
            if (at >= words_always * word_size && at >= count)
                break;
            const std::size_t from = at + word_size <= field.width ? at : field.width - word_size;
            std::uint64_t word;
            std::memcpy(&word, column.bytes + from, word_size);
            const std::uint64_t mask = ramp_mask(count, from);
            nuls |= nul_bytes_marked(word) & mask;
            word &= mask;
            std::memcpy(out + from, &word, word_size);
        }
    } else {
        std::memcpy(out, column.bytes, count);
        return std::memchr(column.bytes, 0, count) != nullptr;
    }
    if constexpr (marks_in_order)
        return nuls != 0;
    return std::memchr(column.bytes, 0, count) != nullptr;
}

[[gnu::always_inline]] inline void check_flag_column(
    LineCheck* check, const ColumnView& column, unsigned char first, unsigned char stored)
{
    if (check == nullptr || (column.length == 1 && (first == text::flag_clear || first == text::flag_set)))
        return;
    note_difference(
        check, column.line, ReportCause::none, [first, length = column.length, stored](ReportLine& message) {
            describe_flag_column(message, first, length, stored);
        });
}

// Whether the field holds exactly the column: the conversion is exact and
// took all of the column, which thus holds no NUL.
[[gnu::always_inline]] inline void check_language_column(
    LineCheck* check, const FieldSpec& field, const ColumnView& column, const CheckedConversion& converted)
{
    if (check == nullptr || (converted.exact && converted.text_length == column.length))
        return;
    note_difference(check, column.line, ReportCause::code_page,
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
    note_difference(check, column.line, ReportCause::none,
        [&field, bytes = column.bytes, kept = at_most(column.kept, field.width), length = column.length,
            given_back](
            ReportLine& message) { describe_raw_column(message, field, bytes, kept, length, given_back); });
}

// The end of the input inside a column: the record is cut short.
[[gnu::always_inline]] inline bool note_input_ended(LineCheck* check, const ByteInput& input,
    const ColumnView& column, const LineReader& reader, const RecordLayout& layout, const FieldSpec& field)
{
    if (!column.input_ended)
        return false;
    // A line end just before the end of the input ends the text's last
    // line, which the record is on.
    // (It was read by the text rules: the input ends in no other.)
    const ColumnLineEnds& ends = reader.line_ends[reader.next_column - 1];
    const bool after_line_end =
        ends.last == text::line_feed || (ends.last == text::carriage_return && input.lone_cr_ends_line);
    note_difference(check, current_line(input) - (after_line_end ? 1 : 0), ReportCause::none,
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
    ByteInput& input;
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
    const RawColumn raw{column.line, at_most(column.kept, keep), column.length, column.bytes, holds_nul};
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
    for (std::size_t k = 1; k < field_count; ++k) {
        if ((reader.text_rules_columns >> k & 1u) == 0)
            continue;
        note_line_end_rewritten(check, layout.fields[k], reader.line_ends[k]);
        if (k + 1 == field_count)
            note_missing_closing_separator(check, reader.input, layout.fields[k], reader.line_ends[k]);
    }
}

// The columns of a line into the fields of its record, each checked as it
// is stored; inlined for each layout of the tools, whose fields are then
// constants. (The record is written through `line`, which clang-tidy does
// not follow.)
[[gnu::always_inline]] inline void pack_fields(const RecordLayout& layout, ByteInput& input,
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

void pack_line(const RecordLayout& layout, ByteInput& input, unsigned char* record, LineCheck* check)
{
    if (&layout == &Layout110)
        return pack_fields(Layout110, input, record, check);
    if (&layout == &Layout170)
        return pack_fields(Layout170, input, record, check);
    pack_fields(layout, input, record, check);
}

namespace {

// What the search for a separator has seen so far: the text it passes
// over is reported unless it is line ends, and byte-order marks that come
// before any other text passed over since the last record (at the start,
// twice at the start, or straight after a closing separator, where one
// text was joined to the end of another).
struct SkipState {
    bool line_end_since_record = false;
    bool after_record = false;           // a record has been read
    unsigned byte_order_mark_seen = 0;   // bytes of a byte-order mark matched so far
    std::size_t line_ends_pending = 0;   // line ends passed over after text, not yet in its excerpt
    bool after_carriage_return = false;  // the last byte passed over was a CR
    bool after_text = false;             // the last byte passed over was text, no line end
};

void add_to_excerpt(PassedText& passed, const unsigned char* bytes, std::size_t count)
{
    for (std::size_t k = 0; k < count && passed.excerpt_size < sizeof passed.excerpt; ++k)
        passed.excerpt[passed.excerpt_size++] = bytes[k];
}

void note_passed_text(const ByteInput& input, SkipState& state, PassedText& passed,
    const unsigned char* bytes, std::size_t count)
{
    if (!passed.found) {
        passed.found = true;
        passed.excerpt_size = 0;
        passed.text_size = 0;
        passed.line = current_line(input);
        passed.right_after_record = state.after_record && !state.line_end_since_record;
    }
    // Line ends between pieces of text show in the excerpt, as \r\n.
    for (; state.line_ends_pending > 0; --state.line_ends_pending) {
        add_to_excerpt(passed, reinterpret_cast<const unsigned char*>("\r\n"), 2);
        passed.text_size += 2;
    }
    add_to_excerpt(passed, bytes, count);
    passed.text_size += count;
}

// A byte-order mark begun and not finished is text like any other.
void end_byte_order_mark(const ByteInput& input, SkipState& state, PassedText& passed)
{
    if (state.byte_order_mark_seen == 0)
        return;
    const unsigned seen = state.byte_order_mark_seen;
    state.byte_order_mark_seen = 0;
    note_passed_text(input, state, passed, text::byte_order_mark.data(), seen);
}

void pass_over_byte(ByteInput& input, SkipState& state, PassedText& passed, unsigned char byte)
{
    if (state.byte_order_mark_seen > 0) {
        if (byte == text::byte_order_mark[state.byte_order_mark_seen]) {
            if (++state.byte_order_mark_seen == text::byte_order_mark.size())
                state.byte_order_mark_seen = 0;
            return;
        }
        end_byte_order_mark(input, state, passed);
    }
    if (byte == text::line_feed || byte == text::carriage_return) {
        // The bytes here are as they stand in the input: CR LF is one line
        // end.
        const bool second_of_pair = byte == text::line_feed && state.after_carriage_return;
        state.after_carriage_return = byte == text::carriage_return;
        state.after_text = false;
        if (byte == text::line_feed ? !(second_of_pair && input.lone_cr_ends_line) : input.lone_cr_ends_line)
            ++input.line_feeds_read;
        state.line_end_since_record = true;
        if (passed.found)
            state.line_ends_pending += second_of_pair ? 0 : 1;
        return;
    }
    state.after_carriage_return = false;
    state.after_text = true;
    if (!passed.found && byte == text::byte_order_mark[0]) {
        state.byte_order_mark_seen = 1;
        return;
    }
    note_passed_text(input, state, passed, &byte, 1);
}

// skip_to_separator, noting what it passes over.
bool skip_to_separator_noting(ByteInput& input, SkipState& state, PassedText& passed)
{
    // Mostly the CR LF that ends a line, and the separator that opens the
    // next: line ends only, nothing to note.
    if (!input.console && !passed.found && state.byte_order_mark_seen == 0 &&
        input.end - input.position >= 3) {
        const unsigned char* const from = input.buffer + input.position;
        if (from[0] == text::carriage_return && from[1] == text::line_feed && from[2] == text::separator) {
            ++input.line_feeds_read;
            state.line_end_since_record = true;
            input.position += 3;
            return true;
        }
    }
    state.line_ends_pending = 0;
    state.after_carriage_return = false;
    state.after_text = false;
    if (input.console) {
        for (int byte = next_text_byte(input); byte >= 0; byte = next_text_byte(input)) {
            if (byte == text::separator) {
                end_byte_order_mark(input, state, passed);
                return true;
            }
            pass_over_byte(input, state, passed, static_cast<unsigned char>(byte));
        }
        end_byte_order_mark(input, state, passed);
        return false;
    }
    for (;;) {
        if (input.position == input.end && !refill(input)) {
            end_byte_order_mark(input, state, passed);
            return false;
        }
        const unsigned char* const from = input.buffer + input.position;
        const std::size_t separator = next_separator(input, input.end);
        const std::size_t passed_over = separator - input.position;
        for (std::size_t k = 0; k < passed_over; ++k)
            pass_over_byte(input, state, passed, from[k]);
        input.position = separator;
        if (separator != input.end) {
            end_byte_order_mark(input, state, passed);
            ++input.position;
            return true;
        }
    }
}

// The judgement of the whole text, made on the first buffer of input
// before any record is read (see pack/text_shape.h): its note goes first,
// and the cause it stands for is noted, so that the reports of each line
// that it causes are left out. A text in UTF-16 or UTF-32 that says so by
// its byte-order mark is refused: true, and nothing is to be read.
struct WholeText {
    ReportCause cause = ReportCause::none;  // what every line's reports come from, once noted
    LineEnds line_ends = LineEnds::unknown;
};

bool judge_whole_text(const RecordLayout& layout, ByteInput& input, LossReport& report, WholeText& whole)
{
    fill_for_judging(input);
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

void pack_records(const RecordLayout& layout, ByteInput& input, ByteOutput& output, LossReport& report)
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
