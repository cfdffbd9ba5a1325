#include "dump/dump_records.h"

#include <cstring>

#include "codepage/codepage.h"

namespace bitext {

std::size_t decode_to_utf8(ByteView text, unsigned code_page, char* utf8)
{
    if (text.empty())
        return 0;
    // Both conversions run to the text's terminating NUL (length -1), which
    // they convert too; the field text itself holds no NUL.
    char terminated[max_record_size + 1];
    std::memcpy(terminated, text.data(), text.size());
    terminated[text.size()] = 0;
    char16_t utf16[max_decoded_units];
    const int units =
        multi_byte_to_wide_char(code_page, 0, terminated, -1, utf16, static_cast<int>(max_decoded_units));
    if (units <= 0)
        return 0;
    const int bytes =
        wide_char_to_multi_byte(code_page_utf8, 0, utf16, -1, utf8, static_cast<int>(max_decoded_bytes));
    return bytes > 1 ? static_cast<std::size_t>(bytes - 1) : 0;
}

void dump_record(const RecordLayout& layout, ByteView record, ByteOutput& output)
{
    static constexpr unsigned char flag_set_piece[] = {text::separator, text::flag_set, text::separator};
    static constexpr unsigned char flag_clear_piece[] = {text::separator, text::flag_clear, text::separator};
    put_bytes(output, flag_is_set(record) ? flag_set_piece : flag_clear_piece, 3);
    for (const FieldSpec& field : layout.fields) {
        if (field.kind == FieldKind::flag_byte)
            continue;
        const ByteView bytes = field_text(layout, record, field);
        if (field.kind == FieldKind::code_page_text) {
            char utf8[max_decoded_bytes];
            put_text(output, utf8, decode_to_utf8(bytes, field.code_page, utf8));
        } else {
            put_text(output, bytes.data(), bytes.size());
        }
        put_byte(output, text::separator);
    }
    put_text(output, &text::line_feed, 1);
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
