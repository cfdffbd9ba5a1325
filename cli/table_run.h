// The run of a tool over a whole table, once its streams are set up: what
// the tools run on their standard streams and the library (lib/) on the
// streams a caller gives it, so that both write the same bytes and the same
// report.
#ifndef BITEXT_CLI_TABLE_RUN_H
#define BITEXT_CLI_TABLE_RUN_H

#include "cli/tools.h"
#include "pack/text_input.h"
#include "report/loss_report.h"
#include "streams/byte_streams.h"

namespace bitext {

// The streams a run reads and writes through: large, so made once (static
// in a tool, on the heap for a run of the library), each apart: where
// they lie one after another, the input's and the output's buffers may
// fall on the same offsets within a page, and a load then waits on a store
// it only seems to depend on.
struct RunStreams {
    TextInput& input;  // the pack tool's text; the dump tool reads it as records
    ByteOutput& output;
    TextInput& line;  // where the dump packs a line again, to learn whether it comes back
};

// Dumps or packs every record of the input into the output, with the
// report, and flushes the output. The caller reports a read or a write
// error (input.error, output.error).
void run_table(const Tool& tool, RunStreams& streams, LossReport& report);

}  // namespace bitext

#endif
