#include "dump/dump_records.h"

#include <cstring>

#include "codepage/codepage.h"
#include "dump/dump_report.h"
#include "pack/pack_records.h"

namespace bitext {

std::size_t decode_to_utf8(const unsigned char* text, unsigned code_page, unsigned char* utf8)
{
    const int bytes = code_page_to_utf8(code_page, reinterpret_cast<const char*>(text),
        reinterpret_cast<char*>(utf8), static_cast<int>(max_decoded_bytes));
    return bytes > 1 ? static_cast<std::size_t>(bytes - 1) : 0;  // without the NUL
}

namespace {

bool all_zero(const unsigned char* bytes, std::size_t count)
{
    static const unsigned char zeros[max_record_size] = {};
    return std::memcmp(bytes, zeros, count) == 0;
}

// Whether a field, whose text has `length` bytes, holds only zero bytes
// after the text's NUL; a text that fills the field has none.
bool zero_after_text(const unsigned char* field, std::size_t width, std::size_t length)
{
    return length >= width || all_zero(field + length + 1, width - length - 1);
}

}  // namespace

DumpedLine dump_record(const RecordLayout& layout, ByteView record, ByteOutput& output)
{
    // The record with a NUL behind it: from any field's offset, the text
    // then runs to where field_text ends it.
    unsigned char terminated[max_record_size + 1];
    const std::size_t size = record.size() < layout.record_size ? record.size() : layout.record_size;
    std::memcpy(terminated, record.data(), size);
    terminated[size] = 0;

    // A record surely packs back when its flag is 0 or 1, no byte of it is
    // a separator, every text ends with a NUL inside its field followed by
    // zero bytes only (or fills a raw field), and every language text
    // converts back into the same bytes. Anything else is tried.
    bool surely_exact = size == layout.record_size && terminated[0] <= 1 &&
        std::memchr(terminated + 1, text::separator, size - 1) == nullptr;

    unsigned char* const line = output_room(output, 2 * max_line_bytes);
    unsigned char* end = line;
    *end++ = text::separator;
    *end++ = flag_is_set(record) ? text::flag_set : text::flag_clear;
    *end++ = text::separator;
    for (const FieldSpec& field : layout.fields) {
        if (field.kind == FieldKind::flag_byte)
            continue;
        if (field.kind == FieldKind::code_page_text) {
            if (field.offset < size && terminated[field.offset] != 0) {
                const CheckedConversion decoded = code_page_to_utf8_checked(field.code_page,
                    reinterpret_cast<const char*>(terminated + field.offset), reinterpret_cast<char*>(end),
                    static_cast<int>(max_decoded_bytes));
                end += decoded.result > 1 ? static_cast<std::size_t>(decoded.result - 1) : 0;
                surely_exact = surely_exact && decoded.exact && decoded.text_length < field.width &&
                    zero_after_text(terminated + field.offset, field.width, decoded.text_length);
            } else {
                surely_exact = surely_exact && zero_after_text(terminated + field.offset, field.width, 0);
            }
        } else {
            const ByteView bytes = field_text(layout, record, field);
            if (!bytes.empty())
                std::memcpy(end, bytes.data(), bytes.size());
            end += bytes.size();
            surely_exact =
                surely_exact && zero_after_text(terminated + field.offset, field.width, bytes.size());
        }
        *end++ = text::separator;
    }
    *end++ = text::line_feed;
    const std::size_t written = static_cast<std::size_t>(end - line);
    const std::size_t line_feeds = commit_text(output, written);
    return {line, written + line_feeds, line_feeds, surely_exact};
}

bool line_packs_back(const RecordLayout& layout, ByteView record, const DumpedLine& line)
{
    // The line alone, as pack would read it from its input.
    static ByteInput alone;
    alone.fd = -1;
    alone.position = 0;
    alone.end = line.size;
    alone.at_end = true;
    alone.console = false;
    alone.previous = text::line_feed;
    alone.error = 0;
    alone.line_end = static_cast<std::size_t>(-1);
    std::memcpy(alone.buffer, line.text, line.size);
    unsigned char packed[max_record_size] = {};
    if (!skip_to_separator(alone))
        return false;
    pack_line(layout, alone, packed, nullptr);
    return !skip_to_separator(alone) && record.size() == layout.record_size &&
        std::memcmp(packed, record.data(), layout.record_size) == 0;
}

namespace {

void report_record_that_does_not_pack_back(const RecordLayout& layout, ByteView record, std::size_t index,
    std::size_t line_number, LossReport& report)
{
    ReportLine line;
    if (report_has_room(report)) {
        add_text(line, "record ");
        add_number(line, index + 1);
        add_text(line, " (offset ");
        add_number(line, index * layout.record_size);
        add_text(line, ", line ");
        add_number(line, line_number);
        add_text(line, "): ");
        describe_record_difference(line, layout, record);
    }
    report_record(report, index, line);
}

}  // namespace

void dump_records(const RecordLayout& layout, ByteInput& input, ByteOutput& output, LossReport& report)
{
    put_bytes(output, text::byte_order_mark.data(), text::byte_order_mark.size());
    std::size_t records = 0;
    std::size_t line_number = 1;  // the byte-order mark's line is the first record's
    while (output.error == 0) {
        const unsigned char* record = next_record(input, layout.record_size);
        if (record == nullptr)
            break;
        const ByteView view{record, layout.record_size};
        const DumpedLine line = dump_record(layout, view, output);
        if (!line.surely_exact && !line_packs_back(layout, view, line))
            report_record_that_does_not_pack_back(layout, view, records, line_number, report);
        line_number += line.line_feeds;
        ++records;
    }
    finish_report(report, records);
}

int run_dump_tool(const char* tool, const RecordLayout& layout)
{
    static ByteInput input;
    static ByteOutput output;
    prepare_standard_streams(input, output);
    LossReport report;
    report.tool = tool;
    dump_records(layout, input, output, report);
    return close_standard_output(tool, finish_run(tool, input, output));
}

}  // namespace bitext
