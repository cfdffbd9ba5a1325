// Buffered standard input and output over plain file descriptors: whole
// records or single text bytes from a large input buffer, and raw bytes or
// text (every LF going out as CR LF) into a large output buffer. Failures
// are kept in the stream, for the tool to report once.
#ifndef BITEXT_STREAMS_BYTE_STREAMS_H
#define BITEXT_STREAMS_BYTE_STREAMS_H

#include <bit>
#include <cstddef>
#include <cstdint>

#include "layouts/record_layout.h"
#include "scan/byte_scan.h"

namespace bitext {

inline constexpr std::size_t stream_buffer_size = std::size_t{64} * 1024;

// Everything a ByteInput knows of where it stands, apart from its buffer
// and the buffer's index, which `end` and `indexed` make meaningful. A
// fresh input is this state value-initialised (start_input_over_bytes).
struct ByteInputState {
    int fd = 0;
    // Bytes in memory read in place of `fd` (from_memory): what refill has
    // not yet taken of them.
    bool from_memory = false;
    const unsigned char* memory = nullptr;
    std::size_t memory_left = 0;
    std::size_t position = 0;  // next unread byte
    std::size_t end = 0;       // end of the bytes read
    bool at_end = false;       // the input has ended (or failed); reads stay ended
    bool console = false;      // typed at a Windows console, where 0x1A is the end-of-input key
    unsigned char previous = text::line_feed;  // the byte before buffer[0]; the input starts a line
    int error = 0;                             // errno of a failed read, 0 if none
    // An index of the buffer's separators, and of its CRs and LFs (bit i % 64
    // of word i / 64 for byte i), made on first use after each read; false
    // until then. Whoever changes the bytes otherwise sets it false.
    bool indexed = false;
    // The LFs read so far, as text, by the readers that count them (every
    // text reader of the pack tool); one CR LF pair is one.
    std::size_t line_feeds_read = 0;
    // In a text whose lines end in CR alone, those readers count each CR
    // that is not before an LF among the line feeds too, as an editor
    // counts the lines.
    bool lone_cr_ends_line = false;
};

struct ByteInput : ByteInputState {
    unsigned char buffer[stream_buffer_size];
    std::uint64_t separator_bits[scan::index_words(stream_buffer_size)];
    std::uint64_t line_end_bits[scan::index_words(stream_buffer_size)];
};

// Makes `input` a fresh input, as a new one starts, that reads `bytes` from
// memory instead of a file; they must outlive the reading. The buffers are
// kept, so that one input (a static one: it is large) serves for many.
void start_input_over_bytes(ByteInput& input, ByteView bytes);

// All of an output but its buffer, so that an output is started afresh by
// assigning a new state, with no field forgotten and no copy of the buffer.
struct ByteOutputState {
    int fd = 1;  // -1: the output is dropped, as in check mode
    std::size_t used = 0;
    int error = 0;  // errno of a failed write, 0 if none; later output is dropped
};

struct ByteOutput : ByteOutputState {
    unsigned char buffer[stream_buffer_size];
};

// Reads more input behind the unread bytes, which move to the front of the
// buffer; they are always fewer than the buffer holds. Returns false, and reads nothing more ever, once the
// input has ended or a read has failed.
bool refill(ByteInput& input);

// The next whole record of `size` bytes (less than stream_buffer_size), as a
// pointer into the input buffer that stays valid until the next read, or
// nullptr at the end of the input. The bytes of an incomplete last record
// are left unread: end - position of them.
const unsigned char* next_record(ByteInput& input, std::size_t size);

// The key that ends console input, 0x1A, just read: at the start of a line
// it ends the input for good; elsewhere it ends its line, and it and the
// rest of the line, its LF included, are dropped. Returns whether the input
// goes on.
bool take_console_end_key(ByteInput& input);

// The next byte of text input, with each CR LF pair read as one LF, or -1 at
// the end of the input. 0x1A is data, except at a console.
inline int next_text_byte(ByteInput& input)
{
    for (;;) {
        if (input.position == input.end && !refill(input))
            return -1;
        const unsigned char byte = input.buffer[input.position++];
        if (byte == text::carriage_return) {
            if (input.position == input.end && !refill(input))
                return byte;
            if (input.buffer[input.position] == text::line_feed) {
                ++input.position;
                return text::line_feed;
            }
            return byte;
        }
        if (byte != text::substitute || !input.console)
            return byte;
        if (!take_console_end_key(input))
            return -1;
    }
}

// Makes both indexes of the buffer (`indexed`).
void index_buffer(ByteInput& input);

// The index in the buffer of the first CR or LF among the unread bytes, or
// `end` if they hold none. Bytes before it are read as text just as they
// are, and hold no line end to count.
std::size_t next_line_end(ByteInput& input);

// The slow half of next_separator, for it alone: the search through the
// whole index, made first if need be.
std::size_t next_separator_through_index(ByteInput& input, std::size_t limit);

// The index in the buffer of the first separator among the unread bytes
// before `limit` (at most `end`), or `limit` if there is none.
inline std::size_t next_separator(ByteInput& input, std::size_t limit)
{
    // Mostly in the word of the read position: columns are short.
    if (input.indexed && input.position < limit) {
        const std::size_t word = input.position / 64;
        const std::uint64_t found = input.separator_bits[word] & (~std::uint64_t{0} << (input.position % 64));
        if (found != 0) {
            const std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(found));
            return at < limit ? at : limit;
        }
    }
    return next_separator_through_index(input, limit);
}

