// The command line of a tool and its one entry procedure. Three options
// are answered when one of them is the only argument: --help, a short usage
// with the editing rules of the tool's layout, and --version, the version
// and the conversion backend of the build, both on standard output; and
// --check, which runs the tool without writing standard output and gives
// an exit status that says whether anything was reported. Any other
// command line gets one note on standard error, and the tool then reads
// standard input as ever.
#ifndef BITEXT_CLI_RUN_TOOL_H
#define BITEXT_CLI_RUN_TOOL_H

#include "cli/tools.h"

namespace bitext {

// What a command line asks for.
enum class ToolMode {
    filter,            // no argument: read standard input, write standard output
    filter_with_note,  // arguments that are no option: a note, then as filter
    check,             // --check
    help,              // --help
    version,           // --version
};

ToolMode tool_mode(int argc, const char* const* argv);

// A tool's main procedure: answers the options, or runs the tool's work
// (dump_records or pack_records) on the standard streams. Returns the exit
// status.
int run_tool(const Tool& tool, int argc, const char* const* argv);

}  // namespace bitext

#endif
