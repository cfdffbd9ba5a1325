// --check and the notes of the dump tools, run as the real tools: the exit
// statuses 0, 1 and 2 with nothing on standard output and no cap on the
// report; the bytes dump drops at the end of its input; the note for a
// table of the other layout, and its absence on tables of the tool's own;
// the normal mode's statuses, unchanged; and, in the process, the property
// that dump notes nothing where it reports no record.
#include <gtest/gtest.h>

#include <fstream>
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
using testing::empty_record;
using testing::lines_of;
using testing::read_file;
using testing::repeated;
using testing::run_tool;
using testing::RunOptions;
using testing::sample_path;
using testing::set_field;
using testing::Tool;
using testing::tool_name;
using testing::ToolRun;

// A record that does not come back: its flag byte is 7.
std::string lossy_record(const RecordLayout& layout)
{
    // The text format knows only the flags 0 and 1: the byte 7 is dumped as 1 and packs back as
    // 0x01. That one byte is the whole loss, so such a record gives exactly one report line.
    std::string record = empty_record(layout, 7);
    set_field(record, layout, FieldName::long_text, "x");
    return record;
}

// Every value here survives the trip: the flag is 1, "A01" stays under the four bytes of
// `short_text`, and both code-page fields are empty, so no character conversion can add a loss.
// Its line of text is `|1|||A01|Z99-abc|`.
std::string exact_record(const RecordLayout& layout)
{
    std::string record = empty_record(layout, 1);
    set_field(record, layout, FieldName::short_text, "A01");
    set_field(record, layout, FieldName::long_text, "Z99-abc");
    return record;
}

// `input` written to a file, for a run whose standard input is that file.
RunOptions from_file(const std::string& input, const char* name)
{
    const std::string path = testing::temporary_folder() + "/" + name;
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before a tool opens it. Binary mode keeps the record bytes as they are, and a
    // second call with the same name replaces the earlier content.
    std::ofstream(path, std::ios::binary) << input;
    RunOptions options;
    options.stdin_path = path;
    return options;
}

// Takes the options by value and replaces only their arguments, so it can wrap `from_file` and
// keep the input path that was set there.
RunOptions checking(RunOptions options = {})
{
    options.arguments = {"--check"};
    return options;
}

struct ToolPair {
    const Tool* dump;
    const Tool* pack;
    const RecordLayout* layout;
};

// Most tests below loop over this table, so whatever they expect has to hold for both layouts.
// Numbers that depend on the layout are computed from `record_size`.
const ToolPair pairs[] = {
    {&testing::dump110, &testing::pack110, &Layout110},
    {&testing::dump170, &testing::pack170, &Layout170},
};

TEST(CheckMode, StatusIsZeroOnlyWhenNothingIsReportedOneWhenAnythingIsAndTwoOnAReadError)
{
    for (const ToolPair& pair : pairs) {
        const RecordLayout& layout = *pair.layout;
        const std::string dumped = run_tool(pair.dump->path(), exact_record(layout)).output;
        struct Case {
            const char* what;
            const Tool* tool;
            std::string input;
            int status;
            const char* first_words;  // of the first report line, after the tool's name
        };
        const Case cases[] = {
            {"dump: a record that comes back", pair.dump, exact_record(layout), 0, ""},
            {"dump: no input at all", pair.dump, "", 0, ""},
            {"dump: a record that does not", pair.dump, exact_record(layout) + lossy_record(layout), 1,
                "record 2 (offset "},
            {"dump: bytes dropped at the end", pair.dump, exact_record(layout) + "abc", 1,
                "the input ends 3 bytes into record 2"},
            {"pack: a dump's own text", pair.pack, dumped, 0, ""},
            {"pack: an emoji", pair.pack, bom + "|0|\xF0\x9F\x98\x80|||x|\r\n", 1, "line 1: "},
            {"pack: text passed over after the last record", pair.pack, dumped + "tail", 1, "line 2: "},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(tool_name(*c.tool) + ", " + c.what);
            const ToolRun check = run_tool(c.tool->path(), c.input, checking());
            EXPECT_EQ(check.status, c.status);
            EXPECT_EQ(check.output, "");
            const std::string first = tool_name(*c.tool) + ": " + c.first_words;
            if (c.status == 0) {
                EXPECT_EQ(check.error, "");
            } else {
                EXPECT_EQ(check.error.compare(0, first.size(), first), 0) << check.error;
            }
            // The normal mode reports the same, writes its output, and
            // exits 0 all the same.
            const ToolRun normal = run_tool(c.tool->path(), c.input);
            EXPECT_EQ(normal.status, 0);
            EXPECT_EQ(normal.error, check.error);
            EXPECT_FALSE(normal.output.empty());
        }
        for (const Tool* tool : {pair.dump, pair.pack}) {
            SCOPED_TRACE(tool_name(*tool) + ", standard input a folder");
            RunOptions options;
            options.stdin_path = testing::temporary_folder();
            const ToolRun check = run_tool(tool->path(), "", checking(options));
            EXPECT_EQ(check.status, 2);
            EXPECT_EQ(check.output, "");
            EXPECT_EQ(check.error, tool_name(*tool) + ": read error: Is a directory\n");
            EXPECT_EQ(run_tool(tool->path(), "", options).status, 1);  // as ever without --check
        }
    }
}

