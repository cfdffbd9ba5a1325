// The pack tools, run as real executables.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "layouts/record_layout.h"
#include "test_support.h"

namespace bitext {
namespace {

using testing::bom;
using testing::bytes;
using testing::empty_record;
using testing::output_of_clean_run;
using testing::pack110;
using testing::pack170;
using testing::repeated;
using testing::run_tool;
using testing::set_field;
using testing::Tool;

// The fields of a record as stored, in column order: the texts of the
// layout's first and second language fields are in their code pages.
struct Fields {
    // Not explicit: the case tables write a record with only a flag as {flag}.
    // cppcheck-suppress noExplicitConstructor
    Fields(int flag_value = 0, std::string first_value = "", std::string second_value = "",
        std::string short_value = "", std::string long_value = "")
        : flag(flag_value)
        , first(std::move(first_value))
        , second(std::move(second_value))
        , short_text(std::move(short_value))
        , long_text(std::move(long_value))
    {
    }
    // The byte stored for the flag column. The cases expect the column's first character less '0'
    // (0x30), kept to one byte: 'A' (0x41) gives 0x11, a space (0x20) gives 0xF0 and LF (0x0A)
    // gives 0xDA. An empty column gives 0.
    int flag;
    std::string first, second, short_text, long_text;
};

// Builds the expected record from an empty one with its flag set, then fills in the four texts.
// The language texts go in by position, so `first` lands in ja_text for Layout110 and in ko_text
// for Layout170.
std::string record(const RecordLayout& layout, const Fields& fields)
{
    std::string result = empty_record(layout, static_cast<unsigned char>(fields.flag));
    set_field(result, layout, layout.fields[1].name, fields.first);
    set_field(result, layout, layout.fields[2].name, fields.second);
    set_field(result, layout, FieldName::short_text, fields.short_text);
    set_field(result, layout, FieldName::long_text, fields.long_text);
    return result;
}

// Texts in the language of each column of a layout, in UTF-8 and in the
// column's code page.
struct ColumnTexts {
    const Tool* tool;
    std::string first_utf8, first_bytes;    // a word for the first language column
    std::string second_utf8, second_bytes;  // a word for the second
    // Three bytes in UTF-8 but two in the code page, for the cases where a field's limit falls
    // inside a character.
    std::string wide_utf8, wide_bytes;      // one double-byte character of the first
};

// These four strings have to stay above columns110 and columns170, which copy them: objects of one
// source file are initialized in the order they are defined.
const std::string nihongo_utf8 = "日本語";
const std::string nihongo_932 = bytes({0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA});
const std::string hangugeo_utf8 = "한국어";
const std::string hangugeo_949 = bytes({0xC7, 0xD1, 0xB1, 0xB9, 0xBE, 0xEE});

const ColumnTexts columns110{
    &pack110, nihongo_utf8, nihongo_932, hangugeo_utf8, hangugeo_949, "見", bytes({0x8C, 0xA9})};
// The same words with their columns exchanged, as the 170 layout has Korean first.
const ColumnTexts columns170{
    &pack170, hangugeo_utf8, hangugeo_949, nihongo_utf8, nihongo_932, "한", bytes({0xC7, 0xD1})};

struct PackCase {
    const char* what;
    std::string text;
    // The records expected, in output order; an empty list means that nothing is written.
    std::vector<Fields> records;
};

// Makes the table anew for each layout, because the lengths of the overlong texts depend on the
// field widths and the expected bytes on the code page of the column.
std::vector<PackCase> pack_cases(const ColumnTexts& t)
{
    const RecordLayout& layout = *t.tool->layout;
    // One byte less than the width, as a language text keeps room for a 0 byte at its end. The raw
    // columns do not: short_text and long_text may fill their fields to the last byte.
    const std::size_t room = layout.fields[1].width - 1;  // text bytes a language field holds
    const std::size_t long_width = field_named(layout, FieldName::long_text).width;
    const std::string words = "|1|" + t.first_utf8 + "|" + t.second_utf8 + "|ab|xyz|";
    const Fields words_record{1, t.first_bytes, t.second_bytes, "ab", "xyz"};
    // Follows the line under test in many cases. It comes out as next_record only if the reader
    // found the true end of the line before it, so a cut column that was not passed over to its
    // separator shows up here.
    const std::string next = "|0|a|b|c|d|\r\n";
    const Fields next_record{0, "a", "b", "c", "d"};
    const Fields abcd{1, "a", "b", "c", "d"};
    return {
        {"empty input", "", {}},
        {"no separator at all", bom + "hello\r\nworld", {}},
        {"a well-formed line", bom + words + "\r\n", {words_record}},
        {"no byte-order mark, LF line ends", words + "\n" + next, {words_record, next_record}},
        {"CR line ends, no line end, blank lines and stray text between lines",
            "|1|a|b|c|d|\r|1|a|b|c|d||1|a|b|c|d|\r\n\r\n  junk \n|1|a|b|c|d|", {abcd, abcd, abcd, abcd}},
        {"flag characters", "|0|||||\n|1|||||\n|7|||||\n|A|||||\n| |||||\n", {{0}, {1}, {7}, {0x11}, {0xF0}}},
        {"an empty flag column gives 0 and keeps the line in step", "||a|b|c|d|\n" + next,
            {{0, "a", "b", "c", "d"}, next_record}},
        {"extra flag characters are passed over", "|10|a|b|c|d|\n" + next, {abcd, next_record}},
        {"a text one byte too long keeps its whole characters within the field",
            "|1|A" + repeated(t.wide_utf8, room / 2) + "|b|s|l|\n" + next,
            {{1, "A" + repeated(t.wide_bytes, room / 2 - 1), "b", "s", "l"}, next_record}},
        {"a language column far beyond 128 bytes is read whole",
            "|1|" + repeated(t.wide_utf8, 200) + "|b|c|d|\n" + next,
            {{1, repeated(t.wide_bytes, room / 2), "b", "c", "d"}, next_record}},
        {"a long column of supplementary characters, one '?' per surrogate",
            "|1|" + repeated("😀", 100) + "|b|c|d|\n" + next,
            {{1, std::string(room, '?'), "b", "c", "d"}, next_record}},
        {"a long column of ill-formed UTF-8, one '?' per maximal subpart",
            "|1|" + repeated(bytes({0x80}), 300) + "|" + repeated(bytes({0xE3, 0x81}), 2) + "|c|d|\n" + next,
            {{1, std::string(room, '?'), "??", "c", "d"}, next_record}},
        {"a short_text column of exactly 5 bytes fills the field without NUL", "|1|||ABCDE|xyz|\n" + next,
            {{1, "", "", "ABCDE", "xyz"}, next_record}},
        {"a short_text column longer than 5 bytes is cut and passed over", "|1|||ABCDEFGHxyz|xyz|\n" + next,
            {{1, "", "", "ABCDE", "xyz"}, next_record}},
        {"a long_text column of its width fills the field",
            "|1||||" + std::string(long_width, 'L') + "|\n" + next,
            {{1, "", "", "", std::string(long_width, 'L')}, next_record}},
        {"a long_text column beyond its width is cut and passed over",
            "|1||||" + std::string(long_width, 'L') + "overflow|\n" + next,
            {{1, "", "", "", std::string(long_width, 'L')}, next_record}},
        {"a 0 byte ends a language text; in a raw column it is stored",
            "|1|a" + bytes({0}) + "b|c|x" + bytes({0}) + "y|" + bytes({0}) + "z|\n",
            {{1, "a", "c", bytes({'x', 0, 'y'}), bytes({0, 'z'})}}},
        {"CR LF inside a raw column reads as LF, a lone CR stays", "|1|||a\r\nb|c\rd\r\r\ne|\r\n",
            {{1, "", "", "a\nb", "c\rd\r\ne"}}},
        {"a raw column may run over a line end", "|1|||ab\nc|x\ny|\n", {{1, "", "", "ab\nc", "x\ny"}}},
        {"0x1A is data and does not end the input",
            "|1|||a" + bytes({0x1A}) + "b|" + bytes({0x1A}) + "|\n" + bytes({0x1A}) + next,
            {{1, "", "", bytes({'a', 0x1A, 'b'}), bytes({0x1A})}, next_record}},
        {"a line cut short in a column still makes a record", next + "|1|" + t.first_utf8 + "|c",
            {next_record, {1, t.first_bytes, "c"}}},
        {"a line cut short after its flag", "|1", {{1}}},
        {"a stray separator after the last line makes one more record", next + "|", {next_record, {0}}},
        {"a separator inside a value puts the reader out of step", "|1|a|b|c|d|e|\r\n|1|f|g|h|i|\r\n",
            {abcd, {0xDA, "1", "f", "g", "h"}, {0xDA}}},
    };
}

TEST(Pack, WorkedExampleInReverse)
{
    const std::string ja = bytes({0xE8, 0xA6, 0x8B, 0xE6, 0x9C, 0xAC});
    const std::string ko = bytes({0xEA, 0xB2, 0xAC, 0xEB, 0xB3, 0xB8});
    EXPECT_BYTES(testing::worked_example_record(Layout110),
        output_of_clean_run(pack110, bom + "|1|" + ja + "|" + ko + "|A01|Z99-abc|\r\n"));
    EXPECT_BYTES(testing::worked_example_record(Layout170),
        output_of_clean_run(pack170, bom + "|1|" + ko + "|" + ja + "|A01|Z99-abc|\r\n"));
}

TEST(Pack, CasesForBothLayouts)
{
    for (const ColumnTexts* texts : {&columns110, &columns170}) {
        for (const PackCase& c : pack_cases(*texts)) {
            SCOPED_TRACE(std::string(texts->tool->path()) + ": " + c.what);
            std::string expected;
            for (const Fields& fields : c.records)
                expected += record(*texts->tool->layout, fields);
            EXPECT_BYTES(expected, output_of_clean_run(*texts->tool, c.text));
        }
    }
}

TEST(Pack, LongHalfWidthKatakanaAndExtendedHangulFillTheWideFields)
{
    // 50 half-width katakana are 150 bytes of UTF-8 and exactly fill a
    // 170-byte record's ja_text; 똠 (8C 63) lies outside KS X 1001.
    const std::string text = "|0|" + repeated("똠", 30) + "|" + repeated("ｶ", 50) + "|s|l|\n";
    EXPECT_BYTES(record(Layout170, {0, repeated(bytes({0x8C, 0x63}), 25), std::string(50, '\xB6'), "s", "l"}),
        output_of_clean_run(pack170, text));
    // Only the Korean text is cut.
    EXPECT_EQ(run_tool(pack170.path(), text).error,
        "pack170: line 1: ko_text: too long for its field: 25 of 30 characters kept, in 50 bytes of code "
        "page 949\n"
        "pack170: 1 of 1 record does not read back exactly\n");
}

TEST(Pack, CrLfSplitAcrossReadsIsStillOneLf)
{
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "|1|||a\r\nb|\r\n\r\nc|\r\n";
    testing::RunOptions bytewise;
    // One byte at a time, the CR and the LF of a pair arrive in separate reads, so the tool has to
    // remember the CR from one read to the next.
    bytewise.chunk = 1;
    const std::string whole = output_of_clean_run(pack110, text);
    // Checks the ordinary run against known bytes first; otherwise two runs with the same mistake
    // would pass as equal.
    EXPECT_EQ(whole, repeated(record(Layout110, {1, "", "", "a\nb", "\n\nc"}), 50));
    EXPECT_BYTES(whole, output_of_clean_run(pack110, text, bytewise));
}

TEST(Pack, ArgumentsAreIgnored)
{
    testing::RunOptions options;
    // "%n" is a conversion in a printf format, so it would do harm if an argument were ever used
    // as the format of a message.
    options.arguments = {"-h", "%n"};
    EXPECT_BYTES(output_of_clean_run(pack170, "|1|a|b|c|d|\n"),
        output_of_clean_run(pack170, "|1|a|b|c|d|\n", options));
}

TEST(Pack, ReportsWriteAndReadErrorsWithStatus1)
{
    struct Case {
        const char* what;
        const Tool* tool;
        testing::RunOptions options;
        std::string input;
        const char* message;
    };
    testing::RunOptions full;
    full.stdout_path = "/dev/full";
    testing::RunOptions closed;
    closed.close_stdout = true;
    testing::RunOptions directory;
    directory.stdin_path = testing::temporary_folder();
    const Case cases[] = {
        {"full device", &pack110, full, "|1|a|b|c|d|\n", "pack110: write error: No space left on device\n"},
        {"closed descriptor", &pack170, closed, "|1|a|b|c|d|\n",
            "pack170: write error: Bad file descriptor\n"},
        {"stdin is a directory", &pack170, directory, "", "pack170: read error: Is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::ToolRun run = run_tool(c.tool->path(), c.input, c.options);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.error, c.message);
        EXPECT_EQ(run.output, "");
    }
}

TEST(Pack, NothingToWriteToAClosedOutputIsNoError)
{
    testing::RunOptions closed;
    closed.close_stdout = true;
    const testing::ToolRun run = run_tool(pack110.path(), "no separator here", closed);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.error,
        "pack110: line 1: text after the last record is passed over: \"no separator here\"\n"
        "pack110: no record in the text: all of it is passed over\n");
}

TEST(Pack, ABrokenPipeEndsTheToolBySigpipeWithoutAMessage)
{
    testing::RunOptions options;
    options.output_limit = 10;
    const testing::ToolRun run = run_tool(pack110.path(), repeated("|1|a|b|c|d|\n", 100000), options);
    EXPECT_EQ(run.signal, SIGPIPE);
    EXPECT_EQ(run.error, "");
}

}  // namespace
}  // namespace bitext
