#include "cli/run_tool.h"

#include <cstring>

#include "cli/help.h"
#include "cli/table_run.h"
#include "report/loss_report.h"
#include "streams/byte_streams.h"
#include "streams/message_output.h"

namespace bitext {
namespace {

bool is_argument(const char* argument, const char* option)
{
    return std::strcmp(argument, option) == 0;
}

bool is_option(const char* argument)
{
    return is_argument(argument, "--help") || is_argument(argument, "--version") ||
        is_argument(argument, "--check");
}

// "tool: what: reason", the one line for a failed read or write, in one
// write to standard error.
void write_failure(const char* tool, const char* what, int error)
{
    char line[256];
    std::size_t used = 0;
    const char* const pieces[] = {tool, ": ", what, ": ", std::strerror(error)};
    for (const char* piece : pieces) {
        const std::size_t length = std::strlen(piece);
        const std::size_t room = sizeof line - 1 - used;
        const std::size_t taken = length < room ? length : room;
        std::memcpy(line + used, piece, taken);
        used += taken;
    }
    line[used++] = '\n';
    write_message(2, line, used);
}

// Flushes the output and, if a read or a write failed, writes one line
// "tool: read error: reason" or "tool: write error: reason". Then closes
// standard output, so that a failure the system reports only then is not
// lost either. Returns the exit status: 0, or 1 after a failure.
int finish_run(const Tool& tool, const ByteInput& input, ByteOutput& output)
{
    flush(output);
    int status = 0;
    if (input.error != 0) {
        write_failure(tool.name.text, "read error", input.error);
        status = 1;
    } else if (output.error != 0) {
        write_failure(tool.name.text, "write error", output.error);
        status = 1;
    }
    const int close_error = close_standard_output();
    if (close_error != 0 && status == 0) {
        write_failure(tool.name.text, "write error", close_error);
        status = 1;
    }
    return status;
}

int answer_option(const Tool& tool, ToolMode mode)
{
    // Standard output keeps the platform's text mode: this is text for the
    // user, not a table. Standard input is never read.
    static ByteInput no_input;
    static ByteOutput output;
    if (mode == ToolMode::help)
        put_help(tool, output);
    else
        put_version(tool, output);
    return finish_run(tool, no_input, output);
}

// One note for the whole command line: the arguments, each quoted as
// report excerpts are, and how the tools are run.
void note_ignored_arguments(const Tool& tool, int argc, const char* const* argv, const LossReport& report)
{
    ReportLine line;
    add_text(line, argc == 2 ? "note: the argument " : "note: the arguments ");
    for (int k = 1; k < argc; ++k) {
        if (k > 1)
            add_text(line, " ");
        add_excerpt(line, reinterpret_cast<const unsigned char*>(argv[k]), std::strlen(argv[k]));
    }
    add_text(line, argc == 2 ? " is ignored" : " are ignored");
    bool options_among_them = false;
    for (int k = 1; k < argc; ++k)
        options_among_them |= is_option(argv[k]);
    if (options_among_them)
        add_text(line, " (an option counts only as the sole argument)");
    add_text(line, ": the tools read standard input and write standard output, as in ");
    add_text(line, tool.example.text);
    report_notice(report, line);
}

}  // namespace

ToolMode tool_mode(int argc, const char* const* argv)
{
    if (argc <= 1)
        return ToolMode::filter;
    if (argc == 2 && is_argument(argv[1], "--help"))
        return ToolMode::help;
    if (argc == 2 && is_argument(argv[1], "--version"))
        return ToolMode::version;
    if (argc == 2 && is_argument(argv[1], "--check"))
        return ToolMode::check;
    return ToolMode::filter_with_note;
}

int run_tool(const Tool& tool, int argc, const char* const* argv)
{
    const ToolMode mode = tool_mode(argc, argv);
    if (mode == ToolMode::help || mode == ToolMode::version)
        return answer_option(tool, mode);
    // cppcheck-suppress unassignedVariable
    static TextInput input;
    static ByteOutput output;
    // cppcheck-suppress unassignedVariable
    static TextInput line;
    RunStreams streams{input, output, line};
    prepare_standard_streams(streams.input, streams.output);
    LossReport report;
    report.tool = tool.name.text;
    if (mode == ToolMode::filter_with_note)
        note_ignored_arguments(tool, argc, argv, report);
    if (mode == ToolMode::check) {
        report.check_mode = true;
        streams.output.fd = -1;  // everything is read and checked, nothing written
    }
    run_table(tool, streams, report);
    return run_exit_status(report, finish_run(tool, streams.input, streams.output));
}

}  // namespace bitext
