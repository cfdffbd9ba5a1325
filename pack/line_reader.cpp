#include "pack/line_reader.h"

#include <algorithm>
#include <cstring>

#include "codepage/utf8.h"

namespace bitext {

void find_line_style(LineReader& reader)
{
    TextInput& input = reader.input;
    if (input.console)
        return;
    bool cut = false;
    LineEnds style = line_ends_ahead(input, field_count, cut);
    if (cut && input.end - input.position < read_ahead_at_most) {
        // The buffer moves: its plain bytes are found again.
        read_ahead(input, read_ahead_at_most);
        reader.whole_line_plain =
            find_separators_before_line_end(input, reader.separators, field_count, reader.plain_end);
        style = line_ends_ahead(input, field_count, cut);
    }
    if (style != LineEnds::unknown) {
        input.line_style = style;
        reader.style_found = true;
    }
}

namespace {

// Plain bytes of a column read by the text rules, none of them a separator,
// a CR or an LF: taken as a run, as many of them as are kept copied, the
// characters begun among the others counted.
void take_plain_run(LineReader& reader, ColumnView& column, ColumnLineEnds& ends, std::size_t keep,
    const unsigned char* run, std::size_t count)
{
    // A CR before the run is a CR alone: no LF follows it.
    ends.holds_lone_cr = ends.holds_lone_cr || ends.last == text::carriage_return;
    ends.last = run[count - 1];
    column.length += count;
    const std::size_t copied = std::min(count, keep - column.kept);
    std::memcpy(reader.column_buffer + column.kept, run, copied);
    column.kept += copied;
    column.characters_dropped += utf8_characters_begun(run + copied, count - copied);
}

}  // namespace

ColumnView read_column_by_text_rules(LineReader& reader, std::size_t keep)
{
    TextInput& input = reader.input;
    ColumnView column{reader.column_buffer, 0, 0, 0, 0, current_line(input), false};
    const std::size_t k = reader.next_column - 1;
    reader.text_rules_columns |= 1u << k;
    ColumnLineEnds& ends = reader.line_ends[k];
    ends = {column.line, 0, false, false, false, false, false};
    std::size_t carriage_returns = 0;  // read in a row just now
    for (;;) {
        // The plain bytes before the next separator, CR or LF, at once
        // (not at a console, where 0x1A may end the input anywhere).
        if (!input.console && input.position < input.end) {
            const std::size_t special = next_separator_or_line_end(input);
            if (special > input.position) {
                take_plain_run(
                    reader, column, ends, keep, input.buffer + input.position, special - input.position);
                input.position = special;
                carriage_returns = 0;
                continue;
            }
        }
        // A CR next, and an LF read: the two bytes CR LF, read as one LF.
        // (The buffer refilled first where it is read to its end, so that
        // the next byte is there to see.)
        if (input.position == input.end)
            (void)refill_text(input);
        const bool at_cr =
            input.position < input.end && input.buffer[input.position] == text::carriage_return;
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
            ends.holds_cr_lf = ends.holds_cr_lf || at_cr;
            ends.holds_bare_lf = ends.holds_bare_lf || !at_cr;
            ends.holds_cr_cr_cr_lf = ends.holds_cr_cr_cr_lf || (at_cr && carriage_returns >= 2);
        } else if (ends.last == text::carriage_return) {
            ends.holds_lone_cr = true;
        }
        if (byte == text::carriage_return && input.line_style == LineEnds::cr)
            ++input.line_feeds_read;
        carriage_returns = byte == text::carriage_return ? carriage_returns + 1 : 0;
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
