#include "pack/text_shape.h"

#include <cstring>

#include "codepage/code_pages.h"
#include "codepage/codepage.h"
#include "codepage/utf8.h"
#include "layouts/interchange_text.h"
#include "pack/language_columns.h"

namespace bitext {
namespace {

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

// The code unit at place k of a text in UTF-16 or UTF-32 of that byte
// order, or -1 past its end.
long unit_at(TextEncoding encoding, const unsigned char* bytes, std::size_t count, std::size_t k)
{
    const std::size_t size = encoding == TextEncoding::utf32le || encoding == TextEncoding::utf32be ? 4 : 2;
    if ((k + 1) * size > count)
        return -1;
    const unsigned char* const at = bytes + k * size;
    unsigned long unit = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const bool little = encoding == TextEncoding::utf16le || encoding == TextEncoding::utf32le;
        unit |= static_cast<unsigned long>(at[little ? i : size - 1 - i]) << (8 * i);
    }
    return static_cast<long>(unit);
}

// Whether a text in UTF-16 or UTF-32, read so, starts as a dump's line:
// '|', a flag digit, '|', and its other separators before its line end.
bool starts_as_dump_line(TextEncoding encoding, const unsigned char* bytes, std::size_t count)
{
    if (unit_at(encoding, bytes, count, 0) != text::separator ||
        (unit_at(encoding, bytes, count, 1) != text::flag_clear &&
            unit_at(encoding, bytes, count, 1) != text::flag_set) ||
        unit_at(encoding, bytes, count, 2) != text::separator)
        return false;
    std::size_t separators = 2;
    for (std::size_t k = 3;; ++k) {
        const long unit = unit_at(encoding, bytes, count, k);
        if (unit < 0 || unit == text::carriage_return || unit == text::line_feed)
            return separators > field_count;
        separators += unit == text::separator ? 1 : 0;
    }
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
            shape.dump_shaped = starts_as_dump_line(separator.encoding, bytes, count);
            return;
        }
    }
}

// The leading bytes of the kinds of file that are no text, and what each
// is and what to do with it, in words.
struct FileSignature {
    unsigned char bytes[6];
    std::size_t size;
    const char* words;
};

constexpr FileSignature file_signatures[] = {
    {{0x1F, 0x8B}, 2, "it is compressed with gzip: unpack it with gunzip and pack the text"},
    {{'B', 'Z', 'h'}, 3, "it is compressed with bzip2: unpack it with bunzip2 and pack the text"},
    {{0xFD, '7', 'z', 'X', 'Z', 0x00}, 6, "it is compressed with xz: unpack it with unxz and pack the text"},
    {{0x28, 0xB5, 0x2F, 0xFD}, 4, "it is compressed with zstd: unpack it with unzstd and pack the text"},
    {{'P', 'K', 0x03, 0x04}, 4, "it is a zip archive: unpack it with unzip and pack the text"},
    {{0x7F, 'E', 'L', 'F'}, 4, "it is a program (an ELF executable), not the text of a table"},
    {{'M', 'Z'}, 2, "it is a Windows program (MZ), not the text of a table"},
};

// The words for a text in UTF-16 without its byte-order mark.
constexpr const char* utf16_words =
    "every other byte is a NUL, as in UTF-16 text: save it as UTF-8 and pack it again";

