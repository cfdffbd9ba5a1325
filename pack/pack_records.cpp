#include "pack/pack_records.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "codepage/codepage.h"
#include "pack/pack_report.h"

namespace bitext {

bool skip_to_separator(ByteInput& input)
{
    return skip_past(input, text::separator);
}

ColumnRead read_until_separator(ByteInput& input, unsigned char* destination, std::size_t keep)
{
    ColumnRead column{0, 0, false, 0};
    std::size_t& kept = column.kept;
    std::size_t& length = column.length;
    std::size_t& dropped = column.characters_dropped;
    for (;;) {
        const int byte = next_text_byte(input);
        if (byte < 0 || byte == text::separator) {
            column.input_ended = byte < 0;
            column.holds_lone_cr = column.holds_lone_cr || column.last == text::carriage_return;
            return column;
        }
        if (byte == text::line_feed) {
            ++input.line_feeds_read;
            column.holds_cr_before_lf = column.holds_cr_before_lf || column.last == text::carriage_return;
        } else if (column.last == text::carriage_return) {
            column.holds_lone_cr = true;
        }
        if (byte == text::carriage_return && input.lone_cr_ends_line)
            ++input.line_feeds_read;
        column.last = static_cast<unsigned char>(byte);
        ++length;
        if (kept < keep)
            destination[kept++] = static_cast<unsigned char>(byte);
        else
            dropped += (byte & 0xC0) != 0x80 ? 1 : 0;
    }
}

namespace {

// What the quick way leaves: the field cleared again and the text converted
// the general way.
[[gnu::noinline]] CheckedConversion encode_into_field_generally(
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

// encode_into_field, built into the line reader too.
[[gnu::always_inline]] inline CheckedConversion encode_into_cleared_field(const unsigned char* utf8,
    std::size_t length, unsigned char* field, std::size_t width, unsigned code_page)
{
    if (utf8[0] == 0 || width < 2)
        return {1, utf8[0] == 0, 0};
    std::size_t written = 0;
    bool exact = false;
    if (encode_text_of_length(code_page, utf8, length, field, width, written, exact)) {
        // The quick way may leave a byte stored past its text.
        field[written] = 0;
        return {static_cast<int>(written + 1), exact, length};
    }
    return encode_into_field_generally(utf8, field, width, code_page);
}

}  // namespace

CheckedConversion encode_into_field(const unsigned char* utf8, std::size_t length, unsigned char* field,
    std::size_t width, unsigned code_page)
{
    return encode_into_cleared_field(utf8, length, field, width, code_page);
}

namespace {

// The columns of a line are mostly taken straight from the bytes already
// read: up to `plain_end`, the first CR or LF among them (or their end), no
// text rule applies and no line ends, so a column whose separator lies
// before it is copied at once. Anything else goes through
// read_until_separator, after which plain_end is found again for the rest
// of the line.
struct LineReader {
    ByteInput& input;
    std::size_t plain_end;
    LineCheck* check;
};

std::size_t find_plain_end(ByteInput& input)
{
    if (input.console)
        return 0;  // 0x1A may end the input anywhere
    return next_line_end(input);
}

// The length of the column at the read position when its separator lies
// among the plain bytes; false when the text rules must read it.
bool plain_column_length(const LineReader& line, std::size_t& length)
{
    const ByteInput& input = line.input;
    if (input.position >= line.plain_end)
        return false;
    const std::size_t separator = next_separator(line.input, line.plain_end);
    if (separator == line.plain_end)
        return false;
    length = separator - input.position;
    return true;
}

// Where a column starts: the line of its first byte.
struct ColumnStart {
    std::size_t line;
};

// A new message of the line's check, or nullptr when none is to be built.
CheckMessage* begin_message(LineCheck& check, std::size_t line_number, bool note, ReportCause cause)
{
    if ((check.report != nullptr && !report_has_room(*check.report)) ||
        check.messages_used == LineCheck::messages_at_most)
        return nullptr;
    CheckMessage& message = check.messages[check.messages_used++];
    message.text.used = 0;
    message.line = line_number;
    message.note = note;
    message.cause = cause;
    return &message;
}

// The message being built: the last one begun.
ReportLine& current_message(const LineReader& line)
{
    return line.check->messages[line.check->messages_used - 1].text;
}

// Starts the message of a field that differs, "line N: ", and says whether
// the words of it are to follow. Every such field gets its own message.
bool begin_difference(LineReader& line, const ColumnStart& start, ReportCause cause = ReportCause::none)
{
    LineCheck* const check = line.check;
    if (check == nullptr)
        return false;
    check->exact = false;
    CheckMessage* const message = begin_message(*check, start.line, false, cause);
    if (message == nullptr)
        return false;
    add_text(message->text, "line ");
    add_number(message->text, start.line);
    add_text(message->text, ": ");
    return true;
}

// Starts a note on the line a column starts on; the words follow.
bool begin_line_note(LineReader& line, std::size_t line_number, ReportCause cause = ReportCause::none)
{
    return line.check != nullptr && begin_message(*line.check, line_number, true, cause) != nullptr;
}

// A column that holds a CR, in a text whose lines end in CR alone or in
// CR CR LF: the column's line break was most likely written by the dump as
// CR LF, which the editor or program then rewrote with the text's other
// line ends.
void note_line_end_rewritten(
    LineReader& line, const FieldSpec& field, const ColumnStart& start, const ColumnRead& column)
{
    if (line.check == nullptr)
        return;
    const LineEnds ends = line.check->line_ends;
    const bool lone = ends == LineEnds::cr && column.holds_lone_cr;
    const bool before_lf = ends == LineEnds::cr_cr_lf && column.holds_cr_before_lf;
    if (!(lone || before_lf) || !begin_line_note(line, start.line))
        return;
    ReportLine& text = current_message(line);
    add_text(text,
        lone ? "the lines of the text end in CR alone, as in an editor's \"mac\" format, so the CR (0D) in "
             : "the lines of the text end in CR CR LF, as a program that adds a CR to each CR LF "
               "writes, so the CR LF (0D 0A) in ");
    add_text(text, field_name_text(field.name));
    add_text(text,
        lone ? " is most likely a line break that the dump wrote as CR LF: CR is stored in its place; "
               "save the text with CR LF or LF line ends and pack it again"
             : " is most likely a line break that the dump wrote as CR LF: CR LF is stored in its place; "
               "save the text with CR LF or LF line ends and pack it again");
}

// The last column of a line that ends in a line end, closed by a separator
// that opens the next line, not by one before the line end: the line lacks
// its closing separator. A dump's own line whose last value ends in a
// line break has its closing separator followed by a line end.
void note_missing_closing_separator(
    LineReader& line, const FieldSpec& field, const ColumnStart& start, const ColumnRead& column)
{
    if (line.check == nullptr || column.input_ended ||
        (column.last != text::line_feed && column.last != text::carriage_return))
        return;
    ByteInput& input = line.input;
    if (input.position == input.end && !refill(input))
        return;
    const unsigned char after = input.buffer[input.position];
    if (after == text::line_feed || after == text::carriage_return)
        return;
    line.check->ran_into_next_line = true;
    if (!begin_line_note(line, start.line, ReportCause::line_ends))
        return;
    ReportLine& text = current_message(line);
    add_text(text, "the line lacks its closing '|': ");
    add_text(text, field_name_text(field.name));
    add_text(text,
        " ran on past the line end to the next line's opening '|', and the records after it "
        "are read out of step; add the '|' at the end of the line and pack it again");
}

ColumnRead read_column(LineReader& line, unsigned char* destination, std::size_t keep, ColumnStart& start)
{
    ByteInput& input = line.input;
    start = {current_line(input)};
    std::size_t length;
    if (plain_column_length(line, length)) {
        const std::size_t kept = length < keep ? length : keep;
        std::memcpy(destination, input.buffer + input.position, kept);
        input.position += length + 1;
        return {kept, length, false, 0};
    }
    const ColumnRead column = read_until_separator(input, destination, keep);
    line.plain_end = find_plain_end(input);
    return column;
}

// The end of the input inside a column: the record is cut short.
bool note_input_ended(
    LineReader& line, const ColumnRead& column, const RecordLayout& layout, const FieldSpec& field)
{
    if (!column.input_ended)
        return false;
    // A line end just before the end of the input ends the text's last
    // line, which the record is on.
    const bool after_line_end = column.last == text::line_feed ||
        (column.last == text::carriage_return && line.input.lone_cr_ends_line);
    const ColumnStart end{current_line(line.input) - (after_line_end ? 1 : 0)};
    if (begin_difference(line, end))
        describe_input_ended(current_message(line), layout, field);
    return true;
}

// Whether the field holds exactly the column: the conversion is exact and
// took all of the column, which thus holds no NUL. `bytes` holds the
// first `available` bytes of the column, and `characters_after` counts
// those of the rest.
void check_language_column(LineReader& line, const FieldSpec& field, const ColumnStart& start,
    const CheckedConversion& converted, const unsigned char* bytes, std::size_t available, std::size_t length,
    std::size_t characters_after)
{
    if (line.check == nullptr || (converted.exact && converted.text_length == length))
        return;
    if (begin_difference(line, start, ReportCause::code_page))
        describe_language_column(current_message(line), field, bytes, available, length, characters_after);
}

// A language column of `length` bytes converted where it lies in the
// input buffer: the byte at its end (or past the bytes kept of it) is made
// the NUL that ends the text for the conversion, then given back.
[[gnu::always_inline]] inline CheckedConversion encode_column_where_it_lies(
    unsigned char* column, std::size_t length, const FieldSpec& field, unsigned char* record)
{
    unsigned char* const end =
        column + (length < text::language_column_keep ? length : text::language_column_keep);
    const unsigned char kept_byte = *end;
    *end = 0;
    const CheckedConversion converted = encode_into_cleared_field(
        column, static_cast<std::size_t>(end - column), record + field.offset, field.width, field.code_page);
    *end = kept_byte;
    return converted;
}

// A language column whose separator is among the plain bytes is converted
// where it lies.
bool encode_column_in_place(LineReader& line, const FieldSpec& field, unsigned char* record)
{
    ByteInput& input = line.input;
    std::size_t length;
    if (!plain_column_length(line, length))
        return false;
    unsigned char* const from = input.buffer + input.position;
    const CheckedConversion converted = encode_column_where_it_lies(from, length, field, record);
    check_language_column(line, field, {current_line(input)}, converted, from, length, length, 0);
    input.position += length + 1;
    return true;
}

// Whether a raw column is what its field gives back: the field's text as
// dump takes it, which runs on into the next field when the field is full,
// is the column's bytes. `kept` holds the first `available` of them.
void check_raw_column(LineReader& line, const RecordLayout& layout, const FieldSpec& field,
    const ColumnStart& start, const unsigned char* record, const unsigned char* kept, std::size_t available,
    std::size_t length)
{
    if (line.check == nullptr)
        return;
    // A shorter column is followed in the field by a NUL: it comes back
    // unless it holds one itself.
    if (length < field.width && std::memchr(kept, 0, length) == nullptr)
        return;
    const ByteView given_back = field_text(layout, {record, layout.record_size}, field);
    if (available == length && given_back.size() == length &&
        (length == 0 || std::memcmp(given_back.data(), kept, length) == 0))
        return;
    if (begin_difference(line, start))
        describe_raw_column(current_message(line), field, kept,
            available < field.width ? available : field.width, length, given_back);
}

void check_flag_column(LineReader& line, const ColumnStart& start, unsigned char first,
    const ColumnRead& column, unsigned char stored)
{
    if (line.check == nullptr)
        return;
    if (column.length == 1 && (first == text::flag_clear || first == text::flag_set))
        return;
    if (begin_difference(line, start))
        describe_flag_column(current_message(line), first, column.length, stored);
}

// The first `count` bytes of a raw column at `column`, in the input
// buffer, into its field of the cleared record. A field of at most eight
// bytes with room for a word in the record (short_text) takes one word
// with the bytes past `count` cleared, in place of a copy of `count` bytes:
// the fields after it, which that word reaches, are filled after it.
void copy_raw_column(unsigned char* record, const RecordLayout& layout, const FieldSpec& field,
    const ByteInput& input, const unsigned char* column, std::size_t count)
{
    constexpr std::size_t word_size = sizeof(std::uint64_t);
    if (std::endian::native == std::endian::little && field.width < word_size &&
        field.offset + word_size <= layout.record_size &&
        column + word_size <= input.buffer + stream_buffer_size) {
        std::uint64_t word;
        std::memcpy(&word, column, word_size);
        word &= (std::uint64_t{1} << (8 * count)) - 1;
        std::memcpy(record + field.offset, &word, word_size);
        return;
    }
    std::memcpy(record + field.offset, column, count);
}

// The common line: all its columns, each closed by its separator, lie
// among the plain bytes of the buffer. Their separators come from the index
// at once, and each column is taken where it lies: the same fields and the
// same checks as column by column below, in the same order. False, having
// read nothing, for any other line.
bool pack_plain_line(const RecordLayout& layout, LineReader& line, unsigned char* record)
{
    ByteInput& input = line.input;
    std::size_t separators[field_count];
    if (!find_separators(input, line.plain_end, separators, field_count))
        return false;
    const ColumnStart start{current_line(input)};
    unsigned char* const buffer = input.buffer;
    const std::size_t flag_length = separators[0] - input.position;
    const unsigned char flag_character = flag_length > 0 ? buffer[input.position] : text::flag_base;
    record[0] = static_cast<unsigned char>(flag_character - text::flag_base);
    check_flag_column(
        line, start, flag_character, {flag_length < 1 ? flag_length : 1, flag_length, false, 0}, record[0]);
    std::size_t from = separators[0] + 1;
    const unsigned char* raw_bytes[field_count] = {};
    std::size_t raw_lengths[field_count] = {};
    for (std::size_t k = 1; k < field_count; ++k) {
        const FieldSpec& field = layout.fields[k];
        unsigned char* const column = buffer + from;
        const std::size_t length = separators[k] - from;
        from = separators[k] + 1;
        if (field.kind == FieldKind::code_page_text) {
            const CheckedConversion converted = encode_column_where_it_lies(column, length, field, record);
            check_language_column(line, field, start, converted, column, length, length, 0);
        } else {
            copy_raw_column(
                record, layout, field, input, column, length < field.width ? length : field.width);
            raw_bytes[k] = column;
            raw_lengths[k] = length;
        }
    }
    // A raw field is checked once the field after it is filled. A column
    // shorter than its field comes back unless it holds a NUL: mostly, the
    // line holds none.
    const bool line_holds_nul =
        std::memchr(buffer + input.position, 0, separators[field_count - 1] - input.position) != nullptr;
    for (std::size_t k = 1; k < field_count; ++k) {
        if (raw_bytes[k] == nullptr || (!line_holds_nul && raw_lengths[k] < layout.fields[k].width))
            continue;
        // As many bytes of it as the column by column reading keeps: the
        // first raw column's up to a record's size, the last one's up to
        // its field's width.
        const std::size_t keep = k + 1 < field_count ? max_record_size : layout.fields[k].width;
        check_raw_column(line, layout, layout.fields[k], start, record, raw_bytes[k],
            raw_lengths[k] < keep ? raw_lengths[k] : keep, raw_lengths[k]);
    }
    input.position = from;
    return true;
}

}  // namespace

void pack_line(const RecordLayout& layout, ByteInput& input, unsigned char* record, LineCheck* check)
{
    LineReader line{input, find_plain_end(input), check};
    if (pack_plain_line(layout, line, record))
        return;
    // The first raw column, checked once the field after it is filled.
    struct {
        unsigned char bytes[max_record_size];
        const FieldSpec* field = nullptr;
        ColumnStart start{};
        std::size_t kept = 0;
        std::size_t length = 0;
    } raw_run;
    ColumnStart start{};
    unsigned char flag_character = text::flag_base;
    const ColumnRead flag = read_column(line, &flag_character, 1, start);
    record[0] = static_cast<unsigned char>(flag_character - text::flag_base);
    if (note_input_ended(line, flag, layout, layout.fields[0]))
        return;
    check_flag_column(line, start, flag_character, flag, record[0]);
    for (const FieldSpec& field : layout.fields) {
        if (field.kind == FieldKind::flag_byte)
            continue;  // read above
        ColumnRead column;
        if (field.kind == FieldKind::code_page_text) {
            if (encode_column_in_place(line, field, record))
                continue;
            // The text ends at the column's end or at a NUL inside it.
            unsigned char utf8[text::language_column_keep + 1];
            column = read_column(line, utf8, text::language_column_keep, start);
            utf8[column.kept] = 0;
            const CheckedConversion converted =
                encode_into_field(utf8, column.kept, record + field.offset, field.width, field.code_page);
            note_line_end_rewritten(line, field, start, column);
            if (note_input_ended(line, column, layout, field))
                return;
            check_language_column(
                line, field, start, converted, utf8, column.kept, column.length, column.characters_dropped);
        } else if (&field != &layout.fields[field_count - 1]) {
            // A full field gives back its bytes and the next field's text:
            // what the column holds past the width is kept to be compared.
            column = read_column(line, raw_run.bytes, sizeof raw_run.bytes, start);
            std::memcpy(
                record + field.offset, raw_run.bytes, column.kept < field.width ? column.kept : field.width);
            note_line_end_rewritten(line, field, start, column);
            if (note_input_ended(line, column, layout, field))
                return;
            raw_run.field = &field;
            raw_run.start = start;
            raw_run.kept = column.kept;
            raw_run.length = column.length;
        } else {
            column = read_column(line, record + field.offset, field.width, start);
            if (raw_run.field != nullptr)
                check_raw_column(line, layout, *raw_run.field, raw_run.start, record, raw_run.bytes,
                    raw_run.kept, raw_run.length);
            note_line_end_rewritten(line, field, start, column);
            note_missing_closing_separator(line, field, start, column);
            if (note_input_ended(line, column, layout, field))
                return;
            check_raw_column(
                line, layout, field, start, record, record + field.offset, column.kept, column.length);
        }
    }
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
    add_text(line, "line ");
    add_number(line, passed.line);
    add_text(line, ": ");
    describe_passed_text(line, passed, false, PassedWhere::after_last_record);
    report_text_after_last_record(report, line, whole.cause);
}

void report_passed_text_before_record(
    LossReport& report, const PassedText& passed, bool stray, bool noted_already, const WholeText& whole)
{
    ReportLine line;
    add_text(line, "line ");
    add_number(line, passed.line);
    add_text(line, ": ");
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
    finish_report(report, records);
}

}  // namespace bitext
