// The sample texts in examples/ are what the dump tools write from the
// sample tables beside them, and pack back into those tables.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace bitext {
namespace {

using testing::run_tool;
using testing::Tool;

std::string example(const std::string& name)
{
    return testing::read_file(BITEXT_EXAMPLES_DIR + ("/" + name));
}

TEST(Samples, TheCommittedTextsAreWhatDumpWritesAndPackTakesBack)
{
    struct Sample {
        const Tool* dump;
        const Tool* pack;
        const char* table;
        const char* text;
    };
    const Sample samples[] = {
        {&testing::dump110, &testing::pack110, "sample110.bin", "sample110.txt"},
        {&testing::dump170, &testing::pack170, "sample170.bin", "sample170.txt"},
    };
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.text);
        const std::string table = example(sample.table);
        const std::string text = example(sample.text);
        ASSERT_FALSE(table.empty());
        const testing::ToolRun dumped = run_tool(sample.dump->path(), table);
        EXPECT_EQ(dumped.status, 0);
        EXPECT_BYTES(text, dumped.output)
            << "regenerate with: cmake --build BUILD --target regenerate_samples";
        const testing::ToolRun packed = run_tool(sample.pack->path(), text);
        EXPECT_EQ(packed.status, 0);
        EXPECT_BYTES(table, packed.output);
    }
}

}  // namespace
}  // namespace bitext