// Whether the input is certainly no text: it starts neither with the
// byte-order mark, nor with '|', nor with a line end, as every text a dump
// or a user writes does, and it holds a NUL in its first bytes, which no
// text does. What it then most likely is: a file of a kind with a
// signature, UTF-16 (every other byte a NUL), or else a table of records.
void judge_no_text(TextShape& shape, const unsigned char* bytes, std::size_t count)
{
    if (count == 0 || bytes[0] == text::byte_order_mark[0] || bytes[0] == text::separator ||
        text::is_line_end(bytes[0]))
        return;
    const void* const nul = std::memchr(bytes, 0, count);
    if (nul == nullptr)
        return;
    shape.no_text = true;
    shape.first_nul = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - bytes);
    for (const FileSignature& signature : file_signatures) {
        if (starts_with(bytes, count, signature.bytes, signature.size)) {
            shape.no_text_words = signature.words;
            return;
        }
    }
    std::size_t odd_nuls = 0;
    std::size_t even_nuls = 0;
    for (std::size_t i = 0; i < count; ++i)
        (i % 2 == 0 ? even_nuls : odd_nuls) += bytes[i] == 0 ? 1 : 0;
    // NULs on one side of nearly every pair, and hardly any on the other.
    const std::size_t pairs = count / 2;
    const bool low_zero = 8 * even_nuls >= 7 * pairs && 8 * odd_nuls <= pairs;
    const bool high_zero = 8 * odd_nuls >= 7 * pairs && 8 * even_nuls <= pairs;
    if (pairs >= 4 && (low_zero || high_zero))
        shape.no_text_words = utf16_words;
}

// Where the first record ends in the raw bytes, as a reader takes it: just
// after the separator that closes its last column, once the search has
// found the one that opens it; 0 when the bytes end before it.
std::size_t first_record_end(const unsigned char* bytes, std::size_t count)
{
    std::size_t from = 0;
    for (std::size_t k = 0; k <= field_count; ++k) {
        const void* const separator = std::memchr(bytes + from, text::separator, count - from);
        if (separator == nullptr)
            return 0;
        from = static_cast<std::size_t>(static_cast<const unsigned char*>(separator) - bytes) + 1;
    }
    return from;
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
    bool every_line_short = true;
    std::size_t open_lines = 0;
    for_each_whole_line(bytes, count, [&](const unsigned char* from, const unsigned char* to) {
        if (from == to)
            return true;
        std::size_t separators = 0;
        for (const unsigned char* at = from; at < to; ++at)
            separators += *at == text::separator ? 1 : 0;
        every_line_short = separators == field_count;
        open_lines += *from == text::separator ? 1 : 0;
        return every_line_short;
    });
    return every_line_short && open_lines >= 2;
}

}  // namespace

