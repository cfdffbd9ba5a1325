// The notes of the pack tools: the mistakes of editors and programs named
// once for the whole text or for the line where they are, the refusal of a
// text in UTF-16 or UTF-32, and the false alarms that are not raised.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "layouts/record_layout.h"
#include "tests/test_support.h"

namespace bitext {
namespace {

using testing::lines_of;
using testing::pack_tools;
using testing::repeated;
using testing::Tool;
using testing::tool_name;

// A line with the language texts in the column order of `layout`, ended by
// `end`, and `close` after its last column.
std::string line(const RecordLayout& layout, const std::string& ja, const std::string& ko,
    const std::string& long_text = "d", const std::string& end = "\r\n", const std::string& close = "|")
{
    // Field 0 is the flag, so field 1 is the first language column. With ja "a" and ko "b" the
    // result is "|0|a|b|c|d|" where Japanese comes first and "|0|b|a|c|d|" where Korean does. An
    // empty `close` leaves out the last separator.
    const bool korean_first = layout.fields[1].name == FieldName::ko_text;
    return "|0|" + (korean_first ? ko : ja) + "|" + (korean_first ? ja : ko) + "|c|" + long_text + close +
        end;
}

// Puts a 0 byte after each character, which is right for ASCII only: '|' becomes 7C 00.
std::string utf16le(const std::string& ascii)
{
    std::string encoded;
    // The braces make a string of the two characters listed; with parentheses the first would be
    // taken as a repeat count.
    for (char c : ascii)
        encoded += std::string{c, '\0'};
    return encoded;
}

// The 0 byte comes first here: '|' becomes 00 7C.
std::string utf16be(const std::string& ascii)
{
    std::string encoded;
    for (char c : ascii)
        encoded += std::string{'\0', c};
    return encoded;
}

// '|' becomes 7C 00 00 00. Its first two bytes are also a '|' in UTF-16LE, so a tool has to look
// at the two after them to tell the encodings apart.
std::string utf32le(const std::string& ascii)
{
    std::string encoded;
    for (char c : ascii)
        encoded += std::string{c, '\0', '\0', '\0'};
    return encoded;
}

// ---- one case per note ----

struct NoteCase {
    const char* what;
    // Takes the layout because the column order changes the text. The lambdas in the table capture
    // nothing, which lets them convert to this plain function pointer.
    std::string (*text)(const RecordLayout&);
    const char* first;            // how the first report line starts, after "tool: "
    const char* key;              // words it holds
    // Where true, the report must be exactly two lines, the note and the closing line. Rows that
    // leave it out get false and may have more lines.
    bool lines_left_out = false;  // a whole-text note: no line is named after it
};

const NoteCase note_cases[] = {
    {"lines ended by CR alone (an editor's mac format)",
        [](const RecordLayout& l) {
            return line(l, "a", "b", "d", "\r") + line(l, "a", "b", "x\ry", "\r") + "|7|a|b|c|d|\r";
        },
        "line 2: note: long_text holds CR (0D) where the dump most likely wrote a line break as CR LF",
        "see the note on line ends below"},
    {"lines ended by CR CR LF (a csv writer in text mode)",
        [](const RecordLayout& l) {
            return line(l, "a", "b", "d", "\r\r\n") + line(l, "x\r\r\ny", "b", "d", "\r\r\n");
        },
        "line 2: note: ja_text holds CR LF (0D 0A) where the dump most likely wrote a line break as CR LF",
        "CR LF is stored"},
    {"lines ended by LF, a value's CR LF once written as CR CR LF (dos2unix, vim's ff=unix)",
        [](const RecordLayout& l) {
            return line(l, "a", "b", "d", "\n") + line(l, "a", "b", "x\r\ny", "\n") +
                line(l, "a", "b", "d", "\n");
        },
        "line 2: note: long_text holds CR LF (0D 0A), read as LF, where the dump most likely wrote a CR LF",
        "LF is stored"},
    {"an LF alone in a value on a line that ends in CR LF (mac2unix of a dump)",
        [](const RecordLayout& l) {
            return line(l, "a", "b") + line(l, "a", "b", "x\ny") + line(l, "a", "b");
        },
        "line 2: note: long_text holds an LF (0A) alone, which the dump never writes", "LF is stored"},
    {"CR CR CR LF in a value on a line that ends in CR LF (unix2dos of a dump)",
        [](const RecordLayout& l) {
            return line(l, "a", "b") + line(l, "a", "b", "x\r\r\r\ny") + line(l, "a", "b");
        },
        "line 2: note: long_text holds CR CR CR LF, read as CR CR LF", "CR CR LF is stored"},
    {"a text of CR LF lines joined to one of CR lines (cat)",
        [](const RecordLayout& l) {
            return line(l, "a", "b") + line(l, "a", "b", "x\r\ny") + line(l, "a", "b", "d", "\r") +
                line(l, "a", "b", "x\ry", "\r");
        },
        "line 5: note: long_text holds CR (0D)", "see the note on line ends below"},
    {"one line without its closing separator",
        [](const RecordLayout& l) {
            return line(l, "a", "b") + line(l, "a", "b", "d", "\r\n", "") + line(l, "a", "b");
        },
        "line 2: note: the line lacks its closing '|'", "the records after it are read out of step"},
    {"a '|' typed into a value",
        [](const RecordLayout& l) { return line(l, "a", "b") + line(l, "a|x", "b") + line(l, "a", "b"); },
        "line 2: note: the line holds more '|' than its record has columns",
        "a '|' inside a value splits it"},
    {"a '|' typed into a line that a line break in a value spans",
        [](const RecordLayout& l) { return line(l, "a|x", "b", "two\r\nlines") + line(l, "a", "b"); },
        "line 1: note: the line holds more '|' than its record has columns", "read out of step"},
    {"a spreadsheet's export without the empty last column",
        [](const RecordLayout& l) { return repeated(line(l, "見本", "견본", "Z99", "\n", ""), 4); },
        "note: every line of the text lacks its closing '|'", "spreadsheet", true},
    {"a spreadsheet's export with a record of empty columns, whose line ends in '|'",
        [](const RecordLayout&) { return std::string("|1|a|b|A01|Z99\n|0||||\n|1|c|d|A02|Z98\n"); },
        "note: every line of the text lacks its closing '|'", "spreadsheet", true},
    {"a code page 932 save",
        [](const RecordLayout& l) {
            return line(l, "\x8C\xA9\x96\x7B", "") + line(l, "\x93\xFA\x96\x7B\x8C\xEA", "") +
                line(l, "\xB6\xB7\xB8", "");
        },
        "note: the text is not UTF-8: its columns read as code page 932", "Japanese Windows", true},
    {"a code page 949 save",
        [](const RecordLayout& l) {
            return line(l, "", "\xB0\xDF\xBA\xBB") + line(l, "", "\xC7\xD1\xB1\xB9\xBE\xEE");
        },
        "note: the text is not UTF-8: its columns read as code page 949", "Korean Windows", true},
    // Real Japanese, whose characters end in the byte 7C that reads as '|':
    // ポ (83 7C), 翻 (96 7C), 竹 (92 7C) and 鋼 (8D 7C).
    {"a code page 932 save of kana and kanji with a second byte 7C",
        [](const RecordLayout& l) {
            return line(l, "\x83\x7C\x83\x93\x83\x76", "") + line(l, "\x96\x7C\x96\xF3", "") +
                line(l, "\x92\x7C\x8D\x7C", "") + line(l, "\x82\xA0\x82\xA2", "");
        },
        "note: the text is not UTF-8: its columns read as code page 932", "iconv -f CP932 -t UTF-8"},
    // Hangul in 949 that reads as half-width katakana in 932, and no
    // Japanese text at all: no evidence of 932.
    {"a code page 949 save with an empty Japanese column, that also reads as 932",
        [](const RecordLayout& l) {
            return line(l, "", "\xB0\xA1\xB3\xAA") + line(l, "", "\xB4\xD9\xB6\xF3") +
                line(l, "", "\xB8\xB6\xB9\xD9");
        },
        "note: the text is not UTF-8: its columns read as code page 949", "Korean Windows", true},
    {"a spreadsheet's export with a value's line break as a padded row of its own",
        [](const RecordLayout& l) {
            return line(l, "見本", "견본", "one", "\n", "") + "two|||||\n" +
                line(l, "見本", "견본", "x", "\n", "") + line(l, "見本", "견본", "y", "\n", "");
        },
        "note: every line of the text lacks its closing '|'", "LibreOffice Calc always drops it", true},
    {"UTF-16LE without a byte-order mark, not in the shape of a dump's line",
        [](const RecordLayout&) { return utf16le("|ab|c|\r\n|de|f|\r\n"); },
        "note: the text starts with 7C 00, a '|' in UTF-16LE", "it is not UTF-8 text", true},
    {"the columns of the other layout",
        [](const RecordLayout& l) {
            // The Korean text where this layout has the Japanese one, and
            // the other way round, on every line.
            return line(l, "견본", "見本") + line(l, "서울", "ひらがな") + line(l, "한국어", "日本語です");
        },
        "note: on most lines the", "is it a text for pack", true},
    // Line numbers and wording.
    {"a line number in a text of CR line ends",
        [](const RecordLayout& l) {
            return line(l, "a", "b", "d", "\r") + line(l, "a", "b", "d", "\r") + "|7|a|b|c|d|\r";
        },
        "line 3: flag", "\"7\""},
    {"a record cut by the end of the input after a line end",
        [](const RecordLayout& l) { return line(l, "a", "b") + line(l, "a", "b", "d", "\r\n", ""); },
        "line 2: the input ends inside the record", "long_text"},
    {"an excerpt over a line end", [](const RecordLayout& l) { return "ab\r\ncd\r\n" + line(l, "a", "b"); },
        "line 1: text passed over", "\"ab\\r\\ncd\""},
    {"what ill-formed bytes are written as, byte for byte",
        [](const RecordLayout& l) {
            return line(l,
                "a\xFF\xFE\xFD\xFC"
                "b",
                "");
        },
        "line 1: ja_text", "(FF FE FD FC), written as \"????\" (3F 3F 3F 3F)"},
    {"a character with a twin", [](const RecordLayout& l) { return line(l, "a〜", ""); }, "line 1: ja_text",
        "its twin \"～\" U+FF5E has one"},
    {"a decomposed kana", [](const RecordLayout& l) { return line(l, "か\xE3\x82\x99", ""); },
        "line 1: ja_text", "compose it (NFC)"},
};

TEST(PackNotes, EachNoteNamesItsLineAndCause)
{
    for (const Tool* tool : pack_tools) {
        for (const NoteCase& c : note_cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + tool_name(*tool));
            const testing::ToolRun run = testing::run_tool(tool->path(), c.text(*tool->layout));
            EXPECT_EQ(run.status, 0);
            EXPECT_FALSE(run.output.empty());
            const std::vector<std::string> lines = lines_of(run.error);
            ASSERT_GE(lines.size(), 2u) << run.error;
            const std::string first = tool_name(*tool) + ": " + c.first;
            EXPECT_EQ(lines[0].compare(0, first.size(), first), 0) << run.error;
            EXPECT_NE(lines[0].find(c.key), std::string::npos) << lines[0];
            if (c.lines_left_out) {
                EXPECT_EQ(lines.size(), 2u) << "only the note and the closing line: " << run.error;
            }
        }
    }
}

// Every field that does not come back gets its line, in record order; the
// closing line counts the record once.
TEST(PackNotes, EveryFieldThatDoesNotComeBackIsNamed)
{
    for (const Tool* tool : pack_tools) {
        const RecordLayout& layout = *tool->layout;
        const std::string text = "|0|😀|😀|ABCDEFG|d|\r\n";
        const std::vector<std::string> lines = lines_of(testing::run_tool(tool->path(), text).error);
        ASSERT_EQ(lines.size(), 4u);
        const std::string name = tool_name(*tool);
        EXPECT_EQ(lines[0].find(name + ": line 1: " + field_name_text(layout.fields[1].name)), 0u)
            << lines[0];
        EXPECT_EQ(lines[1].find(name + ": line 1: " + field_name_text(layout.fields[2].name)), 0u)
            << lines[1];
        EXPECT_EQ(lines[2].find(name + ": line 1: short_text"), 0u) << lines[2];
        EXPECT_EQ(lines[3], name + ": 1 of 1 record does not read back exactly");
    }
}

// ---- judgements that are certain: refused ----

// A dump's text in UTF-16 or UTF-32 without its byte-order mark, and
// inputs that are no text at all: no record, one line, status 1.
TEST(PackNotes, InputThatIsCertainlyNotUtf8TextIsRefused)
{
    struct Refused {
        const char* what;
        std::string (*input)(const RecordLayout&);
        const char* key;
    };
    const Refused cases[] = {
        {"UTF-16LE without a byte-order mark",
            [](const RecordLayout& l) { return utf16le(line(l, "a", "b") + line(l, "a", "b")); },
            "the text starts with 7C 00, a '|' in UTF-16LE, and reads as the lines of a dump in UTF-16LE"},
        {"UTF-16BE without a byte-order mark",
            [](const RecordLayout& l) { return utf16be(line(l, "a", "b") + line(l, "a", "b")); },
            "the text starts with 00 7C, a '|' in UTF-16BE, and reads as the lines of a dump"},
        {"UTF-32LE without a byte-order mark",
            [](const RecordLayout& l) { return utf32le(line(l, "a", "b") + line(l, "a", "b")); },
            "the text starts with 7C 00 00 00, a '|' in UTF-32LE, and reads as the lines of a dump"},
        {"a table of records",
            [](const RecordLayout& l) {
                std::string table(3 * l.record_size, '\0');
                table[0] = 1;
                table[1] = 'A';
                return table;
            },
            "the input is no text: it starts with 01 41 00 00 and holds a NUL byte at byte 3"},
        {"gzip", [](const RecordLayout&) { return std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00|", 9); },
            "it is compressed with gzip: unpack it with gunzip"},
        {"an executable",
            [](const RecordLayout&) {
                return std::string("\x7F"
                                   "ELF\x02\x01\x01\x00|x|",
                    11);
            },
            "it is a program (an ELF executable)"},
        {"UTF-16LE that opens with no '|'", [](const RecordLayout&) { return utf16le("ab|c|\r\n|0|x|"); },
            "every other byte is a NUL, as in UTF-16 text"},
    };
    for (const Tool* tool : pack_tools) {
        for (const Refused& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + tool_name(*tool));
            const std::string input = c.input(*tool->layout);
            const testing::ToolRun run = testing::run_tool(tool->path(), input);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.output, "") << "no record is written";
            const std::vector<std::string> lines = lines_of(run.error);
            ASSERT_EQ(lines.size(), 1u) << run.error;
            EXPECT_NE(lines[0].find(c.key), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("no record is written"), std::string::npos) << lines[0];
            testing::RunOptions check;
            check.arguments = {"--check"};
            EXPECT_EQ(testing::run_tool(tool->path(), input, check).status, 1) << "what --check reports";
        }
    }
}

