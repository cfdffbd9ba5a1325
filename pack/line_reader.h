// The pack tool's line reader: the columns of one line of the interchange
// text, one after another, each as a view of contiguous bytes. A column
// whose separator lies among the plain bytes of the input buffer (before
// its next CR or LF, where no text rule applies) is viewed where it lies;
// any other is read byte by byte, by the text rules, and as many of its
// bytes as the caller keeps are copied into the reader's column buffer.
#ifndef BITEXT_PACK_LINE_READER_H
#define BITEXT_PACK_LINE_READER_H

#include <algorithm>
#include <cstddef>

#include "layouts/interchange_text.h"
#include "layouts/record_layout.h"
#include "pack/text_input.h"

namespace bitext {

// One column of a line. It stays valid until the next column is read.
struct ColumnView {
    // The column's first `kept` bytes, in a row. The byte at bytes[n], for
    // any n up to `kept`, may be changed for a moment if it is given back.
    unsigned char* bytes;
    std::size_t kept;      // all of the column where it lies in the buffer, else at most the keep asked for
    std::size_t length;    // bytes of the column, CR LF read as LF
    std::size_t readable;  // bytes that may be read from `bytes` (at least `kept`)
    std::size_t characters_dropped;  // UTF-8 characters begun among the bytes not kept
    std::size_t line;                // the line of its first byte, from 1
    bool input_ended;                // the input ended before the column's separator
};

// The line ends of a column read by the text rules (a column viewed where
// it lies holds none): its last byte as read, 0 when it is empty, and the
// CRs it holds.
struct ColumnLineEnds {
    std::size_t line;  // the line of its first byte
    unsigned char last;
    bool holds_lone_cr;       // a CR not before an LF
    bool holds_cr_before_lf;  // a CR, then an LF: CR CR LF in the input
    bool holds_cr_lf;         // CR LF in the input, read as one LF
    bool holds_bare_lf;       // an LF in the input with no CR before it
    bool holds_cr_cr_cr_lf;   // CR CR CR LF in the input, read as CR CR LF
};

// A language column is read whole, up to its separator, but only its first
// language_column_keep bytes can reach the field. A field of width w holds
// at most w - 1 bytes of its code page, and every such byte comes from at
// most three bytes of UTF-8, so 3 * (w - 1) + 1 bytes of whole characters
// overfill it; a sequence cut at the bound spans at most three more bytes.
// That for the widest language field of any layout, in whole 16 bytes.
inline constexpr std::size_t language_column_keep = [] {
    std::size_t keep = 0;
    for (const RecordLayout& layout : record_layouts)
        for (const FieldSpec& field : layout.fields)
            if (field.kind == FieldKind::code_page_text)
                keep = std::max(keep, 3 * (field.width - 1) + 1 + 3);
    return (keep + 15) / 16 * 16;
}();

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
        return language_column_keep;
    return k + 1 < field_count ? max_record_size : field.width;
}

// Room for the largest keep a column is read with, and the byte after it.
inline constexpr std::size_t column_buffer_size = std::max(language_column_keep, max_record_size) + 1;

// Where plain bytes end for the reader from the read position on.
inline std::size_t find_plain_end(TextInput& input)
{
    if (input.console)
        return 0;  // 0x1A may end the input anywhere
    return next_line_end(input);
}

struct LineReader;

// A line whose values hold line ends: how the line itself ends (the
// input's line_style), found ahead of it, reading ahead up to
// read_ahead_at_most bytes where the buffer ends first. Its CRs, its notes
// on line ends and its line numbers go by it.
void find_line_style(LineReader& reader);

// The reader of one line, made at the read position just after the line's
// opening separator.
struct LineReader {
    // The separators, the column buffer and the line ends are left unset:
    // each is written before it is read, and clearing them for every line
    // would cost more than the line's columns.
    // cppcheck-suppress uninitMemberVar
    explicit LineReader(TextInput& line_input)
        : input(line_input)
        , plain_end(0)
        , whole_line_plain(!line_input.console &&
              find_separators_before_line_end(line_input, separators, field_count, plain_end))
    {
        if (!whole_line_plain)
            find_line_style(*this);
    }

    TextInput& input;
    // The first CR or LF at or after the read position, or the end of the
    // bytes read: the plain bytes end there. 0 at a console. Not looked for
    // while the whole line is plain: its columns' separators say it all.
    std::size_t plain_end;
    // Where each column's separator is, when all of them lie among the
    // plain bytes (whole_line_plain), found at once from the index.
    std::size_t separators[field_count];
    bool whole_line_plain;
    // The input's line_style is this line's own, found ahead of it (else
    // it is the last line's, the line's end being past what could be seen).
    bool style_found = false;
    std::size_t next_column = 0;
    // The kept bytes of a column read by the text rules.
    unsigned char column_buffer[column_buffer_size];
    // Bit k for column k read by the text rules, whose line ends are then
    // in line_ends[k] (the others' are left unset).
    unsigned text_rules_columns = 0;
    ColumnLineEnds line_ends[field_count];
};

// The slow half of read_column, for it alone: the column at the read
// position read byte by byte by the text rules (CR LF as LF, counted, and
// a lone CR too where it ends lines; 0x1A at a console), up to and past
// its separator, its first `keep` bytes (at most column_buffer_size - 1)
// copied into the column buffer. The plain bytes are found again after it.
ColumnView read_column_by_text_rules(LineReader& reader, std::size_t keep);

// The next column of the line, read up to and past its separator (or to
// the end of the input, which ends it). At least its first `keep` bytes,
// or all of it if shorter, are in the view.
[[gnu::always_inline]] inline ColumnView read_column(LineReader& reader, std::size_t keep)
{
    TextInput& input = reader.input;
    std::size_t separator = reader.plain_end;
    if (reader.whole_line_plain)
        separator = reader.separators[reader.next_column];
    else if (input.position < reader.plain_end)
        separator = next_separator(input, reader.plain_end);
    ++reader.next_column;
    if (separator == reader.plain_end)
        return read_column_by_text_rules(reader, keep);
    const std::size_t length = separator - input.position;
    unsigned char* const bytes = input.buffer + input.position;
    input.position = separator + 1;
    return {bytes, length, length, input_buffer_size - (separator - length), 0, current_line(input), false};
}

}  // namespace bitext

#endif
