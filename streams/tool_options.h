// The two options a tool answers when one of them is its only argument:
// --help, a short usage, and --version, the version and the conversion
// backend of the build, both on standard output. Any other argument, and
// any combination, is ignored: the tool then reads standard input as ever.
#ifndef BITEXT_STREAMS_TOOL_OPTIONS_H
#define BITEXT_STREAMS_TOOL_OPTIONS_H

namespace bitext {

// What --help says of one tool.
struct ToolHelp {
    const char* name;         // as in error messages: "dump110"
    const char* description;  // the usage line and what the tool reads and writes
    const char* example;      // one command line
};

extern const ToolHelp dump110_help;
extern const ToolHelp dump170_help;
extern const ToolHelp pack110_help;
extern const ToolHelp pack170_help;

// Answers --help or --version when it is the only argument. Returns false,
// having written nothing, for any other command line. Otherwise returns
// true with `status` set to the exit status: 0, or 1 after a write error,
// reported in one line on standard error as the tools report any other.
bool answer_tool_option(const ToolHelp& tool, int argc, const char* const* argv, int& status);

}  // namespace bitext

#endif