// The records of the tool's own layout are named, and so is a table whose
// length is a whole number of another layout's records only.
TEST(PackNotes, ARefusedTableNamesTheDumpToolOfItsLayout)
{
    for (const Tool* tool : pack_tools) {
        for (const RecordLayout& table_layout : record_layouts) {
            std::string table(table_layout.record_size, '\0');
            table[0] = 1;
            const std::string path = testing::temporary_folder() + "/table.bin";
            {
                std::FILE* file = std::fopen(path.c_str(), "wb");
                ASSERT_NE(file, nullptr);
                ASSERT_EQ(std::fwrite(table.data(), 1, table.size(), file), table.size());
                ASSERT_EQ(std::fclose(file), 0);
            }
            testing::RunOptions from_file;
            from_file.stdin_path = path;
            const std::string error = testing::run_tool(tool->path(), "", from_file).error;
            const std::string size = std::to_string(table_layout.record_size);
            EXPECT_NE(
                error.find("is it a table of " + size + "-byte records? dump" + size), std::string::npos)
                << error;
        }
    }
}

TEST(PackNotes, TextWithTheMarkOfUtf16OrUtf32IsRefused)
{
    struct Refused {
        std::string mark;
        std::string (*encode)(const std::string&);
        const char* encoding;
    };
    const Refused cases[] = {
        {"\xFF\xFE", utf16le, "UTF-16LE"},
        {"\xFE\xFF", utf16be, "UTF-16BE"},
        {std::string("\xFF\xFE\0\0", 4), utf32le, "UTF-32LE"},
        {std::string("\0\0\xFE\xFF", 4), utf16be, "UTF-32BE"},
    };
    for (const Tool* tool : pack_tools) {
        for (const Refused& c : cases) {
            SCOPED_TRACE(std::string(c.encoding) + ", " + tool_name(*tool));
            const std::string text =
                c.mark + c.encode(line(*tool->layout, "a", "b") + line(*tool->layout, "a", "b"));
            const testing::ToolRun run = testing::run_tool(tool->path(), text);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.output, "") << "no record is written";
            const std::vector<std::string> lines = lines_of(run.error);
            ASSERT_EQ(lines.size(), 1u) << run.error;
            EXPECT_NE(lines[0].find(std::string("the byte-order mark of ") + c.encoding), std::string::npos)
                << lines[0];
            EXPECT_NE(lines[0].find("it is not UTF-8 text"), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("save it as UTF-8"), std::string::npos) << lines[0];
            testing::RunOptions check;
            check.arguments = {"--check"};
            EXPECT_EQ(testing::run_tool(tool->path(), text, check).status, 1) << "what --check reports";
        }
    }
}

