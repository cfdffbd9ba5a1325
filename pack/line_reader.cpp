#include "pack/line_reader.h"

#include "codepage/utf8.h"

namespace bitext {

ColumnView read_column_by_text_rules(LineReader& reader, std::size_t keep)
{
    TextInput& input = reader.input;
    ColumnView column{reader.column_buffer, 0, 0, 0, 0, current_line(input), false};
    const std::size_t k = reader.next_column - 1;
    reader.text_rules_columns |= 1u << k;
    ColumnLineEnds& ends = reader.line_ends[k];
    ends = {column.line, 0, false, false};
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
            ends.holds_cr_before_lf = ends.holds_cr_before_lf || ends.last == text::carriage_return;
        } else if (ends.last == text::carriage_return) {
            ends.holds_lone_cr = true;
        }
        if (byte == text::carriage_return && input.lone_cr_ends_line)
            ++input.line_feeds_read;
        ends.last = static_cast<unsigned char>(byte);
        ++column.length;
        if (column.kept < keep)
            reader.column_buffer[column.kept++] = static_cast<unsigned char>(byte);
        else
            column.characters_dropped += is_utf8_continuation(static_cast<unsigned char>(byte)) ? 0 : 1;
    }
    ends.holds_lone_cr = ends.holds_lone_cr || ends.last == text::carriage_return;
    column.readable = column.kept;
    // The rest of the line may lie in plain bytes again.
    reader.plain_end = find_plain_end(input);
    return column;
}

}  // namespace bitext
