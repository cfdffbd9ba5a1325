// Helpers shared by the tests: running the real tools on given input, and
// showing bytes in hex when a comparison fails.
#ifndef BITEXT_TESTS_TEST_SUPPORT_H
#define BITEXT_TESTS_TEST_SUPPORT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "cli/tools.h"
#include "layouts/record_layout.h"

namespace bitext::testing {

struct RunOptions {
    std::size_t chunk = 0;               // feed stdin in pieces of this size (0: at once)
    std::string stdin_path;              // take stdin from this file instead of a pipe
    std::string stdout_path;             // send stdout to this file instead of a pipe
    bool close_stdout = false;           // start the tool with stdout closed
    std::vector<std::string> arguments;  // command-line arguments
    std::size_t output_limit = 0;        // stop reading stdout after this many bytes (0: never)
    std::size_t input_repeat = 1;        // feed the input this many times over, without copying it
    bool stdin_packets = false;          // stdin is a socket on which each piece of `chunk` bytes is one read
    bool close_stdin = false;            // start the tool with stdin closed
    bool ignore_sigpipe = false;         // start the tool with SIGPIPE ignored (else at its default)
    bool count_output_only = false;      // count stdout's bytes in output_size but keep none of them
};

struct ToolRun {
    std::string output;
    std::string error;
    int status = -1;              // exit status, or -1 when ended by a signal
    int signal = 0;               // the signal that ended it, or 0
    std::size_t output_size = 0;  // bytes read from stdout, kept or not
};

ToolRun run_tool(const std::string& path, const std::string& input, const RunOptions& options = {});

// The exit status of a run of `peak_memory`, and the tool's peak resident
// set size in KiB that it reported.
struct PeakMemoryRun {
    ToolRun run;
    long peak_kib = -1;
};

// Runs `path` under the peak_memory helper (a process of its own, so that
// the peak is the tool's and not that of the test process it is forked
// from), with `input` and `options` as for run_tool.
PeakMemoryRun run_tool_measuring_memory(
    const std::string& path, const std::string& input, RunOptions options);

// A tool under test: its role and the layout it is built for.
struct Tool {
    ToolRole role;
    const RecordLayout* layout;
    // Where the build put it.
    std::string path() const;
};

// Every tool of the build: the dump tool and the pack tool of each layout
// of the registry, as the build makes them.
inline constexpr std::array<Tool, 2 * layout_count> all_tools = [] {
    std::array<Tool, 2 * layout_count> tools{};
    for (std::size_t k = 0; k < layout_count; ++k) {
        tools[2 * k] = {ToolRole::dump, &record_layouts[k]};
        tools[2 * k + 1] = {ToolRole::pack, &record_layouts[k]};
    }
    return tools;
}();

constexpr const Tool& tool_for(ToolRole role, const RecordLayout& layout)
{
    for (const Tool& tool : all_tools)
        if (tool.role == role && tool.layout == &layout)
            return tool;
    return all_tools[0];
}

inline constexpr const Tool& dump110 = tool_for(ToolRole::dump, Layout110);
inline constexpr const Tool& dump170 = tool_for(ToolRole::dump, Layout170);
inline constexpr const Tool& pack110 = tool_for(ToolRole::pack, Layout110);
inline constexpr const Tool& pack170 = tool_for(ToolRole::pack, Layout170);

// The tools of one role, one for each layout of the registry, in its order.
constexpr std::array<const Tool*, layout_count> tools_of(ToolRole role)
{
    std::array<const Tool*, layout_count> tools{};
    for (std::size_t k = 0; k < layout_count; ++k)
        tools[k] = &tool_for(role, record_layouts[k]);
    return tools;
}

inline constexpr std::array<const Tool*, layout_count> dump_tools = tools_of(ToolRole::dump);
inline constexpr std::array<const Tool*, layout_count> pack_tools = tools_of(ToolRole::pack);

// Runs `tool` on `input` and returns what it wrote, failing the test unless
// it exits with status 0 and prints no error. Which records are reported as
// not reading back is for the report tests.
std::string output_of_clean_run(const Tool& tool, const std::string& input, const RunOptions& options = {});

// The byte-order mark that opens every interchange text.
inline const std::string bom = "\xEF\xBB\xBF";

// Bytes as a string, from a list of byte values.
std::string bytes(std::initializer_list<int> values);

// "7c 31 7c ..." with an offset every 16 bytes, for failure messages.
std::string hex_dump(const std::string& data);

std::string read_file(const std::string& path);

// The path of a sample of `layout` in examples/: its table (extension
// ".bin", as sample110.bin) or its text (".txt").
std::string sample_path(const RecordLayout& layout, const std::string& extension);

// A record of `layout` with all fields empty and the given flag.
std::string empty_record(const RecordLayout& layout, unsigned char flag = 0);

// Puts `value` into the field `name` of `record`, cut to the field's width.
void set_field(std::string& record, const RecordLayout& layout, FieldName name, const std::string& value);

// The record of the worked example: flag 1, 見本 in ja_text, 견본 in ko_text,
// A01 in short_text and Z99-abc in long_text, placed at the byte offsets of
// the record format (not through the layout tables, which it checks).
std::string worked_example_record(const RecordLayout& layout);

// A fresh temporary folder, removed at exit.
std::string temporary_folder();

// The lines of a report, without their LFs. A report ends with a line end;
// a text that does not is a failure of the test that asks, and its last
// piece is a line too.
std::vector<std::string> lines_of(const std::string& text);

// `piece` `times` times over.
std::string repeated(const std::string& piece, std::size_t times);

// "pack110", the name a tool gives itself in its messages.
std::string tool_name(const Tool& tool);

// The UTF-8 of one code point.
std::string utf8_of(char32_t code_point);

// A small deterministic generator, the same on every platform.
struct Random {
    std::uint64_t state;
    unsigned below(unsigned bound)
    {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<unsigned>((state >> 33) % bound);
    }
    template <typename T, std::size_t n>
    const T& pick(const T (&choices)[n])
    {
        return choices[below(static_cast<unsigned>(n))];
    }
};

}  // namespace bitext::testing

// Compares two byte strings and shows both in hex when they differ.
#define EXPECT_BYTES(expected, actual)                                                                       \
    EXPECT_EQ(expected, actual) << "expected:\n"                                                             \
                                << ::bitext::testing::hex_dump(expected) << "actual:\n"                      \
                                << ::bitext::testing::hex_dump(actual)

#endif
