// The words of pack's line for a column that does not come back: every
// character of a language field without an exact code named in the
// field's one line, the twins proposed for each code page, characters that
// show as nothing or as a blank given by name, and what the kept bytes of
// a raw column cut short read back as. Through the real tools, for both
// layouts.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "layouts/record_layout.h"
#include "report/loss_report.h"
#include "tests/report_property.h"
#include "tests/test_support.h"

namespace bitext {
namespace {

using testing::lines_of;
using testing::pack_tools;
using testing::repeated;
using testing::Tool;
using testing::tool_name;
using testing::utf8_of;

constexpr FieldName language_fields[] = {FieldName::ja_text, FieldName::ko_text};

// A line of the text with `column` in the language field `field`, plain
// letters in the other, and the raw columns given.
std::string text_line(const RecordLayout& layout, FieldName field, const std::string& column,
    const std::string& short_text = "c", const std::string& long_text = "d")
{
    std::string line = "|1|";
    for (const FieldSpec& spec : layout.fields) {
        if (spec.kind == FieldKind::code_page_text)
            line += (spec.name == field ? column : std::string("a")) + "|";
    }
    return line + short_text + "|" + long_text + "|\r\n";
}

// The words that `tool` reports for `field` of the text's first line, from
// the field's name on, or "" when no line names the field; the whole report
// is to be safe for a terminal.
std::string words_for(const Tool& tool, const std::string& text, FieldName field)
{
    const testing::ToolRun run = testing::run_tool(tool.path(), text);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(testing::safe_for_a_terminal(run.error)) << testing::hex_dump(run.error);
    const std::string where = tool_name(tool) + ": line 1: ";
    const std::string named = where + field_name_text(field) + ": ";
    for (const std::string& reported : lines_of(run.error)) {
        if (reported.compare(0, named.size(), named) == 0)
            return reported.substr(where.size());
    }
    return "";
}

std::size_t occurrences(const std::string& text, const std::string& piece)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

std::size_t room_of(const RecordLayout& layout, FieldName field)
{
    return field_named(layout, field).width - 1;
}

// ---- every character without a code, in one line ----

struct LostCase {
    const char* what;
    FieldName field;
    std::string column;
    const char* words;
};

const LostCase lost_cases[] = {
    {"three characters, each with its twin", FieldName::ja_text, "−—〜",
        "ja_text: U+2212 \"−\" has no code in code page 932; written as \"?\" (3F); its twin \"－\" U+FF0D "
        "has one: type that instead; also U+2014 \"—\" (its twin \"―\" U+2015 has a code), U+301C \"〜\" "
        "(its twin \"～\" U+FF5E has a code)"},
    {"a character that stands several times is named once", FieldName::ja_text, "〜a〜b—〜",
        "ja_text: U+301C \"〜\" has no code in code page 932; written as \"?\" (3F); its twin \"～\" U+FF5E "
        "has one: type that instead; also U+2014 \"—\" (its twin \"―\" U+2015 has a code)"},
    {"a best fit after a character without a code", FieldName::ko_text, "a😀é",
        "ko_text: U+1F600 \"😀\" has no code in code page 949; written as \"??\" (3F 3F); also U+00E9 \"é\" "
        "(written as \"e\")"},
    {"nine characters: all named, none left to count", FieldName::ja_text, "가각갂갃간갅갆갇갈",
        "ja_text: U+AC00 \"가\" has no code in code page 932; written as \"?\" (3F); also U+AC01 \"각\", "
        "U+AC02 \"갂\", U+AC03 \"갃\", U+AC04 \"간\", U+AC05 \"갅\", U+AC06 \"갆\", U+AC07 \"갇\", "
        "U+AC08 \"갈\""},
    {"ten characters: eight named, the rest counted", FieldName::ja_text, "가각갂갃간갅갆갇갈갉",
        "ja_text: U+AC00 \"가\" has no code in code page 932; written as \"?\" (3F); also U+AC01 \"각\", "
        "U+AC02 \"갂\", U+AC03 \"갃\", U+AC04 \"간\", U+AC05 \"갅\", U+AC06 \"갆\", U+AC07 \"갇\", and 2 "
        "more"},
    // Decomposed text: one piece named, and the advice to compose stands
    // for the others.
    {"decomposed Hangul in code page 932", FieldName::ja_text, "\u1112\u1161\u11AB\u1100\u116E\u11A8",
        "ja_text: U+1112 \"ᄒ\" has no code in code page 932; written as \"?\" (3F); the text is decomposed "
        "(NFD): compose it (NFC) and pack it again"},
    {"decomposed Hangul in code page 949", FieldName::ko_text, "\u1112\u1161\u11AB\u1100\u116E\u11A8",
        "ko_text: U+1112 \"ᄒ\" has no exact code in code page 949; written as \"ㅎ\" (A4 BE); the text is "
        "decomposed (NFD): compose it (NFC) and pack it again"},
    {"a decomposed kana after another character", FieldName::ja_text, "〜か\u3099き\u3099",
        "ja_text: U+301C \"〜\" has no code in code page 932; written as \"?\" (3F); its twin \"～\" U+FF5E "
        "has one: type that instead; also U+3099 \"\u3099\" (the text is decomposed: compose it, NFC)"},
    // What stops the field short is said after the characters.
    {"ill-formed bytes after a character without a code", FieldName::ja_text,
        "〜a\xFF"
        "b",
        "ja_text: U+301C \"〜\" has no code in code page 932; written as \"?\" (3F); its twin \"～\" U+FF5E "
        "has one: type that instead; and ill-formed UTF-8 at byte 5 (FF), written as \"?\" (3F)"},
    {"a NUL after a character without a code", FieldName::ko_text, std::string("—a\0b", 6),
        "ko_text: U+2014 \"—\" has no code in code page 949; written as \"?\" (3F); its twin \"―\" U+2015 "
        "has one: type that instead; and the column holds a NUL byte (byte 5); the text after it is lost"},
};

TEST(PackWords, EveryCharacterWithoutACodeIsNamedInTheFieldsOneLine)
{
    for (const Tool* tool : pack_tools) {
        for (const LostCase& c : lost_cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + tool_name(*tool));
            const std::string text = text_line(*tool->layout, c.field, c.column);
            EXPECT_EQ(words_for(*tool, text, c.field), c.words);
        }
    }
}

// A text too long for its field: the characters without a code among those
// the field keeps are named first, then the cut; a character past the cut
// never reaches the field and is not named.
TEST(PackWords, ATextTooLongForItsFieldNamesItsCharactersFirstThenTheCut)
{
    for (const Tool* tool : pack_tools) {
        SCOPED_TRACE(tool_name(*tool));
        const std::size_t room = room_of(*tool->layout, FieldName::ja_text);
        // "〜" takes one byte ('?'), each "あ" two.
        const std::string before = "〜" + repeated("あ", 30);
        EXPECT_EQ(words_for(*tool, text_line(*tool->layout, FieldName::ja_text, before), FieldName::ja_text),
            "ja_text: U+301C \"〜\" has no code in code page 932; written as \"?\" (3F); its twin \"～\" "
            "U+FF5E has one: type that instead; and the text is too long for its field: " +
                std::to_string(1 + (room - 1) / 2) + " of 31 characters kept, in " + std::to_string(room) +
                " bytes of code page 932");
        const std::string after = repeated("あ", room / 2) + "〜";
        EXPECT_EQ(words_for(*tool, text_line(*tool->layout, FieldName::ja_text, after), FieldName::ja_text),
            "ja_text: too long for its field: " + std::to_string(room / 2) + " of " +
                std::to_string(room / 2 + 1) + " characters kept, in " + std::to_string(room) +
                " bytes of code page 932");
    }
}

// ---- the twins proposed, per code page ----

// What a code page is offered for a character: the twins, all of which
// come back exactly there, and the hint after the character's full message
// and after its few words.
struct Offered {
    const char* twins;
    const char* hint;
    const char* short_hint;
};

struct HintCase {
    const char* character;
    const char* shown;  // as the line shows it
    Offered in_932;
    Offered in_949;
};

// Offered alike in both code pages.
constexpr Offered space = {
    " ", "; its twin U+0020 SPACE has one: type that instead", " (its twin U+0020 SPACE has a code)"};
constexpr Offered colons = {":：",
    "; its twins \":\" U+003A and \"：\" U+FF1A have one: type one of them instead",
    " (its twins \":\" U+003A and \"：\" U+FF1A have codes)"};
constexpr Offered fullwidth_tilde = {
    "～", "; its twin \"～\" U+FF5E has one: type that instead", " (its twin \"～\" U+FF5E has a code)"};

const HintCase hint_cases[] = {
    {"\u00A0", "U+00A0 NO-BREAK SPACE", space, space},
    {"\u2009", "U+2009 THIN SPACE", space, space},
    {"\u202F", "U+202F NARROW NO-BREAK SPACE", space, space},
    {"∶", "U+2236 \"∶\"", colons, colons},
    {"〜", "U+301C \"〜\"", fullwidth_tilde, fullwidth_tilde},
    // The code pages differ: each is offered only a twin it has a code for.
    {"•", "U+2022 \"•\"",
        {"・", "; its twin \"・\" U+30FB has one: type that instead", " (its twin \"・\" U+30FB has a code)"},
        {"·", "; its twin \"·\" U+00B7 has one: type that instead", " (its twin \"·\" U+00B7 has a code)"}},
    {"–", "U+2013 \"–\"",
        {"‐", "; its twin \"‐\" U+2010 has one: type that instead", " (its twin \"‐\" U+2010 has a code)"},
        {"―", "; its twin \"―\" U+2015 has one: type that instead", " (its twin \"―\" U+2015 has a code)"}},
};

TEST(PackWords, EachCodePageIsOfferedTwinsItHasExactCodesFor)
{
    for (const Tool* tool : pack_tools) {
        const RecordLayout& layout = *tool->layout;
        for (const HintCase& c : hint_cases) {
            for (const FieldName field : language_fields) {
                const std::string name = field_name_text(field);
                const bool japanese = field == FieldName::ja_text;
                const Offered& offered = japanese ? c.in_932 : c.in_949;
                SCOPED_TRACE(std::string(c.shown) + ", " + name + ", " + tool_name(*tool));
                EXPECT_EQ(words_for(*tool, text_line(layout, field, c.character), field),
                    name + ": " + c.shown + " has no code in code page " + (japanese ? "932" : "949") +
                        "; written as \"?\" (3F)" + offered.hint);
                // After a first character (DOUBLE VERTICAL LINE, without a
                // code in both), in a few words.
                const std::string further =
                    words_for(*tool, text_line(layout, field, std::string("‖") + c.character), field);
                EXPECT_NE(
                    further.find(std::string("; also ") + c.shown + offered.short_hint), std::string::npos)
                    << further;
                EXPECT_EQ(words_for(*tool, text_line(layout, field, offered.twins), field), "")
                    << "the twins offered come back exactly";
            }
        }
    }
}

// ---- characters that show as nothing or as a blank, by name ----

struct NameCase {
    const char* character;
    const char* named;
    bool without_code_in_949;  // else it comes back there, and no line names it
};

const NameCase name_cases[] = {
    {"\u00A0", "U+00A0 NO-BREAK SPACE", true},
    {"\u00AD", "U+00AD SOFT HYPHEN", false},
    {"\u2002", "U+2002 EN SPACE", true},
    {"\u2003", "U+2003 EM SPACE", true},
    {"\u2004", "U+2004 THREE-PER-EM SPACE", true},
    {"\u2005", "U+2005 FOUR-PER-EM SPACE", true},
    {"\u2006", "U+2006 SIX-PER-EM SPACE", true},
    {"\u2007", "U+2007 FIGURE SPACE", true},
    {"\u2008", "U+2008 PUNCTUATION SPACE", true},
    {"\u2009", "U+2009 THIN SPACE", true},
    {"\u200A", "U+200A HAIR SPACE", true},
    {"\u200B", "U+200B ZERO WIDTH SPACE", true},
    {"\u200C", "U+200C ZERO WIDTH NON-JOINER", true},
    {"\u200D", "U+200D ZERO WIDTH JOINER", true},
    {"\u2028", "U+2028 LINE SEPARATOR", true},
    {"\u2029", "U+2029 PARAGRAPH SEPARATOR", true},
    // NOLINTNEXTLINE(misc-misleading-bidirectional): escaped, the character under test
    {"\u202E", "U+202E RIGHT-TO-LEFT OVERRIDE", true},
    {"\u202F", "U+202F NARROW NO-BREAK SPACE", true},
    {"\u205F", "U+205F MEDIUM MATHEMATICAL SPACE", true},
    {"\u2060", "U+2060 WORD JOINER", true},
    {"\uFE0F", "U+FE0F VARIATION SELECTOR-16", true},
    {"\uFEFF", "U+FEFF ZERO WIDTH NO-BREAK SPACE", true},
};

TEST(PackWords, CharactersThatShowAsNothingOrABlankAreNamed)
{
    for (const Tool* tool : pack_tools) {
        const RecordLayout& layout = *tool->layout;
        for (const NameCase& c : name_cases) {
            for (const FieldName field : language_fields) {
                if (field == FieldName::ko_text && !c.without_code_in_949)
                    continue;
                const std::string name = field_name_text(field);
                SCOPED_TRACE(std::string(c.named) + ", " + name + ", " + tool_name(*tool));
                const std::string first = words_for(*tool, text_line(layout, field, c.character), field);
                EXPECT_EQ(first.rfind(name + ": " + c.named + " has ", 0), 0u) << first;
                EXPECT_EQ(first.find(c.character), std::string::npos) << "not quoted as it is";
                const std::string further =
                    words_for(*tool, text_line(layout, field, std::string("‖") + c.character), field);
                EXPECT_NE(further.find(std::string("; also ") + c.named), std::string::npos) << further;
                EXPECT_EQ(further.find(c.character), std::string::npos) << further;
            }
        }
        // SOFT HYPHEN comes back in code page 949, IDEOGRAPHIC SPACE in both.
        EXPECT_EQ(
            words_for(*tool, text_line(layout, FieldName::ko_text, "a\u00ADb"), FieldName::ko_text), "");
        for (const FieldName field : language_fields)
            EXPECT_EQ(words_for(*tool, text_line(layout, field, "a\u3000b"), field), "");
    }
}

// ---- a raw column cut short ----

TEST(PackWords, TheKeptBytesOfAShortTextTooLongReadBackAsTheFieldsRunOn)
{
    struct RawCase {
        const char* what;
        std::string short_text;
        std::string long_text;
        std::string short_words;  // "" for no line
        std::string long_words;
    };
    for (const Tool* tool : pack_tools) {
        const RecordLayout& layout = *tool->layout;
        const std::size_t long_width = field_named(layout, FieldName::long_text).width;
        const std::string long_column = repeated("z", long_width + 8);
        const RawCase cases[] = {
            {"short_text too long", "ABCDEFGHIJ", "long",
                "short_text: too long for its field: 5 of 10 bytes kept, which fill it and leave no NUL: its "
                "text runs on into the next field and reads back as \"ABCDElong\"",
                ""},
            {"short_text too long before an empty long_text", "ABCDEFG", "",
                "short_text: too long for its field: 5 of 7 bytes kept, which fill it and leave no NUL: its "
                "text runs on into the next field and reads back as \"ABCDE\"",
                ""},
            // long_text is the last field: its bytes end with the record.
            {"both too long", "ABCDEF", long_column,
                "short_text: too long for its field: 5 of 6 bytes kept, which fill it and leave no NUL: its "
                "text runs on into the next field and reads back as \"ABCDEzzzzzzzzzzzzzzz…\"",
                "long_text: too long for its field: " + std::to_string(long_width) + " of " +
                    std::to_string(long_width + 8) + " bytes kept"},
            {"short_text that exactly fills its field", "ABCDE", "xyz",
                "short_text: the column fills the field, which then has no NUL: its text runs on into the "
                "next field and reads back as \"ABCDExyz\"",
                ""},
        };
        for (const RawCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + tool_name(*tool));
            const std::string text = text_line(layout, FieldName::ja_text, "a", c.short_text, c.long_text);
            EXPECT_EQ(words_for(*tool, text, FieldName::short_text), c.short_words);
            EXPECT_EQ(words_for(*tool, text, FieldName::long_text), c.long_words);
            // The record holds the bytes kept, as before these words.
            std::string record = testing::empty_record(layout, 1);
            testing::set_field(record, layout, FieldName::ja_text, "a");
            testing::set_field(record, layout, FieldName::ko_text, "a");
            testing::set_field(record, layout, FieldName::short_text, c.short_text);
            testing::set_field(record, layout, FieldName::long_text, c.long_text);
            EXPECT_BYTES(record, testing::run_tool(tool->path(), text).output);
        }
    }
}

