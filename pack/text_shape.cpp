#include "pack/text_shape.h"

#include <cstring>

#include "codepage/code_pages.h"
#include "codepage/codepage.h"
#include "codepage/utf8.h"
#include "pack/code_page_save.h"
#include "layouts/interchange_text.h"

namespace bitext {
namespace {

constexpr unsigned char utf8_mark[] = {0xEF, 0xBB, 0xBF};

bool starts_with(const unsigned char* bytes, std::size_t count, const unsigned char* prefix, std::size_t size)
{
    return count >= size && std::memcmp(bytes, prefix, size) == 0;
}

// The byte-order marks of UTF-16 and UTF-32. FF FE 00 00 is UTF-32LE's,
// though it starts with UTF-16LE's: the longer one is tried first.
struct EncodingMark {
    unsigned char bytes[4];
    std::size_t size;
    TextEncoding encoding;
};

constexpr EncodingMark encoding_marks[] = {
    {{0xFF, 0xFE, 0x00, 0x00}, 4, TextEncoding::utf32le},
    {{0x00, 0x00, 0xFE, 0xFF}, 4, TextEncoding::utf32be},
    {{0xFF, 0xFE}, 2, TextEncoding::utf16le},
    {{0xFE, 0xFF}, 2, TextEncoding::utf16be},
};

// A '|' in each encoding, as a text of lines that open with one starts.
constexpr EncodingMark encoded_separators[] = {
    {{0x7C, 0x00, 0x00, 0x00}, 4, TextEncoding::utf32le},
    {{0x00, 0x00, 0x00, 0x7C}, 4, TextEncoding::utf32be},
    {{0x7C, 0x00}, 2, TextEncoding::utf16le},
    {{0x00, 0x7C}, 2, TextEncoding::utf16be},
};

// UTF-16 and UTF-32 give most characters of a text like this one zero
// bytes, which UTF-8 text holds none of: at least one in eight bytes
// confirms what the first bytes say.
bool holds_many_zero_bytes(const unsigned char* bytes, std::size_t count)
{
    std::size_t zeros = 0;
    for (std::size_t i = 0; i < count; ++i)
        zeros += bytes[i] == 0 ? 1 : 0;
    return zeros * 8 >= count;
}

void judge_encoding(TextShape& shape, const unsigned char* bytes, std::size_t count)
{
    for (const EncodingMark& mark : encoding_marks) {
        if (starts_with(bytes, count, mark.bytes, mark.size)) {
            shape.encoding = mark.encoding;
            shape.encoding_marked = true;
            return;
        }
    }
    for (const EncodingMark& separator : encoded_separators) {
        if (starts_with(bytes, count, separator.bytes, separator.size) &&
            holds_many_zero_bytes(bytes, count)) {
            shape.encoding = separator.encoding;
            return;
        }
    }
}

bool is_line_end(unsigned char byte)
{
    return byte == text::carriage_return || byte == text::line_feed;
}

// One record's columns as a reader takes them, in the raw bytes: the
// separator search, then five columns each ended by a separator.
struct RecordColumns {
    const unsigned char* columns[field_count];
    std::size_t lengths[field_count];
    std::size_t end;  // just after the closing separator
};

bool next_record_columns(
    const unsigned char* bytes, std::size_t count, std::size_t& at, RecordColumns& record)
{
    const void* opening = std::memchr(bytes + at, text::separator, count - at);
    if (opening == nullptr)
        return false;
    std::size_t from = static_cast<std::size_t>(static_cast<const unsigned char*>(opening) - bytes) + 1;
    for (std::size_t k = 0; k < field_count; ++k) {
        const void* separator = std::memchr(bytes + from, text::separator, count - from);
        if (separator == nullptr)
            return false;
        const std::size_t end =
            static_cast<std::size_t>(static_cast<const unsigned char*>(separator) - bytes);
        record.columns[k] = bytes + from;
        record.lengths[k] = end - from;
        from = end + 1;
    }
    record.end = from;
    at = from;
    return true;
}

// Whether at least two whole lines open with a separator, and every whole
// line but a blank one holds exactly field_count separators: one short of
// a line a dump writes, as when the empty column after the last separator
// was dropped. A spreadsheet writes a value's line break as a row of its
// own, padded with separators to the same count, and it need not open with
// one. A dump's own text never has that shape: each record's lines hold
// six separators in all, so its lines cannot all hold five, but for a
// value that holds a separator, which dump reports.
bool judge_no_line_closed(const unsigned char* bytes, std::size_t count)
{
    std::size_t open_lines = 0;
    std::size_t i = starts_with(bytes, count, utf8_mark, sizeof utf8_mark) ? sizeof utf8_mark : 0;
    while (i < count) {
        std::size_t end = i;
        std::size_t separators = 0;
        for (; end < count && !is_line_end(bytes[end]); ++end)
            separators += bytes[end] == text::separator ? 1 : 0;
        if (end == count)
            break;  // a line not whole yet
        if (end > i) {
            if (separators != field_count)
                return false;
            open_lines += bytes[i] == text::separator ? 1 : 0;
        }
        i = end + 1;
    }
    return open_lines >= 2;
}

}  // namespace

TextShape judge_text_shape(const RecordLayout& layout, const unsigned char* bytes, std::size_t count)
{
    TextShape shape;
    judge_encoding(shape, bytes, count);
    if (shape.encoding != TextEncoding::utf8)
        return shape;
    std::size_t at = 0;
    RecordColumns first{};
    if (next_record_columns(bytes, count, at, first))
        shape.line_ends = line_ends_at(bytes, count, first.end, false);
    shape.code_page_save = judge_code_page_save(layout, bytes, count);
    shape.no_line_closed = judge_no_line_closed(bytes, count);
    return shape;
}

const char* encoding_name(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::utf16le:
        return "UTF-16LE";
    case TextEncoding::utf16be:
        return "UTF-16BE";
    case TextEncoding::utf32le:
        return "UTF-32LE";
    case TextEncoding::utf32be:
        return "UTF-32BE";
    case TextEncoding::utf8:
        break;
    }
    return "UTF-8";
}

