#include "dump/dump_records.h"

#include <cstring>

#include "codepage/codepage.h"

namespace bitext {

std::size_t decode_to_utf8(const unsigned char* text, unsigned code_page, unsigned char* utf8)
{
    const int bytes = code_page_to_utf8(code_page, reinterpret_cast<const char*>(text),
        reinterpret_cast<char*>(utf8), static_cast<int>(max_decoded_bytes));
    return bytes > 1 ? static_cast<std::size_t>(bytes - 1) : 0;  // without the NUL
}

void dump_record(const RecordLayout& layout, ByteView record, ByteOutput& output)
{
    // The record with a NUL behind it: from any field's offset, the text
    // then runs to where field_text ends it.
    unsigned char terminated[max_record_size + 1];
    const std::size_t size = record.size() < layout.record_size ? record.size() : layout.record_size;
    std::memcpy(terminated, record.data(), size);
    terminated[size] = 0;

    unsigned char* const line = output_room(output, 2 * max_line_bytes);
    unsigned char* end = line;
    *end++ = text::separator;
    *end++ = flag_is_set(record) ? text::flag_set : text::flag_clear;
    *end++ = text::separator;
    for (const FieldSpec& field : layout.fields) {
        if (field.kind == FieldKind::flag_byte)
            continue;
        if (field.kind == FieldKind::code_page_text) {
            if (field.offset < size && terminated[field.offset] != 0)
                end += decode_to_utf8(terminated + field.offset, field.code_page, end);
        } else {
            const ByteView bytes = field_text(layout, record, field);
            if (!bytes.empty())
                std::memcpy(end, bytes.data(), bytes.size());
            end += bytes.size();
        }
        *end++ = text::separator;
    }
    *end++ = text::line_feed;
    commit_text(output, static_cast<std::size_t>(end - line));
}

void dump_records(const RecordLayout& layout, ByteInput& input, ByteOutput& output)
{
    put_bytes(output, text::byte_order_mark.data(), text::byte_order_mark.size());
    while (output.error == 0) {
        const unsigned char* record = next_record(input, layout.record_size);
        if (record == nullptr)
            return;
        dump_record(layout, {record, layout.record_size}, output);
    }
}

int run_dump_tool(const char* tool, const RecordLayout& layout)
{
    static ByteInput input;
    static ByteOutput output;
    prepare_standard_streams(input, output);
    dump_records(layout, input, output);
    return close_standard_output(tool, finish_run(tool, input, output));
}

}  // namespace bitext
