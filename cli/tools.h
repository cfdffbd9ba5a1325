// The tools: for each layout of the registry, a dump tool and a pack tool,
// named by their role and the layout's size ("dump110", "pack170").
#ifndef BITEXT_CLI_TOOLS_H
#define BITEXT_CLI_TOOLS_H

#include <cstddef>

#include "layouts/record_layout.h"
#include "report/loss_report.h"

namespace bitext {

enum class ToolRole { dump, pack };

// A short text made at compile time: a tool's name, or a command line.
struct ToolText {
    char text[48];
    std::size_t size;
};

constexpr void append(ToolText& to, const char* piece, std::size_t count)
{
    for (std::size_t k = 0; k < count && to.size + 1 < sizeof to.text; ++k)
        to.text[to.size++] = piece[k];
}

constexpr void append(ToolText& to, const char* piece)
{
    std::size_t count = 0;
    while (piece[count] != 0)
        ++count;
    append(to, piece, count);
}

// "dump110": the name a tool's messages give it.
constexpr ToolText tool_name(ToolRole role, std::size_t record_size)
{
    ToolText name{};
    append(name, role == ToolRole::dump ? "dump" : "pack");
    const DecimalDigits digits = decimal_digits(record_size);
    append(name, digits.text, digits.size);
    return name;
}

struct Tool {
    ToolRole role;
    const RecordLayout* layout;
    ToolText name;
    ToolText example;  // one command line: "dump110 < table.bin > table.txt"
};

constexpr Tool tool_of(ToolRole role, const RecordLayout& layout)
{
    Tool tool{role, &layout, tool_name(role, layout.record_size), {}};
    append(tool.example, tool.name.text);
    append(tool.example, role == ToolRole::dump ? " < table.bin > table.txt" : " < table.txt > table.bin");
    return tool;
}

}  // namespace bitext

#endif
