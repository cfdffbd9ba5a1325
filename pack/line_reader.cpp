#include "pack/line_reader.h"

namespace bitext {

ColumnView read_column_by_text_rules(LineReader& reader, std::size_t keep)
{
    ByteInput& input = reader.input;
    ColumnView column{reader.column_buffer, 0, 0, 0, 0, current_line(input), false, false};
    for (;;) {
        const int byte = next_text_byte(input);
        if (byte < 0) {
            column.input_ended = true;
            break;
        }
        if (byte == text::separator)
            break;
        if (byte == text::line_feed) {
            ++input.line_feeds_read;
            column.holds_cr_before_lf = column.holds_cr_before_lf || column.last == text::carriage_return;
        } else if (column.last == text::carriage_return) {
            column.holds_lone_cr = true;
        }
        if (byte == text::carriage_return && input.lone_cr_ends_line)
            ++input.line_feeds_read;
        column.last = static_cast<unsigned char>(byte);
        ++column.length;
        if (column.kept < keep)
            reader.column_buffer[column.kept++] = static_cast<unsigned char>(byte);
        else
            column.characters_dropped += (byte & 0xC0) != 0x80 ? 1 : 0;
    }
    column.holds_lone_cr = column.holds_lone_cr || column.last == text::carriage_return;
    column.readable = column.kept;
    // The rest of the line may lie in plain bytes again.
    reader.plain_end = find_plain_end(input);
    return column;
}

}  // namespace bitext
