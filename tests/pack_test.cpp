// The pack tools, run as real executables.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "layouts/record_layout.h"
#include "test_support.h"

namespace bitext {
namespace {

using testing::bytes;
using testing::empty_record;
using testing::run_tool;
using testing::set_field;

const std::string bom = bytes({0xEF, 0xBB, 0xBF});

struct Tool {
    const char* path;
    const RecordLayout* layout;
};
const Tool pack110{BITEXT_PACK110, &Layout110};
const Tool pack170{BITEXT_PACK170, &Layout170};

std::string pack(const Tool& tool, const std::string& text, const testing::RunOptions& options = {})
{
    const testing::ToolRun run = run_tool(tool.path, text, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.error, "");
    return run.output;
}

// Texts of the tests, in UTF-8 and in their code pages.
const std::string ja_utf8 = "日本語";
const std::string ja_932 = bytes({0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA});
const std::string ko_utf8 = "한국어";
const std::string ko_949 = bytes({0xC7, 0xD1, 0xB1, 0xB9, 0xBE, 0xEE});
const std::string mi_utf8 = "見";  // 8C A9 in code page 932
const std::string mi_932 = bytes({0x8C, 0xA9});

// The fields of a record as stored, texts in their code pages.
struct Fields {
    Fields(int flag_value = 0, std::string ja_value = "", std::string ko_value = "", std::string short_value = "",
           std::string long_value = "")
        : flag(flag_value), ja(std::move(ja_value)), ko(std::move(ko_value)), short_text(std::move(short_value)),
          long_text(std::move(long_value))
    {
    }
    int flag;
    std::string ja, ko, short_text, long_text;
};

std::string record(const RecordLayout& layout, const Fields& fields)
{
    std::string result = empty_record(layout, static_cast<unsigned char>(fields.flag));
    set_field(result, layout, FieldName::ja_text, fields.ja);
    set_field(result, layout, FieldName::ko_text, fields.ko);
    set_field(result, layout, FieldName::short_text, fields.short_text);
    set_field(result, layout, FieldName::long_text, fields.long_text);
    return result;
}

std::string repeat(const std::string& piece, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += piece;
    return result;
}

TEST(Pack, WorkedExampleInReverse)
{
    const std::string ja = bytes({0xE8, 0xA6, 0x8B, 0xE6, 0x9C, 0xAC});
    const std::string ko = bytes({0xEA, 0xB2, 0xAC, 0xEB, 0xB3, 0xB8});
    const Fields example{1, bytes({0x8C, 0xA9, 0x96, 0x7B}), bytes({0xB0, 0xDF, 0xBA, 0xBB}), "A01", "Z99-abc"};
    EXPECT_BYTES(record(Layout110, example), pack(pack110, bom + "|1|" + ja + "|" + ko + "|A01|Z99-abc|\r\n"));
    EXPECT_BYTES(record(Layout170, example), pack(pack170, bom + "|1|" + ko + "|" + ja + "|A01|Z99-abc|\r\n"));
}

// Cases for pack110: interchange text in, the records expected out.
struct PackCase {
    const char* what;
    std::string text;
    std::vector<Fields> records;
};

std::vector<PackCase> pack110_cases()
{
    const std::string well_formed = "|1|" + ja_utf8 + "|" + ko_utf8 + "|ab|xyz|\r\n";
    const Fields well_formed_record{1, ja_932, ko_949, "ab", "xyz"};
    const std::string next = "|0|a|b|c|d|\r\n";
    const Fields next_record{0, "a", "b", "c", "d"};
    return {
        {"empty input", "", {}},
        {"no separator at all", bom + "hello\r\nworld", {}},
        {"a well-formed line", bom + well_formed, {well_formed_record}},
        {"no byte-order mark, LF line ends", "|1|" + ja_utf8 + "|" + ko_utf8 + "|ab|xyz|\n" + next,
         {well_formed_record, next_record}},
        {"CR line ends, no line end, blank lines and stray text between lines",
         "|1|a|b|c|d|\r|1|a|b|c|d||1|a|b|c|d|\r\n\r\n  junk \n|1|a|b|c|d|",
         {{1, "a", "b", "c", "d"}, {1, "a", "b", "c", "d"}, {1, "a", "b", "c", "d"}, {1, "a", "b", "c", "d"}}},
        {"flag characters",
         "|0|||||\n|1|||||\n|7|||||\n|A|||||\n| |||||\n",
         {{0}, {1}, {7}, {0x11}, {0xF0}}},
        {"an empty flag column gives 0 and keeps the line in step", "||a|b|c|d|\n" + next,
         {{0, "a", "b", "c", "d"}, next_record}},
        {"extra flag characters are passed over", "|10|a|b|c|d|\n" + next, {{1, "a", "b", "c", "d"}, next_record}},
        {"a language text too long keeps whole characters within width - 1 bytes",
         "|1|A" + repeat(mi_utf8, 15) + "|" + ko_utf8 + "|s|l|\n" + next,
         {{1, "A" + repeat(mi_932, 14), ko_949, "s", "l"}, next_record}},
        {"a language column far beyond 128 bytes is read whole",
         "|1|" + repeat(mi_utf8, 200) + "|b|c|d|\n" + next, {{1, repeat(mi_932, 15), "b", "c", "d"}, next_record}},
        {"a short_text column of exactly 5 bytes fills the field without NUL", "|1|||ABCDE|xyz|\n" + next,
         {{1, "", "", "ABCDE", "xyz"}, next_record}},
        {"a short_text column longer than 5 bytes is cut and passed over", "|1|||ABCDEFGHxyz|xyz|\n" + next,
         {{1, "", "", "ABCDE", "xyz"}, next_record}},
        {"a long_text column of its width fills the field", "|1||||" + std::string(42, 'L') + "|\n" + next,
         {{1, "", "", "", std::string(42, 'L')}, next_record}},
        {"a long_text column beyond its width is cut and passed over",
         "|1||||" + std::string(42, 'L') + "overflow|\n" + next, {{1, "", "", "", std::string(42, 'L')}, next_record}},
        {"a 0 byte ends a language text; in a raw column it is stored",
         "|1|a" + bytes({0}) + "b|c|x" + bytes({0}) + "y|" + bytes({0}) + "z|\n",
         {{1, "a", "c", bytes({'x', 0, 'y'}), bytes({0, 'z'})}}},
        {"CR LF inside a raw column reads as LF, a lone CR stays",
         "|1|||a\r\nb|c\rd\r\r\ne|\r\n", {{1, "", "", "a\nb", "c\rd\r\ne"}}},
        {"a raw column may run over a line end", "|1|||ab\nc|x\ny|\n", {{1, "", "", "ab\nc", "x\ny"}}},
        {"0x1A is data and does not end the input",
         "|1|||a" + bytes({0x1A}) + "b|" + bytes({0x1A}) + "|\n" + bytes({0x1A}) + next,
         {{1, "", "", bytes({'a', 0x1A, 'b'}), bytes({0x1A})}, next_record}},
        {"a line cut short in a column still makes a record", next + "|1|" + ja_utf8 + "|c",
         {next_record, {1, ja_932, "c"}}},
        {"a line cut short after its flag", "|1", {{1}}},
        {"a stray separator after the last line makes one more record", next + "|", {next_record, {0}}},
        {"a separator inside a value puts the reader out of step", "|1|a|b|c|d|e|\r\n|1|f|g|h|i|\r\n",
         {{1, "a", "b", "c", "d"}, {0xDA, "1", "f", "g", "h"}, {0xDA}}},
    };
}

TEST(Pack, CasesForPack110)
{
    for (const PackCase& c : pack110_cases()) {
        SCOPED_TRACE(c.what);
        std::string expected;
        for (const Fields& fields : c.records)
            expected += record(Layout110, fields);
        EXPECT_BYTES(expected, pack(pack110, c.text));
    }
}

TEST(Pack, Pack170PutsTheKoreanColumnFirstAndHasWiderFields)
{
    const std::string katakana50 = repeat("ｶ", 50);  // 150 bytes of UTF-8, 50 bytes of code page 932
    const std::string text = "|1|" + ko_utf8 + "|" + ja_utf8 + "|ab|xyz|\n" + "|0|" + repeat("똠", 30) + "|" +
                             katakana50 + "|s|" + std::string(62, 'L') + "|\n" + "|1|a|b|c|d|\n";
    const std::string expected =
        record(Layout170, {1, ja_932, ko_949, "ab", "xyz"}) +
        record(Layout170, {0, std::string(50, '\xB6'), repeat(bytes({0x8C, 0x63}), 25), "s", std::string(62, 'L')}) +
        record(Layout170, {1, "b", "a", "c", "d"});
    EXPECT_BYTES(expected, pack(pack170, text));
}

TEST(Pack, CrLfSplitAcrossReadsIsStillOneLf)
{
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "|1|||a\r\nb|\r\n\r\nc|\r\n";
    testing::RunOptions bytewise;
    bytewise.chunk = 1;
    const std::string whole = pack(pack110, text);
    EXPECT_EQ(whole, repeat(record(Layout110, {1, "", "", "a\nb", "\n\nc"}), 50));
    EXPECT_BYTES(whole, pack(pack110, text, bytewise));
}

TEST(Pack, ArgumentsAreIgnored)
{
    testing::RunOptions options;
    options.arguments = {"-h", "%n"};
    EXPECT_BYTES(pack(pack170, "|1|a|b|c|d|\n"), pack(pack170, "|1|a|b|c|d|\n", options));
}

TEST(Pack, ReportsWriteAndReadErrorsWithStatus1)
{
    testing::RunOptions full;
    full.stdout_path = "/dev/full";
    const testing::ToolRun write_failure = run_tool(BITEXT_PACK110, "|1|a|b|c|d|\n", full);
    EXPECT_EQ(write_failure.status, 1);
    EXPECT_EQ(write_failure.error, "pack110: write error: No space left on device\n");

    testing::RunOptions directory;
    directory.stdin_path = testing::temporary_folder();
    const testing::ToolRun read_failure = run_tool(BITEXT_PACK170, "", directory);
    EXPECT_EQ(read_failure.status, 1);
    EXPECT_EQ(read_failure.error, "pack170: read error: Is a directory\n");
    EXPECT_EQ(read_failure.output, "");
}

}  // namespace
}  // namespace bitext