// ---- false alarms that are not raised ----

// A text with junk before its first line, a NUL in a value, blank lines
// first: texts a user could mean, read as ever.
TEST(PackNotes, TextsAUserCouldMeanAreNotRefused)
{
    for (const Tool* tool : pack_tools) {
        const RecordLayout& layout = *tool->layout;
        for (const std::string& text :
            {"junk\r\n" + line(layout, "a", "b"), line(layout, std::string("a\0b", 3), "c"),
                "\r\n\r\n" + line(layout, "a", std::string(1, '\0')),
                "\xEF\xBB\xBF" + line(layout, std::string(1, '\0'), "b")}) {
            const testing::ToolRun run = testing::run_tool(tool->path(), text);
            EXPECT_EQ(run.status, 0) << run.error;
            EXPECT_EQ(run.output.size(), layout.record_size) << testing::hex_dump(text);
        }
    }
}

// Kana and kanji in the Korean column, as the other layout's order would
// have them, but all of them characters of code page 949 too: every record
// comes back, so there is no swap of columns to name. With one Hangul
// syllable in the Japanese column on every line, there is.
TEST(PackNotes, ColumnsInTheOtherOrderAreNotedOnlyWhereTheyDoNotComeBack)
{
    for (const Tool* tool : pack_tools) {
        const RecordLayout& layout = *tool->layout;
        SCOPED_TRACE(tool_name(*tool));
        const std::string kept =
            line(layout, "", "ててて") + line(layout, "", "芸てて階") + line(layout, "", "ひらがな");
        const testing::ToolRun run = testing::run_tool(tool->path(), kept);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.error, "") << "nothing is lost, nothing is said";
        EXPECT_EQ(run.output.size(), 3 * layout.record_size);
        const std::string lost =
            line(layout, "견", "ててて") + line(layout, "본", "芸てて階") + line(layout, "한", "ひらがな");
        const std::vector<std::string> lines = lines_of(testing::run_tool(tool->path(), lost).error);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines[0].find("note: on most lines the"), std::string::npos) << lines[0];
    }
}

