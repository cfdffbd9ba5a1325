#include "dump/dump_records.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "codepage/code_pages.h"
#include "codepage/codepage.h"
#include "codepage/quick_decoding.h"
#include "dump/dump_report.h"
#include "layouts/interchange_text.h"
#include "pack/pack_line.h"
#include "scan/byte_scan.h"

namespace bitext {

namespace {

// Bit i % 64 of word i / 64 of a record's index stands for byte i; the
// word after the last is clear, so that any field's bits are two words'.
constexpr std::size_t record_index_words = scan::index_words(max_record_size) + 1;
using RecordIndex = std::uint64_t[record_index_words];

// A field's bits are taken from the index as one word (field_bits).
constexpr bool fields_fit_a_word()
{
    for (const RecordLayout& layout : record_layouts)
        for (const FieldSpec& field : layout.fields)
            if (field.width >= 64)
                return false;
    return true;
}
static_assert(fields_fit_a_word(),
    "dump takes a field's bits from its index as one word: a field of 64 bytes or more needs more");

// The mask of a field's bits in its index: the `width` (below 64) lowest.
constexpr std::uint64_t field_mask(std::size_t width)
{
    return (std::uint64_t{1} << width) - 1;
}

// The bits of `width` (below 64) bytes from `offset`, the first lowest.
std::uint64_t field_bits(const RecordIndex bits, std::size_t offset, std::size_t width)
{
    const std::size_t word = offset / 64;
    const std::size_t shift = offset % 64;
    // Shifted in two steps, so that a shift of 0 moves the next word out.
    const std::uint64_t joined = bits[word] >> shift | (bits[word + 1] << 1) << (63 - shift);
    return joined & field_mask(width);
}

// The first set bit at or after `from`, or `limit` when there is none
// before it.
std::size_t first_set_bit(const RecordIndex bits, std::size_t from, std::size_t limit)
{
    for (std::size_t word = from / 64; word * 64 < limit; ++word) {
        const std::uint64_t found =
            word == from / 64 ? bits[word] & (~std::uint64_t{0} << (from % 64)) : bits[word];
        if (found != 0) {
            const std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(found));
            return at < limit ? at : limit;
        }
    }
    return limit;
}

std::size_t count_line_feeds(const unsigned char* bytes, std::size_t count)
{
    std::size_t found = 0;
    const unsigned char* const end = bytes + count;
    for (const void* at = std::memchr(bytes, text::line_feed, count); at != nullptr;) {
        ++found;
        const unsigned char* next = static_cast<const unsigned char*>(at) + 1;
        at = std::memchr(next, text::line_feed, static_cast<std::size_t>(end - next));
    }
    return found;
}

}  // namespace

std::size_t commit_line_text(ByteOutput& output, unsigned char* written, std::size_t count)
{
    const std::size_t line_feeds = count_line_feeds(written, count);
    // From the back, so that each byte moves only once.
    std::size_t to = count + line_feeds;
    for (std::size_t from = count; from > 0 && to > from;) {
        const unsigned char byte = written[--from];
        written[--to] = byte;
        if (byte == text::line_feed)
            written[--to] = text::carriage_return;
    }
    commit_bytes(output, count + line_feeds);
    return line_feeds;
}

