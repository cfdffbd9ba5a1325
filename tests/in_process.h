// The dump and pack procedures run inside the calling process, reading
// their input from memory and writing to in-memory files that stand in for
// standard output and the report, plain file descriptors as in the tools:
// shared by the tests and the fuzz targets.
#ifndef BITEXT_TESTS_IN_PROCESS_H
#define BITEXT_TESTS_IN_PROCESS_H

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dump/dump_records.h"
#include "layouts/record_layout.h"
#include "pack/pack_records.h"
#include "pack/text_input.h"
#include "report/loss_report.h"
#include "streams/byte_streams.h"

namespace bitext::testing {

// In-memory files never fail; if the system says otherwise, nothing that
// follows could be trusted.
inline void system_call_holds(bool holds, const char* what)
{
    if (holds)
        return;
    (void)std::fprintf(stderr, "in-memory file: %s failed\n", what);
    std::abort();
}

// An anonymous in-memory file, rewritten from the start by each run.
class MemoryFile {
public:
    explicit MemoryFile(const char* name)
        : fd_(memfd_create(name, 0))
    {
        system_call_holds(fd_ >= 0, "memfd_create");
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int fd() const { return fd_; }

    // Empties the file, ready to be written from the start.
    void clear()
    {
        system_call_holds(ftruncate(fd_, 0) == 0, "ftruncate");
        system_call_holds(lseek(fd_, 0, SEEK_SET) == 0, "lseek");
    }

    // Everything the file holds.
    std::string contents() const
    {
        struct stat status { };
        system_call_holds(fstat(fd_, &status) == 0, "fstat");
        std::string data(static_cast<std::size_t>(status.st_size), '\0');
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t got = pread(fd_, data.data() + done, data.size() - done, static_cast<off_t>(done));
            system_call_holds(got > 0, "pread");
            done += static_cast<std::size_t>(got);
        }
        return data;
    }

private:
    int fd_;
};

// The streams of one run. They hold 64 KiB buffers each, so there is one
// pair for the whole process, brought back to their first state (as a tool
// starts them) before every run: the input reads `input_bytes` from memory,
// the output writes to `output_fd`.
struct Streams {
    TextInput input;  // the pack tool's; the dump tool reads it as records
    ByteOutput output;
    TextInput line;  // where the dump packs a line again
};

inline Streams& fresh_streams(ByteView input_bytes, int output_fd)
{
    static Streams streams;
    start_text_over_bytes(streams.input, input_bytes);
    static_cast<ByteOutputState&>(streams.output) = ByteOutputState{};
    streams.output.fd = output_fd;
    return streams;
}

enum class Procedure { dump, pack };

// What one run wrote, and what it reported.
struct ProcedureRun {
    std::string output;
    std::string report;                 // the lines of the report
    std::vector<std::size_t> reported;  // the records reported, from 0
    bool text_after_last_record = false;
    bool refused = false;  // pack read none of the input (LossReport::input_refused)
    int exit_status = 0;   // the status the tool ends such a run with, no stream failing
    bool streams_failed = false;
};

inline void note_reported_record(void* context, std::size_t record)
{
    static_cast<ProcedureRun*>(context)->reported.push_back(record);
}

// Runs dump_records or pack_records of `layout` on `size` bytes of input.
inline ProcedureRun run_procedure_reporting(
    Procedure procedure, const RecordLayout& layout, const unsigned char* data, std::size_t size)
{
    static MemoryFile output_file("bitext-output");
    static MemoryFile report_file("bitext-report");
    output_file.clear();
    report_file.clear();
    Streams& streams = fresh_streams({data, size}, output_file.fd());
    ProcedureRun run;
    LossReport report;
    report.tool = procedure == Procedure::dump ? "dump" : "pack";
    report.fd = report_file.fd();
    report.hook = note_reported_record;
    report.hook_context = &run;
    if (procedure == Procedure::dump)
        dump_records(layout, streams.input, streams.output, report, streams.line);
    else
        pack_records(layout, streams.input, streams.output, report);
    flush(streams.output);
    run.streams_failed = streams.input.error != 0 || streams.output.error != 0;
    run.output = output_file.contents();
    run.report = report_file.contents();
    run.text_after_last_record = report.text_after_last_record;
    run.refused = report.input_refused;
    run.exit_status = run_exit_status(report, 0);
    return run;
}

inline ProcedureRun run_procedure_reporting(
    Procedure procedure, const RecordLayout& layout, const std::string& data)
{
    return run_procedure_reporting(
        procedure, layout, reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

}  // namespace bitext::testing

#endif
