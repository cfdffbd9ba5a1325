// The dump tools, run as real executables.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "layouts/record_layout.h"
#include "test_support.h"

namespace bitext {
namespace {

using testing::bom;
using testing::bytes;
using testing::dump110;
using testing::dump170;
using testing::empty_record;
using testing::output_of_clean_run;
using testing::run_tool;
using testing::set_field;
using testing::Tool;
using testing::worked_example_record;

// Layout110 puts the Japanese text first and Layout170 the Korean, so the same content gives two
// lines that differ only in column order.
TEST(Dump, WorkedExampleByteForByte)
{
    const std::string ja = bytes({0xE8, 0xA6, 0x8B, 0xE6, 0x9C, 0xAC});
    const std::string ko = bytes({0xEA, 0xB2, 0xAC, 0xEB, 0xB3, 0xB8});
    const std::string line110 = "|1|" + ja + "|" + ko + "|A01|Z99-abc|\r\n";
    const std::string line170 = "|1|" + ko + "|" + ja + "|A01|Z99-abc|\r\n";
    // Checks the literals before a tool runs: 3 bytes for "|1|", 6 + 1 + 6 for the two texts and
    // the bar between them, 15 for the rest.
    ASSERT_EQ(line110.size(), 31u);
    EXPECT_BYTES(bom + line110, output_of_clean_run(dump110, worked_example_record(Layout110)));
    EXPECT_BYTES(bom + line170, output_of_clean_run(dump170, worked_example_record(Layout170)));
}

// Input and expected output are functions of the layout, because field widths and column order
// differ between the two. They are plain function pointers, so the lambdas in the table must not
// capture, and a new case has to hold for both layouts.
struct DumpCase {
    const char* what;
    std::string (*input)(const RecordLayout&);
    std::string (*expected)(const RecordLayout&);
};

// Leaves both language texts empty, so the dumped line starts with the flag and two empty columns,
// as in "|0|||". A text as wide as its field leaves no room for a NUL, which is how the cases
// below provoke a run-on.
std::string with_fields(const RecordLayout& layout, unsigned char flag, const std::string& short_text,
    const std::string& long_text)
{
    std::string record = empty_record(layout, flag);
    set_field(record, layout, FieldName::short_text, short_text);
    set_field(record, layout, FieldName::long_text, long_text);
    return record;
}

const DumpCase dump_cases[] = {
    {"empty input gives the byte-order mark alone", [](const RecordLayout&) { return std::string(); },
        [](const RecordLayout&) { return bom; }},
    {"a piece shorter than a record is dropped",
        [](const RecordLayout& l) { return std::string(l.record_size - 1, 'x'); },
        [](const RecordLayout&) { return bom; }},
    {"whole records then a partial one",
        [](const RecordLayout& l) {
            // The tail is 5 bytes short of a record, 105 or 165 bytes, and must add no third line.
            return empty_record(l) + empty_record(l, 1) + std::string(l.record_size - 5, 'x');
        },
        [](const RecordLayout&) { return bom + "|0|||||\r\n|1|||||\r\n"; }},
    {"flag values other than 0 show as 1",
        [](const RecordLayout& l) {
            std::string all;
            // 0x30 is the character '0' and still shows as 1: the flag counts as zero or non-zero,
            // not as a digit.
            for (int flag : {0x00, 0x01, 0x02, 0x30, 0xCF, 0xFF})
                all += empty_record(l, static_cast<unsigned char>(flag));
            return all;
        },
        [](const RecordLayout&) {
            return bom + "|0|||||\r\n|1|||||\r\n|1|||||\r\n|1|||||\r\n|1|||||\r\n|1|||||\r\n";
        }},
    {"short_text without NUL runs on into long_text",
        [](const RecordLayout& l) { return with_fields(l, 0, "ABCDE", "xyz"); },
        [](const RecordLayout&) { return bom + "|0|||ABCDExyz|xyz|\r\n"; }},
    {"long_text without NUL stops at the record end",
        [](const RecordLayout& l) { return with_fields(l, 0, "s", std::string(80, 'L')); },
        [](const RecordLayout& l) {
            // 80 letters are more than long_text holds in either layout (42 and 62 bytes), so the
            // field is full up to the record end and the expected text is cut to its width.
            return bom + "|0|||s|" + std::string(field_named(l, FieldName::long_text).width, 'L') + "|\r\n";
        }},
    {"LF and CR LF in raw fields",
        [](const RecordLayout& l) { return with_fields(l, 1, "a\nb", "c\r\nd\re"); },
        [](const RecordLayout&) { return bom + "|1|||a\r\nb|c\r\r\nd\re|\r\n"; }},
    {"separator, percent and 0x1A in raw fields are written unchanged",
        [](const RecordLayout& l) {
            // A bar in a field is not escaped, so a line can show more bars than its columns need.
            // The percent signs would be acted on if field text served as a printf format, and the
            // second record shows that output goes on after 0x1A.
            return with_fields(l, 1, "a|b", "%s%n%%" + bytes({0x1A}) + "z") + empty_record(l, 1);
        },
        [](const RecordLayout&) { return bom + "|1|||a|b|%s%n%%" + bytes({0x1A}) + "z|\r\n|1|||||\r\n"; }},
    {"bytes that are not UTF-8 in raw fields are copied",
        [](const RecordLayout& l) {
            return with_fields(l, 0, bytes({0x80, 0xFF}), bytes({0xC3}));
        },
        [](const RecordLayout&) {
            return bom + "|0|||" + bytes({0x80, 0xFF}) + "|" + bytes({0xC3}) + "|\r\n";
        }},
    {"a language text without NUL runs on and is decoded whole in its own code page",
        [](const RecordLayout& l) {
            std::string record = empty_record(l, 1);
            // Index 1 is the first language column, whichever language the layout puts there.
            // Filling it to its last byte removes the NUL, so its text goes on through the next
            // field and ends after "bc"; that field still prints its own "bc".
            const FieldSpec& first = l.fields[1];
            record.replace(first.offset, first.width, std::string(first.width, 'a'));
            set_field(record, l, l.fields[2].name, "bc");
            return record;
        },
        [](const RecordLayout& l) {
            return bom + "|1|" + std::string(l.fields[1].width, 'a') + "bc|bc|||\r\n";
        }},
    {"LF in a language text goes out as CR LF",
        [](const RecordLayout& l) {
            std::string record = empty_record(l, 1);
            set_field(record, l, FieldName::ja_text, "a\nb");
            return record;
        },
        [](const RecordLayout& l) {
            // ja_text is the second column in Layout110 and the third in Layout170, so the
            // expected line break moves with it.
            return bom + (l.fields[1].name == FieldName::ja_text ? "|1|a\r\nb||||\r\n" : "|1||a\r\nb|||\r\n");
        }},
};

TEST(Dump, EdgeCasesForBothLayouts)
{
    for (const Tool& tool : {dump110, dump170}) {
        for (const DumpCase& c : dump_cases) {
            SCOPED_TRACE(std::string(tool.path()) + ": " + c.what);
            EXPECT_BYTES(c.expected(*tool.layout), output_of_clean_run(tool, c.input(*tool.layout)));
        }
    }
}

TEST(Dump, RecordsHoldingLineEndsAndSubstituteStayInStep)
{
    // 0x0A, 0x0D and 0x1A in the record stream are data: every record is
    // read in step with the record size.
    for (const Tool& tool : {dump110, dump170}) {
        SCOPED_TRACE(tool.path());
        std::string record = empty_record(*tool.layout, 0x1A);
        set_field(record, *tool.layout, FieldName::short_text, bytes({0x0D, 0x0A, 0x1A}));
        const std::string input = record + record + record;
        const std::string line = "|1|||\r\r\n" + bytes({0x1A}) + "||\r\n";
        EXPECT_BYTES(bom + line + line + line, output_of_clean_run(tool, input));
    }
}

TEST(Dump, InputInSmallPiecesGivesTheSameText)
{
    for (const Tool& tool : {dump110, dump170}) {
        SCOPED_TRACE(tool.path());
        std::string input;
        for (int i = 0; i < 20; ++i)
            input += worked_example_record(*tool.layout);
        input += "tail";
        const std::string whole = output_of_clean_run(tool, input);
        testing::RunOptions pieces;
        pieces.chunk = 7;
        EXPECT_BYTES(whole, output_of_clean_run(tool, input, pieces));
        EXPECT_EQ(whole.size(), 3u + 20u * 31u);
    }
}

TEST(Dump, ArgumentsAreIgnored)
{
    testing::RunOptions options;
    options.arguments = {"--help", "-x", "%s"};
    EXPECT_BYTES(output_of_clean_run(dump110, worked_example_record(Layout110)),
        output_of_clean_run(dump110, worked_example_record(Layout110), options));
}

TEST(Dump, ReportsAWriteErrorAndExitsWithStatus1)
{
    struct Case {
        const char* what;
        testing::RunOptions options;
        const char* message;
    };
    testing::RunOptions full;
    full.stdout_path = "/dev/full";
    testing::RunOptions closed;
    closed.close_stdout = true;
    const Case cases[] = {
        {"full device", full, "dump110: write error: No space left on device\n"},
        {"closed descriptor", closed, "dump110: write error: Bad file descriptor\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::ToolRun run = run_tool(dump110.path(), worked_example_record(Layout110), c.options);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.error, c.message);
    }
    // Also with nothing to write but the byte-order mark.
    const testing::ToolRun empty = run_tool(dump170.path(), "", full);
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.error, "dump170: write error: No space left on device\n");
}

TEST(Dump, ReportsAReadErrorAndExitsWithStatus1)
{
    testing::RunOptions directory;
    directory.stdin_path = testing::temporary_folder();
    const testing::ToolRun run = run_tool(dump110.path(), "", directory);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, "dump110: read error: Is a directory\n");
    EXPECT_BYTES(bom, run.output);
}

TEST(Dump, ABrokenPipeEndsTheToolBySigpipeWithoutAMessage)
{
    std::string input;
    for (int i = 0; i < 20000; ++i)
        input += worked_example_record(Layout110);
    testing::RunOptions options;
    options.output_limit = 10;  // the reader goes away after 10 bytes
    const testing::ToolRun run = run_tool(dump110.path(), input, options);
    EXPECT_EQ(run.signal, SIGPIPE);
    EXPECT_EQ(run.error, "");
}

TEST(Dump, BundledSamplesDumpToTheirTexts)
{
    // The sample tables hold these texts, encoded by make_samples; the
    // 170-byte layout has the Korean column first and a wider long_text.
    struct Line {
        const char* flag;
        const char* ja;
        const char* ko;
        const char* short_text;
        const char* long_text;
    };
    const Line lines[] = {
        {"1", "見本", "견본", "A01", "Z99-abc"},
        {"1", "東京都千代田区", "서울특별시 종로구", "JP13", "capital/region-01"},
        {"0", "ｻﾝﾌﾟﾙ ﾃﾞｰﾀ", "똠방각하", "K-07", "half-width kana; extended hangul"},
        {"1", "ひらがなとカタカナ", "햏 뷁 쌰", "H2", "100% kana"},
        {"1", "①番線に電車が来ます", "1번 승강장", "T01", "platform announcement"},
        {"0", "", "", "", ""},
        {"1", "日本語：全角　空白", "한국어: 전각 공백", "ABCDE",
            "long raw field, filled to its very last byte with no NUL after it, in both layouts"},
    };
    for (const Tool& tool : {dump110, dump170}) {
        SCOPED_TRACE(tool.path());
        const bool korean_first = tool.layout->fields[1].name == FieldName::ko_text;
        const std::size_t long_width = field_named(*tool.layout, FieldName::long_text).width;
        std::string expected = bom;
        for (const Line& line : lines) {
            const std::string long_text = std::string(line.long_text).substr(0, long_width);
            // A short_text that fills its field runs on into long_text.
            const std::string short_text =
                std::string(line.short_text) + (std::string(line.short_text).size() == 5 ? long_text : "");
            expected += std::string("|") + line.flag + "|" + (korean_first ? line.ko : line.ja) + "|" +
                (korean_first ? line.ja : line.ko) + "|" + short_text + "|" + long_text + "|\r\n";
        }
        const std::string table = testing::read_file(testing::sample_path(*tool.layout, ".bin"));
        EXPECT_BYTES(expected, output_of_clean_run(tool, table));
    }
}

// Fails when make_samples and the bundled files drift apart, so a change to what the generator
// writes needs new bundled files too, and new expected lines in the test above if the texts
// change.
TEST(Dump, SamplesAreWhatTheGeneratorWrites)
{
    const std::string folder = testing::temporary_folder();
    testing::RunOptions options;
    options.arguments = {folder};
    ASSERT_EQ(run_tool(BITEXT_MAKE_SAMPLES, "", options).status, 0);
    for (const char* name : {"/sample110.bin", "/sample170.bin"}) {
        SCOPED_TRACE(name);
        EXPECT_BYTES(
            testing::read_file(BITEXT_EXAMPLES_DIR + std::string(name)), testing::read_file(folder + name));
    }
}

}  // namespace
}  // namespace bitext