namespace {

// What dump_fields knows of a record while it writes its line.
struct RecordScan {
    const unsigned char* bytes;
    std::size_t size;
    RecordIndex zeros;
    RecordIndex marks;  // separators and LFs
    bool marked;        // any value byte is one
    bool surely_exact;
};

// A value that holds a separator gives a line with an extra column. Only
// a column whose bytes in the record hold a separator or an LF can hold
// one, and then only as a byte of its own: a byte 0x7C of a language text
// may be the second byte of a character, and its UTF-8 holds 0x7C only for
// the character '|'. So the column as written is searched, rarely.
[[gnu::always_inline]] inline void check_column_for_separator(RecordScan& scan, const FieldSpec& field,
    std::size_t nul, const unsigned char* column, const unsigned char* end)
{
    if (!scan.marked || !scan.surely_exact)
        return;
    const bool may_hold_one =
        field_bits(scan.marks, field.offset, field.width) != 0 || nul > field.offset + field.width;
    if (may_hold_one && column != end &&
        std::memchr(column, text::separator, static_cast<std::size_t>(end - column)) != nullptr)
        scan.surely_exact = false;
}

// Where a field's text ends: at its first NUL, or, in a field that holds
// none, at the first NUL after it or the record's end. A field that holds
// its NUL must hold only zero bytes from there; a raw text may run on into
// the next field, a language text must end inside its own.
[[gnu::always_inline]] inline std::size_t text_end(RecordScan& scan, const FieldSpec& field)
{
    const std::uint64_t field_zeros = field_bits(scan.zeros, field.offset, field.width);
    if (field_zeros != 0) {
        const auto length_in_field = static_cast<std::size_t>(std::countr_zero(field_zeros));
        scan.surely_exact &= field_zeros >> length_in_field == field_mask(field.width) >> length_in_field;
        return field.offset + length_in_field;
    }
    scan.surely_exact &= field.kind == FieldKind::raw_text;
    return first_set_bit(scan.zeros, field.offset + field.width, scan.size);
}

[[gnu::always_inline]] inline unsigned char* dump_language_field(
    RecordScan& scan, const FieldSpec& field, unsigned char* end)
{
    const std::size_t nul = text_end(scan, field);
    const std::size_t from = field.offset < scan.size ? field.offset : scan.size;
    const std::size_t length = nul - from;
    if (length != 0) {
        // Converted where it lies when its NUL is in the record, the rest
        // of the record readable after it; a text that runs to the
        // record's end gets a NUL behind it, and zero bytes after that for
        // a vector kernel's reads.
        constexpr std::size_t kernel_reads = 65;
        unsigned char terminated[max_record_size + kernel_reads];
        const unsigned char* text = scan.bytes + from;
        std::size_t readable = scan.size - from;
        if (nul == scan.size) {
            std::memcpy(terminated, text, length);
            std::memset(terminated + length, 0, kernel_reads);
            text = terminated;
            readable = length + kernel_reads;
        }
        const FlatDecoding* const flat = found_once<quick_decoding_tables>(field.code_page);
        DecodedText decoded{0, false};
        if (flat == nullptr || !decode_text_quickly(*flat, text, length, readable, end, decoded))
            decoded = decode_field_text(field.code_page, text, length, readable, end);
        scan.surely_exact &= decoded.exact;
        check_column_for_separator(scan, field, nul, end, end + decoded.size);
        end += decoded.size;
    }
    *end = text::separator;
    return end + 1;
}

// A raw text is copied as the whole field, a move of fixed size that the
// line's room always takes, unless it runs on past its field; a record
// shorter than its layout is copied as it comes.
[[gnu::always_inline]] inline unsigned char* dump_raw_field(
    RecordScan& scan, const FieldSpec& field, unsigned char* end, bool whole_record)
{
    const std::size_t nul = text_end(scan, field);
    const std::size_t from = field.offset < scan.size ? field.offset : scan.size;
    const std::size_t length = nul - from;
    if (whole_record && length <= field.width)
        std::memcpy(end, scan.bytes + field.offset, field.width);
    else if (length != 0)
        std::memcpy(end, scan.bytes + from, length);
    check_column_for_separator(scan, field, nul, end, end + length);
    end += length;
    *end = text::separator;
    return end + 1;
}

// The line of a record of `size` bytes (at most the layout's); inlined
// for each layout of the tools, whose fields are then constants.
[[gnu::always_inline]] inline DumpedLine dump_fields(
    const RecordLayout& layout, const unsigned char* bytes, std::size_t size, ByteOutput& output)
{
    // One pass over the record finds its NULs, and its separators and LFs:
    // every text's length and the zero bytes after it come from the first,
    // and a record with none of the second holds no separator and gives a
    // line with no LF to turn into CR LF.
    RecordScan scan{bytes, size, {}, {}, false, false};
    if (size > 0)
        scan::index_zeros_and_either(
            bytes, bytes + size, text::separator, text::line_feed, scan.zeros, scan.marks);
    scan.marks[0] &= ~std::uint64_t{1};  // the flag byte is no value
    std::uint64_t any_mark = 0;
    for (std::size_t word = 0; word + 1 < record_index_words; ++word)
        any_mark |= scan.marks[word];
    scan.marked = any_mark != 0;

    // A record surely packs back when its flag is 0 or 1, no value holds a
    // separator, every text ends with a NUL inside its field followed by
    // zero bytes only (or fills a raw field), and every language text
    // converts back into the same bytes. Anything else is tried.
    scan.surely_exact = size == layout.record_size && bytes[0] <= 1;

    // A text's decoding may use more room than its result, and never more
    // than the line's room holds after the text's start.
    static_assert(max_line_bytes + field_decoding_room(max_record_size) <= 2 * max_line_bytes);
    unsigned char* const line = output_room(output, 2 * max_line_bytes);
    unsigned char* end = line;
    end[0] = text::separator;
    end[1] = size > 0 && bytes[0] != 0 ? text::flag_set : text::flag_clear;
    end[2] = text::separator;
    end += 3;
    // The layout's columns: two language texts, then two raw texts.
    const bool whole_record = size == layout.record_size;
    end = dump_language_field(scan, layout.fields[1], end);
    end = dump_language_field(scan, layout.fields[2], end);
    end = dump_raw_field(scan, layout.fields[3], end, whole_record);
    end = dump_raw_field(scan, layout.fields[4], end, whole_record);
    *end++ = text::line_feed;
    const std::size_t written = static_cast<std::size_t>(end - line);
    // Only a byte 0x0A of the record becomes an LF of the line: no code
    // page character decodes into one otherwise, and the line's own LF is
    // its last byte.
    std::size_t line_feeds = 1;
    if (scan.marked) {
        line_feeds = commit_line_text(output, line, written);
    } else {
        line[written - 1] = text::carriage_return;
        line[written] = text::line_feed;
        commit_bytes(output, written + 1);
    }
    return {line, written + line_feeds, line_feeds, scan.surely_exact};
}

}  // namespace

