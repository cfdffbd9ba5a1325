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

// The bytes of a run of ill-formed sequences at bytes[0], up to the next
// well-formed character or NUL, 16 at the most (what an excerpt shows).
std::size_t ill_formed_run(const unsigned char* bytes, std::size_t count)
{
    std::size_t run = 0;
    while (run < count && run < 16 && bytes[run] != 0 && whole_utf8_character(bytes + run, count - run) == 0)
        run += ill_formed_span(bytes + run, count - run);
    return run < count ? run : count;
}

void add_written(ReportLine& line, const CharacterRoundTrip& codes)
{
    add_text(line, "written as ");
    add_excerpt(line, codes.back.bytes, codes.back.size);
    add_text(line, " (");
    add_hex(line, codes.there.bytes, codes.there.size);
    add_text(line, ")");
}

// Whether a conversion gave '?' and nothing else: the code page's mark
// for a character it has no code for.
bool only_question_marks(const CharacterText& text)
{
    if (text.size == 0)
        return false;
    for (std::size_t k = 0; k < text.size; ++k) {
        if (text.bytes[k] != '?')
            return false;
    }
    return true;
}

// Characters that have a near twin of the same look: where a code page
// has no code for the first of a pair but an exact code for the second,
// the message names the second. A pair wanted both ways stands twice.
struct TwinCharacters {
    char32_t one;
    char32_t other;
};

constexpr TwinCharacters twin_characters[] = {
    {0x301C, 0xFF5E},  // WAVE DASH, FULLWIDTH TILDE
    {0x2212, 0xFF0D},  // MINUS SIGN, FULLWIDTH HYPHEN-MINUS
    {0x2014, 0x2015},  // EM DASH, HORIZONTAL BAR
    {0x2016, 0x2225},  // DOUBLE VERTICAL LINE, PARALLEL TO
    {0x00A2, 0xFFE0},  // CENT SIGN, FULLWIDTH CENT SIGN
    {0x00A3, 0xFFE1},  // POUND SIGN, FULLWIDTH POUND SIGN
    {0x00AC, 0xFFE2},  // NOT SIGN, FULLWIDTH NOT SIGN
    {0x00A6, 0xFFE4},  // BROKEN BAR, FULLWIDTH BROKEN BAR
    {0x00B7, 0x30FB},  // MIDDLE DOT, KATAKANA MIDDLE DOT
    {0x2225, 0x2016},
};

// Whether a character of the Basic Multilingual Plane has an exact code in
// the code page.
bool has_exact_code(char32_t code_point, unsigned code_page)
{
    unsigned char bytes[4];
    const auto length = static_cast<std::size_t>(encode_utf8_character(code_point, bytes));
    const CharacterRoundTrip codes = round_trip_character(code_page, CharacterFrom::utf8, bytes, length);
    return codes.back.size == length && std::memcmp(codes.back.bytes, bytes, length) == 0;
}

// Combining kana sound marks and conjoining Hangul jamo: the pieces of
// decomposed text (NFD), as some systems write file names and text.
bool is_decomposed_piece(char32_t code_point)
{
    return (code_point >= 0x3099 && code_point <= 0x309A) || (code_point >= 0x1100 && code_point <= 0x11FF) ||
        (code_point >= 0xA960 && code_point <= 0xA97F) || (code_point >= 0xD7B0 && code_point <= 0xD7FF);
}

// A hint after the message of a character that does not come back: its
// twin that the code page has, or that decomposed text is to be composed.
void add_hint(ReportLine& line, char32_t code_point, unsigned code_page)
{
    if (is_decomposed_piece(code_point)) {
        add_text(line, "; the text is decomposed (NFD): compose it (NFC) and pack it again");
        return;
    }
    for (const TwinCharacters& twin : twin_characters) {
        if (twin.one != code_point || !has_exact_code(twin.other, code_page))
            continue;
        unsigned char bytes[4];
        const auto length = static_cast<std::size_t>(encode_utf8_character(twin.other, bytes));
        add_text(line, "; its twin ");
        add_excerpt(line, bytes, length);
        add_text(line, " ");
        add_code_point(line, twin.other);
        add_text(line, " has one: type that instead");
        return;
    }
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
        const std::size_t taken = ill_formed ? ill_formed_run(bytes + i, available - i) : size;
        // The character's code in the field's code page, and that code
        // decoded again; of a run of ill-formed bytes, what the conversion
        // writes for all of them.
        const CharacterRoundTrip codes =
            round_trip_character(field.code_page, CharacterFrom::utf8, bytes + i, taken);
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
            const char32_t code_point = code_point_of(bytes + i, size);
            add_code_point(line, code_point);
            add_text(line, " ");
            add_excerpt(line, bytes + i, size);
            const bool no_code = codes.there.size == codes.back.size && only_question_marks(codes.there) &&
                std::memcmp(codes.there.bytes, codes.back.bytes, codes.there.size) == 0;
            add_text(line, no_code ? " has no code in " : " has no exact code in ");
            add_code_page(line, field.code_page);
            add_text(line, "; ");
            add_written(line, codes);
            // A best fit keeps its message; a character without a code
            // gets its twin, and a decomposed piece the advice to compose.
            if (no_code || is_decomposed_piece(code_point))
                add_hint(line, code_point, field.code_page);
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
