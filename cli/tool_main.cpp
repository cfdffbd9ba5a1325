// The main of every tool. The build makes one tool of each role for each
// size in its list of layouts (BITEXT_LAYOUT_SIZES), and gives each its
// role (BITEXT_TOOL_ROLE) and size (BITEXT_TOOL_SIZE).
#include <cstddef>

#include "cli/run_tool.h"

namespace {

// The build's list of sizes names every layout of the registry, once.
constexpr bool build_lists_every_layout()
{
    constexpr std::size_t sizes[] = {BITEXT_LAYOUT_SIZES};
    if (sizeof sizes / sizeof sizes[0] != bitext::layout_count)
        return false;
    // (Compared by size, not by a pointer to null: the sanitizers' builds
    // take that for no constant.)
    for (const std::size_t size : sizes) {
        bool found = false;
        for (const bitext::RecordLayout& layout : bitext::record_layouts)
            found = found || layout.record_size == size;
        if (!found)
            return false;
    }
    return true;
}
static_assert(build_lists_every_layout(),
    "BITEXT_LAYOUT_SIZES in CMakeLists.txt and record_layouts in layouts/record_layout.h differ");

constexpr bitext::Tool this_tool =
    bitext::tool_of(bitext::ToolRole::BITEXT_TOOL_ROLE, *bitext::layout_of_size(BITEXT_TOOL_SIZE));

}  // namespace

int main(int argc, char** argv)
{
    return bitext::run_tool(this_tool, argc, argv);
}