TEST(PackNotes, ByteOrderMarksBetweenRecordsPassInSilence)
{
    const std::string bom = testing::bom;
    for (const Tool* tool : pack_tools) {
        const RecordLayout& layout = *tool->layout;
        const std::string one = line(layout, "見本", "견본");
        // The dump of one record without its final CR LF, joined by cat
        // to another dump.
        const std::string first_without_end = bom + one.substr(0, one.size() - 2);
        for (const std::string& text : {bom + bom + one + one, first_without_end + bom + one}) {
            const testing::ToolRun run = testing::run_tool(tool->path(), text);
            EXPECT_EQ(run.error, "") << testing::hex_dump(text);
            EXPECT_EQ(run.output.size(), 2 * layout.record_size);
        }
    }
}

TEST(PackNotes, TextPassedOverIsCountedApartFromTheRecords)
{
    for (const Tool* tool : pack_tools) {
        const RecordLayout& layout = *tool->layout;
        const std::string name = tool_name(*tool);
        const std::string good = line(layout, "a", "b");
        std::vector<std::string> lines =
            lines_of(testing::run_tool(tool->path(), "junk\r\n" + good + good).error);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], name + ": all 2 records read back exactly; text was passed over on 1 line");
        lines = lines_of(
            testing::run_tool(tool->path(), "junk\r\n" + good + "|7|a|b|c|d|\r\n|7|a|b|c|d|\r\n").error);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(
            lines[3], name + ": 2 of 3 records do not read back exactly, and text was passed over on 1 line");
    }
}