TEST(CheckMode, ReportsEveryLineWithNoCapAndTheClosingLineCountsThemAll)
{
    const std::size_t lossy = 73;  // more than the cap of 50
    for (const ToolPair& pair : pairs) {
        const RecordLayout& layout = *pair.layout;
        const std::string records = repeated(exact_record(layout) + lossy_record(layout), lossy);
        std::string text = bom;
        for (std::size_t k = 0; k < lossy; ++k)
            text += "|1|||A01|Z99-abc|\r\n|7|||x|y|\r\n";
        struct Case {
            const Tool* tool;
            std::string input;
            std::string closing;
        };
        const Case cases[] = {
            {pair.dump, records, "73 of 146 records do not read back exactly"},
            {pair.pack, text, "73 of 146 records do not read back exactly"},
        };
        for (const Case& c : cases) {
            const std::string name = tool_name(*c.tool);
            SCOPED_TRACE(name);
            const ToolRun check = run_tool(c.tool->path(), c.input, checking());
            EXPECT_EQ(check.status, 1);
            EXPECT_EQ(check.output, "");
            const std::vector<std::string> lines = lines_of(check.error);
            ASSERT_EQ(lines.size(), lossy + 1);
            EXPECT_EQ(lines.back(), name + ": " + c.closing);
            const std::vector<std::string> capped = lines_of(run_tool(c.tool->path(), c.input).error);
            ASSERT_EQ(capped.size(), 51u);
            EXPECT_EQ(capped.back(), name + ": " + c.closing + " (the first 50 are shown)");
            for (std::size_t k = 0; k < 50; ++k)
                EXPECT_EQ(capped[k], lines[k]);
        }
    }
}

