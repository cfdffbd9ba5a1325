#include "pack/language_columns.h"

#include "codepage/code_pages.h"
#include "codepage/table_lookup.h"
#include "codepage/utf8.h"
#include "layouts/interchange_text.h"
#include "pack/character_hints.h"
#include "pack/text_shape.h"

namespace bitext {
namespace {

bool is_ascii(const unsigned char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (bytes[i] >= 0x80)
            return false;
    return true;
}

// One line of the text, cut into columns at its separators: as bytes, or as
// a code page's text, where a byte 0x7C may be the second byte of a
// character and no separator.
struct LineColumns {
    static constexpr std::size_t at_most = field_count + 1;
    const unsigned char* starts[at_most];
    std::size_t lengths[at_most];
    std::size_t count;  // columns closed by a separator, the flag column first
};

// The columns of the line [from, to) that opens with a separator, read as
// the text of `table` (nullptr: as bytes), up to at_most of them.
LineColumns columns_of_line(const unsigned char* from, const unsigned char* to, const CodePageTable* table)
{
    LineColumns line{};
    const unsigned char* start = from + 1;
    for (const unsigned char* at = start; at < to && line.count < LineColumns::at_most;) {
        if (table != nullptr && table->lead_span[*at] != 0 && at + 1 < to) {
            at += 2;
            continue;
        }
        if (*at == text::separator) {
            line.starts[line.count] = start;
            line.lengths[line.count++] = static_cast<std::size_t>(at - start);
            start = at + 1;
        }
        ++at;
    }
    return line;
}

// Calls visit(from, to) for each whole line of the bytes that opens with a
// separator: a record's line, not a line that a line break in a value
// began, nor a spreadsheet's row for one.
template <typename Visit>
void for_each_record_line(const unsigned char* bytes, std::size_t count, Visit visit)
{
    for_each_whole_line(bytes, count, [&visit](const unsigned char* from, const unsigned char* to) {
        if (from != to && *from == text::separator)
            visit(from, to);
        return true;
    });
}

// Whether the language columns of the record lines are not UTF-8, taken as
// bytes: at least two of them are not, and more of those that are not
// ASCII are not UTF-8 than are (a code page's text is now and then
// well-formed UTF-8 by chance). A dump's own text is UTF-8 in every
// language column.
bool language_columns_are_not_utf8(const RecordLayout& layout, const unsigned char* bytes, std::size_t count)
{
    std::size_t not_utf8 = 0;
    std::size_t utf8 = 0;
    for_each_record_line(bytes, count, [&](const unsigned char* from, const unsigned char* to) {
        const LineColumns line = columns_of_line(from, to, nullptr);
        if (line.count < field_count)
            return;
        for (std::size_t k = 0; k < field_count; ++k) {
            if (layout.fields[k].kind != FieldKind::code_page_text ||
                is_ascii(line.starts[k], line.lengths[k]))
                continue;
            if (utf8_well_formed_prefix(line.starts[k], line.lengths[k]) == line.lengths[k])
                ++utf8;
            else
                ++not_utf8;
        }
    });
    return not_utf8 >= 2 && not_utf8 > utf8;
}

// How well the language columns read as a code page's text.
struct Reading {
    bool well = true;         // every column not ASCII decodes exactly
    std::size_t letters = 0;  // characters of the code page's language, each of two bytes
    std::size_t columns = 0;  // columns not ASCII
};

// A column, read as the text of `code_page`: whether each of its characters
// is defined and comes back, and how many are letters of its language. A
// letter written in one byte (half-width katakana) is no evidence: the same
// bytes are a character of two bytes in another code page (Hangul).
void read_column(const CodePage& code_page, const unsigned char* column, std::size_t length, Reading& reading)
{
    ++reading.columns;
    const CodePageTable& table = *code_page.table;
    for (std::size_t i = 0; i < length && reading.well;) {
        const unsigned byte = column[i];
        if (byte == 0) {
            reading.well = false;
            return;
        }
        unsigned unit = 0;
        unsigned code = byte;
        std::size_t size = 1;
        if (table.lead_span[byte] != 0) {
            if (i + 1 == length || column[i + 1] == 0) {
                reading.well = false;  // a character cut in half
                return;
            }
            code = byte << 8 | column[i + 1];
            unit = decode_pair(table, byte, column[i + 1]);
            size = 2;
        } else {
            unit = table.single_bytes[byte];
        }
        // Defined, and exact: the unit's code is these bytes.
        if (code_of_unit(table, unit) != code) {
            reading.well = false;
            return;
        }
        reading.letters += size == 2 && is_letter_of(code_page, unit) ? 1 : 0;
        i += size;
    }
}

}  // namespace

unsigned judge_code_page_save(const RecordLayout& layout, const unsigned char* bytes, std::size_t count)
{
    // Mostly all of it is UTF-8, but for a character its end may cut:
    // nothing to look at column by column.
    if (count - utf8_well_formed_prefix(bytes, count) < 4 ||
        !language_columns_are_not_utf8(layout, bytes, count))
        return 0;
    // Each code page reads the record lines as its own text, a byte 0x7C
    // after a lead byte being no separator; the one whose reading is well
    // formed throughout and holds the most letters of its language.
    Reading readings[code_page_count];
    for (std::size_t c = 0; c < code_page_count; ++c) {
        const CodePage& code_page = code_pages[c];
        Reading& reading = readings[c];
        for_each_record_line(bytes, count, [&](const unsigned char* from, const unsigned char* to) {
            const LineColumns line = columns_of_line(from, to, code_page.table);
            if (!reading.well || line.count < field_count)
                return;
            for (std::size_t k = 0; k < field_count; ++k)
                if (layout.fields[k].kind == FieldKind::code_page_text &&
                    !is_ascii(line.starts[k], line.lengths[k]))
                    read_column(code_page, line.starts[k], line.lengths[k], reading);
        });
    }
    std::size_t best = code_page_count;
    for (std::size_t c = 0; c < code_page_count; ++c) {
        const Reading& reading = readings[c];
        if (!reading.well || reading.columns == 0)
            continue;
        if (best == code_page_count || reading.letters > readings[best].letters)
            best = c;
    }
    if (best == code_page_count)
        return 0;
    // On a tie, the code page of the first language field, if it is among
    // those that tie.
    for (const FieldSpec& field : layout.fields) {
        if (field.kind != FieldKind::code_page_text)
            continue;
        const std::size_t place = code_page_index(field.code_page);
        if (place < code_page_count && readings[place].well && readings[place].columns > 0 &&
            readings[place].letters == readings[best].letters)
            return field.code_page;
        break;
    }
    return code_pages[best].number;
}

namespace {

// The code page of the registry whose language a UTF-8 column's letters are
// of: the one whose letters it holds and no other's, or nullptr.
const CodePage* language_of_column(const unsigned char* utf8, std::size_t length)
{
    std::size_t letters[code_page_count] = {};
    for (std::size_t i = 0; i < length;) {
        const std::size_t size = whole_utf8_character(utf8 + i, length - i);
        if (size == 0)
            return nullptr;  // not UTF-8
        const char32_t c = code_point_of(utf8 + i, size);
        for (std::size_t k = 0; k < code_page_count; ++k)
            letters[k] += is_letter_of(code_pages[k], c) ? 1 : 0;
        i += size;
    }
    const CodePage* found = nullptr;
    for (std::size_t k = 0; k < code_page_count; ++k) {
        if (letters[k] == 0)
            continue;
        if (found != nullptr)
            return nullptr;  // letters of two languages
        found = &code_pages[k];
    }
    return found;
}

// Whether a UTF-8 column holds a character that the code page cannot take
// exactly: the column does not come back.
bool column_loses_in(const CodePage& code_page, const unsigned char* utf8, std::size_t length)
{
    for (std::size_t i = 0; i < length;) {
        const std::size_t size = whole_utf8_character(utf8 + i, length - i);
        if (size == 0)
            return true;
        if (size > 1 && !has_exact_code(code_point_of(utf8 + i, size), code_page.number))
            return true;
        i += size;
    }
    return false;
}

// Whether every language column of the line that holds letters of one
// language holds those of the code page that `order` has in its place.
bool columns_follow(const RecordLayout& order, const unsigned* languages)
{
    for (std::size_t k = 0; k < field_count; ++k)
        if (languages[k] != 0 && order.fields[k].code_page != languages[k])
            return false;
    return true;
}

}  // namespace

const RecordLayout* judge_other_layout(
    const RecordLayout& layout, const unsigned char* bytes, std::size_t count)
{
    std::size_t lines = 0;  // lines whose language columns hold letters of a language
    std::size_t following[layout_count] = {};
    for_each_record_line(bytes, count, [&](const unsigned char* from, const unsigned char* to) {
        const LineColumns line = columns_of_line(from, to, nullptr);
        if (line.count < field_count)
            return;
        unsigned languages[field_count] = {};
        bool any = false;
        for (std::size_t k = 0; k < field_count; ++k) {
            if (layout.fields[k].kind != FieldKind::code_page_text)
                continue;
            const CodePage* const language = language_of_column(line.starts[k], line.lengths[k]);
            languages[k] = language != nullptr ? language->number : 0;
            any = any || language != nullptr;
        }
        if (!any)
            return;
        ++lines;
        // Only a line that loses here is evidence: a Korean column of kana,
        // say, comes back, and is no mistake to name.
        bool loses = false;
        for (std::size_t k = 0; k < field_count && !loses; ++k)
            loses = languages[k] != 0 && languages[k] != layout.fields[k].code_page &&
                column_loses_in(*code_page_of(layout.fields[k].code_page), line.starts[k], line.lengths[k]);
        if (!loses)
            return;
        for (std::size_t m = 0; m < layout_count; ++m)
            following[m] += columns_follow(record_layouts[m], languages) ? 1 : 0;
    });
    for (std::size_t m = 0; m < layout_count; ++m) {
        const RecordLayout& other = record_layouts[m];
        // Another order than this layout's, on at least two lines and most.
        if (&other == &layout || following[m] < 2 || 2 * following[m] <= lines)
            continue;
        bool same_order = true;
        for (std::size_t k = 0; k < field_count; ++k)
            same_order = same_order && other.fields[k].code_page == layout.fields[k].code_page;
        if (!same_order)
            return &other;
    }
    return nullptr;
}

}  // namespace bitext