// Where every record reads back as the text has it but lines are noted,
// the closing line points to the notes rather than saying all is well.
TEST(PackNotes, TheClosingLinePointsToTheNotesWhereNoRecordIsLost)
{
    for (const Tool* tool : pack_tools) {
        const RecordLayout& layout = *tool->layout;
        const std::string name = tool_name(*tool);
        // Lines ended by CR alone, as an editor's "mac" format saves them:
        // the dump's CR LF inside two values became CR.
        const std::string text = line(layout, "a", "b", "one\rtwo", "\r") + line(layout, "a", "b", "", "\r") +
            line(layout, "a", "b", "three\rfour", "\r");
        const std::vector<std::string> lines = lines_of(testing::run_tool(tool->path(), text).error);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_NE(lines[0].find(": line 1: note: long_text holds CR (0D)"), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find(": line 4: note: long_text holds CR (0D)"), std::string::npos) << lines[1];
        EXPECT_NE(
            lines[2].find(": note: 2 values on lines that end in CR alone, the first on line 1, hold CR"),
            std::string::npos)
            << lines[2];
        EXPECT_EQ(lines[3],
            name +
                ": all 3 records read back as the text has them, and 2 hold line breaks other than the "
                "dump wrote; see the 3 notes above");
        const std::string one_note =
            line(layout, "a", "b", "one\rtwo", "\r") + line(layout, "a", "b", "", "\r");
        EXPECT_EQ(lines_of(testing::run_tool(tool->path(), one_note).error).back(),
            name +
                ": all 2 records read back as the text has them, and 1 holds line breaks other than the "
                "dump wrote; see the 2 notes above");
    }
}

