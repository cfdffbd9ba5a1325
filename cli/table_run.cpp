#include "cli/table_run.h"

#include "dump/dump_records.h"
#include "pack/pack_records.h"

namespace bitext {

void run_table(const Tool& tool, RunStreams& streams, LossReport& report)
{
    report.tool = tool.name.text;
    if (tool.role == ToolRole::dump)
        dump_records(*tool.layout, streams.input, streams.output, report, streams.line);
    else
        pack_records(*tool.layout, streams.input, streams.output, report);
    flush(streams.output);
}

}  // namespace bitext
