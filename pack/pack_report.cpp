#include "pack/pack_report.h"

#include <cstring>

#include "codepage/codepage.h"
#include "codepage/utf8.h"
#include "report/character_round_trip.h"

namespace bitext {
namespace {

void add_code_page(ReportLine& line, unsigned code_page)
{
    add_text(line, "code page ");
    add_number(line, code_page);
}

// The bytes that an ill-formed sequence at bytes[0] spans: its first byte
// and the continuation bytes after it, three at the most.
std::size_t ill_formed_span(const unsigned char* bytes, std::size_t count)
{
    std::size_t span = 1;
    while (span < count && span < 4 && is_utf8_continuation(bytes[span]))
        ++span;
    return span;
}

void add_written(ReportLine& line, const CharacterRoundTrip& codes)
{
    add_text(line, "written as ");
    add_excerpt(line, codes.back.bytes, codes.back.size);
    add_text(line, " (");
    add_hex(line, codes.there.bytes, codes.there.size);
    add_text(line, ")");
}

void add_too_long(ReportLine& line, const FieldSpec& field, std::size_t kept, std::size_t characters)
{
    add_text(line, "too long for its field: ");
    add_number(line, kept);
    add_text(line, " of ");
    add_number(line, characters);
    add_text(line, " characters kept, in ");
    add_number(line, field.width - 1);
    add_text(line, " bytes of ");
    add_code_page(line, field.code_page);
}

}  // namespace

void describe_flag_column(ReportLine& line, unsigned char first, std::size_t length, unsigned char stored)
{
    add_text(line, "flag: the column ");
    if (length == 0) {
        add_text(line, "is empty");
    } else if (length == 1) {
        add_text(line, "is ");
        add_excerpt(line, &first, 1);
    } else {
        add_text(line, "has ");
        add_number(line, length);
        add_text(line, " bytes, the first ");
        add_excerpt(line, &first, 1);
    }
    add_text(line, ", not 0 or 1; the flag byte stored is ");
    add_byte_value(line, stored);
}

void describe_language_column(ReportLine& line, const FieldSpec& field, const unsigned char* bytes,
    std::size_t available, std::size_t length, std::size_t characters_after)
{
    add_field_name(line, field.name);
    const std::size_t room = field.width - 1;
    std::size_t written = 0;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < available;) {
        if (bytes[i] == 0) {
            add_text(line, "the column holds a NUL byte (byte ");
            add_number(line, i + 1);
            add_text(line, "); the text after it is lost");
            return;
        }
        const std::size_t size = whole_utf8_character(bytes + i, available - i);
        const bool ill_formed = size == 0;
        const std::size_t taken = ill_formed ? ill_formed_span(bytes + i, available - i) : size;
        // The character's code in the field's code page, and that code
        // decoded again; U+FFFD stands for an ill-formed sequence.
        const CharacterRoundTrip codes = ill_formed
            ? round_trip_character(field.code_page, CharacterFrom::utf8,
                  reinterpret_cast<const unsigned char*>("\xEF\xBF\xBD"), 3)
            : round_trip_character(field.code_page, CharacterFrom::utf8, bytes + i, size);
        if (written + codes.there.size > room) {
            add_too_long(line, field, characters,
                characters + utf8_characters_begun(bytes + i, available - i) + characters_after);
            return;
        }
        if (ill_formed) {
            add_text(line, "ill-formed UTF-8 at byte ");
            add_number(line, i + 1);
            add_text(line, " (");
            add_hex(line, bytes + i, taken);
            add_text(line, "), ");
            add_written(line, codes);
            return;
        }
        if (codes.back.size != size || std::memcmp(codes.back.bytes, bytes + i, size) != 0) {
            add_code_point(line, code_point_of(bytes + i, size));
            add_text(line, " ");
            add_excerpt(line, bytes + i, size);
            const bool no_code = codes.back.size > 0 && codes.back.bytes[0] == '?' &&
                codes.there.size == codes.back.size && std::memcmp(codes.back.bytes, "??", codes.there.size) == 0;
            add_text(line, no_code ? " has no code in " : " has no exact code in ");
            add_code_page(line, field.code_page);
            add_text(line, "; ");
            add_written(line, codes);
            return;
        }
        written += codes.there.size;
        ++characters;
        i += taken;
    }
    if (length > available) {
        add_too_long(line, field, characters, characters + characters_after);
        return;
    }
    add_text(line, "the text does not read back exactly");
}

void describe_raw_column(ReportLine& line, const FieldSpec& field, const unsigned char* bytes,
    std::size_t available, std::size_t length, ByteView given_back)
{
    add_field_name(line, field.name);
    const void* nul = std::memchr(bytes, 0, available);
    if (nul != nullptr) {
        add_text(line, "the column holds a NUL byte (byte ");
        add_number(line, static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - bytes) + 1);
        add_text(line, "); the field's text ends there");
        return;
    }
    if (length == field.width) {
        add_text(line,
            "the column fills the field, which then has no NUL: its text runs on into the next field "
            "and reads back as ");
        add_excerpt(line, given_back.data(), given_back.size());
        return;
    }
    if (length > field.width) {
        add_text(line, "too long for its field: ");
        add_number(line, field.width);
        add_text(line, " of ");
        add_number(line, length);
        add_text(line, " bytes kept");
        return;
    }
    add_text(line, "the column does not read back exactly");
}

void describe_input_ended(ReportLine& line, const RecordLayout& layout, const FieldSpec& field)
{
    add_text(line, "the input ends inside the record, before the separator that closes ");
    add_text(line, field_name_text(field.name));
    if (&field != &layout.fields[field_count - 1])
        add_text(line, "; the fields after it are left empty");
}

void describe_passed_text(ReportLine& line, const PassedText& text, bool stray_column, PassedWhere where)
{
    if (stray_column) {
        add_text(line, "a stray column after the line's last separator: ");
        add_excerpt(line, text.excerpt, text.excerpt_size, text.excerpt_size < text.text_size);
        add_text(line, "; the records after it are read out of step");
        return;
    }
    add_text(line,
        where == PassedWhere::after_last_record ? "text after the last record is passed over: "
                                                : "text passed over: ");
    add_excerpt(line, text.excerpt, text.excerpt_size, text.excerpt_size < text.text_size);
}

}  // namespace bitext
