// Helpers shared by the fuzz targets: the procedures run on in-memory
// files, and checks that end the run when a property fails.
#ifndef BITEXT_FUZZ_FUZZ_SUPPORT_H
#define BITEXT_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "codepage/codepage.h"
#include "dump/dump_records.h"
#include "layouts/record_layout.h"
#include "pack/pack_records.h"
#include "streams/byte_streams.h"
#include "tests/in_process.h"
#include "tests/report_property.h"

namespace bitext::fuzzing {

// Ends the run with a message when a property does not hold; libFuzzer
// then saves the input that broke it.
[[noreturn]] inline void property_failed(const char* what)
{
    (void)std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

inline void require(bool holds, const char* what)
{
    if (!holds)
        property_failed(what);
}

using testing::Procedure;

// Runs dump_records or pack_records of `layout` on `size` bytes of input.
// In-memory files never fail, so neither may the streams, and whatever the
// input, the report must be safe for a terminal.
inline testing::ProcedureRun run_procedure(
    Procedure procedure, const RecordLayout& layout, const unsigned char* data, std::size_t size)
{
    testing::ProcedureRun run = testing::run_procedure_reporting(procedure, layout, data, size);
    require(!run.streams_failed, "a read or write of an in-memory file failed");
    require(testing::safe_for_a_terminal(run.report), "the report is not safe for a terminal");
    return run;
}

inline testing::ProcedureRun run_procedure(
    Procedure procedure, const RecordLayout& layout, const std::string& data)
{
    return run_procedure(procedure, layout, reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

// The layout of the registry a fuzz input asks for with its first byte.
inline const RecordLayout& layout_chosen_by(unsigned char byte)
{
    return record_layouts[byte % layout_count];
}

}  // namespace bitext::fuzzing

#endif
