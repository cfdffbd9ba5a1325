// The report of records that do not come back: which records or lines the
// real tools name on standard error, with a key word of the message, for
// each kind of loss in both directions and both layouts; what must not be
// named; the cap and the closing line; messages safe for a terminal; and,
// in the process, the property that the records reported are exactly those
// that do not come back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "layouts/record_layout.h"
#include "report/loss_report.h"
#include "test_support.h"
#include "tests/in_process.h"
#include "tests/report_property.h"

namespace bitext {
namespace {

using testing::bom;
using testing::bytes;
using testing::dump_tools;
using testing::empty_record;
using testing::lines_of;
using testing::pack_tools;
using testing::Random;
using testing::repeated;
using testing::run_tool;
using testing::set_field;
using testing::Tool;
using testing::tool_name;

void expect_safe_for_a_terminal(const std::string& report)
{
    // An empty report passes this check too, so a test that needs something to have been reported
    // must ask for that separately, as the one on terminal escapes does.
    EXPECT_TRUE(testing::safe_for_a_terminal(report)) << testing::hex_dump(report);
}

// The numbers the record lines of a report name after `key` ("line " for
// pack, "record " for dump), and the first such line.
struct ReportRead {
    // Numbers stand in the order the report gives them. Only neighbouring repeats are folded, so a
    // report that went back to an earlier line (1, 2, 1) would leave three entries and fail the
    // comparison with the expected list.
    std::vector<std::size_t> named;
    std::string first;
    std::string closing;
};

ReportRead read_report(const std::string& report, const std::string& tool, const std::string& key)
{
    ReportRead read;
    // A line of the text may be named by several report lines, one for
    // each field and note: each line number counts once.
    const auto name = [&read](std::size_t number) {
        if (read.named.empty() || read.named.back() < number)
            read.named.push_back(number);
    };
    for (const std::string& reported : lines_of(report)) {
        const std::string prefix = tool + ": " + key;
        // "lines 11–3001: ...", a run of records read out of step, names
        // the lines from the first to the last.
        const std::string range_prefix = tool + ": " + key.substr(0, key.size() - 1) + "s ";
        if (reported.compare(0, prefix.size(), prefix) == 0) {
            name(std::stoul(reported.substr(prefix.size())));
            if (read.first.empty())
                read.first = reported;
        } else if (reported.compare(0, range_prefix.size(), range_prefix) == 0) {
            const std::string range = reported.substr(range_prefix.size());
            const std::size_t dash = range.find("\xE2\x80\x93");
            const std::size_t first = std::stoul(range);
            const std::size_t last = dash == std::string::npos ? first : std::stoul(range.substr(dash + 3));
            for (std::size_t number = first; number <= last; ++number)
                name(number);
            if (read.first.empty())
                read.first = reported;
        } else {
            read.closing = reported;
        }
    }
    return read;
}

// ---- pack ----

// A line with the texts in the column order of `layout`.
std::string line(const RecordLayout& layout, const std::string& flag, const std::string& ja,
    const std::string& ko, const std::string& short_text, const std::string& long_text,
    const std::string& end = "\r\n")
{
    // The layouts differ in which language comes first, and fields[1] is the first field after the
    // flag. With Korean first, the texts ja "a" and ko "b" give "|0|b|a|c|d|". `end` goes straight
    // after the closing separator, so it can also be empty, a lone CR, or text that spoils the
    // line.
    const bool korean_first = layout.fields[1].name == FieldName::ko_text;
    return "|" + flag + "|" + (korean_first ? ko : ja) + "|" + (korean_first ? ja : ko) + "|" + short_text +
        "|" + long_text + "|" + end;
}

// A line that reads back exactly in either layout, so the cases can put it around a faulty line
// without adding to the lines named.
std::string sample_line(const RecordLayout& layout)
{
    return line(layout, "1", "見本", "견본", "A01", "Z99-abc");
}

// The bytes a language text may take, one less than the width because the NUL needs a place. It is
// read from fields[1] but used for Japanese and Korean texts alike, so cases that fill a field
// exactly need both language fields to have the same width.
std::size_t text_room(const RecordLayout& layout)
{
    return layout.fields[1].width - 1;
}

// The whole width, with nothing taken off: a raw value may fill its field and have no NUL. Its
// longest lossless length is therefore the width itself, unlike that of a language text.
std::size_t long_width(const RecordLayout& layout)
{
    return field_named(layout, FieldName::long_text).width;
}

// One input for the pack tools and what they must say of it. The text is built by a function of
// the layout, so that a single case serves both column orders and field widths.
struct PackCase {
    const char* what;
    std::string (*text)(const RecordLayout&);
    // Line numbers count from 1 in the text, not records: a value with a line end in it pushes the
    // records after it further down. Empty means that standard error must stay empty.
    std::vector<std::size_t> lines;  // the lines named, in order
    const char* key;                 // a key word of the first line, after "field: " where {field} stands
};

const PackCase pack_cases[] = {
    // Nothing to report.
    {"the worked example", [](const RecordLayout& l) { return bom + sample_line(l); }, {}, ""},
    {"a text that exactly fills its field",
        [](const RecordLayout& l) { return line(l, "0", repeated("漢", text_room(l) / 2), "", "", ""); }, {},
        ""},
    {"full raw fields as dump writes them",
        [](const RecordLayout& l) {
            return line(
                l, "1", "", "", "ABCDE" + std::string(long_width(l), 'z'), std::string(long_width(l), 'z'));
        },
        {}, ""},
    {"U+FF5E and characters of NEC row 13, Hangul outside KS X 1001",
        [](const RecordLayout& l) { return line(l, "0", "～Ⅰ№㈱", "똠햏뷁쌰", "", ""); }, {}, ""},
    {"CR and 0x1A inside raw values",
        [](const RecordLayout& l) { return line(l, "0", "", "", "a\rb", "x\x1Ay\r"); }, {}, ""},
    {"blank lines", [](const RecordLayout& l) { return sample_line(l) + "\r\n\r\n\n" + sample_line(l); }, {},
        ""},
    {"two dumps joined",
        [](const RecordLayout& l) { return bom + sample_line(l) + bom + sample_line(l) + sample_line(l); },
        {}, ""},
    {"LF-only and CR-only line ends",
        [](const RecordLayout& l) {
            return line(l, "0", "a", "b", "c", "d", "\n") + line(l, "1", "a", "b", "c", "d", "\r") +
                line(l, "0", "a", "b", "c", "d", "");
        },
        {}, ""},
    {"no line end after the last line",
        [](const RecordLayout& l) { return line(l, "0", "a", "b", "c", "d", ""); }, {}, ""},
    // A character or text the field cannot hold.
    {"a character with no code", [](const RecordLayout& l) { return line(l, "0", "a😀", "", "", ""); }, {1},
        "ja_text: U+1F600 \"😀\" has no code in code page 932; written as \"??\""},
    {"a best-fit substitution", [](const RecordLayout& l) { return line(l, "0", "", "café", "", ""); }, {1},
        "ko_text: U+00E9 \"é\" has no exact code in code page 949; written as \"e\" (65)"},
    {"the yen sign", [](const RecordLayout& l) { return line(l, "0", "¥", "", "", ""); }, {1},
        "ja_text: U+00A5 \"¥\" has no exact code in code page 932; written as \"\\\" (5C)"},
    {"ill-formed UTF-8", [](const RecordLayout& l) { return line(l, "0", "", "ab\xE3\x81", "", ""); }, {1},
        "ko_text: ill-formed UTF-8 at byte 3 (E3 81)"},
    {"a text too long for its field",
        [](const RecordLayout& l) { return line(l, "0", "", repeated("견", text_room(l) / 2 + 3), "", ""); },
        {1}, "ko_text: too long for its field"},
    {"a NUL in a language column",
        [](const RecordLayout& l) { return line(l, "0", std::string("a\0b", 3), "", "", ""); }, {1},
        "ja_text: the column holds a NUL byte (byte 2)"},
    // Raw columns.
    {"a raw column too long",
        [](const RecordLayout& l) { return line(l, "0", "", "", "", std::string(70, 'x')); }, {1},
        "long_text: too long for its field"},
    {"a short column that runs on into the next field",
        [](const RecordLayout& l) { return line(l, "0", "", "", "ABCDEFG", "x"); }, {1},
        "short_text: too long for its field: 5 of 7 bytes kept"},
    {"a short column that fills its field",
        [](const RecordLayout& l) { return line(l, "0", "", "", "ABCDE", "xyz"); }, {1},
        "short_text: the column fills the field"},
    {"a NUL in a raw column",
        [](const RecordLayout& l) { return line(l, "0", "", "", std::string("a\0", 2), ""); }, {1},
        "short_text: the column holds a NUL byte (byte 2)"},
    // The flag.
    {"a flag other than 0 or 1", [](const RecordLayout& l) { return line(l, "7", "", "", "", ""); }, {1},
        "flag: the column is \"7\", not 0 or 1; the flag byte stored is 0x07"},
    {"an empty flag column", [](const RecordLayout& l) { return line(l, "", "", "", "", ""); }, {1},
        "flag: the column is empty"},
    {"a flag column of two bytes", [](const RecordLayout& l) { return line(l, "10", "", "", "", ""); }, {1},
        "flag: the column has 2 bytes"},
    // The shape of the text.
    {"text before the first separator", [](const RecordLayout& l) { return "  " + sample_line(l); }, {1},
        "text passed over: \"  \""},
    {"the input ends inside a record", [](const RecordLayout& l) { return sample_line(l) + "|0|a|b|c|d"; },
        {2}, "the input ends inside the record, before the separator that closes long_text"},
    {"a stray column puts the rest out of step",
        [](const RecordLayout& l) {
            return line(l, "0", "a", "b", "c", "d", "extra|\r\n") + sample_line(l) + sample_line(l);
        },
        {1, 2, 3},
        "note: the line holds more '|' than its record has columns: a '|' inside a value splits it"},
    {"a 0x1A after the last line", [](const RecordLayout& l) { return sample_line(l) + "\x1A"; }, {2},
        "text after the last record is passed over: \"\\x1A\""},
    {"a record over two lines, then a bad flag",
        [](const RecordLayout& l) {
            return line(l, "0", "a", "b", "c", "x\r\ny") + line(l, "7", "a", "b", "c", "d");
        },
        {3}, "flag: the column is \"7\""},
};

TEST(Report, PackNamesTheLinesThatDoNotReadBack)
{
    for (const Tool* tool : pack_tools) {
        for (const PackCase& c : pack_cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + tool_name(*tool));
            const RecordLayout& layout = *tool->layout;
            const testing::ToolRun run = run_tool(tool->path(), c.text(layout));
            EXPECT_EQ(run.status, 0);
            expect_safe_for_a_terminal(run.error);
            const ReportRead read = read_report(run.error, tool_name(*tool), "line ");
            EXPECT_EQ(read.named, c.lines) << run.error;
            if (c.lines.empty()) {
                EXPECT_EQ(run.error, "");
                continue;
            }
            const std::string key = c.key;
            const std::string where = tool_name(*tool) + ": line " + std::to_string(c.lines[0]) + ": ";
            EXPECT_EQ(read.first.compare(0, where.size(), where), 0) << read.first;
            EXPECT_NE(read.first.find(key), std::string::npos)
                << "wanted: " << key << "\ngot: " << read.first;
            EXPECT_NE(read.closing, "") << run.error;
        }
    }
}

// ---- dump ----

struct DumpCase {
    const char* what;
    std::string (*records)(const RecordLayout&);
    // Gives whole records joined without anything between them, so record k starts at (k - 1)
    // times the record size.
    std::vector<std::size_t> named;  // records named, from 1
    const char* key;
};

std::string record_with(const RecordLayout& layout, unsigned char flag, const std::string& ja,
    const std::string& ko, const std::string& short_text, const std::string& long_text)
{
    std::string record = empty_record(layout, flag);
    set_field(record, layout, FieldName::ja_text, ja);
    set_field(record, layout, FieldName::ko_text, ko);
    set_field(record, layout, FieldName::short_text, short_text);
    set_field(record, layout, FieldName::long_text, long_text);
    return record;
}

// The code is two bytes long, so half as many copies as there are bytes of room fill the field up
// to its NUL.
std::string kanji_filling(const RecordLayout& layout)
{
    return repeated(bytes({0x8C, 0xA9}), text_room(layout) / 2);
}

const DumpCase dump_cases[] = {
    {"records within the limits",
        [](const RecordLayout& l) {
            // The second record has no NUL in either raw field: "FULL5" takes all five bytes of
            // short_text and the z's all of long_text. Its short column runs on into the long one,
            // and pack must still restore both.
            return testing::worked_example_record(l) +
                record_with(
                    l, 0, kanji_filling(l), bytes({0x8C, 0x63}), "FULL5", std::string(long_width(l), 'z')) +
                record_with(
                    l, 1, bytes({0x81, 0x60, 0x87, 0x54, 0x87, 0x82, 0x87, 0x8D}), "", "a\rb", "x\x1Ay\r\nz");
        },
        {}, ""},
    {"a flag byte other than 0 and 1",
        [](const RecordLayout& l) { return testing::worked_example_record(l) + empty_record(l, 7); }, {2},
        "flag: the byte 0x07 is dumped as 1"},
    {"bytes after a text's NUL",
        [](const RecordLayout& l) { return record_with(l, 0, "", std::string("a\0b", 3), "", ""); }, {1},
        "ko_text: the bytes after the text's NUL are not all zero (0x62 at byte 3 of the field)"},
    {"bytes after a raw text's NUL",
        [](const RecordLayout& l) { return record_with(l, 0, "", "", "", std::string("ab\0\0c", 5)); }, {1},
        "long_text: the bytes after the text's NUL are not all zero"},
    {"a code the vendor table prefers another for",
        [](const RecordLayout& l) {
            // Two codes stand for U+7E8A, and the text holds only the character. Pack has to
            // choose one code, so a record with the other one comes back with different bytes: ED
            // 40 becomes FA 5C.
            return record_with(l, 0, bytes({0xED, 0x40}), "", "", "");
        },
        {1}, "ja_text: bytes ED 40, dumped as U+7E8A \"纊\", pack back as FA 5C"},
    {"an IBM extension that NEC row 13 also has",
        [](const RecordLayout& l) {
            // The counterpart is in the silent case above, which holds 87 54. That code comes back
            // as itself, while FA 4A dumps as the same character and is lost.
            return record_with(l, 0, bytes({0xFA, 0x4A}), "", "", "");
        },
        {1}, "ja_text: bytes FA 4A, dumped as U+2160 \"Ⅰ\", pack back as 87 54"},
    {"an undefined pair",
        [](const RecordLayout& l) {
            // A pair without a character still has to be dumped as something, here U+30FB. That
            // character has a code of its own, 81 45, and this is what pack stores.
            return record_with(l, 0, bytes({0x85, 0x40}), "", "", "");
        },
        {1},
        "ja_text: bytes 85 40 are no character of code page 932: dumped as U+30FB \"・\", pack back as 81 "
        "45"},
    {"a lead byte at the end of the text",
        [](const RecordLayout& l) { return record_with(l, 0, "A\x81", "", "", ""); }, {1},
        "ja_text: byte 81 at the end of the text is half a character"},
    {"a '|' in a raw value", [](const RecordLayout& l) { return record_with(l, 0, "", "", "a|b", ""); }, {1},
        "short_text: the value holds '|' (byte 2 of its column), so this line and the lines after it are "
        "read out of "
        "step"},
    {"a '|' in a language text", [](const RecordLayout& l) { return record_with(l, 0, "", "x|", "", ""); },
        {1}, "ko_text: the value holds '|' (byte 2 of its column)"},
    {"a language field with no NUL",
        [](const RecordLayout& l) { return record_with(l, 0, std::string(l.record_size, 'a'), "", "", ""); },
        {1}, "ja_text: the field holds no NUL"},
    {"the line of a record after a line end in a value",
        [](const RecordLayout& l) { return record_with(l, 0, "", "", "", "a\nb") + empty_record(l, 9); }, {2},
        "flag: the byte 0x09"},
};

TEST(Report, DumpNamesTheRecordsThatDoNotComeBack)
{
    for (const Tool* tool : dump_tools) {
        for (const DumpCase& c : dump_cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + tool_name(*tool));
            const RecordLayout& layout = *tool->layout;
            const testing::ToolRun run = run_tool(tool->path(), c.records(layout));
            EXPECT_EQ(run.status, 0);
            expect_safe_for_a_terminal(run.error);
            const ReportRead read = read_report(run.error, tool_name(*tool), "record ");
            EXPECT_EQ(read.named, c.named) << run.error;
            if (c.named.empty()) {
                EXPECT_EQ(run.error, "");
                continue;
            }
            EXPECT_NE(read.first.find(c.key), std::string::npos)
                << "wanted: " << c.key << "\ngot: " << read.first;
            EXPECT_NE(read.closing.find("read back exactly"), std::string::npos) << run.error;
        }
    }
}

