// Failures of the environment, for all four tools as real executables: a
// full device, closed streams, a directory as input, a reader that goes
// away, input that trickles in a byte at a time, and a long input that must
// not make a tool grow. Every failure is reported in one line and exit
// status 1 (or, for a reader that goes away, ends the tool by SIGPIPE as
// for any filter); none turns into a silent success.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "layouts/record_layout.h"
#include "test_support.h"

namespace bitext {
namespace {

using testing::RunOptions;
using testing::Tool;
using testing::ToolRun;

enum class Role { dump, pack };

struct FaultTool {
    const Tool* tool;
    const char* name;
    Role role;
};

const FaultTool fault_tools[] = {
    {&testing::dump110, "dump110", Role::dump},
    {&testing::dump170, "dump170", Role::dump},
    {&testing::pack110, "pack110", Role::pack},
    {&testing::pack170, "pack170", Role::pack},
};

enum class Input {
    some,         // a few records, or the text of a few
    none,         // nothing at all
    long_stream,  // a block of a hundred records (or lines) fed over and over
};

enum class Environment {
    full_device,                    // stdout is /dev/full
    closed_stdout,                  // started with stdout closed
    closed_stdin,                   // started with stdin closed
    directory_stdin,                // stdin is a directory
    reader_leaves,                  // stdout is a pipe whose reader goes away after a few bytes
    reader_leaves_sigpipe_ignored,  // the same, with SIGPIPE ignored from the start
    byte_per_read,                  // stdin is a socket on which each read gives one byte
    long_input,                     // a long input, run at two lengths, one eight times the other
};

enum class Output {
    anything,           // not checked
    nothing,            // empty
    byte_order_mark,    // the byte-order mark alone
    as_plain_run,       // what the tool writes given the same input at once on a pipe
    scales_with_input,  // eight times the input, eight times the output (after the byte-order mark)
};

struct Outcome {
    int status;           // -1: ended by `signal`
    int signal;           // 0: not ended by a signal
    const char* message;  // the one line on stderr after "tool: ", or nullptr for none
    Output output;
};

struct FaultCase {
    const char* what;
    Input input;
    Environment environment;
    Outcome dump;
    Outcome pack;
};

const char* const no_space = "write error: No space left on device";
const char* const bad_output = "write error: Bad file descriptor";
const char* const bad_input = "read error: Bad file descriptor";
const char* const directory = "read error: Is a directory";
const char* const broken_pipe = "write error: Broken pipe";

const FaultCase fault_cases[] = {
    {"stdout is a full device", Input::some, Environment::full_device, {1, 0, no_space, Output::nothing},
        {1, 0, no_space, Output::nothing}},
    {"stdout is a full device, no record", Input::none, Environment::full_device,
        {1, 0, no_space, Output::nothing}, {0, 0, nullptr, Output::nothing}},
    {"stdout closed", Input::some, Environment::closed_stdout, {1, 0, bad_output, Output::nothing},
        {1, 0, bad_output, Output::nothing}},
    {"stdout closed, no record", Input::none, Environment::closed_stdout, {1, 0, bad_output, Output::nothing},
        {0, 0, nullptr, Output::nothing}},
    {"stdin closed", Input::none, Environment::closed_stdin, {1, 0, bad_input, Output::byte_order_mark},
        {1, 0, bad_input, Output::nothing}},
    {"stdin is a directory", Input::none, Environment::directory_stdin,
        {1, 0, directory, Output::byte_order_mark}, {1, 0, directory, Output::nothing}},
    {"the reader goes away, SIGPIPE at its default", Input::long_stream, Environment::reader_leaves,
        {-1, SIGPIPE, nullptr, Output::anything}, {-1, SIGPIPE, nullptr, Output::anything}},
    {"the reader goes away, SIGPIPE ignored", Input::long_stream, Environment::reader_leaves_sigpipe_ignored,
        {1, 0, broken_pipe, Output::anything}, {1, 0, broken_pipe, Output::anything}},
    {"stdin gives one byte per read", Input::some, Environment::byte_per_read,
        {0, 0, nullptr, Output::as_plain_run}, {0, 0, nullptr, Output::as_plain_run}},
    {"a long input keeps the peak memory flat", Input::long_stream, Environment::long_input,
        {0, 0, nullptr, Output::scales_with_input}, {0, 0, nullptr, Output::scales_with_input}},
};

// Records of varied content, all of which read back: the worked example,
// both flags, full raw fields, line ends and 0x1A.
std::string some_records(const RecordLayout& layout, int count)
{
    std::string records;
    for (int i = 0; i < count; ++i) {
        std::string record = testing::worked_example_record(layout);
        record[0] = static_cast<char>(i % 2);
        if (i % 4 == 1)
            testing::set_field(record, layout, FieldName::short_text, "FULL5");
        if (i % 5 == 2)
            testing::set_field(record, layout, FieldName::long_text, "line\r\nend\x1a" + std::to_string(i));
        records += record;
    }
    return records;
}

// The text of as many lines, in the column order of `layout`.
std::string some_lines(const RecordLayout& layout, int count)
{
    const bool korean_first = layout.fields[1].name == FieldName::ko_text;
    const std::string ja = "見本";
    const std::string ko = "견본";
    std::string text = testing::bom;
    for (int i = 0; i < count; ++i)
        text += "|" + std::to_string(i % 2) + "|" + (korean_first ? ko : ja) + "|" +
            (korean_first ? ja : ko) + "|A" + std::to_string(i % 100) + "|Z99-abc " + std::to_string(i) +
            "|\r\n";
    return text;
}

constexpr int block_size = 100;            // records or lines in one block of a long stream
constexpr std::size_t long_blocks = 300;   // blocks of a long stream that the reader leaves
constexpr std::size_t memory_blocks = 60;  // blocks of the shorter of the two long inputs

std::string input_for(const FaultTool& tool, Input input)
{
    const RecordLayout& layout = *tool.tool->layout;
    switch (input) {
    case Input::some:
        return tool.role == Role::dump ? some_records(layout, 12) : some_lines(layout, 12);
    case Input::none:
        return "";
    case Input::long_stream:
        return tool.role == Role::dump ? some_records(layout, block_size)
                                       : some_lines(layout, block_size).substr(testing::bom.size());
    }
    return "";
}

RunOptions options_for(Environment environment)
{
    RunOptions options;
    switch (environment) {
    case Environment::full_device:
        options.stdout_path = "/dev/full";
        break;
    case Environment::closed_stdout:
        options.close_stdout = true;
        break;
    case Environment::closed_stdin:
        options.close_stdin = true;
        break;
    case Environment::directory_stdin:
        options.stdin_path = testing::temporary_folder();
        break;
    case Environment::reader_leaves_sigpipe_ignored:
        options.ignore_sigpipe = true;
        [[fallthrough]];
    case Environment::reader_leaves:
        options.output_limit = 10;
        options.input_repeat = long_blocks;
        options.count_output_only = true;
        break;
    case Environment::byte_per_read:
        options.chunk = 1;
        options.stdin_packets = true;
        break;
    case Environment::long_input:
        options.count_output_only = true;
        break;
    }
    return options;
}

void expect_outcome(const FaultTool& tool, const Outcome& expected, const ToolRun& run)
{
    EXPECT_EQ(run.status, expected.status);
    EXPECT_EQ(run.signal, expected.signal);
    EXPECT_EQ(run.error,
        expected.message == nullptr ? "" : std::string(tool.name) + ": " + expected.message + "\n");
    if (expected.output == Output::nothing) {
        EXPECT_BYTES(std::string(), run.output);
    } else if (expected.output == Output::byte_order_mark) {
        EXPECT_BYTES(testing::bom, run.output);
    }
}

// Runs the tool at two lengths of the same long input and checks that the
// longer one neither grows the tool's peak memory nor loses output.
void check_long_input(const FaultTool& tool, const FaultCase& c, const Outcome& expected)
{
    const std::string block = input_for(tool, c.input);
    RunOptions options = options_for(c.environment);
    options.input_repeat = memory_blocks;
    const testing::PeakMemoryRun shorter =
        testing::run_tool_measuring_memory(tool.tool->path(), block, options);
    options.input_repeat = 8 * memory_blocks;
    const testing::PeakMemoryRun longer =
        testing::run_tool_measuring_memory(tool.tool->path(), block, options);
    expect_outcome(tool, expected, shorter.run);
    expect_outcome(tool, expected, longer.run);
    const std::size_t header = tool.role == Role::dump ? testing::bom.size() : 0;
    ASSERT_GT(shorter.run.output_size, header);
    EXPECT_EQ(longer.run.output_size - header, 8 * (shorter.run.output_size - header));
    ASSERT_GT(shorter.peak_kib, 0);
    ASSERT_GT(longer.peak_kib, 0);
    EXPECT_LE(longer.peak_kib, shorter.peak_kib + 1024)
        << "peak resident set: " << shorter.peak_kib << " KiB for " << block.size() * memory_blocks
        << " bytes of input, " << longer.peak_kib << " KiB for eight times as much";
}

TEST(Faults, EveryToolReportsEveryFailureOfItsEnvironment)
{
    for (const FaultCase& c : fault_cases) {
        for (const FaultTool& tool : fault_tools) {
            SCOPED_TRACE(std::string(tool.name) + ": " + c.what);
            const Outcome& expected = tool.role == Role::dump ? c.dump : c.pack;
            if (c.environment == Environment::long_input) {
                check_long_input(tool, c, expected);
                continue;
            }
            const std::string input = input_for(tool, c.input);
            const ToolRun run = testing::run_tool(tool.tool->path(), input, options_for(c.environment));
            expect_outcome(tool, expected, run);
            if (expected.output == Output::as_plain_run) {
                const ToolRun plain = testing::run_tool(tool.tool->path(), input);
                ASSERT_EQ(plain.status, 0);
                ASSERT_GT(plain.output.size(), testing::bom.size());
                EXPECT_BYTES(plain.output, run.output);
            }
        }
    }
}

}  // namespace
}  // namespace bitext
