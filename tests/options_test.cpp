// --help and --version, answered when either is a tool's only argument; any
// other command line leaves the tool a filter, reading standard input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layouts/record_layout.h"
#include "test_support.h"

namespace bitext {
namespace {

using testing::run_tool;
using testing::RunOptions;
using testing::ToolRun;

struct ToolCase {
    const char* name;
    std::string path;
    const char* usage;    // the first line of --help
    const char* records;  // what --help calls the records
    const char* columns;  // the line format, in the layout's order
    const char* example;  // the example command line
    // A binary record for the dump tools, a line of text for the pack tools. A std::string keeps
    // its length, so a 0 byte in a record does not cut it short.
    std::string input;    // something the tool turns into output
};

// Gives the line the form of a dump of one record: byte-order mark, line, CR LF.
std::string worked_example_text(const std::string& line)
{
    return testing::bom + line + "\r\n";
}

std::vector<ToolCase> tool_cases()
{
    const std::string ja = "\xE8\xA6\x8B\xE6\x9C\xAC";  // 見本
    const std::string ko = "\xEA\xB2\xAC\xEB\xB3\xB8";  // 견본
    return {
        {"dump110", testing::dump110.path(), "Usage: dump110 < RECORDS > TEXT", "110-byte records",
            "|flag|Japanese text|Korean text|short_text|long_text|", "dump110 < table.bin > table.txt",
            testing::worked_example_record(Layout110)},
        {"dump170", testing::dump170.path(), "Usage: dump170 < RECORDS > TEXT", "170-byte records",
            "|flag|Korean text|Japanese text|short_text|long_text|", "dump170 < table.bin > table.txt",
            testing::worked_example_record(Layout170)},
        {"pack110", testing::pack110.path(), "Usage: pack110 < TEXT > RECORDS", "110-byte records",
            "|flag|Japanese text|Korean text|short_text|long_text|", "pack110 < table.txt > table.bin",
            worked_example_text("|1|" + ja + "|" + ko + "|A01|Z99-abc|")},
        {"pack170", testing::pack170.path(), "Usage: pack170 < TEXT > RECORDS", "170-byte records",
            "|flag|Korean text|Japanese text|short_text|long_text|", "pack170 < table.txt > table.bin",
            worked_example_text("|1|" + ko + "|" + ja + "|A01|Z99-abc|")},
    };
}

// A run with these arguments and standard input closed: a tool that read it
// would fail with a read error.
ToolRun run_without_input(const ToolCase& tool, const std::vector<std::string>& arguments)
{
    RunOptions options;
    options.arguments = arguments;
    options.close_stdin = true;
    return run_tool(tool.path, "", options);
}

// An empty part is found in every text, so a row with an empty string would make its check pass
// without testing anything.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(Options, HelpSaysWhatTheToolReadsAndWritesWithAnExampleAndWhereTheManualIs)
{
    for (const ToolCase& tool : tool_cases()) {
        SCOPED_TRACE(tool.name);
        const ToolRun run = run_without_input(tool, {"--help"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.error, "");
        const std::string& help = run.output;
        // Without a line feed, find gives npos and substr the whole text, so the comparison still
        // works on a one-line or empty output.
        EXPECT_EQ(help.substr(0, help.find('\n')), tool.usage);
        EXPECT_TRUE(contains(help, tool.records)) << help;
        // The line feed after the columns makes the match end there: a further column or a
        // trailing space in the help fails.
        EXPECT_TRUE(contains(help, std::string("  ") + tool.columns + "\n")) << help;
        EXPECT_TRUE(contains(help, std::string("  ") + tool.example + "\n")) << help;
        EXPECT_TRUE(contains(help, "  --help ")) << help;
        EXPECT_TRUE(contains(help, "  --version ")) << help;
        EXPECT_TRUE(contains(help, "\nManual: man bitext\n")) << help;
        // Text for a terminal: plain LF line ends, no byte-order mark.
        EXPECT_FALSE(contains(help, "\r")) << help;
        EXPECT_FALSE(contains(help, testing::bom)) << help;
        // back() on an empty string is undefined, so this stops the test first; the checks above
        // can take an empty text.
        ASSERT_FALSE(help.empty());
        EXPECT_EQ(help.back(), '\n');
    }
}

TEST(Options, VersionGivesTheProjectVersionAndTheConversionBackend)
{
    for (const ToolCase& tool : tool_cases()) {
        SCOPED_TRACE(tool.name);
        // The whole output is compared below, so an additional line or a changed word fails, not
        // only a wrong version.
        const ToolRun run = run_without_input(tool, {"--version"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.error, "");
        // The tests run on the project's own tables: only Windows builds
        // have the platform's conversion service.
        EXPECT_EQ(run.output,
            std::string(tool.name) + " (bitext) " + BITEXT_PROJECT_VERSION +
                "\nConversion: the project's own tables (Microsoft's best-fit tables for code pages "
                "932 and 949)\n");
    }
}

TEST(Options, EveryOtherCommandLineGetsOneNoteAndTheToolReadsStandardInput)
{
    struct CommandLine {
        std::vector<std::string> arguments;
        std::string named;  // what the note says of them
    };
    // Ends the note where several arguments include a real option, as in "--help" "extra". Two
    // file names, or a single argument that is only close to an option, get the note without it.
    const std::string options_alone = " are ignored (an option counts only as the sole argument)";
    // The single arguments show that an option has to match exactly: another case, a missing dash,
    // a cut word, a trailing '=' or a trailing space makes it an ordinary argument. One argument
    // takes "is ignored", several take "are ignored".
    const std::vector<CommandLine> command_lines = {
        {{"--help", "extra"}, "the arguments \"--help\" \"extra\"" + options_alone},
        {{"extra", "--help"}, "the arguments \"extra\" \"--help\"" + options_alone},
        {{"--version", "--help"}, "the arguments \"--version\" \"--help\"" + options_alone},
        {{"--version", "--version"}, "the arguments \"--version\" \"--version\"" + options_alone},
        {{"--check", "--check"}, "the arguments \"--check\" \"--check\"" + options_alone},
        {{"-h"}, "the argument \"-h\" is ignored"},
        {{"-V"}, "the argument \"-V\" is ignored"},
        {{"--HELP"}, "the argument \"--HELP\" is ignored"},
        {{"--help="}, "the argument \"--help=\" is ignored"},
        {{"--vers"}, "the argument \"--vers\" is ignored"},
        {{"--help "}, "the argument \"--help \" is ignored"},
        {{"-help"}, "the argument \"-help\" is ignored"},
        {{""}, "the argument \"\" is ignored"},
        {{"table.bin", "table.txt"}, "the arguments \"table.bin\" \"table.txt\" are ignored"},
        // Quoted as the report quotes data: a control character escaped.
        {{"a\tb"}, "the argument \"a\\x09b\" is ignored"},
    };
    for (const ToolCase& tool : tool_cases()) {
        SCOPED_TRACE(tool.name);
        // The same input without arguments gives the output that each command line has to
        // reproduce.
        const ToolRun plain = run_tool(tool.path, tool.input);
        ASSERT_EQ(plain.status, 0);
        ASSERT_EQ(plain.error, "");
        // A mark alone would be no conversion, and comparing with it would prove little.
        ASSERT_GT(plain.output.size(), testing::bom.size());
        for (const CommandLine& command_line : command_lines) {
            // The leading :: reaches GoogleTest; a plain testing here is the project's own
            // namespace.
            SCOPED_TRACE(::testing::PrintToString(command_line.arguments));
            RunOptions options;
            options.arguments = command_line.arguments;
            const ToolRun run = run_tool(tool.path, tool.input, options);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.error,
                std::string(tool.name) + ": note: " + command_line.named +
                    ": the tools read standard input and write standard output, as in " + tool.example +
                    "\n");
            EXPECT_BYTES(plain.output, run.output);
        }
    }
}

TEST(Options, AWriteErrorGivesOneLineAndStatus1)
{
    struct Environment {
        const char* what;
        RunOptions options;
        const char* reason;
    };
    // Each write to /dev/full fails as on a full disk. Both option sets have to be complete before
    // the table below, which copies them.
    RunOptions full;
    full.stdout_path = "/dev/full";
    RunOptions closed;
    closed.close_stdout = true;
    const Environment environments[] = {
        {"full device", full, "No space left on device"},
        {"closed standard output", closed, "Bad file descriptor"},
    };
    for (const ToolCase& tool : tool_cases()) {
        for (const char* option : {"--help", "--version"}) {
            for (const Environment& environment : environments) {
                SCOPED_TRACE(std::string(tool.name) + " " + option + ", " + environment.what);
                // A copy, because the table's entry is const and serves the other tools and
                // options too.
                RunOptions options = environment.options;
                options.arguments = {option};
                options.close_stdin = true;
                const ToolRun run = run_tool(tool.path, "", options);
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.error, std::string(tool.name) + ": write error: " + environment.reason + "\n");
                EXPECT_EQ(run.output, "");
            }
        }
    }
}

TEST(Options, TheManualPageHasTheProjectVersionAndDocumentsBothOptions)
{
    const std::string page = testing::read_file(BITEXT_MANUAL_PAGE);
    const std::string version = BITEXT_PROJECT_VERSION;
    EXPECT_TRUE(contains(page, "\n.Os bitext " + version + "\n"));
    EXPECT_TRUE(contains(page, "\n.Sh OPTIONS\n"));
    // The mdoc macro Fl prints a dash before its argument, so "-help" is shown as "--help".
    EXPECT_TRUE(contains(page, "\n.It Fl -help\n"));
    EXPECT_TRUE(contains(page, "\n.It Fl -version\n"));
    EXPECT_TRUE(contains(page, "dump110 (bitext) " + version));
    // The checks above pass once the version stands in the places they name; this one finds a
    // placeholder left anywhere else in the page.
    EXPECT_FALSE(contains(page, "@PROJECT_VERSION@"));
}

}  // namespace
}  // namespace bitext
