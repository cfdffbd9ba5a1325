// Helpers shared by the fuzz targets: in-memory files that stand in for the
// standard streams, so that dump_records and pack_records read and write
// plain file descriptors as they do in the tools, and checks that end the
// run when a property fails.
#ifndef BITEXT_FUZZ_FUZZ_SUPPORT_H
#define BITEXT_FUZZ_FUZZ_SUPPORT_H

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "codepage/codepage.h"
#include "dump/dump_records.h"
#include "layouts/record_layout.h"
#include "pack/pack_records.h"
#include "streams/byte_streams.h"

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

// An anonymous in-memory file, rewritten from the start by each run.
class MemoryFile {
public:
    explicit MemoryFile(const char* name)
        : fd_(memfd_create(name, 0))
    {
        require(fd_ >= 0, "memfd_create failed");
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int fd() const { return fd_; }

    // Empties the file, ready to be written from the start.
    void clear()
    {
        require(ftruncate(fd_, 0) == 0, "ftruncate failed");
        require(lseek(fd_, 0, SEEK_SET) == 0, "lseek failed");
    }

    // Makes the file hold exactly `data`, ready to be read from the start.
    void fill(const unsigned char* data, std::size_t size)
    {
        clear();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t wrote = write(fd_, data + done, size - done);
            require(wrote > 0, "write to memfd failed");
            done += static_cast<std::size_t>(wrote);
        }
        require(lseek(fd_, 0, SEEK_SET) == 0, "lseek failed");
    }

    void fill(const std::string& data)
    {
        fill(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    }

    // Everything the file holds.
    std::string contents() const
    {
        struct stat status { };
        require(fstat(fd_, &status) == 0, "fstat failed");
        std::string data(static_cast<std::size_t>(status.st_size), '\0');
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t got = pread(fd_, data.data() + done, data.size() - done, static_cast<off_t>(done));
            require(got > 0, "pread from memfd failed");
            done += static_cast<std::size_t>(got);
        }
        return data;
    }

private:
    int fd_;
};

// The streams of one run. They hold 64 KiB buffers each, so there is one
// pair for the whole process, brought back to their first state (as a tool
// starts them) before every run.
struct Streams {
    ByteInput input;
    ByteOutput output;
};

inline Streams& fresh_streams(int input_fd, int output_fd)
{
    static const Streams pristine{};
    static Streams streams;
    streams = pristine;
    streams.input.fd = input_fd;
    streams.output.fd = output_fd;
    return streams;
}

// Whether `byte` is a lead byte of a double-byte code page: a lead byte
// takes the byte after it, whatever it is, into one character.
inline bool is_lead_byte(unsigned code_page, unsigned char byte)
{
    const char probe[2] = {static_cast<char>(byte), '@'};
    char16_t units[2];
    return multi_byte_to_wide_char(code_page, 0, probe, 2, units, 2) == 1;
}

enum class Procedure { dump, pack };

// Runs dump_records or pack_records of `layout` on `size` bytes of input
// and returns everything it wrote. In-memory files never fail, so neither
// may the streams.
inline std::string run_procedure(
    Procedure procedure, const RecordLayout& layout, const unsigned char* data, std::size_t size)
{
    static MemoryFile input_file("bitext-fuzz-input");
    static MemoryFile output_file("bitext-fuzz-output");
    input_file.fill(data, size);
    output_file.clear();
    Streams& streams = fresh_streams(input_file.fd(), output_file.fd());
    LossReport report;
    report.fd = -1;  // the report is not wanted here
    if (procedure == Procedure::dump)
        dump_records(layout, streams.input, streams.output, report);
    else
        pack_records(layout, streams.input, streams.output, report);
    flush(streams.output);
    require(streams.input.error == 0, "a read from an in-memory file failed");
    require(streams.output.error == 0, "a write to an in-memory file failed");
    return output_file.contents();
}

inline std::string run_procedure(Procedure procedure, const RecordLayout& layout, const std::string& data)
{
    return run_procedure(procedure, layout, reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

// The layout a fuzz input asks for with its first byte.
inline const RecordLayout& layout_chosen_by(unsigned char byte)
{
    return (byte & 1) == 0 ? Layout110 : Layout170;
}

}  // namespace bitext::fuzzing

#endif