TEST(DumpReport, BytesAfterTheLastWholeRecordAreNamedAsDroppedAndCounted)
{
    for (const ToolPair& pair : pairs) {
        const RecordLayout& layout = *pair.layout;
        const std::string name = tool_name(*pair.dump);
        const std::string size = std::to_string(layout.record_size);
        const std::string twice = std::to_string(2 * layout.record_size);
        struct Case {
            const char* what;
            std::string input;
            std::vector<std::string> report;  // after the tool's name
        };
        const Case cases[] = {
            {"five bytes after one record", exact_record(layout) + "12345",
                {"the input ends 5 bytes into record 2 (offset " + size +
                        "): those bytes are no record and are dropped",
                    "5 bytes after the last record are dropped; the 1 record reads back exactly"}},
            {"one byte after two records", exact_record(layout) + exact_record(layout) + "1",
                {"the input ends 1 byte into record 3 (offset " + twice +
                        "): that byte is no record and is dropped",
                    "1 byte after the last record is dropped; the 2 records read back exactly"}},
            {"a record short of one byte, alone", exact_record(layout).substr(1),
                {"the input ends " + std::to_string(layout.record_size - 1) +
                        " bytes into record 1 (offset 0): those bytes are no record and are dropped",
                    "no record in the input: its " + std::to_string(layout.record_size - 1) +
                        " bytes are dropped"}},
            {"after a record that does not come back", lossy_record(layout) + "ab",
                {"record 1 (offset 0, line 1): flag: the byte 0x07 is dumped as 1 and packs back as 0x01",
                    "the input ends 2 bytes into record 2 (offset " + size +
                        "): those bytes are no record and are dropped",
                    "1 of 1 record does not read back exactly, and 2 bytes after the last record are "
                    "dropped"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(name + ", " + c.what);
            std::string expected;
            for (const std::string& line : c.report)
                expected += name + ": " + line + "\n";
            const ToolRun run = run_tool(pair.dump->path(), c.input);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.error, expected);
            // The output is that of the whole records alone.
            const std::size_t whole = c.input.size() / layout.record_size * layout.record_size;
            EXPECT_BYTES(run_tool(pair.dump->path(), c.input.substr(0, whole)).output, run.output);
            // Read in small pieces through a pipe, the same.
            RunOptions pieces;
            pieces.chunk = 7;
            EXPECT_EQ(run_tool(pair.dump->path(), c.input, pieces).error, expected);
        }
    }
}

TEST(DumpReport, ATableOfTheOtherLayoutGetsOneNoteAndATableOfItsOwnNever)
{
    const std::string table110 = read_file(sample_path(Layout110, ".bin"));  // 7 records of 110 bytes
    const std::string table170 = read_file(sample_path(Layout170, ".bin"));  // 7 records of 170 bytes
    ASSERT_EQ(table110.size(), 770u);
    ASSERT_EQ(table170.size(), 1190u);
    const std::string note_on_110 =
        "dump170: note: the input is 770 bytes, 7 records of 110 bytes but not a whole number of 170-byte "
        "records: is it a table for dump110?";
    const std::string note_on_170 =
        "dump110: note: the input is 1190 bytes, 7 records of 170 bytes but not a whole number of 110-byte "
        "records: is it a table for dump170?";
    struct Case {
        const char* what;
        const Tool* tool;
        std::string input;
        std::string note;  // empty: no note
        std::string closing;
    };
    const Case cases[] = {
        {"the 110-byte sample, dumped as 170", &testing::dump170, table110, note_on_110,
            "dump170: 4 of 4 records do not read back exactly, and 90 bytes after the last record are "
            "dropped"},
        {"the 170-byte sample, dumped as 110", &testing::dump110, table170, note_on_170,
            "dump110: 9 of 10 records do not read back exactly, and 90 bytes after the last record are "
            "dropped"},
        {"one 110-byte record, dumped as 170", &testing::dump170, exact_record(Layout110),
            "dump170: note: the input is 110 bytes, 1 record of 110 bytes but not a whole number of 170-byte "
            "records: is it a table for dump110?",
            "dump170: no record in the input: its 110 bytes are dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = tool_name(*c.tool);
        // From a file, whose length is known first: the note opens the
        // report, the lines of the records read out of step are left out.
        const ToolRun file = run_tool(c.tool->path(), c.input, from_file(c.input, "table.bin"));
        EXPECT_EQ(file.status, 0);
        std::vector<std::string> lines = lines_of(file.error);
        ASSERT_GE(lines.size(), 2u) << file.error;
        EXPECT_EQ(lines.front(), c.note);
        EXPECT_EQ(lines.back(), c.closing);
        EXPECT_EQ(lines.size(), 3u) << file.error;  // the note, the dropped bytes, the closing line
        EXPECT_EQ(lines[1].rfind(name + ": the input ends ", 0), 0u) << lines[1];
        // Through a pipe the length is known only at the end: the note
        // comes after the records' lines, before the dropped bytes.
        const ToolRun pipe = run_tool(c.tool->path(), c.input);
        lines = lines_of(pipe.error);
        ASSERT_GE(lines.size(), 3u) << pipe.error;
        EXPECT_EQ(lines[lines.size() - 3], c.note);
        EXPECT_EQ(lines.back(), c.closing);
        EXPECT_BYTES(file.output, pipe.output);
        // --check fails on it, with the same note.
        const ToolRun check = run_tool(c.tool->path(), c.input, checking(from_file(c.input, "check.bin")));
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(check.error, file.error);
    }

    // Tables of the tool's own layout, also of a length that is a whole
    // number of records of both layouts (the note would be a guess there),
    // or cut short to a length of the other layout's records, their first
    // record coming back: no note, from a file or a pipe.
    struct Own {
        const char* what;
        const Tool* tool;
        std::string input;
    };
    const Own own[] = {
        {"the 110-byte sample", &testing::dump110, table110},
        {"the 170-byte sample", &testing::dump170, table170},
        {"17 records of 110 bytes, 1870 bytes", &testing::dump110, repeated(exact_record(Layout110), 17)},
        {"11 records of 170 bytes, 1870 bytes", &testing::dump170, repeated(exact_record(Layout170), 11)},
        {"17 records of 110 bytes, dumped as 170", &testing::dump170, repeated(exact_record(Layout110), 17)},
        {"11 records of 170 bytes, dumped as 110", &testing::dump110, repeated(exact_record(Layout170), 11)},
        {"34 lossy records of 110 bytes", &testing::dump110, repeated(lossy_record(Layout110), 34)},
        {"a 170-byte table cut to 220 bytes", &testing::dump170,
            repeated(exact_record(Layout170), 2).substr(0, 220)},
        {"a 110-byte table cut to 170 bytes", &testing::dump110,
            repeated(exact_record(Layout110), 2).substr(0, 170)},
        {"the 170-byte sample cut to 880 bytes", &testing::dump170, table170.substr(0, 880)},
        {"no input", &testing::dump170, ""},
    };
    for (const Own& c : own) {
        SCOPED_TRACE(c.what);
        for (const RunOptions& options : {from_file(c.input, "own.bin"), RunOptions{}}) {
            const ToolRun run = run_tool(c.tool->path(), c.input, options);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.error.find("note:"), std::string::npos) << run.error;
        }
    }
}

// A dump tool notes nothing where it reports no loss: on inputs of whole
// records and of records with a piece after them, some of whole numbers
// of the other layout's records, a note comes only with a loss line.
TEST(DumpReport, NoNoteWhereNothingIsLost)
{
    for (const ToolPair& pair : pairs) {
        const RecordLayout& layout = *pair.layout;
        SCOPED_TRACE(layout.record_size);
        // Three pieces are records of the tool's own layout that come back; the fourth is a record
        // of the other layout, which shifts all that follows it out of step.
        const std::string pieces[] = {exact_record(layout), empty_record(layout), empty_record(layout, 1),
            exact_record(&layout == &Layout110 ? Layout170 : Layout110)};
        std::size_t noted = 0;
        for (std::size_t count = 0; count <= 40; ++count) {
            std::string input;
            // 7 and 4 have no common factor, so each four steps take all four pieces, and `count`
            // moves the starting point: a count of 4 gives 0, 3, 2, 1. For the 110-byte layout a
            // count of 23 takes 17 records of 110 bytes and 6 of 170: 2890 bytes, which is 17 *
            // 170 and leaves 30 over for the tool's own size.
            for (std::size_t k = 0; k < count; ++k)
                input += pieces[(k * 7 + count) % 4];
            const testing::ProcedureRun run =
                testing::run_procedure_reporting(testing::Procedure::dump, layout, input);
            // The expected records are worked out from the input and the output, apart from the
            // tool's own report, so a loss that goes unreported fails here as well as a report
            // without a loss.
            EXPECT_EQ(run.reported, testing::records_that_do_not_come_back(layout, input, run.output));
            const bool note = run.report.find("note:") != std::string::npos;
            const bool dropped = input.size() % layout.record_size != 0;
            EXPECT_EQ(run.report.find(": the input ends ") != std::string::npos, dropped) << run.report;
            if (note) {
                // A note needs a length that is not a whole number of the tool's own records, so
                // bytes must have been dropped, and that is itself a reported loss.
                EXPECT_TRUE(dropped) << count << ": " << run.report;
            }
            if (run.reported.empty() && !dropped) {
                EXPECT_EQ(run.report, "") << count;
            }
            noted += note ? 1 : 0;
        }
        // Without this the test could pass with no note ever written, and the check inside the
        // loop would prove nothing.
        EXPECT_GT(noted, 0u);  // some of the inputs are of the other layout's length
    }
}

// A text given to a dump tool, the text that a dump writes, is noted first
// as such, with the pack tool to use; its records' lines are left out.
TEST(DumpReport, ATextGivenToDumpIsNotedAndNamesThePackTool)
{
    for (const ToolPair& pair : pairs) {
        const RecordLayout& layout = *pair.layout;
        SCOPED_TRACE(layout.record_size);
        const std::string text = run_tool(pair.dump->path(), repeated(exact_record(layout), 40)).output;
        for (const std::string& input : {text, text.substr(3)}) {
            const std::vector<std::string> lines = lines_of(run_tool(pair.dump->path(), input).error);
            ASSERT_GE(lines.size(), 2u);
            const std::string name = tool_name(*pair.dump);
            EXPECT_EQ(lines[0].find(name + ": note: the input starts as interchange text does"), 0u)
                << lines[0];
            EXPECT_NE(lines[0].find("pack it with pack" + std::to_string(layout.record_size) + " instead"),
                std::string::npos)
                << lines[0];
            for (std::size_t k = 1; k < lines.size(); ++k)
                EXPECT_EQ(lines[k].find(name + ": record "), std::string::npos) << "left out: " << lines[k];
        }
    }
}

// A value that holds CR CR LF comes back, but a line-end converter would
// change its line: dump notes it, on its line and under its column's name,
// language texts as raw ones, and pack then notes no less of the text as
// dump wrote it.
TEST(DumpReport, AValueHoldingCrCrLfIsNotedThoughItComesBack)
{
    struct Case {
        FieldName field;
        const char* value;
    };
    const Case cases[] = {
        {FieldName::long_text, "a\r\r\nb"}, {FieldName::short_text, "\r\r\n"},
        {FieldName::ja_text, "a\r\r\nb"}, {FieldName::ko_text, "\r\r\r\n"},  // CR CR CR LF holds CR CR LF too
    };
    for (const ToolPair& pair : pairs) {
        const RecordLayout& layout = *pair.layout;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(layout.record_size) + " " + field_name_text(c.field));
            std::string record = empty_record(layout, 1);
            testing::set_field(record, layout, c.field, c.value);
            const std::string input = exact_record(layout) + record;
            const testing::ToolRun dumped = run_tool(pair.dump->path(), input);
            EXPECT_EQ(dumped.status, 0);
            const std::vector<std::string> lines = lines_of(dumped.error);
            ASSERT_EQ(lines.size(), 2u) << dumped.error;
            const std::string note = tool_name(*pair.dump) + ": line 2: note: " + field_name_text(c.field) +
                " holds CR CR LF (0D 0D 0A)";
            EXPECT_EQ(lines[0].find(note), 0u) << lines[0];
            const testing::ToolRun packed = run_tool(pair.pack->path(), dumped.output);
            EXPECT_EQ(packed.output, input) << "the record comes back";
            EXPECT_EQ(packed.status, 0);
        }
    }
}