// The places in the buffer of the first `count` separators among the unread
// bytes before the first CR or LF, in `at`: true when there are that many.
// False, with `at` holding anything, when there are fewer; `line_end` is
// then the place of that CR or LF, or `end` if the unread bytes hold none.
// For a line's columns all at once, in one walk over both indexes: a line
// has few separators, mostly in one or two words of the index.
inline bool find_separators_before_line_end(
    ByteInput& input, std::size_t* at, std::size_t count, std::size_t& line_end)
{
    const std::size_t end = input.end;
    line_end = end;
    if (input.position >= end)
        return count == 0;
    if (!input.indexed)
        index_buffer(input);
    std::size_t word = input.position / 64;
    const std::size_t last_word = (end - 1) / 64;
    const std::uint64_t unread = ~std::uint64_t{0} << (input.position % 64);
    std::uint64_t separators = input.separator_bits[word] & unread;
    std::uint64_t line_ends = input.line_end_bits[word] & unread;
    std::size_t found = 0;
    for (;;) {
        if (word == last_word) {
            const std::uint64_t before_end = ~std::uint64_t{0} >> (63 - (end - 1) % 64);
            separators &= before_end;
            line_ends &= before_end;
        }
        if (line_ends != 0)
            separators &= (line_ends & (~line_ends + 1)) - 1;  // those before the first line end
        while (separators != 0) {
            at[found] = word * 64 + static_cast<std::size_t>(std::countr_zero(separators));
            if (++found == count)
                return true;
            separators &= separators - 1;
        }
        if (line_ends != 0) {
            line_end = word * 64 + static_cast<std::size_t>(std::countr_zero(line_ends));
            return false;
        }
        if (word == last_word)
            return false;
        ++word;
        separators = input.separator_bits[word];
        line_ends = input.line_end_bits[word];
    }
}

// The number, from 1, of the line being read, every LF ending one.
inline std::size_t current_line(const ByteInput& input)
{
    return input.line_feeds_read + 1;
}

// Passes over text input up to and including the next occurrence of
// `byte`; false if the input ends first.
bool skip_past(ByteInput& input, unsigned char byte);

// Writes all of `count` bytes to `fd`, as far as it will take them; for
// messages, whose failure nothing could report.
void write_whole(int fd, const void* bytes, std::size_t count);

// Writes the buffered output; false once any write has failed.
bool flush(ByteOutput& output);

// A place for up to `count` more bytes of output (count at most
// stream_buffer_size), flushing the buffer first when it lacks the room.
// What is written there becomes output with commit_bytes or commit_text.
unsigned char* output_room(ByteOutput& output, std::size_t count);

// Takes the `count` bytes written at output_room's place, unchanged.
inline void commit_bytes(ByteOutput& output, std::size_t count)
{
    output.used += count;
}

// Takes the `count` text bytes written at output_room's place, every LF
// going out as CR LF: the room asked for must hold that many more bytes.
// Returns the number of LFs among them.
std::size_t commit_text(ByteOutput& output, std::size_t count);

// Raw bytes, unchanged.
void put_bytes(ByteOutput& output, const void* bytes, std::size_t count);

// Sets up the standard streams for a tool: binary mode where the platform
// has a text mode, and the console's end-of-input key on Windows.
void prepare_standard_streams(ByteInput& input, ByteOutput& output);

// The bytes that the input has still to give, those in its buffer
// included, when it is a regular file whose size tells them; -1 for a
// pipe, a terminal or anything else whose length is known only at its end.
long long bytes_left_in_file(const ByteInput& input);

// Flushes the output and, if a read or a write failed, writes one line
// "tool: read error: reason" or "tool: write error: reason" to standard
// error. Returns the exit status: 0, or 1 after a failure.
int finish_run(const char* tool, const ByteInput& input, ByteOutput& output);

// Closes standard output, so that a failure the system reports only then
// is not lost. Returns `status`, or 1 after reporting such a failure.
int close_standard_output(const char* tool, int status);

}  // namespace bitext

#endif
