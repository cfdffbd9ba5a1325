// What pack must make of a text, found by a plain reading of the format
// that shares nothing with pack/: whether pack refuses the text for
// certain, the lines a reader finds in it, the records those lines give
// byte for byte, the records that do not read back, and whether text
// follows the last line. Only the conversion layer is shared, through its
// whole-text conversions. The pack fuzz target holds pack to it, and the
// report's reference reads the text with it.
#ifndef BITEXT_TESTS_PACK_MODEL_H
#define BITEXT_TESTS_PACK_MODEL_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "codepage/codepage.h"
#include "layouts/record_layout.h"
#include "streams/byte_streams.h"
#include "tests/sound_fields.h"

namespace bitext::testing {

// ---- the text pack refuses for certain ----

// How many bytes at the start of a text of `size` bytes pack judges the
// whole text by: its first 4 KiB, or as many as its input buffer holds
// when that is less (a build with a small buffer).
inline std::size_t bytes_judged(std::size_t size)
{
    return std::min({size, std::size_t{4096}, input_buffer_size});
}

inline bool starts_with(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The byte-order marks of UTF-16 and UTF-32 (UTF-32LE's starts with
// UTF-16LE's, so it needs no row of its own).
inline bool starts_with_a_wide_mark(const std::string& text)
{
    for (const std::string& mark :
        {std::string("\xFF\xFE"), std::string("\xFE\xFF"), std::string("\0\0\xFE\xFF", 4)})
        if (starts_with(text, mark))
            return true;
    return false;
}

// A form of UTF-16 or UTF-32: the bytes of a unit, and their order.
struct WideForm {
    std::size_t unit_bytes;
    bool low_byte_first;
};

// In the order they are tried: the longer units first, since "|" in
// UTF-32LE starts as "|" in UTF-16LE does.
inline constexpr WideForm wide_forms[] = {{4, true}, {4, false}, {2, true}, {2, false}};

// Unit `k` of `bytes` read in `form` (there must be that many).
inline unsigned long wide_unit(const std::string& bytes, std::size_t k, const WideForm& form)
{
    unsigned long unit = 0;
    for (std::size_t i = 0; i < form.unit_bytes; ++i) {
        const std::size_t at = k * form.unit_bytes + (form.low_byte_first ? form.unit_bytes - 1 - i : i);
        unit = unit << 8 | static_cast<unsigned char>(bytes[at]);
    }
    return unit;
}

// The form of UTF-16 or UTF-32 without a mark that the judged bytes are
// taken for, or nullptr: their first unit is a '|', and one byte in eight
// at least is zero, which a UTF-8 text of this kind never has.
inline const WideForm* unmarked_wide_form(const std::string& judged)
{
    const auto zeros = static_cast<std::size_t>(std::count(judged.begin(), judged.end(), '\0'));
    if (zeros * 8 < judged.size())
        return nullptr;
    for (const WideForm& form : wide_forms)
        if (judged.size() >= form.unit_bytes && wide_unit(judged, 0, form) == '|')
            return &form;
    return nullptr;
}

// Whether the judged bytes, read in `form`, start as a dump's line does:
// '|', a flag digit, '|', and six separators in all before the first line
// end (or before the judged bytes end).
inline bool reads_as_a_dump_line(const std::string& judged, const WideForm& form)
{
    const std::size_t units = judged.size() / form.unit_bytes;
    if (units < 3 || wide_unit(judged, 0, form) != '|' || wide_unit(judged, 2, form) != '|')
        return false;
    const unsigned long flag = wide_unit(judged, 1, form);
    if (flag != '0' && flag != '1')
        return false;
    std::size_t separators = 0;
    for (std::size_t k = 0; k < units; ++k) {
        const unsigned long unit = wide_unit(judged, k, form);
        if (unit == '\r' || unit == '\n')
            break;
        separators += unit == '|' ? 1 : 0;
    }
    return separators >= 6;
}

// Whether the judged bytes are no text at all: they open with none of the
// bytes a text opens with (the byte-order mark's first, '|', CR, LF), and
// hold a NUL, which no text does.
inline bool no_text_at_all(const std::string& judged)
{
    if (judged.empty())
        return false;
    const auto first = static_cast<unsigned char>(judged[0]);
    if (first == 0xEF || first == '|' || first == '\r' || first == '\n')
        return false;
    return judged.find('\0') != std::string::npos;
}

// Whether pack must refuse `text` whole: a UTF-16 or UTF-32 byte-order
// mark; else, where its start reads as UTF-16 or UTF-32 without one, a
// start that reads there as a dump's line; else no text at all.
inline bool refused_for_certain(const std::string& text)
{
    const std::string judged = text.substr(0, bytes_judged(text.size()));
    if (starts_with_a_wide_mark(judged))
        return true;
    if (const WideForm* const form = unmarked_wide_form(judged))
        return reads_as_a_dump_line(judged, *form);
    return no_text_at_all(judged);
}

// ---- the lines of a text ----

// One line of a text as a reader takes it: its five columns, CR LF read as
// LF, and whether text other than line ends and byte-order marks stood
// before it, or the input ended inside it.
struct LineRead {
    std::array<std::string, field_count> columns;
    bool text_before = false;
    bool input_ended = false;
};

struct TextRead {
    std::vector<LineRead> lines;
    bool text_after_last_line = false;
    bool refused = false;  // pack reads none of it (refused_for_certain)
};

// CR LF read as LF; a CR alone stays a CR, and 0x1A is data.
inline std::string with_crlf_as_lf(const std::string& text)
{
    std::string read;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        read += text[i];
    }
    return read;
}

// The lines of `input`: each begins at the next separator, and its five
// columns each run up to the separator after them; the end of the input
// ends the line and its column.
inline TextRead read_for_reference(const std::string& input)
{
    TextRead read;
    if (refused_for_certain(input)) {
        read.refused = true;
        return read;
    }
    const std::string text = with_crlf_as_lf(input);
    const std::string mark = "\xEF\xBB\xBF";
    std::size_t i = 0;
    for (;;) {
        // Line ends, and byte-order marks before any other text since the
        // last record, are passed over in silence.
        bool passed = false;
        while (i < text.size() && text[i] != '|') {
            if (text[i] == '\n' || text[i] == '\r') {
                ++i;
            } else if (!passed && text.compare(i, mark.size(), mark) == 0) {
                i += mark.size();
            } else {
                passed = true;
                ++i;
            }
        }
        if (i == text.size()) {
            read.text_after_last_line = passed;
            return read;
        }
        ++i;
        LineRead line;
        line.text_before = passed;
        for (std::string& column : line.columns) {
            const std::size_t end = text.find('|', i);
            if (end == std::string::npos) {
                column = text.substr(i);
                i = text.size();
                line.input_ended = true;
                break;
            }
            column = text.substr(i, end - i);
            i = end + 1;
        }
        read.lines.push_back(line);
    }
}

// ---- the records of the lines ----

// The flag byte of a flag column: its first byte minus '0', 0 for an empty
// column; the bytes after the first are dropped.
inline unsigned char flag_byte_of(const std::string& column)
{
    return column.empty() ? 0 : static_cast<unsigned char>(static_cast<unsigned char>(column[0]) - '0');
}

// A language column's text in the field's code page: the column up to its
// first NUL, converted whole; empty when the conversion gives nothing.
inline std::string code_page_text_of(const std::string& column, unsigned code_page)
{
    const std::string text = column.substr(0, column.find('\0'));
    if (text.empty())
        return {};
    // No UTF-8 byte gives more than two bytes of a code page.
    std::vector<char> converted(2 * text.size() + 2);
    const int result =
        utf8_to_code_page(code_page, text.c_str(), converted.data(), static_cast<int>(converted.size()));
    if (result <= 0)
        return {};
    return std::string(converted.data(), static_cast<std::size_t>(result) - 1);
}

// The longest run of whole characters of `text` (in `code_page`) from its
// start that has at most `room` bytes: a lead byte and the byte after it
// are one character.
inline std::string whole_characters_within(const std::string& text, unsigned code_page, std::size_t room)
{
    std::size_t kept = 0;
    while (kept < text.size()) {
        const bool pair =
            is_lead_byte(code_page, static_cast<unsigned char>(text[kept])) && kept + 1 < text.size();
        const std::size_t next = kept + (pair ? 2 : 1);
        if (next > room)
            break;
        kept = next;
    }
    return text.substr(0, kept);
}

// What a language field holds for its column: the column's text in the
// code page, as many whole characters of it as leave room for the NUL,
// then zero bytes.
inline std::string language_field_of(const std::string& column, const FieldSpec& field)
{
    std::string stored(field.width, '\0');
    const std::string kept =
        whole_characters_within(code_page_text_of(column, field.code_page), field.code_page, field.width - 1);
    stored.replace(0, kept.size(), kept);
    return stored;
}

// The record of one line: cleared, then each column stored in its field.
// The columns after the one the input ended in are empty, and leave their
// fields cleared.
inline std::string record_of_line(const RecordLayout& layout, const LineRead& line)
{
    std::string record(layout.record_size, '\0');
    for (std::size_t k = 0; k < field_count; ++k) {
        const FieldSpec& field = layout.fields[k];
        const std::string& column = line.columns[k];
        switch (field.kind) {
        case FieldKind::flag_byte:
            record[field.offset] = static_cast<char>(flag_byte_of(column));
            break;
        case FieldKind::code_page_text:
            record.replace(field.offset, field.width, language_field_of(column, field));
            break;
        case FieldKind::raw_text:
            record.replace(field.offset, std::min(column.size(), field.width), column, 0, field.width);
            break;
        }
    }
    return record;
}

// ---- which records read back ----

// A field's text as a reader of the record takes it: from the field's
// start to the first NUL, on into the fields after it when it holds none,
// and never past the record's end.
inline std::string field_text_of(const std::string& record, const FieldSpec& field)
{
    const std::size_t nul = record.find('\0', field.offset);
    return record.substr(field.offset, nul == std::string::npos ? std::string::npos : nul - field.offset);
}

// A code-page text in UTF-8, converted whole.
inline std::string utf8_of_code_page_text(const std::string& text, unsigned code_page)
{
    if (text.empty())
        return {};
    // No byte of a code page gives more than three of UTF-8.
    std::vector<char> converted(3 * text.size() + 1);
    const int result =
        code_page_to_utf8(code_page, text.c_str(), converted.data(), static_cast<int>(converted.size()));
    if (result <= 0)
        return {};
    return std::string(converted.data(), static_cast<std::size_t>(result) - 1);
}

// The column a dump writes for a field of `record`, as a reader reads it
// again (CR LF as LF, which gives back each LF that dump writes as CR
// LF): the flag's digit, a language field's text in UTF-8, a raw field's
// text.
inline std::string column_dumped_for(const std::string& record, const FieldSpec& field)
{
    switch (field.kind) {
    case FieldKind::flag_byte:
        return record[field.offset] != 0 ? "1" : "0";
    case FieldKind::code_page_text:
        return utf8_of_code_page_text(field_text_of(record, field), field.code_page);
    case FieldKind::raw_text:
        break;
    }
    return field_text_of(record, field);
}

// Whether a line's record gives it back: the input did not end in the
// line, and each field gives back its column.
inline bool record_reads_back(const RecordLayout& layout, const std::string& record, const LineRead& line)
{
    if (line.input_ended)
        return false;
    for (std::size_t k = 0; k < field_count; ++k)
        if (column_dumped_for(record, layout.fields[k]) != line.columns[k])
            return false;
    return true;
}

// ---- the whole text ----

struct ModelPacking {
    bool refused = false;
    std::string records;                     // one record for each line, in order
    std::vector<std::size_t> not_read_back;  // the records, from 0, that do not give back their line
    bool text_after_last_line = false;
};

// What pack must make of `text` with `layout`: nothing, where it refuses
// the text; else a record for each line, and which of them do not read
// back.
inline ModelPacking pack_by_model(const RecordLayout& layout, const std::string& text)
{
    const TextRead read = read_for_reference(text);
    ModelPacking packed;
    packed.refused = read.refused;
    packed.text_after_last_line = read.text_after_last_line;
    for (std::size_t k = 0; k < read.lines.size(); ++k) {
        const std::string record = record_of_line(layout, read.lines[k]);
        if (!record_reads_back(layout, record, read.lines[k]))
            packed.not_read_back.push_back(k);
        packed.records += record;
    }
    return packed;
}

}  // namespace bitext::testing

#endif
