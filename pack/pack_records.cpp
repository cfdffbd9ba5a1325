#include "pack/pack_records.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "codepage/codepage.h"
#include "pack/line_reader.h"
#include "pack/pack_report.h"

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

// The line's first difference from its record, in words after
// "line N: ", where N is `line`: the one place a difference is noted.
// Only the first is kept; `describe` writes the words, unless the report
// is full.
template <typename Describe>
[[gnu::noinline]] void note_difference(LineCheck* check, std::size_t line, Describe describe)
{
    if (check == nullptr || !check->exact)
        return;
    check->exact = false;
    if (!check->describe)
        return;
    add_text(check->message, "line ");
    add_number(check->message, line);
    add_text(check->message, ": ");
    describe(check->message);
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
// same UTF-8. The byte after the text is made its NUL for the conversion,
// then given back.
[[gnu::always_inline]] inline CheckedConversion encode_column(
    const ColumnView& column, const FieldSpec& field, unsigned char* record)
{
    const std::size_t length = at_most(column.kept, text::language_column_keep);
    unsigned char* const utf8 = column.bytes;
    unsigned char* const out = record + field.offset;
    const unsigned char byte_after = utf8[length];
    utf8[length] = 0;
    CheckedConversion converted;
    std::size_t written = 0;
    bool exact = false;
    if (utf8[0] == 0 || field.width < 2) {
        converted = {1, utf8[0] == 0, 0};
    } else if (try_encode_text_fast(field.code_page, utf8, length, out, field.width, written, exact)) {
        out[written] = 0;  // the quick way may leave a byte stored past its text
        converted = {static_cast<int>(written + 1), exact, length};
    } else {
        converted = encode_column_the_general_way(utf8, out, field.width, field.code_page);
    }
    utf8[length] = byte_after;
    return converted;
}

// The first `count` bytes of a raw column into its field of the cleared
// record. A field of at most eight bytes with room for a word in the record
// (short_text) takes one word with the bytes past `count` cleared, in place
// of a copy of `count` bytes: the fields after it, which that word reaches,
// are filled after it.
[[gnu::always_inline]] inline void copy_raw_column(
    unsigned char* record, const RecordLayout& layout, const FieldSpec& field, const ColumnView& column)
{
    const std::size_t count = at_most(column.kept, field.width);
    constexpr std::size_t word_size = sizeof(std::uint64_t);
    if (std::endian::native == std::endian::little && field.width < word_size &&
        field.offset + word_size <= layout.record_size && column.readable >= word_size) {
        std::uint64_t word;
        std::memcpy(&word, column.bytes, word_size);
        word &= (std::uint64_t{1} << (8 * count)) - 1;
        std::memcpy(record + field.offset, &word, word_size);
        return;
    }
    std::memcpy(record + field.offset, column.bytes, count);
}

[[gnu::always_inline]] inline void check_flag_column(LineCheck* check, const ColumnView& column, unsigned char first, unsigned char stored)
{
    if (check == nullptr || (column.length == 1 && (first == text::flag_clear || first == text::flag_set)))
        return;
    note_difference(check, column.line,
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
    note_difference(check, column.line,
        [&field, bytes = column.bytes, kept = column.kept, length = column.length,
            dropped = column.characters_dropped](ReportLine& message) {
            describe_language_column(message, field, bytes, kept, length, dropped);
        });
}

// A raw column's bytes that its check compares, the first `kept` of
// `length`: they outlive the column's view.
struct RawColumn {
    std::size_t line;
    std::size_t kept;
    std::size_t length;
    const unsigned char* bytes;
};

// Whether a raw column is what its field gives back: the field's text as
// dump takes it, which runs on into the next field when the field is full,
// is the column's bytes.
[[gnu::always_inline]] inline void check_raw_column(LineCheck* check, const RecordLayout& layout, const FieldSpec& field,
    const unsigned char* record, const RawColumn& column)
{
    if (check == nullptr)
        return;
    // A shorter column is followed in the field by a NUL: it comes back
    // unless it holds one itself.
    if (column.length < field.width && std::memchr(column.bytes, 0, column.length) == nullptr)
        return;
    const ByteView given_back = field_text(layout, {record, layout.record_size}, field);
    if (column.kept == column.length && given_back.size() == column.length &&
        (column.length == 0 || std::memcmp(given_back.data(), column.bytes, column.length) == 0))
        return;
    note_difference(check, column.line,
        [&field, bytes = column.bytes, kept = at_most(column.kept, field.width), length = column.length,
            given_back](ReportLine& message) { describe_raw_column(message, field, bytes, kept, length, given_back); });
}

// The end of the input inside a column: the record is cut short.
[[gnu::always_inline]] inline bool note_input_ended(LineCheck* check, const ByteInput& input, const ColumnView& column,
    const RecordLayout& layout, const FieldSpec& field)
{
    if (!column.input_ended)
        return false;
    note_difference(check, current_line(input),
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

void keep_for_check(PendingRawCheck& pending, const FieldSpec& field, const ColumnView& column, std::size_t keep)
{
    const RawColumn raw{column.line, at_most(column.kept, keep), column.length, column.bytes};
    if (raw.length < field.width && std::memchr(raw.bytes, 0, raw.length) == nullptr)
        return;
    std::memcpy(pending.bytes, raw.bytes, raw.kept);
    pending.field = &field;
    pending.column = {raw.line, raw.kept, raw.length, pending.bytes};
}

// What packing a line works on: its record, in the cleared output, and
// the check of it (nullptr for none).
struct LinePacking {
    const RecordLayout& layout;
    const ByteInput& input;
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
    if (note_input_ended(line.check, line.input, column, line.layout, field))
        return false;
    check_flag_column(line.check, column, first, line.record[field.offset]);
    return true;
}

[[gnu::always_inline]] inline bool pack_language_column(
    LinePacking& line, const FieldSpec& field, const ColumnView& column)
{
    const CheckedConversion converted = encode_column(column, field, line.record);
    if (note_input_ended(line.check, line.input, column, line.layout, field))
        return false;
    check_language_column(line.check, field, column, converted);
    return true;
}

// The first raw column is checked once the last one fills the field after
// it: `pending` keeps it till then.
[[gnu::always_inline]] inline bool pack_raw_column(LinePacking& line, const FieldSpec& field,
    const ColumnView& column, std::size_t keep, bool last, PendingRawCheck& pending)
{
    copy_raw_column(line.record, line.layout, field, column);
    if (!last) {
        if (note_input_ended(line.check, line.input, column, line.layout, field))
            return false;
        if (line.check != nullptr)
            keep_for_check(pending, field, column, keep);
        return true;
    }
    if (pending.field != nullptr)
        check_raw_column(line.check, line.layout, *pending.field, line.record, pending.column);
    if (note_input_ended(line.check, line.input, column, line.layout, field))
        return false;
    check_raw_column(line.check, line.layout, field, line.record,
        {column.line, at_most(column.kept, keep), column.length, column.bytes});
    return true;
}

// The columns of a line into the fields of its record, each checked as it
// is stored; inlined for each layout of the tools, whose fields are then
// constants. The fields are written through the pointer to the record in
// LinePacking.
[[gnu::always_inline]] inline void pack_fields(
    // NOLINTNEXTLINE(readability-non-const-parameter)
    const RecordLayout& layout, ByteInput& input, unsigned char* record, LineCheck* check)
{
    LineReader reader(input);
    LinePacking line{layout, input, record, check};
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
// over is reported unless it is line ends, and byte-order marks each at
// the start of a line.
struct SkipState {
    bool at_line_start = true;  // the input starts a line
    bool line_end_since_record = false;
    bool after_record = false;          // a record has been read
    unsigned byte_order_mark_seen = 0;  // bytes of a byte-order mark matched so far
};

void note_passed_text(const ByteInput& input, const SkipState& state, PassedText& passed,
    const unsigned char* bytes, std::size_t count)
{
    if (!passed.found) {
        passed.found = true;
        passed.line = current_line(input);
        passed.right_after_record = state.after_record && !state.line_end_since_record;
    }
    for (std::size_t k = 0; k < count && passed.excerpt_size < sizeof passed.excerpt; ++k)
        passed.excerpt[passed.excerpt_size++] = bytes[k];
    passed.text_size += count;
}

// A byte-order mark begun and not finished is text like any other.
void end_byte_order_mark(const ByteInput& input, SkipState& state, PassedText& passed)
{
    if (state.byte_order_mark_seen == 0)
        return;
    note_passed_text(input, state, passed, text::byte_order_mark.data(), state.byte_order_mark_seen);
    state.byte_order_mark_seen = 0;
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
        if (byte == text::line_feed)
            ++input.line_feeds_read;
        state.at_line_start = true;
        state.line_end_since_record = true;
        if (passed.found)
            ++passed.text_size;
        return;
    }
    if (state.at_line_start && byte == text::byte_order_mark[0]) {
        state.at_line_start = false;
        state.byte_order_mark_seen = 1;
        return;
    }
    state.at_line_start = false;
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
            state.at_line_start = true;
            state.line_end_since_record = true;
            input.position += 3;
            return true;
        }
    }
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

// Text saved as UTF-16 starts with that encoding's byte-order mark; it
// would be read byte by byte as something else altogether.
void notice_utf16(ByteInput& input, const LossReport& report)
{
    if (input.position == input.end && !refill(input))
        return;
    if (input.end - input.position < 2)
        return;
    const unsigned char first = input.buffer[input.position];
    const unsigned char second = input.buffer[input.position + 1];
    if (!((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)))
        return;
    ReportLine line;
    add_text(line, "the text starts with ");
    add_hex(line, input.buffer + input.position, 2);
    add_text(line,
        ", the byte-order mark of UTF-16: it is no UTF-8 text and cannot be packed as it is; "
        "save it as UTF-8 and pack it again");
    report_notice(report, line);
}

}  // namespace

void pack_records(const RecordLayout& layout, ByteInput& input, ByteOutput& output, LossReport& report)
{
    notice_utf16(input, report);
    SkipState state;
    std::size_t records = 0;
    // Made once, and brought back to their first state for every line.
    PassedText passed;
    LineCheck check;
    while (output.error == 0) {
        passed.found = false;
        passed.excerpt_size = 0;
        passed.text_size = 0;
        if (!skip_to_separator_noting(input, state, passed)) {
            if (passed.found) {
                ReportLine line;
                add_text(line, "line ");
                add_number(line, passed.line);
                add_text(line, ": ");
                describe_passed_text(line, passed, false, PassedWhere::after_last_record);
                report_text_after_last_record(report, line);
            }
            break;
        }
        unsigned char* const record = output_room(output, layout.record_size);
        std::memset(record, 0, layout.record_size);
        check.exact = true;
        check.describe = report_has_room(report);
        check.message.used = 0;
        if (passed.found) {
            check.exact = false;
            if (check.describe) {
                const bool stray = passed.right_after_record && !state.line_end_since_record;
                add_text(check.message, "line ");
                add_number(check.message, passed.line);
                add_text(check.message, ": ");
                describe_passed_text(check.message, passed, stray, PassedWhere::before_record);
            }
        }
        pack_line(layout, input, record, &check);
        if (input.error != 0)
            break;  // a failed read leaves no half-read record behind
        commit_bytes(output, layout.record_size);
        if (!check.exact)
            report_record(report, records, check.message);
        ++records;
        state.after_record = true;
        state.at_line_start = false;
        state.line_end_since_record = false;
    }
    finish_report(report, records);
}

}  // namespace bitext
