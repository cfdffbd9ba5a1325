#include "pack/character_hints.h"

#include "codepage/utf8.h"
#include "report/character_round_trip.h"

namespace bitext {

namespace {

// Characters that show as nothing, or as no more than a blank, between
// quotes: a message gives their Unicode names instead.
struct CharacterName {
    char32_t code_point;
    const char* name;
};

constexpr CharacterName blank_character_names[] = {
    {0x0020, "SPACE"},
    {0x00A0, "NO-BREAK SPACE"},
    {0x00AD, "SOFT HYPHEN"},
    {0x034F, "COMBINING GRAPHEME JOINER"},
    {0x061C, "ARABIC LETTER MARK"},
    {0x115F, "HANGUL CHOSEONG FILLER"},
    {0x1160, "HANGUL JUNGSEONG FILLER"},
    {0x180E, "MONGOLIAN VOWEL SEPARATOR"},
    {0x2000, "EN QUAD"},
    {0x2001, "EM QUAD"},
    {0x2002, "EN SPACE"},
    {0x2003, "EM SPACE"},
    {0x2004, "THREE-PER-EM SPACE"},
    {0x2005, "FOUR-PER-EM SPACE"},
    {0x2006, "SIX-PER-EM SPACE"},
    {0x2007, "FIGURE SPACE"},
    {0x2008, "PUNCTUATION SPACE"},
    {0x2009, "THIN SPACE"},
    {0x200A, "HAIR SPACE"},
    {0x200B, "ZERO WIDTH SPACE"},
    {0x200C, "ZERO WIDTH NON-JOINER"},
    {0x200D, "ZERO WIDTH JOINER"},
    {0x200E, "LEFT-TO-RIGHT MARK"},
    {0x200F, "RIGHT-TO-LEFT MARK"},
    {0x2028, "LINE SEPARATOR"},
    {0x2029, "PARAGRAPH SEPARATOR"},
    {0x202A, "LEFT-TO-RIGHT EMBEDDING"},
    {0x202B, "RIGHT-TO-LEFT EMBEDDING"},
    {0x202C, "POP DIRECTIONAL FORMATTING"},
    {0x202D, "LEFT-TO-RIGHT OVERRIDE"},
    {0x202E, "RIGHT-TO-LEFT OVERRIDE"},
    {0x202F, "NARROW NO-BREAK SPACE"},
    {0x205F, "MEDIUM MATHEMATICAL SPACE"},
    {0x2060, "WORD JOINER"},
    {0x2061, "FUNCTION APPLICATION"},
    {0x2062, "INVISIBLE TIMES"},
    {0x2063, "INVISIBLE SEPARATOR"},
    {0x2064, "INVISIBLE PLUS"},
    {0x2066, "LEFT-TO-RIGHT ISOLATE"},
    {0x2067, "RIGHT-TO-LEFT ISOLATE"},
    {0x2068, "FIRST STRONG ISOLATE"},
    {0x2069, "POP DIRECTIONAL ISOLATE"},
    {0x3000, "IDEOGRAPHIC SPACE"},
    {0x3164, "HANGUL FILLER"},
    {0xFE0E, "VARIATION SELECTOR-15"},
    {0xFE0F, "VARIATION SELECTOR-16"},
    {0xFEFF, "ZERO WIDTH NO-BREAK SPACE"},
    {0xFFA0, "HALFWIDTH HANGUL FILLER"},
};

// The Unicode name of a character that shows as nothing or as a blank,
// or nullptr for any other.
const char* blank_character_name(char32_t code_point)
{
    for (const CharacterName& entry : blank_character_names) {
        if (entry.code_point == code_point)
            return entry.name;
    }
    return nullptr;
}

// A character that a message proposes, "\"～\" U+FF5E", or
// "U+0020 SPACE" where it shows as a blank.
void add_proposed_character(ReportLine& line, char32_t code_point)
{
    const char* const name = blank_character_name(code_point);
    if (name != nullptr) {
        add_code_point(line, code_point);
        add_text(line, " ");
        add_text(line, name);
        return;
    }
    unsigned char bytes[4];
    const auto length = static_cast<std::size_t>(encode_utf8_character(code_point, bytes));
    add_excerpt(line, bytes, length);
    add_text(line, " ");
    add_code_point(line, code_point);
}

}  // namespace

// A character of the data, "U+301C \"〜\"", or "U+200B ZERO WIDTH SPACE"
// where it shows as nothing or as a blank.
void add_data_character(ReportLine& line, char32_t code_point, const unsigned char* bytes, std::size_t size)
{
    add_code_point(line, code_point);
    add_text(line, " ");
    const char* const name = blank_character_name(code_point);
    if (name != nullptr)
        add_text(line, name);
    else
        add_excerpt(line, bytes, size);
}

namespace {

// Characters that have a near twin of the same look, for the code pages
// that have no code for them: the message names the first twin, in the
// order given, that the field's code page has an exact code for, and the
// second too where both are as good (a colon and its full-width form).
// A pair wanted both ways stands twice.
struct TwinCharacters {
    char32_t one;
    char32_t twins[5];  // 0 after the last
    bool two_named = false;
};

constexpr TwinCharacters twin_characters[] = {
    {0x301C, {0xFF5E}},  // WAVE DASH: FULLWIDTH TILDE
    {0x2212, {0xFF0D}},  // MINUS SIGN: FULLWIDTH HYPHEN-MINUS
    {0x2014, {0x2015}},  // EM DASH: HORIZONTAL BAR
    {0x2016, {0x2225}},  // DOUBLE VERTICAL LINE: PARALLEL TO
    {0x00A2, {0xFFE0}},  // CENT SIGN: FULLWIDTH CENT SIGN
    {0x00A3, {0xFFE1}},  // POUND SIGN: FULLWIDTH POUND SIGN
    {0x00AC, {0xFFE2}},  // NOT SIGN: FULLWIDTH NOT SIGN
    {0x00A6, {0xFFE4}},  // BROKEN BAR: FULLWIDTH BROKEN BAR
    {0x00B7, {0x30FB}},  // MIDDLE DOT: KATAKANA MIDDLE DOT
    {0x2225, {0x2016}},
    // NO-BREAK SPACE and the spaces of other widths: SPACE.
    {0x00A0, {0x0020}},
    {0x2002, {0x0020}},
    {0x2003, {0x0020}},
    {0x2004, {0x0020}},
    {0x2005, {0x0020}},
    {0x2006, {0x0020}},
    {0x2007, {0x0020}},
    {0x2008, {0x0020}},
    {0x2009, {0x0020}},
    {0x200A, {0x0020}},
    {0x202F, {0x0020}},
    {0x205F, {0x0020}},
    // RATIO, as in times and proportions ("16∶9"): COLON, FULLWIDTH COLON.
    {0x2236, {0x003A, 0xFF1A}, true},
    // BULLET: KATAKANA MIDDLE DOT (932), MIDDLE DOT (949).
    {0x2022, {0x30FB, 0x00B7}},
    // EN DASH: HYPHEN (932), HORIZONTAL BAR (949), or another dash.
    {0x2013, {0x2010, 0x2012, 0x2015, 0xFF0D, 0x002D}},
};

}  // namespace

// Whether a character has an exact code in the code page: the conversion
// that pack makes gives a code that the one dump makes takes back into it.
bool has_exact_code(char32_t code_point, unsigned code_page)
{
    unsigned char bytes[4];
    const auto length = static_cast<std::size_t>(encode_utf8_character(code_point, bytes));
    return comes_back(round_trip_character(code_page, CharacterFrom::utf8, bytes, length), bytes, length);
}

namespace {

// The twins of a character that a message names for the code page: none,
// one, or two.
struct ChosenTwins {
    char32_t twins[2];
    std::size_t count;
};

ChosenTwins twins_with_a_code(char32_t code_point, unsigned code_page)
{
    ChosenTwins chosen{};
    for (const TwinCharacters& entry : twin_characters) {
        if (entry.one != code_point)
            continue;
        const std::size_t wanted = entry.two_named ? 2 : 1;
        for (const char32_t twin : entry.twins) {
            if (twin == 0 || chosen.count == wanted)
                break;
            if (has_exact_code(twin, code_page))
                chosen.twins[chosen.count++] = twin;
        }
        break;
    }
    return chosen;
}

// "its twin \"～\" U+FF5E", "its twins \":\" U+003A and \"：\" U+FF1A"
void add_twins(ReportLine& line, const ChosenTwins& chosen)
{
    add_text(line, chosen.count == 1 ? "its twin " : "its twins ");
    add_proposed_character(line, chosen.twins[0]);
    if (chosen.count == 2) {
        add_text(line, " and ");
        add_proposed_character(line, chosen.twins[1]);
    }
}

}  // namespace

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
    const ChosenTwins chosen = twins_with_a_code(code_point, code_page);
    if (chosen.count == 0)
        return;
    add_text(line, "; ");
    add_twins(line, chosen);
    add_text(line, chosen.count == 1 ? " has one: type that instead" : " have one: type one of them instead");
}

// The same hint in a few words, after a further character of the line.
void add_short_hint(ReportLine& line, char32_t code_point, unsigned code_page)
{
    if (is_decomposed_piece(code_point)) {
        add_text(line, " (the text is decomposed: compose it, NFC)");
        return;
    }
    const ChosenTwins chosen = twins_with_a_code(code_point, code_page);
    if (chosen.count == 0)
        return;
    add_text(line, " (");
    add_twins(line, chosen);
    add_text(line, chosen.count == 1 ? " has a code)" : " have codes)");
}

}  // namespace bitext