DumpedLine dump_record(const RecordLayout& layout, ByteView record, ByteOutput& output)
{
    // The layouts of the registry with their fields as constants; a record
    // cut short the general way.
    if (record.size() >= layout.record_size) {
        return visit_layout(
            layout, [&record, &output ](const auto& known) __attribute__((always_inline)) {
                const RecordLayout& fields = known;
                return dump_fields(fields, record.data(), fields.record_size, output);
            });
    }
    return dump_fields(layout, record.data(), record.size(), output);
}

bool line_packs_back(const RecordLayout& layout, ByteView record, const DumpedLine& line, TextInput& scratch)
{
    unsigned char packed[max_record_size];
    return pack_line_alone(layout, {line.text, line.size}, packed, scratch) &&
        record.size() == layout.record_size && std::memcmp(packed, record.data(), layout.record_size) == 0;
}

namespace {

void report_record_that_does_not_pack_back(const RecordLayout& layout, ByteView record, std::size_t index,
    std::size_t line_number, LossReport& report)
{
    ReportLine line;
    if (report_has_room(report, ReportCause::record_layout)) {
        add_text(line, "record ");
        add_number(line, index + 1);
        add_text(line, " (offset ");
        add_number(line, index * layout.record_size);
        add_text(line, ", line ");
        add_number(line, line_number);
        add_text(line, "): ");
        describe_record_difference(line, layout, record);
    }
    report_record(report, index, line, ReportCause::record_layout, {line_number, no_field});
}

// An input of a whole number of another layout's records, and not of this
// one's (layout_of_length), may be a table of that layout: a whole table of
// this layout never has such a length. A table of this layout cut short
// may, but its first record comes back, where a table of another layout,
// read out of step, mostly fails in its first record already; so the note
// also needs the first record, if there is one, not to come back.
void note_other_layout(const RecordLayout& layout, const RecordLayout& other_layout,
    unsigned long long input_size, LossReport& report)
{
    const std::size_t other = other_layout.record_size;
    ReportLine line;
    add_text(line, "the input is ");
    add_number(line, input_size);
    add_text(line, " bytes, ");
    add_number(line, input_size / other);
    add_text(line, input_size / other == 1 ? " record of " : " records of ");
    add_number(line, other);
    add_text(line, " bytes but not a whole number of ");
    add_number(line, layout.record_size);
    add_text(line, "-byte records: is it a table for dump");
    add_number(line, other);
    add_text(line, "?");
    report_note_for_cause(report, line, ReportCause::record_layout);
}

// A value that holds CR CR LF, which its line gives as CR CR CR LF: a text
// whose lines a converter rewrites loses it, and pack would take the text
// then for one so rewritten. Noted on the record's line, for the first such
// column; it comes back as it is. The line's values hold no separator of
// their own (it would not pack back), so the separators before the CRs
// give the column: the line opens with one, and each column ends with one.
[[gnu::noinline]] void note_carriage_returns_before_line_feed(
    const RecordLayout& layout, const DumpedLine& dumped, std::size_t line_number, LossReport& report)
{
    static constexpr unsigned char written[] = {
        text::carriage_return, text::carriage_return, text::carriage_return, text::line_feed};
    const unsigned char* const end = dumped.text + dumped.size;
    const unsigned char* const found = std::search(dumped.text, end, std::begin(written), std::end(written));
    if (found == end)
        return;
    const auto separators = static_cast<std::size_t>(std::count(dumped.text, found, text::separator));
    if (separators < 2 || separators > field_count)
        return;
    ReportLine line;
    const FieldSpec& field = layout.fields[separators - 1];
    add_text(line, field_name_text(field.name));
    add_text(line,
        " holds CR CR LF (0D 0D 0A), which the text gives as CR CR CR LF: a line-end converter such as "
        "unix2dos or dos2unix changes it, so pack the text as it is written here");
    report_line_note(report, line_number, line, ReportCause::none, static_cast<int>(field.name));
}

// Whether the input starts as interchange text does: the byte-order mark
// and '|', or a line "|0|" or "|1|". A table of records never starts so,
// but for a flag byte 0x7C or 0xEF before text bytes that happen to follow.
[[gnu::noinline]] bool starts_as_text(ByteInput& input)
{
    while (input.end - input.position < 4 && refill(input)) {
    }
    const unsigned char* const at = input.buffer + input.position;
    const std::size_t count = input.end - input.position;
    const bool marked =
        count >= 4 && std::memcmp(at, text::byte_order_mark.data(), 3) == 0 && at[3] == text::separator;
    const bool line = count >= 3 && at[0] == text::separator &&
        (at[1] == text::flag_clear || at[1] == text::flag_set) && at[2] == text::separator;
    return marked || line;
}

// The input is the text that a dump tool writes, not a table: its lines,
// cut into records, are noted once, and left out.
[[gnu::noinline]] void note_text_input(const RecordLayout& layout, LossReport& report)
{
    ReportLine line;
    add_text(line,
        "the input starts as interchange text does (the byte-order mark and '|'): it is the text of a "
        "table, not its records, and what is dumped of it is no table; pack it with pack");
    add_number(line, layout.record_size);
    add_text(line, " instead");
    report_note_for_cause(report, line, ReportCause::record_layout);
}

void report_dropped_piece(
    const RecordLayout& layout, std::size_t records, std::size_t piece, LossReport& report)
{
    ReportLine line;
    add_text(line, "the input ends ");
    add_number(line, piece);
    add_text(line, piece == 1 ? " byte into record " : " bytes into record ");
    add_number(line, records + 1);
    add_text(line, " (offset ");
    add_number(line, records * layout.record_size);
    add_text(line, "): ");
    add_text(line,
        piece == 1 ? "that byte is no record and is dropped" : "those bytes are no record and are dropped");
    report_dropped_bytes(report, piece, line);
}

}  // namespace