// A dump's own line whose long_text ends in a line break, "...\r\n|\r\n",
// lacks no separator.
TEST(PackNotes, ALongTextEndingInALineBreakIsNoMissingSeparator)
{
    for (const Tool* tool : pack_tools) {
        const RecordLayout& layout = *tool->layout;
        const std::string text =
            line(layout, "a", "b", "x\r\n") + line(layout, "a", "b", "\r\n") + line(layout, "a", "b");
        const testing::ToolRun run = testing::run_tool(tool->path(), text);
        EXPECT_EQ(run.error, "");
    }
}

}  // namespace
}  // namespace bitext

namespace bitext {
namespace {

// One cause, one line: the records that a '|' typed on one line puts out
// of step are named together, in one line for their run, and so are those
// after a missing closing '|'; --check writes no more.
TEST(PackNotes, RecordsReadOutOfStepAfterANotedCauseAreNamedAsOneRun)
{
    for (const Tool* tool : pack_tools) {
        const RecordLayout& layout = *tool->layout;
        const std::string name = tool_name(*tool);
        std::string typed;
        for (int k = 1; k <= 100; ++k)
            typed += k == 10 ? line(layout, "a|x", "b") : line(layout, "見本", "견본");
        testing::RunOptions check;
        check.arguments = {"--check"};
        std::vector<std::string> lines = lines_of(testing::run_tool(tool->path(), typed, check).error);
        ASSERT_EQ(lines.size(), 3u) << testing::run_tool(tool->path(), typed, check).error;
        EXPECT_EQ(lines[0].find(name + ": line 10: note: the line holds more '|'"), 0u) << lines[0];
        EXPECT_EQ(lines[1].find(name +
                      ": lines 10\xE2\x80\x93"
                      "100: "),
            0u)
            << lines[1];
        EXPECT_NE(
            lines[1].find("records read out of step after the '|' too many on line 10 do not read back"),
            std::string::npos)
            << lines[1];
        // A missing closing '|': its note, then one run.
        std::string unclosed;
        for (int k = 1; k <= 20; ++k)
            unclosed += line(layout, "見本", "견본", k == 5 ? "x\r\ny" : "d", "\r\n", k == 5 ? "" : "|");
        lines = lines_of(testing::run_tool(tool->path(), unclosed, check).error);
        ASSERT_EQ(lines.size(), 3u) << testing::run_tool(tool->path(), unclosed, check).error;
        EXPECT_NE(lines[0].find("note: the line lacks its closing '|'"), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find("after the closing '|' missing on line 5"), std::string::npos) << lines[1];
    }
}

// A line without its closing separator puts the records after it out of
// step; it is noted once, on its own line, and the records read out of
// step after it get no note of their own.
TEST(PackNotes, AMissingSeparatorIsNotedOnceOnItsLine)
{
    for (const Tool* tool : pack_tools) {
        const RecordLayout& layout = *tool->layout;
        const std::string text = line(layout, "見本", "견본", "x", "\r\n", "") +
            line(layout, "ひら", "한국", "y\r\nz") + line(layout, "日本", "서울") + line(layout, "a", "b");
        const std::vector<std::string> lines = lines_of(testing::run_tool(tool->path(), text).error);
        std::size_t notes = 0;
        for (const std::string& reported : lines)
            notes += reported.find(": note: ") != std::string::npos ? 1 : 0;
        EXPECT_EQ(notes, 1u) << testing::run_tool(tool->path(), text).error;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].find(tool_name(*tool) + ": line 1: note: the line lacks its closing '|'"), 0u)
            << lines[0];
    }
}

}  // namespace
}  // namespace bitext