TEST(Report, DumpNamesOffsetAndLine)
{
    // The first record's line holds a CR LF inside a value, so the second
    // record's line is the third line of the text.
    const std::string records = record_with(Layout110, 0, "", "", "", "a\nb") + empty_record(Layout110, 9) +
        empty_record(Layout110, 1);
    const testing::ToolRun run = run_tool(testing::dump110.path(), records);
    EXPECT_EQ(run.error,
        "dump110: record 2 (offset 110, line 3): flag: the byte 0x09 is dumped as 1 and packs back as 0x01\n"
        "dump110: 1 of 3 records do not read back exactly\n");
}

// ---- the cap, the closing line, escaping ----

TEST(Report, AtMostFiftyLinesThenTheCounts)
{
    std::string records = testing::worked_example_record(Layout170);
    std::string text = sample_line(Layout110);
    for (int k = 0; k < 60; ++k) {
        records += empty_record(Layout170, 2);
        text += line(Layout110, "x", "", "", "", "");
    }
    const testing::ToolRun dumped = run_tool(testing::dump170.path(), records);
    std::vector<std::string> lines = lines_of(dumped.error);
    ASSERT_EQ(lines.size(), reported_lines_at_most + 1);
    EXPECT_EQ(lines.back(), "dump170: 60 of 61 records do not read back exactly (the first 50 are shown)");
    EXPECT_EQ(lines[49].compare(0, 27, "dump170: record 51 (offset "), 0) << lines[49];

    const testing::ToolRun packed = run_tool(testing::pack110.path(), text + "trailing");
    lines = lines_of(packed.error);
    ASSERT_EQ(lines.size(), reported_lines_at_most + 1);
    EXPECT_EQ(lines.back(),
        "pack110: 60 of 61 records do not read back exactly, and text was passed over on 1 line "
        "(the "
        "first 50 are shown)");
}

