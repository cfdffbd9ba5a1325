#include "pack/pack_report.h"

#include <cstring>

#include "codepage/codepage.h"
#include "codepage/utf8.h"
#include "pack/character_hints.h"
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

// Whether the code page has no code for the character: its conversion
// gives '?' and nothing else, and '?' comes back.
bool has_no_code(const CharacterRoundTrip& codes)
{
    return codes.there.size == codes.back.size && only_question_marks(codes.there) &&
        std::memcmp(codes.there.bytes, codes.back.bytes, codes.there.size) == 0;
}

// The message of the first character of a field that does not come back.
void add_lost_character(
    ReportLine& line, unsigned code_page, const unsigned char* character, std::size_t size)
{
    const CharacterRoundTrip codes = round_trip_character(code_page, CharacterFrom::utf8, character, size);
    const char32_t code_point = code_point_of(character, size);
    add_data_character(line, code_point, character, size);
    const bool no_code = has_no_code(codes);
    add_text(line, no_code ? " has no code in " : " has no exact code in ");
    add_code_page(line, code_page);
    add_text(line, "; ");
    add_written(line, codes);
    // A best fit keeps its message; a character without a code gets its
    // twin, and a decomposed piece the advice to compose.
    if (no_code || is_decomposed_piece(code_point))
        add_hint(line, code_point, code_page);
}

