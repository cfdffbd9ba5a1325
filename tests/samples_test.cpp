// The sample texts in examples/ are what the dump tools write from the
// sample tables beside them, and pack back into those tables.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace bitext {
namespace {

using testing::read_file;
using testing::run_tool;
using testing::sample_path;
using testing::tool_for;

TEST(Samples, TheCommittedTextsAreWhatDumpWritesAndPackTakesBack)
{
    for (const RecordLayout& layout : record_layouts) {
        SCOPED_TRACE(sample_path(layout, ".txt"));
        const std::string table = read_file(sample_path(layout, ".bin"));
        const std::string text = read_file(sample_path(layout, ".txt"));
        ASSERT_FALSE(table.empty());
        const testing::ToolRun dumped = run_tool(tool_for(ToolRole::dump, layout).path(), table);
        EXPECT_EQ(dumped.status, 0);
        EXPECT_BYTES(text, dumped.output)
            << "regenerate with: cmake --build BUILD --target regenerate_samples";
        const testing::ToolRun packed = run_tool(tool_for(ToolRole::pack, layout).path(), text);
        EXPECT_EQ(packed.status, 0);
        EXPECT_BYTES(table, packed.output);
    }
}

}  // namespace
}  // namespace bitext