TEST(Report, DataNeverDrivesTheTerminal)
{
    const std::string escape = "\x1B[2J";
    const testing::ToolRun dumped =
        run_tool(testing::dump110.path(), record_with(Layout110, 0, "", "", "", escape + "|" + escape));
    ASSERT_NE(dumped.error, "");
    expect_safe_for_a_terminal(dumped.error);

    const testing::ToolRun packed = run_tool(testing::pack110.path(),
        escape + sample_line(Layout110) + "\xC2\x9B" + "31m\xFF" + sample_line(Layout110));
    expect_safe_for_a_terminal(packed.error);
    EXPECT_NE(packed.error.find("pack110: line 1: text passed over: \"\\x1B[2J\""), std::string::npos)
        << packed.error;
    EXPECT_NE(packed.error.find("\"\\xC2\\x9B31m\\xFF\""), std::string::npos) << packed.error;

    // A long excerpt is cut.
    const testing::ToolRun long_text = run_tool(testing::pack110.path(), std::string(100, 'x') + "|");
    EXPECT_NE(long_text.error.find("\"xxxxxxxxxxxxxxxxxxxx\xE2\x80\xA6\""), std::string::npos)
        << long_text.error;
}

// ---- reported exactly when it does not come back ----

// Records close to the limits, most within them and the rest just past one.
std::string nearly_exact_record(Random& random, const RecordLayout& layout)
{
    // Raw code page bytes, not UTF-8. Some are known losses from the cases above (ED 40, FA 4A, 85
    // 40, a lead byte at the end, a '|'), and others come back, so that both kinds turn up in one
    // table.
    static const char* const japanese[] = {"", "\x8C\xA9\x96\x7B", "\xB1\xB2", "abc", "\xED\x40", "\x85\x40",
        "A\x81", "x|y", "\x81\x7C", "\x87\x54", "\xFA\x4A", "\x0D\x0A", "\x1A"};
    static const char* const korean[] = {
        "", "\xB0\xDF\xBA\xBB", "\x8C\x63", "abc", "a|", "\xA1\xA1", "\xFF\xFF"};
    static const char* const raw[] = {"", "A01", "FULL5", "a\rb", "a\nb", "|", "\x1B[2J", "\xFF\xFE"};
    std::string record =
        empty_record(layout, random.below(8) == 0 ? 2 : static_cast<unsigned char>(random.below(2)));
    set_field(record, layout, FieldName::ja_text, random.pick(japanese));
    set_field(record, layout, FieldName::ko_text, random.pick(korean));
    set_field(record, layout, FieldName::short_text, random.pick(raw));
    std::string long_text = random.pick(raw);
    if (random.below(6) == 0)
        long_text = std::string(long_width(layout), 'L');
    set_field(record, layout, FieldName::long_text, long_text);
    // One record in ten gets a random byte at a random place from 1 to the last byte, which leaves
    // the flag alone. It may land in the zeros after a NUL, inside a text, or change nothing at
    // all.
    if (random.below(10) == 0)
        record[1 + random.below(static_cast<unsigned>(layout.record_size - 1))] =
            static_cast<char>(random.below(256));
    return record;
}