// A further character of the field that does not come back, in a few
// words after `separator`: a character without a code with its hint, a
// best fit with what it is written as.
void add_further_lost_character(ReportLine& line, const char* separator, unsigned code_page,
    const unsigned char* character, std::size_t size)
{
    const CharacterRoundTrip codes = round_trip_character(code_page, CharacterFrom::utf8, character, size);
    const char32_t code_point = code_point_of(character, size);
    add_text(line, separator);
    add_data_character(line, code_point, character, size);
    if (has_no_code(codes) || is_decomposed_piece(code_point)) {
        add_short_hint(line, code_point, code_page);
        return;
    }
    add_text(line, " (written as ");
    add_excerpt(line, codes.back.bytes, codes.back.size);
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

// A character of a language column that does not come back: where it
// starts among the column's bytes, and its size.
struct LostCharacter {
    std::size_t at;
    std::size_t size;
};

// What ends the reading of a language column before the end of its text.
enum class ColumnStop {
    none,
    nul,         // a NUL byte, where the field's text ends
    ill_formed,  // ill-formed UTF-8
    field_full,  // the field has no room for the next character
};

// The characters that a language field of any layout keeps at the most:
// each takes a byte of its code page at the least.
constexpr std::size_t field_characters_at_most = [] {
    std::size_t most = 0;
    for (const RecordLayout& layout : record_layouts) {
        for (const FieldSpec& field : layout.fields) {
            if (field.kind == FieldKind::code_page_text && field.width - 1 > most)
                most = field.width - 1;
        }
    }
    return most;
}();

// A language column read as pack converts it, character by character:
// every character that does not come back, each once, and what stops the
// reading before the column's end, if anything does.
struct ColumnReading {
    LostCharacter lost[field_characters_at_most];
    std::size_t lost_count = 0;
    std::size_t lost_past_count = 0;  // further ones, which `lost` has no room for
    ColumnStop stop = ColumnStop::none;
    std::size_t stop_at = 0;           // the byte the reading stops at, from 0
    std::size_t ill_formed_bytes = 0;  // at stop_at
    std::size_t kept = 0;              // characters before the stop, which reach the field
    std::size_t characters = 0;        // characters of the whole column, when the field is full
};

// Whether the `size` bytes at bytes[at] are a character that `reading`
// holds already.
bool is_lost_already(
    const ColumnReading& reading, const unsigned char* bytes, std::size_t at, std::size_t size)
{
    for (std::size_t k = 0; k < reading.lost_count; ++k) {
        const LostCharacter& lost = reading.lost[k];
        if (lost.size == size && std::memcmp(bytes + lost.at, bytes + at, size) == 0)
            return true;
    }
    return false;
}

// A character that does not come back, unless the reading holds it
// already. Once a decomposed piece is held, the others are left out: the
// advice to compose the text stands for all of them.
void note_lost_character(ColumnReading& reading, const unsigned char* bytes, std::size_t at, std::size_t size,
    bool& decomposed_held)
{
    const bool decomposed = is_decomposed_piece(code_point_of(bytes + at, size));
    if ((decomposed && decomposed_held) || is_lost_already(reading, bytes, at, size))
        return;
    decomposed_held = decomposed_held || decomposed;
    if (reading.lost_count == sizeof reading.lost / sizeof reading.lost[0]) {
        ++reading.lost_past_count;
        return;
    }
    reading.lost[reading.lost_count++] = {at, size};
}

// The language column of `length` bytes, of which `bytes` holds the first
// `available`, with `characters_after` characters in the rest.
ColumnReading read_language_column(const FieldSpec& field, const unsigned char* bytes, std::size_t available,
    std::size_t length, std::size_t characters_after)
{
    ColumnReading reading;
    const std::size_t room = field.width - 1;
    std::size_t written = 0;
    bool decomposed_held = false;
    for (std::size_t i = 0; i < available;) {
        if (bytes[i] == 0) {
            reading.stop = ColumnStop::nul;
            reading.stop_at = i;
            return reading;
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
            reading.stop = ColumnStop::field_full;
            reading.stop_at = i;
            reading.characters =
                reading.kept + utf8_characters_begun(bytes + i, available - i) + characters_after;
            return reading;
        }
        if (ill_formed) {
            reading.stop = ColumnStop::ill_formed;
            reading.stop_at = i;
            reading.ill_formed_bytes = taken;
            return reading;
        }
        if (!comes_back(codes, bytes + i, size))
            note_lost_character(reading, bytes, i, size, decomposed_held);
        written += codes.there.size;
        ++reading.kept;
        i += taken;
    }
    if (length > available) {
        reading.stop = ColumnStop::field_full;
        reading.stop_at = available;
        reading.characters = reading.kept + characters_after;
    }
    return reading;
}

// What stopped the reading of a language column, in the words of a line
// that names nothing before it.
void add_column_stop(
    ReportLine& line, const FieldSpec& field, const unsigned char* bytes, const ColumnReading& reading)
{
    switch (reading.stop) {
    case ColumnStop::nul:
        add_text(line, "the column holds a NUL byte (byte ");
        add_number(line, reading.stop_at + 1);
        add_text(line, "); the text after it is lost");
        return;
    case ColumnStop::ill_formed: {
        const unsigned char* const run = bytes + reading.stop_at;
        add_text(line, "ill-formed UTF-8 at byte ");
        add_number(line, reading.stop_at + 1);
        add_text(line, " (");
        add_hex(line, run, reading.ill_formed_bytes);
        add_text(line, "), ");
        add_written(
            line, round_trip_character(field.code_page, CharacterFrom::utf8, run, reading.ill_formed_bytes));
        return;
    }
    case ColumnStop::field_full:
        add_too_long(line, field, reading.kept, reading.characters);
        return;
    case ColumnStop::none:
        add_text(line, "the text does not read back exactly");
        return;
    }
}

// The same after the characters that do not come back: "; and the text is
// too long ...", or nothing where the reading went to the end.
void add_column_stop_after_characters(
    ReportLine& line, const FieldSpec& field, const unsigned char* bytes, const ColumnReading& reading)
{
    if (reading.stop == ColumnStop::none)
        return;
    add_text(line, reading.stop == ColumnStop::field_full ? "; and the text is " : "; and ");
    add_column_stop(line, field, bytes, reading);
}

// Words built apart to measure them, after what `line` holds, which has
// room for them.
void add_measured_words(ReportLine& line, const ReportLine& words)
{
    if (ReportLine::capacity - line.used < words.used)
        return;
    std::memcpy(line.text + line.used, words.text, words.used);
    line.used += words.used;
}

// Characters named in a line at the most, the first included; the rest are
// counted ("and 3 more"), unless one alone is left.
constexpr std::size_t lost_characters_named_at_most = 8;

// The room that ", and 64 more" takes, kept while characters are named.
constexpr std::size_t more_characters_room = 16;

// The characters after the first that do not come back, "; also U+2014
// \"—\" (its twin ...), U+2013 \"–\", and 3 more", as many as the line
// has room for before the `room_after` bytes that follow them.
void add_further_lost_characters(ReportLine& line, unsigned code_page, const unsigned char* bytes,
    const ColumnReading& reading, std::size_t room_after)
{
    const std::size_t count = reading.lost_count + reading.lost_past_count;
    std::size_t named = 1;
    while (named < reading.lost_count) {
        const bool last = named + 1 == count;
        if (named >= lost_characters_named_at_most && !last)
            break;
        const char* const separator = named == 1 ? "; also " : ", ";
        const LostCharacter& lost = reading.lost[named];
        ReportLine words;
        add_further_lost_character(words, separator, code_page, bytes + lost.at, lost.size);
        if (line.used + words.used + (last ? 0 : more_characters_room) + room_after > ReportLine::capacity)
            break;
        add_measured_words(line, words);
        ++named;
    }
    if (named == count)
        return;
    add_text(line, named == 1 ? "; also " : ", and ");
    add_number(line, count - named);
    add_text(line, " more");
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

// Every character of the field that does not come back is named, each
// once, the first in full and the others in a few words, up to what stops
// the reading (a NUL, ill-formed bytes, the end of the field's room),
// which is said after them: one round of corrections can mend them all.
void describe_language_column(ReportLine& line, const FieldSpec& field, const unsigned char* bytes,
    std::size_t available, std::size_t length, std::size_t characters_after)
{
    add_field_name(line, field.name);
    const ColumnReading reading = read_language_column(field, bytes, available, length, characters_after);
    if (reading.lost_count == 0) {
        add_column_stop(line, field, bytes, reading);
        return;
    }
    add_lost_character(line, field.code_page, bytes + reading.lost[0].at, reading.lost[0].size);
    ReportLine stop_words;  // measured, for the room it takes at the end
    add_column_stop_after_characters(stop_words, field, bytes, reading);
    add_further_lost_characters(line, field.code_page, bytes, reading, stop_words.used);
    add_column_stop_after_characters(line, field, bytes, reading);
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
        // The bytes kept fill the field, which then has no NUL: the text of
        // any field but the last, which ends with the record, runs on.
        if (field.name != FieldName::long_text) {
            add_text(line,
                ", which fill it and leave no NUL: its text runs on into the next field and reads back as ");
            add_excerpt(line, given_back.data(), given_back.size());
        }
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
