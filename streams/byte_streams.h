// Buffered standard input and output over plain file descriptors: whole
// records, or the buffer refilled, from a large input buffer, and bytes
// into a large output buffer. Failures are kept in the stream, for the tool
// to report once. How the bytes read as interchange text is the pack
// tool's (pack/text_input.h).
#ifndef BITEXT_STREAMS_BYTE_STREAMS_H
#define BITEXT_STREAMS_BYTE_STREAMS_H

#include <cstddef>
#include <span>

namespace bitext {

// The input buffer's size: 64 KiB, or what the build asks for with
// -DBITEXT_INPUT_BUFFER_SIZE=N, a few hundred bytes for the fuzz targets
// and one test build, so that every input crosses many refills.
#ifndef BITEXT_INPUT_BUFFER_SIZE
#define BITEXT_INPUT_BUFFER_SIZE 65536
#endif
inline constexpr std::size_t input_buffer_size = BITEXT_INPUT_BUFFER_SIZE;
inline constexpr std::size_t output_buffer_size = std::size_t{64} * 1024;

// A caller's own source of bytes, read in place of a file (the library's
// streams): up to `capacity` bytes into `buffer`, giving the count read, 0
// at the end, or -1 after a failure.
using ReadFunction = long (*)(void* context, void* buffer, std::size_t capacity);

// A caller's own sink of bytes, written in place of a file: all of them,
// giving 0, or nonzero after a failure.
using WriteFunction = int (*)(void* context, const void* bytes, std::size_t count);

// Everything a ByteInput knows of where it stands, apart from its buffer,
// which `end` makes meaningful. A fresh input is this state
// value-initialised (start_input_over_bytes).
struct ByteInputState {
    int fd = 0;
    // Bytes in memory read in place of `fd` (from_memory): what refill has
    // not yet taken of them.
    bool from_memory = false;
    const unsigned char* memory = nullptr;
    std::size_t memory_left = 0;
    // A function read in place of `fd`, where not null.
    ReadFunction read = nullptr;
    void* read_context = nullptr;
    std::size_t position = 0;       // next unread byte
    std::size_t end = 0;            // end of the bytes read
    bool at_end = false;            // the input has ended (or failed); reads stay ended
    bool console = false;           // typed at a Windows console
    unsigned char previous = '\n';  // the byte before buffer[0]; the input starts a line
    int error = 0;                  // errno of a failed read, 0 if none
};

struct ByteInput : ByteInputState {
    unsigned char buffer[input_buffer_size];
};

// Makes `input` a fresh input, as a new one starts, that reads `bytes` from
// memory instead of a file; they must outlive the reading. The buffers are
// kept, so that one input (a static one: it is large) serves for many.
void start_input_over_bytes(ByteInput& input, std::span<const unsigned char> bytes);

// Makes `input` a fresh input that reads from `read`.
void start_input_over_function(ByteInput& input, ReadFunction read, void* context);

// All of an output but its buffer, so that an output is started afresh by
// assigning a new state, with no field forgotten and no copy of the buffer.
struct ByteOutputState {
    int fd = 1;  // -1: the output is dropped, as in check mode
    std::size_t used = 0;
    int error = 0;  // errno of a failed write, 0 if none; later output is dropped
    // A function written in place of `fd`, where not null and fd is not -1.
    WriteFunction write = nullptr;
    void* write_context = nullptr;
};

struct ByteOutput : ByteOutputState {
    unsigned char buffer[output_buffer_size];
};

// Reads more input behind the unread bytes, which move to the front of the
// buffer; they are always fewer than the buffer holds. Returns false, and
// reads nothing more ever, once the input has ended or a read has failed.
bool refill(ByteInput& input);

// The next whole record of `size` bytes (less than input_buffer_size), as a
// pointer into the input buffer that stays valid until the next read, or
// nullptr at the end of the input. The bytes of an incomplete last record
// are left unread: end - position of them.
const unsigned char* next_record(ByteInput& input, std::size_t size);

// Writes all of `count` bytes to `fd`, as far as it will take them; for
// messages, whose failure nothing could report.
void write_whole(int fd, const void* bytes, std::size_t count);

// Writes the buffered output; false once any write has failed.
bool flush(ByteOutput& output);

// A place for up to `count` more bytes of output (count at most
// output_buffer_size), flushing the buffer first when it lacks the room.
// What is written there becomes output with commit_bytes.
unsigned char* output_room(ByteOutput& output, std::size_t count);

// Takes the `count` bytes written at output_room's place, unchanged.
inline void commit_bytes(ByteOutput& output, std::size_t count)
{
    output.used += count;
}

// Raw bytes, unchanged.
void put_bytes(ByteOutput& output, const void* bytes, std::size_t count);

// Sets up the standard streams for a tool: binary mode where the platform
// has a text mode, and the console's end-of-input key on Windows.
void prepare_standard_streams(ByteInput& input, ByteOutput& output);

// The bytes that the input has still to give, those in its buffer
// included, when it is a regular file whose size tells them; -1 for a
// pipe, a terminal or anything else whose length is known only at its end.
long long bytes_left_in_file(const ByteInput& input);

// Closes standard output, so that a failure the system reports only then
// is not lost: its errno, or 0.
int close_standard_output();

}  // namespace bitext

#endif