TEST(Report, DumpReportsExactlyTheRecordsThatDoNotComeBack)
{
    // The seed is fixed, so a failure can be met again by running the test again.
    Random random{20261222};
    for (const RecordLayout* layout : {&Layout110, &Layout170}) {
        std::string records;
        for (int k = 0; k < 1500; ++k)
            records += nearly_exact_record(random, *layout);
        const testing::ProcedureRun run = run_procedure_reporting(testing::Procedure::dump, *layout, records);
        const std::vector<std::size_t> expected =
            testing::records_that_do_not_come_back(*layout, records, run.output);
        // Both lists hold record numbers from 0 in rising order, unlike the printed messages,
        // which count from 1. The expected one comes from packing the dumped lines and comparing
        // bytes, without a look at the report.
        EXPECT_EQ(run.reported, expected);
        EXPECT_GT(expected.size(), 100u);   // the records do not all come back
        EXPECT_LT(expected.size(), 1400u);  // nor does none of them
    }
}

// Lines close to the format, most well formed, in texts long enough to
// cross the input buffer's end inside columns.
std::string nearly_well_formed_text(Random& random, const RecordLayout& layout, std::size_t size)
{
    static const char* const flags[] = {"0", "1", "1", "0", "7", "", "10"};
    // The value with a NUL is given with its length, since a plain literal would end at the NUL
    // and become just "a".
    static const std::string texts[] = {"", "見本", "견본", "ｶｷｸ", "abc", "é", "¥", "😀", "\xE3\x81", "똠",
        "～Ⅰ№㈱", "a\r\nb", "a\rb", "\x1A", std::string("a\0b", 3)};
    static const std::string raws[] = {
        "", "A01", "ABCDE", "ABCDEFG", "a\r\nb", "a\rb", "\x1A", "zzzz", std::string("a\0", 2)};
    // "x|\r\n" adds a separator, which puts the records after it out of step for as long as
    // nothing shifts them back. The two blanks are text passed over before the next record, and
    // the byte-order mark after a line end must be skipped in silence.
    static const char* const ends[] = {
        "\r\n", "\r\n", "\n", "\r", "", "\r\n\r\n", "\r\n\xEF\xBB\xBF", "  \r\n", "x|\r\n"};
    std::string text = random.below(2) == 0 ? bom : "";
    // `size` is the least length: the loop stops with the line that reaches it, and the endings
    // below may add a little more.
    while (text.size() < size) {
        // Now and then replaced by a run of width - 1, width or width + 1 bytes, so that the
        // lengths on both sides of the limit are met.
        std::string long_text = random.pick(raws);
        if (random.below(8) == 0)
            long_text = std::string(long_width(layout) - 1 + random.below(3), 'L');
        // Sometimes replaced by one character fewer than fills the field, exactly as many, or one
        // more. The 1 is subtracted last, after the half room has been added, so the unsigned
        // count does not wrap when below(3) gives 0.
        std::string ja = random.pick(texts);
        if (random.below(10) == 0)
            ja = repeated("漢", text_room(layout) / 2 + random.below(3) - 1);
        text += line(layout, random.pick(flags), ja, random.pick(texts), random.pick(raws), long_text,
            random.pick(ends));
    }
    if (random.below(2) == 0)
        text += random.pick(ends);
    // Opens a record that the input ends inside: two columns are closed, the third is cut, and the
    // last two are absent.
    if (random.below(3) == 0)
        text += "|0|a|b";
    return text;
}