// ---- a field of 40 characters without a code ----

constexpr std::size_t letters_given = 40;

// 40 Thai letters, none of which either code page has.
std::string forty_thai_letters()
{
    std::string letters;
    for (char32_t k = 0; k < letters_given; ++k)
        letters += utf8_of(0x0E01 + k);
    return letters;
}

// The line of each language field fits a report line and counts what it
// does not name: the letters the field keeps are the ones named and the
// ones counted, and the cut, where the field cannot keep all 40, ends it.
TEST(PackWords, FortyCharactersWithoutACodeFitTheLineAndAreAllCounted)
{
    const std::string letters = forty_thai_letters();
    for (const Tool* tool : pack_tools) {
        for (const FieldName field : language_fields) {
            const std::string name = field_name_text(field);
            SCOPED_TRACE(name + ", " + tool_name(*tool));
            const std::string words = words_for(*tool, text_line(*tool->layout, field, letters), field);
            ASSERT_NE(words, "");
            EXPECT_LE(std::string("line 1: ").size() + words.size(), ReportLine::capacity);
            const std::size_t room = room_of(*tool->layout, field);
            const bool cut_short = room < letters_given;
            const std::size_t kept = cut_short ? room : letters_given;
            const std::size_t named = occurrences(words, "U+0E");
            EXPECT_GE(named, 8u) << words;
            const std::string counted = ", and " + std::to_string(kept - named) + " more";
            std::string cut;
            if (cut_short) {
                cut = "; and the text is too long for its field: " + std::to_string(kept) +
                    " of 40 characters kept, in " + std::to_string(room) + " bytes of code page " +
                    (field == FieldName::ja_text ? "932" : "949");
            }
            EXPECT_TRUE(words.ends_with(counted + cut))
                << "wanted at the end: " << counted + cut << "\ngot: " << words;
        }
    }
}

