#include "streams/tool_options.h"

#include <cstring>

#include "streams/build_info.h"
#include "streams/byte_streams.h"

namespace bitext {

const ToolHelp dump110_help{"dump110",
    "Usage: dump110 < RECORDS > TEXT\n"
    "\n"
    "Reads a table of 110-byte records on standard input and writes it as\n"
    "UTF-8 interchange text on standard output, one line per record:\n"
    "  |flag|Japanese text|Korean text|short_text|long_text|\n",
    "dump110 < table.bin > table.txt"};

const ToolHelp dump170_help{"dump170",
    "Usage: dump170 < RECORDS > TEXT\n"
    "\n"
    "Reads a table of 170-byte records on standard input and writes it as\n"
    "UTF-8 interchange text on standard output, one line per record:\n"
    "  |flag|Korean text|Japanese text|short_text|long_text|\n",
    "dump170 < table.bin > table.txt"};

const ToolHelp pack110_help{"pack110",
    "Usage: pack110 < TEXT > RECORDS\n"
    "\n"
    "Reads UTF-8 interchange text on standard input, one line per record,\n"
    "  |flag|Japanese text|Korean text|short_text|long_text|\n"
    "and writes it as a table of 110-byte records on standard output.\n",
    "pack110 < table.txt > table.bin"};

const ToolHelp pack170_help{"pack170",
    "Usage: pack170 < TEXT > RECORDS\n"
    "\n"
    "Reads UTF-8 interchange text on standard input, one line per record,\n"
    "  |flag|Korean text|Japanese text|short_text|long_text|\n"
    "and writes it as a table of 170-byte records on standard output.\n",
    "pack170 < table.txt > table.bin"};

namespace {

void put_text(ByteOutput& output, const char* text)
{
    put_bytes(output, text, std::strlen(text));
}

void put_help(const ToolHelp& tool, ByteOutput& output)
{
    put_text(output, tool.description);
    put_text(output, "\nExample:\n  ");
    put_text(output, tool.example);
    put_text(output,
        "\n\n"
        "Options (only as the sole argument; other arguments are ignored):\n"
        "  --help     show this help and exit\n"
        "  --version  show the version and the conversion backend and exit\n"
        "\n"
        "Manual: ");
    put_text(output, manual_location);
    put_text(output, "\n");
}

void put_version(const ToolHelp& tool, ByteOutput& output)
{
    const char* const pieces[] = {
        tool.name, " (bitext) ", project_version, "\n", "Conversion: ", conversion_backend, "\n"};
    for (const char* piece : pieces)
        put_text(output, piece);
}

}  // namespace

bool answer_tool_option(const ToolHelp& tool, int argc, const char* const* argv, int& status)
{
    if (argc != 2)
        return false;
    const bool help = std::strcmp(argv[1], "--help") == 0;
    if (!help && std::strcmp(argv[1], "--version") != 0)
        return false;
    // Standard output keeps the platform's text mode: this is text for the
    // user, not a table. Standard input is never read.
    static ByteInput no_input;
    static ByteOutput output;
    if (help)
        put_help(tool, output);
    else
        put_version(tool, output);
    status = close_standard_output(tool.name, finish_run(tool.name, no_input, output));
    return true;
}

}  // namespace bitext