// A dump's own text of records that it did not report gets no note, and
// no other line: tables of records near the limits (line breaks, CR alone
// and CR LF in their values among them), those that dump reports left out.
TEST(Report, NoNoteOnADumpsOwnTextOfRecordsItDidNotReport)
{
    Random random{20261225};
    for (const RecordLayout* layout : {&Layout110, &Layout170}) {
        for (int round = 0; round < 20; ++round) {
            std::string records;
            for (int k = 0; k < 60; ++k) {
                const std::string record = nearly_exact_record(random, *layout);
                // Each record is judged by a dump of its own. Only those without a report are
                // kept, so the joined table below must give none either.
                if (run_procedure_reporting(testing::Procedure::dump, *layout, record).report.empty())
                    records += record;
            }
            const testing::ProcedureRun dumped =
                run_procedure_reporting(testing::Procedure::dump, *layout, records);
            // The test ends here if dump reports anything, because the claim about pack holds only
            // for a table that dump was silent on.
            ASSERT_EQ(dumped.report, "") << "round " << round;
            const testing::ProcedureRun packed =
                run_procedure_reporting(testing::Procedure::pack, *layout, dumped.output);
            EXPECT_EQ(packed.report, "") << "round " << round;
            // Silence alone would not do: the packed bytes must also equal the records the text
            // was made from.
            EXPECT_EQ(packed.output, records) << "round " << round;
        }
    }
}

