#include "pack/pack_records.h"

#include <cstring>

#include "codepage/codepage.h"

namespace bitext {

bool skip_to_separator(ByteInput& input)
{
    return skip_past(input, text::separator);
}

ColumnRead read_until_separator(ByteInput& input, unsigned char* destination, std::size_t keep)
{
    std::size_t kept = 0;
    for (;;) {
        const int byte = next_text_byte(input);
        if (byte < 0)
            return {kept, true};
        if (byte == text::separator)
            return {kept, false};
        if (kept < keep)
            destination[kept++] = static_cast<unsigned char>(byte);
    }
}

void encode_into_field(const unsigned char* utf8, unsigned char* field, std::size_t width, unsigned code_page)
{
    std::memset(field, 0, width);
    if (utf8[0] == 0 || width < 2)
        return;
    // Room for width - 1 bytes: the conversion then keeps whole characters
    // only, and the final NUL never cuts a double-byte character in half.
    (void)utf8_to_code_page(code_page, reinterpret_cast<const char*>(utf8), reinterpret_cast<char*>(field),
        static_cast<int>(width - 1));
    field[width - 1] = 0;
}

namespace {

// The columns of a line are mostly taken straight from the bytes already
// read: up to `plain_end`, the first CR among them (or their end), no text
// rule applies, so a column whose separator lies before it is copied at
// once. Anything else goes through read_until_separator, after which
// plain_end is found again for the rest of the line.
struct LineReader {
    ByteInput& input;
    std::size_t plain_end;
};

std::size_t find_plain_end(ByteInput& input)
{
    if (input.console)
        return 0;  // 0x1A may end the input anywhere
    return next_carriage_return(input);
}

// The length of the column at the read position when its separator lies
// among the plain bytes; false when the text rules must read it.
bool plain_column_length(const LineReader& line, std::size_t& length)
{
    const ByteInput& input = line.input;
    if (input.position >= line.plain_end)
        return false;
    const unsigned char* const from = input.buffer + input.position;
    const void* separator = std::memchr(from, text::separator, line.plain_end - input.position);
    if (separator == nullptr)
        return false;
    length = static_cast<std::size_t>(static_cast<const unsigned char*>(separator) - from);
    return true;
}

ColumnRead read_column(LineReader& line, unsigned char* destination, std::size_t keep)
{
    ByteInput& input = line.input;
    std::size_t length;
    if (plain_column_length(line, length)) {
        const std::size_t kept = length < keep ? length : keep;
        std::memcpy(destination, input.buffer + input.position, kept);
        input.position += length + 1;
        return {kept, false};
    }
    const ColumnRead column = read_until_separator(input, destination, keep);
    line.plain_end = find_plain_end(input);
    return column;
}

// A language column whose separator is among the plain bytes is converted
// where it lies: the byte at its end (or past the bytes kept of it) is made
// the NUL that ends the text for the conversion, then given back.
bool encode_column_in_place(LineReader& line, const FieldSpec& field, unsigned char* record)
{
    ByteInput& input = line.input;
    std::size_t length;
    if (!plain_column_length(line, length))
        return false;
    unsigned char* const from = input.buffer + input.position;
    unsigned char* const end =
        from + (length < text::language_column_keep ? length : text::language_column_keep);
    const unsigned char kept_byte = *end;
    *end = 0;
    encode_into_field(from, record + field.offset, field.width, field.code_page);
    *end = kept_byte;
    input.position += length + 1;
    return true;
}

}  // namespace

void pack_line(const RecordLayout& layout, ByteInput& input, unsigned char* record)
{
    LineReader line{input, find_plain_end(input)};
    unsigned char flag_character = text::flag_base;
    const ColumnRead flag = read_column(line, &flag_character, 1);
    record[0] = static_cast<unsigned char>(flag_character - text::flag_base);
    if (flag.input_ended)
        return;
    for (const FieldSpec& field : layout.fields) {
        if (field.kind == FieldKind::flag_byte)
            continue;  // read above
        ColumnRead column;
        if (field.kind == FieldKind::code_page_text) {
            if (encode_column_in_place(line, field, record))
                continue;
            // The text ends at the column's end or at a NUL inside it.
            unsigned char utf8[text::language_column_keep + 1];
            column = read_column(line, utf8, text::language_column_keep);
            utf8[column.kept] = 0;
            encode_into_field(utf8, record + field.offset, field.width, field.code_page);
        } else {
            column = read_column(line, record + field.offset, field.width);
        }
        if (column.input_ended)
            return;
    }
}

void pack_records(const RecordLayout& layout, ByteInput& input, ByteOutput& output)
{
    while (output.error == 0 && skip_to_separator(input)) {
        unsigned char* const record = output_room(output, layout.record_size);
        std::memset(record, 0, layout.record_size);
        pack_line(layout, input, record);
        if (input.error != 0)
            return;  // a failed read leaves no half-read record behind
        commit_bytes(output, layout.record_size);
    }
}

int run_pack_tool(const char* tool, const RecordLayout& layout)
{
    static ByteInput input;
    static ByteOutput output;
    prepare_standard_streams(input, output);
    pack_records(layout, input, output);
    return close_standard_output(tool, finish_run(tool, input, output));
}

}  // namespace bitext