TextShape judge_text_shape(const RecordLayout& layout, const unsigned char* bytes, std::size_t count)
{
    TextShape shape;
    judge_encoding(shape, bytes, count);
    if (shape.encoding != TextEncoding::utf8)
        return shape;
    const std::size_t first_end = first_record_end(bytes, count);
    if (first_end != 0)
        shape.line_ends = line_ends_at(bytes, count, first_end, false);
    judge_no_text(shape, bytes, count);
    if (shape.no_text)
        return shape;
    shape.code_page_save = judge_code_page_save(layout, bytes, count);
    if (shape.code_page_save == 0)
        shape.other_layout = judge_other_layout(layout, bytes, count);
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

namespace {

// What to do with an input that is no text, by what it most likely is:
// the words judged for it, or, for a table of records, the tools for the
// layout its length fits.
void add_what_it_is(
    ReportLine& line, const RecordLayout& layout, const TextShape& shape, long long input_size)
{
    if (shape.no_text_words != nullptr) {
        add_text(line, shape.no_text_words);
        return;
    }
    // The layout whose table the input most likely is: this one, unless
    // its length, where it is known, is a whole number of another's records
    // and not of this one's.
    const RecordLayout* const other =
        input_size > 0 ? layout_of_length(layout, static_cast<unsigned long long>(input_size)) : nullptr;
    const RecordLayout& table = other != nullptr ? *other : layout;
    add_text(line, "is it a table of ");
    add_number(line, table.record_size);
    add_text(line, "-byte records? dump");
    add_number(line, table.record_size);
    add_text(line, " turns one into the text that pack");
    add_number(line, table.record_size);
    add_text(line, " reads");
}

// "the Japanese column (ja_text) holds Korean text and the Korean column
// (ko_text) Japanese text": the language columns of `layout` and what
// stands in them, as `other` has them.
void add_columns_swapped(ReportLine& line, const RecordLayout& layout, const RecordLayout& other)
{
    bool first = true;
    for (std::size_t k = 0; k < field_count; ++k) {
        const FieldSpec& field = layout.fields[k];
        if (field.kind != FieldKind::code_page_text || other.fields[k].code_page == field.code_page)
            continue;
        add_text(line, first ? "the " : " and the ");
        add_text(line, code_page_of(field.code_page)->language);
        add_text(line, " column (");
        add_text(line, field_name_text(field.name));
        add_text(line, first ? ") holds " : ") ");
        add_text(line, code_page_of(other.fields[k].code_page)->language);
        add_text(line, " text");
        first = false;
    }
}

}  // namespace

WholeTextNote whole_text_note(const RecordLayout& layout, const TextShape& shape, const unsigned char* bytes,
    std::size_t count, long long input_size)
{
    WholeTextNote note;
    ReportLine& line = note.line;
    if (shape.encoding != TextEncoding::utf8) {
        const std::size_t shown =
            shape.encoding == TextEncoding::utf32le || shape.encoding == TextEncoding::utf32be ? 4 : 2;
        note.cause = ReportCause::encoding;
        note.refused = shape.encoding_marked || shape.dump_shaped;
        add_text(line, "the text starts with ");
        add_hex(line, bytes, count < shown ? count : shown);
        if (shape.encoding_marked) {
            add_text(line, ", the byte-order mark of ");
            add_text(line, encoding_name(shape.encoding));
            add_text(line,
                ": it is not UTF-8 text and cannot be packed, so no record is written; "
                "save it as UTF-8 and pack it again");
        } else if (shape.dump_shaped) {
            add_text(line, ", a '|' in ");
            add_text(line, encoding_name(shape.encoding));
            add_text(line, ", and reads as the lines of a dump in ");
            add_text(line, encoding_name(shape.encoding));
            add_text(line,
                " without its byte-order mark: it is not UTF-8 text and cannot be packed, so no record is "
                "written; save it as UTF-8 and pack it again");
        } else {
            add_text(line, ", a '|' in ");
            add_text(line, encoding_name(shape.encoding));
            add_text(line,
                ": it is not UTF-8 text, and the records packed from it are not those it shows; "
                "save it as UTF-8 and pack it again");
        }
        return note;
    }
    if (shape.no_text) {
        note.cause = ReportCause::encoding;
        note.refused = true;
        add_text(line, "the input is no text: it starts with ");
        add_hex(line, bytes, count < 4 ? count : 4);
        add_text(line, " and holds a NUL byte at byte ");
        add_number(line, shape.first_nul + 1);
        add_text(line, ", which interchange text never does, so no record is written; ");
        add_what_it_is(line, layout, shape, input_size);
        return note;
    }
    if (shape.other_layout != nullptr) {
        note.cause = ReportCause::language_columns;
        add_text(line, "on most lines ");
        add_columns_swapped(line, layout, *shape.other_layout);
        add_text(line, ", as the text of ");
        add_number(line, shape.other_layout->record_size);
        add_text(line, "-byte records has them: is it a text for pack");
        add_number(line, shape.other_layout->record_size);
        add_text(line, "? Here its language columns do not come back, and their lines are left out");
        return note;
    }
    if (shape.code_page_save != 0) {
        note.cause = ReportCause::language_columns;
        add_text(line, "the text is not UTF-8: its columns read as code page ");
        add_number(line, shape.code_page_save);
        add_text(line, ", as an \"ANSI\" save on ");
        add_text(line, code_page_of(shape.code_page_save)->language);
        add_text(line, " Windows writes");
        add_text(line, "; save it as UTF-8 (iconv -f CP");
        add_number(line, shape.code_page_save);
        add_text(line, " -t UTF-8) and pack it again");
        return note;
    }
    if (shape.no_line_closed) {
        note.cause = ReportCause::line_ends;
        add_text(line,
            "every line of the text lacks its closing '|', as a spreadsheet's export writes when it drops "
            "the empty last column: each line's last column runs on into the next line, and the records "
            "after the first are read out of step; a spreadsheet such as LibreOffice Calc always drops it, "
            "and writes a value's line break as a row of its own, so edit the dump in a text editor, or "
            "add the '|' at each line's end (sed 's/$/|/') where no value holds a line break, and pack it "
            "again");
    }
    return note;
}

}  // namespace bitext