TEST(Report, PackReportsExactlyTheLinesThatDoNotReadBack)
{
    Random random{1222};
    for (const RecordLayout* layout : {&Layout110, &Layout170}) {
        for (int round = 0; round < 40; ++round) {
            // Thirty short texts and then ten of at least 150000 bytes for each layout.
            const std::string text = nearly_well_formed_text(random, *layout, round < 30 ? 400 : 150000);
            const testing::ProcedureRun run =
                run_procedure_reporting(testing::Procedure::pack, *layout, text);
            const testing::PackExpectation expected =
                testing::records_that_do_not_read_back(*layout, text, run.output);
            // This has to be checked first. The reference compares only as many pairs of line and
            // record as both sides have, so a record too few or too many would otherwise show up
            // nowhere in its list.
            ASSERT_TRUE(expected.same_count) << "round " << round;
            ASSERT_EQ(run.reported, expected.records) << "round " << round;
            ASSERT_EQ(run.text_after_last_record, expected.text_after_last_line) << "round " << round;
        }
    }
}

// The reference takes its lines from one dump of all the records when that
// dump has a plain shape, and packs the plain lines in one text; record by
// record it must find the same, with and without lines that hold an extra
// separator.
TEST(Report, TheReferenceFindsTheSameFromOneDumpAsRecordByRecord)
{
    Random random{1225};
    for (const RecordLayout* layout : {&Layout110, &Layout170}) {
        std::string records;
        for (int k = 0; k < 300; ++k)
            records += nearly_exact_record(random, *layout);
        // The byte is replaced wherever it stands, even as the second byte of a pair, as in 81 7C.
        // After this no column of the dump holds a separator, and the text has exactly six for
        // each record.
        std::replace(records.begin(), records.end(), '|', '!');
        std::string with_separators = records;
        // Records 5, 55, 105, 155, 205 and 255 get a '|' as the first byte of short_text. Those
        // are six certain losses, so a result above six shows that other kinds were found as well.
        for (std::size_t k = 5; k < 300; k += 50)
            with_separators[k * layout->record_size + field_named(*layout, FieldName::short_text).offset] =
                '|';
        for (const std::string* table : {&records, &with_separators}) {
            const std::string text =
                run_procedure_reporting(testing::Procedure::dump, *layout, *table).output;
            // The plain table has 6 * 300 = 1800 separators and splits into 300 lines. The other
            // has more, so the split gives none and the slower way through `dumped_lines` is
            // taken.
            EXPECT_EQ(testing::lines_of_dumped_text(text, 300).size(), table == &records ? 300u : 0u);
            const std::vector<std::size_t> found =
                testing::records_that_do_not_come_back(*layout, *table, text);
            EXPECT_GT(found.size(), 6u);
            EXPECT_EQ(found, testing::records_that_do_not_come_back_one_by_one(*layout, *table));
            EXPECT_EQ(testing::dumped_lines(*layout, *table, text),
                testing::dumped_lines_one_by_one(*layout, *table));
        }
    }
}