void dump_records(
    const RecordLayout& layout, ByteInput& input, ByteOutput& output, LossReport& report, TextInput& scratch)
{
    // Where the input's length is known before it is read, a table of the
    // other layout is noted first, once its first record has failed, and
    // the lines of its records, which all come from reading it out of
    // step, are left out. Elsewhere the length is known at the end.
    const long long size_ahead = bytes_left_in_file(input);
    const auto known_size = static_cast<unsigned long long>(size_ahead);
    const bool text_input = starts_as_text(input);
    if (text_input)
        note_text_input(layout, report);
    const RecordLayout* const known_other =
        size_ahead > 0 && !text_input ? layout_of_length(layout, known_size) : nullptr;
    if (known_other != nullptr && known_size < layout.record_size)
        note_other_layout(layout, *known_other, known_size, report);
    put_bytes(output, text::byte_order_mark.data(), text::byte_order_mark.size());
    std::size_t records = 0;
    std::size_t line_number = 1;  // the byte-order mark's line is the first record's
    bool first_record_lost = false;
    while (output.error == 0) {
        const unsigned char* record = next_record(input, layout.record_size);
        if (record == nullptr)
            break;
        const ByteView view{record, layout.record_size};
        const DumpedLine line = dump_record(layout, view, output);
        // A line that may not come back, or that holds a line break.
        if (!line.surely_exact || line.line_feeds > 1) [[unlikely]] {
            if (!line.surely_exact && !line_packs_back(layout, view, line, scratch)) {
                if (records == 0) {
                    first_record_lost = true;
                    if (known_other != nullptr)
                        note_other_layout(layout, *known_other, known_size, report);
                }
                report_record_that_does_not_pack_back(layout, view, records, line_number, report);
            } else if (line.line_feeds > 1 &&
                std::memchr(record, text::carriage_return, layout.record_size) != nullptr) {
                // Only a byte 0x0D of the record gives a CR of a value.
                note_carriage_returns_before_line_feed(layout, line, line_number, report);
            }
        }
        line_number += line.line_feeds;
        ++records;
    }
    const std::size_t piece = input.end - input.position;
    if (output.error == 0 && input.error == 0 && piece > 0) {
        const unsigned long long input_size =
            records * static_cast<unsigned long long>(layout.record_size) + piece;
        const RecordLayout* const other =
            size_ahead < 0 && !text_input ? layout_of_length(layout, input_size) : nullptr;
        if (other != nullptr && (records == 0 || first_record_lost))
            note_other_layout(layout, *other, input_size, report);
        report_dropped_piece(layout, records, piece, report);
    }
    finish_report(report, records);
}

}  // namespace bitext