TEST(CheckMode, HelpGivesTheEditingRulesInCharactersAndTheManualDocumentsCheck)
{
    struct Case {
        const Tool* tool;
        const char* pack;
        std::vector<std::string> rules;  // lines of the help, each whole
    };
    const std::string jis = "(ASCII, half-width kana), in ";
    const Case cases[] = {
        {&testing::dump110, "pack110",
            {"  ja_text     15 full-width characters (kanji, kana) or 30 half-width",
                "              " + jis + "30 bytes of code page 932",
                "  ko_text     15 full-width characters (hangul, hanja) or 30 half-width",
                "              (ASCII), in 30 bytes of code page 949",
                "  short_text  4 bytes (5 when long_text is empty), copied as they are",
                "  long_text   42 bytes, copied as they are"}},
        {&testing::pack170, "pack170",
            {"  ko_text     25 full-width characters (hangul, hanja) or 50 half-width",
                "              (ASCII), in 50 bytes of code page 949",
                "  ja_text     25 full-width characters (kanji, kana) or 50 half-width",
                "              " + jis + "50 bytes of code page 932",
                "  short_text  4 bytes (5 when long_text is empty), copied as they are",
                "  long_text   62 bytes, copied as they are"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tool_name(*c.tool));
        RunOptions options;
        options.arguments = {"--help"};
        options.close_stdin = true;
        const ToolRun run = run_tool(c.tool->path(), "", options);
        ASSERT_EQ(run.status, 0);
        const std::string help = "\n" + run.output;
        for (const std::string& rule : c.rules)
            EXPECT_NE(help.find("\n" + rule + "\n"), std::string::npos) << rule << "\n" << run.output;
        for (const char* part : {"No value may hold '|'", "U+301C", "Save the text as UTF-8", "\n  --check ",
                 "2 after a read error"})
            EXPECT_NE(help.find(part), std::string::npos) << part;
        EXPECT_NE(help.find(std::string("\n    ") + c.pack + " --check < table.txt\n"), std::string::npos);
        for (const std::string& line : lines_of(run.output))
            EXPECT_LE(line.size(), 79u) << line;
    }
    const std::string page = testing::read_file(BITEXT_MANUAL_PAGE);
    for (const char* part : {"\n.It Fl -check\n", "\n.Op Fl -check\n", "\n.Sh EXIT STATUS\n",
             "dump110: note: the argument \"table.bin\" is ignored",
             "dump110: the input ends 5 bytes into record 2 (offset 110):"})
        EXPECT_NE(page.find(part), std::string::npos) << part;
}

// The report's calls as the tools make them, written to an in-memory file.
std::string report_of(void (*calls)(LossReport&), bool check_mode = false)
{
    // One file serves all calls, so it is cleared before each; otherwise the lines of an earlier
    // report would stand before the new ones. `calls` is a plain function pointer, so the lambdas
    // passed in cannot capture anything.
    static testing::MemoryFile file("bitext-notes");
    file.clear();
    LossReport report;
    report.tool = "pack110";
    report.fd = file.fd();
    report.check_mode = check_mode;
    calls(report);
    return file.contents();
}

ReportLine words(const char* text)
{
    ReportLine line;
    add_text(line, text);
    return line;
}

TEST(LossReport, NotesAreWrittenInTheirFormsAndANotedCauseLeavesItsLinesOutButCounted)
{
    EXPECT_EQ(report_of([](LossReport& report) {
        report_note(report, words("the text is not UTF-8"));
        note_cause(report, ReportCause::language_columns);
        EXPECT_FALSE(report_has_room(report, ReportCause::language_columns));
        EXPECT_TRUE(report_has_room(report));
        report_record(report, 0, words("line 1: left out"), ReportCause::language_columns);
        report_line_note(report, 2, words("left out too"), ReportCause::language_columns);
        report_line_note(report, 3, words("a CR in long_text"));
        report_record(report, 1, words("line 3: ko_text: written"));
        EXPECT_EQ(report.notes, 2u);
        EXPECT_EQ(report.records_reported, 2u);
        finish_report(report, 5);
    }),
        "pack110: note: the text is not UTF-8\n"
        "pack110: line 3: note: a CR in long_text\n"
        "pack110: line 3: ko_text: written\n"
        "pack110: 2 of 5 records do not read back exactly\n");
    // Notes alone: the closing line says that the records come back, and
    // points to the notes.
    EXPECT_EQ(report_of([](LossReport& report) {
        report_line_note(report, 1, words("odd"));
        finish_report(report, 7);
    }),
        "pack110: line 1: note: odd\npack110: all 7 records read back exactly; see the note above\n");
}

TEST(LossReport, LineNotesShareTheCapWithLossLinesExceptInCheckMode)
{
    // 30 pairs of a note and a loss make 60 lines that share the cap, plus one note on the whole
    // text that does not count towards it. Captures nothing, so it can be passed to `report_of`.
    const auto sixty = [](LossReport& report) {
        report_note(report, words("whole"));
        for (std::size_t k = 0; k < 30; ++k) {
            report_line_note(report, 2 * k + 1, words("a note"));
            report_record(report, k, words("a loss"));
        }
        finish_report(report, 30);
    };
    const std::vector<std::string> capped = lines_of(report_of(sixty));
    ASSERT_EQ(capped.size(), 52u);  // the whole-text note, 50 lines, the closing line
    // The 50 lines shown are 25 notes and 25 losses, yet the closing line counts all 30 lost
    // records.
    EXPECT_EQ(capped.back(), "pack110: 30 of 30 records do not read back exactly (the first 50 are shown)");
    const std::vector<std::string> all = lines_of(report_of(sixty, true));
    // One note on the whole text, 60 lines and the closing line: nothing is cut in check mode.
    ASSERT_EQ(all.size(), 62u);
    EXPECT_EQ(all.back(), "pack110: 30 of 30 records do not read back exactly");
}

TEST(LossReport, TheExitStatusOfARun)
{
    struct Case {
        bool check_mode;
        int stream_status;
        bool note;
        bool record;
        int status;
    };
    // Without check mode the stream status is the result, whatever was reported. With it, a note
    // alone is enough for 1, and a stream error gives 2 even when there are reports as well.
    const Case cases[] = {
        {false, 0, false, false, 0},
        {false, 0, true, true, 0},
        {false, 1, false, false, 1},
        {true, 0, false, false, 0},
        {true, 0, true, false, 1},
        {true, 0, false, true, 1},
        {true, 1, false, false, 2},
        {true, 1, true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.check_mode << c.stream_status << c.note << c.record);
        LossReport report;
        // Only the counting matters here, so the report gets no real descriptor to write its lines
        // to.
        report.fd = -1;
        report.check_mode = c.check_mode;
        if (c.note)
            report_note(report, words("x"));
        if (c.record)
            report_record(report, 0, words("y"));
        EXPECT_EQ(run_exit_status(report, c.stream_status), c.status);
    }
}

}  // namespace
}  // namespace bitext
