#include "dump/dump_report.h"

#include <cstring>

#include "codepage/codepage.h"
#include "layouts/interchange_text.h"
#include "report/character_round_trip.h"

namespace bitext {
namespace {

// Whether `byte` is a lead byte of the code page: it takes the byte after
// it into one character.
bool is_lead_byte(unsigned code_page, unsigned char byte)
{
    // One unit for the two bytes means that `byte` took the 'A' with it; a byte that stands alone
    // leaves 'A' to give a second unit.
    const char probe[2] = {static_cast<char>(byte), 'A'};
    char16_t units[2];
    return multi_byte_to_wide_char(code_page, 0, probe, 2, units, 2) == 1;
}

// The code point of the first character of a UTF-8 text.
char32_t first_code_point(const CharacterText& utf8)
{
    // An empty text, or one that does not start with a whole character, gives U+FFFD, so callers
    // can compare the result without a check.
    const std::size_t length = utf8.size == 0 ? 0 : whole_utf8_character(utf8.bytes, utf8.size);
    return length == 0 ? 0xFFFD : code_point_of(utf8.bytes, length);
}

void add_character(ReportLine& line, const CharacterText& utf8)
{
    add_code_point(line, first_code_point(utf8));
    add_text(line, " ");
    add_excerpt(line, utf8.bytes, utf8.size);
}

// The first character of a language text that does not come back, in
// words; false when every character does.
bool describe_first_inexact_character(ReportLine& line, const FieldSpec& field, ByteView text)
{
    const unsigned code_page = field.code_page;
    const unsigned char lone_lead = 0x81;  // a lead byte in both code pages
    const CharacterText no_character = convert_character(code_page, CharacterFrom::code_page, &lone_lead, 1);
    for (std::size_t i = 0; i < text.size();) {
        const bool lead = is_lead_byte(code_page, text[i]);
        const std::size_t length = lead && i + 1 < text.size() ? 2 : 1;
        // What dump makes of the character, and what pack makes of that.
        const CharacterRoundTrip trip =
            round_trip_character(code_page, CharacterFrom::code_page, text.data() + i, length);
        const CharacterText& dumped = trip.there;
        const CharacterText& packed = trip.back;
        if (comes_back(trip, text.data() + i, length)) {
            i += length;
            continue;
        }
        add_field_name(line, field.name);
        add_text(line, length == 1 ? "byte " : "bytes ");
        add_hex(line, text.data() + i, length);
        if (lead && length == 1) {
            add_text(line, " at the end of the text is half a character: it is dumped as ");
        } else if (dumped.size == no_character.size &&
            std::memcmp(dumped.bytes, no_character.bytes, dumped.size) == 0) {
            add_text(line, length == 1 ? " is" : " are");
            add_text(line, " no character of code page ");
            add_number(line, code_page);
            add_text(line, ": dumped as ");
        } else {
            add_text(line, ", dumped as ");
        }
        add_character(line, dumped);
        add_text(line, length == 1 ? ", and packs back as " : ", pack back as ");
        add_hex(line, packed.bytes, packed.size);
        if (!(lead && length == 1) && first_code_point(dumped) != first_code_point(no_character))
            add_text(line, ", the code the vendor table prefers for it");
        return true;
    }
    return false;
}

// A '|' in a column: the byte it is at, from 1, or 0 when there is none.
std::size_t separator_in(const unsigned char* bytes, std::size_t count)
{
    // The added 1 keeps 0 free for "none": a '|' in the very first byte gives 1.
    const void* found = std::memchr(bytes, text::separator, count);
    return found == nullptr ? 0
                            : static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes) + 1;
}

void describe_separator(ReportLine& line, const FieldSpec& field, std::size_t at)
{
    add_field_name(line, field.name);
    add_text(line, "the value holds '|' (byte ");
    add_number(line, at);
    add_text(line, " of its column), so this line and the lines after it are read out of step");
}

// Bytes after the NUL of a text inside its field that are not zero.
bool describe_bytes_after_text(ReportLine& line, const FieldSpec& field, ByteView record, std::size_t length)
{
    // Starts past the NUL itself, which stands at `length`. With a width of 8 and a text of 3
    // bytes, k runs from 4 to 7, reported as bytes 5 to 8.
    for (std::size_t k = length + 1; k < field.width; ++k) {
        const unsigned char byte = record[field.offset + k];
        if (byte == 0)
            continue;
        add_field_name(line, field.name);
        add_text(line, "the bytes after the text's NUL are not all zero (");
        add_byte_value(line, byte);
        add_text(line, " at byte ");
        add_number(line, k + 1);
        add_text(line, " of the field); they pack back as zeros");
        return true;
    }
    return false;
}

// The test for a missing NUL has to come first, because the search for leftover bytes counts from
// a NUL inside the field.
bool describe_language_field(
    ReportLine& line, const RecordLayout& layout, ByteView record, const FieldSpec& field)
{
    const ByteView text = field_text(layout, record, field);
    if (text.size() >= field.width) {
        add_field_name(line, field.name);
        add_text(line, "the field holds no NUL, so its text runs on past it; it packs back cut to ");
        add_number(line, field.width - 1);
        add_text(line, " bytes at the most");
        return true;
    }
    // The conversion is given no length, so it needs a NUL; the zeroed array supplies one after
    // the copied text.
    unsigned char terminated[max_record_size + 1] = {};
    std::memcpy(terminated, text.data(), text.size());
    char utf8[3 * max_record_size + 1];
    const int decoded = code_page_to_utf8(
        field.code_page, reinterpret_cast<const char*>(terminated), utf8, static_cast<int>(sizeof utf8));
    // The search runs on the converted text because a raw 0x7C may be half of a character, as
    // Shift-JIS allows for a second byte. The count includes the NUL, hence decoded - 1; an empty
    // or failed conversion is not searched.
    const std::size_t at = decoded > 1
        ? separator_in(reinterpret_cast<const unsigned char*>(utf8), static_cast<std::size_t>(decoded - 1))
        : 0;
    if (at != 0) {
        describe_separator(line, field, at);
        return true;
    }
    return describe_first_inexact_character(line, field, text) ||
        describe_bytes_after_text(line, field, record, text.size());
}

bool describe_raw_field(ReportLine& line, const RecordLayout& layout, ByteView record, const FieldSpec& field)
{
    const ByteView text = field_text(layout, record, field);
    const std::size_t at = separator_in(text.data(), text.size());
    if (at != 0) {
        describe_separator(line, field, at);
        return true;
    }
    // A raw text that fills its whole field has no NUL and no bytes after it, which is no cause in
    // itself.
    return text.size() < field.width && describe_bytes_after_text(line, field, record, text.size());
}

}  // namespace

void describe_record_difference(ReportLine& line, const RecordLayout& layout, ByteView record)
{
    // Reads the first byte unchecked, so the record must not be empty. Only 0 and 1 survive the
    // trip: a 5 comes back as 1.
    if (record[0] > 1) {
        add_text(line, "flag: the byte ");
        add_byte_value(line, record[0]);
        add_text(line, " is dumped as 1 and packs back as 0x01");
        return;
    }
    for (const FieldSpec& field : layout.fields) {
        if (field.kind == FieldKind::code_page_text && describe_language_field(line, layout, record, field))
            return;
        if (field.kind == FieldKind::raw_text && describe_raw_field(line, layout, record, field))
            return;
    }
    // Reached when no test found a cause, so that the report still says something about the
    // record.
    add_text(line, "the line does not pack back into the same record");
}

}  // namespace bitext