// The longest words a further character takes: names and twins, each
// character standing twice in the 40. The line still fits, each character
// is named once, and the line ends whole.
TEST(PackWords, FortyCharactersWithLongWordsStillFitTheLine)
{
    const std::string piece = "\u00A0∶•–\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200A\u202F\u205F"
                              "\u200B\u200C\u200D\u2060\uFEFF";
    const std::string text_column = piece + piece;
    for (const Tool* tool : pack_tools) {
        for (const FieldName field : language_fields) {
            const std::string name = field_name_text(field);
            SCOPED_TRACE(name + ", " + tool_name(*tool));
            const std::string words = words_for(*tool, text_line(*tool->layout, field, text_column), field);
            ASSERT_NE(words, "");
            EXPECT_LE(std::string("line 1: ").size() + words.size(), ReportLine::capacity);
            EXPECT_EQ(occurrences(words, "U+00A0 NO-BREAK SPACE"), 1u) << words;
            EXPECT_EQ(occurrences(words, "U+2236 \"∶\""), 1u) << words;
            EXPECT_NE(words.find(" more"), std::string::npos) << words;
            const std::size_t room = room_of(*tool->layout, field);
            if (room < 40) {
                EXPECT_NE(words.find("; and the text is too long for its field: " + std::to_string(room) +
                              " of 40 characters kept"),
                    std::string::npos)
                    << words;
            }
        }
    }
}

}  // namespace
}  // namespace bitext