// A text that dump wrote only splits into lines where no column holds a
// separator and every line ends in CR LF.
TEST(Report, DumpedTextSplitsIntoLinesOnlyWhenItsShapeIsPlain)
{
    const std::string plain = "|1|a|b|c|d|\r\n";
    EXPECT_EQ(
        testing::lines_of_dumped_text(bom + plain + plain, 2), (std::vector<std::string>{plain, plain}));
    // A refusal is an empty list. In order: twice the separators for the count, no byte-order
    // mark, LF without CR, a byte between the last separator and the CR, eleven separators where
    // twelve are due, and seven where six are.
    EXPECT_TRUE(testing::lines_of_dumped_text(bom + plain + plain, 1).empty());
    EXPECT_TRUE(testing::lines_of_dumped_text(plain + plain, 2).empty());
    EXPECT_TRUE(testing::lines_of_dumped_text(bom + "|1|a|b|c|d|\n" + plain, 2).empty());
    EXPECT_TRUE(testing::lines_of_dumped_text(bom + "|1|a|b|c|d|x\r\n" + plain, 2).empty());
    EXPECT_TRUE(testing::lines_of_dumped_text(bom + plain + "|1|a|b|c|d\r\n", 2).empty());
    EXPECT_TRUE(testing::lines_of_dumped_text(bom + "|1|a|b|c|d|e|\r\n", 1).empty());
}