WholeTextNote whole_text_note(const TextShape& shape, const unsigned char* bytes, std::size_t count)
{
    WholeTextNote note;
    ReportLine& line = note.line;
    if (shape.encoding != TextEncoding::utf8) {
        const std::size_t shown =
            shape.encoding == TextEncoding::utf32le || shape.encoding == TextEncoding::utf32be ? 4 : 2;
        note.cause = ReportCause::encoding;
        note.refused = shape.encoding_marked;
        add_text(line, "the text starts with ");
        add_hex(line, bytes, count < shown ? count : shown);
        if (shape.encoding_marked) {
            add_text(line, ", the byte-order mark of ");
            add_text(line, encoding_name(shape.encoding));
            add_text(line,
                ": it is not UTF-8 text and cannot be packed, so no record is written; "
                "save it as UTF-8 and pack it again");
        } else {
            add_text(line, ", a '|' in ");
            add_text(line, encoding_name(shape.encoding));
            add_text(line,
                ": it is not UTF-8 text, and the records packed from it are not those it shows; "
                "save it as UTF-8 and pack it again");
        }
        return note;
    }
    if (shape.code_page_save != 0) {
        note.cause = ReportCause::code_page;
        add_text(line, "the text is not UTF-8: its columns read as code page ");
        add_number(line, shape.code_page_save);
        add_text(line, ", as an \"ANSI\" save on ");
        add_text(line, code_page_of(shape.code_page_save)->language);
        add_text(line, " Windows writes");
        add_text(line, "; save it as UTF-8 and pack it again");
        return note;
    }
    if (shape.no_line_closed) {
        note.cause = ReportCause::line_ends;
        add_text(line,
            "every line of the text lacks its closing '|', as a spreadsheet's export writes when it drops "
            "the empty last column: each line's last column runs on into the next line, and the records "
            "after the first are read out of step; keep the empty last column (a '|' at the end of each "
            "line) and pack it again");
    }
    return note;
}

}  // namespace bitext
