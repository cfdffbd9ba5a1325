// The command line of a tool and its one entry procedure. Three options
// are answered when one of them is the only argument: --help, a short usage
// with the editing rules of the tool's layout, and --version, the version
// and the conversion backend of the build, both on standard output; and
// --check, which runs the tool without writing standard output and gives
// an exit status that says whether anything was reported. Any other
// command line gets one note on standard error, and the tool then reads
// standard input as ever.
#ifndef BITEXT_STREAMS_TOOL_OPTIONS_H
#define BITEXT_STREAMS_TOOL_OPTIONS_H

#include "layouts/record_layout.h"
#include "report/loss_report.h"
#include "streams/byte_streams.h"

namespace bitext {

// What --help says of one tool, and what it works on.
struct ToolHelp {
    const char* name;            // as in error messages: "dump110"
    const char* description;     // the usage line and what the tool reads and writes
    const char* example;         // one command line
    const RecordLayout* layout;  // the layout of its records
};

extern const ToolHelp dump110_help;
extern const ToolHelp dump170_help;
extern const ToolHelp pack110_help;
extern const ToolHelp pack170_help;

// What a command line asks for.
enum class ToolMode {
    filter,            // no argument: read standard input, write standard output
    filter_with_note,  // arguments that are no option: a note, then as filter
    check,             // --check
    help,              // --help
    version,           // --version
};

ToolMode tool_mode(int argc, const char* const* argv);

// The work of a tool: dump_records or pack_records.
using ToolProcedure = void (*)(
    const RecordLayout& layout, ByteInput& input, ByteOutput& output, LossReport& report);

// A tool's main procedure: answers the options, or runs `procedure` on the
// standard streams. Returns the exit status.
int run_tool(const ToolHelp& tool, ToolProcedure procedure, int argc, const char* const* argv);

}  // namespace bitext

#endif