// The tests' own judge of a report: well-formed UTF-8 without control
// characters other than the LFs that end its lines.
TEST(Report, TheJudgeOfSafeForATerminalRefusesWhatATerminalWouldObey)
{
    // The accepted line touches the limits: U+00A0 is the first character past C1, and U+10FFFF
    // the last there is. The refused ones go just beyond: C0 AF decodes to 2F, which is below 80
    // and so overlong, and F4 90 80 80 to 110000. The two cut characters fail differently, one for
    // lack of bytes and one because an LF stands where a trail byte should be.
    const struct {
        std::string report;
        bool safe;
    } cases[] = {
        {"", true},
        {"line\n", true},
        {"見本 \xC2\xA0 \xF4\x8F\xBF\xBF \xEF\xBF\xBD\n", true},
        {"no line end", false},
        {"tab\there\n", false},
        {"\x1B[2J\n", false},
        {"cr\r\n", false},
        {"del\x7F\n", false},
        {"c1 \xC2\x9B\n", false},
        {"c1 \xC2\x80\n", false},
        {"overlong \xC0\xAF\n", false},
        {"overlong \xE0\x80\xAF\n", false},
        {"overlong \xF0\x80\x80\xAF\n", false},
        {"surrogate \xED\xA0\x80\n", false},
        {"past U+10FFFF \xF4\x90\x80\x80\n", false},
        {"lead byte \xF8\x88\x80\x80\x80\n", false},
        {"lone trail \x80\n", false},
        {"cut \xE8\xA6", false},
        {"cut \xE8\xA6\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(testing::safe_for_a_terminal(c.report), c.safe) << testing::hex_dump(c.report);
}

}  // namespace
}  // namespace bitext
