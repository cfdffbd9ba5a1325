/*
 * Moves bytes between descriptors, or a block of memory, and the fixed buffers of ByteInput and
 * ByteOutput. On input, refill is the one place that brings in new bytes: it slides the unread
 * ones to the front, so buffer pointers, positions and the two bit indexes made before it no
 * longer hold. The searches work between `position` and `end`, and those through an index build it
 * on first use after a refill. On output, bytes gather behind `used` until flush writes them.
 * Errors stay in the stream until finish_run reports them, which has to come before
 * close_standard_output, since it does the last flush.
 */
#include "streams/byte_streams.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "streams/message_output.h"

#include <sys/stat.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "streams/windows_api.h"
#else
#include <unistd.h>
#endif

namespace bitext {
namespace {

#ifdef _WIN32
long system_read(int fd, void* buffer, std::size_t count)
{
    return _read(fd, buffer, static_cast<unsigned>(count));
}
long system_write(int fd, const void* buffer, std::size_t count)
{
    return _write(fd, buffer, static_cast<unsigned>(count));
}
int system_close(int fd)
{
    return _close(fd);
}
#else
long system_read(int fd, void* buffer, std::size_t count)
{
    return ::read(fd, buffer, count);
}
long system_write(int fd, const void* buffer, std::size_t count)
{
    return ::write(fd, buffer, count);
}
int system_close(int fd)
{
    return ::close(fd);
}
#endif

// One line on standard error, in one write.
void report(const char* tool, const char* what, int error)
{
    // A message too long for the array is cut short, not split: `room` below holds back one byte,
    // so the line feed fits even when the pieces fill the rest.
    char line[256];
    std::size_t used = 0;
    const char* const pieces[] = {tool, ": ", what, ": ", std::strerror(error)};
    for (const char* piece : pieces) {
        const std::size_t length = std::strlen(piece);
        const std::size_t room = sizeof line - 1 - used;
        const std::size_t taken = length < room ? length : room;
        std::memcpy(line + used, piece, taken);
        used += taken;
    }
    line[used++] = '\n';
    write_message(2, line, used);
}

}  // namespace

void write_whole(int fd, const void* bytes, std::size_t count)
{
    const auto* from = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        const long wrote = system_write(fd, from, count);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write that takes nothing also ends the loop, which would otherwise spin on the same
        // bytes forever.
        if (wrote <= 0)
            return;
        from += wrote;
        count -= static_cast<std::size_t>(wrote);
    }
}

namespace {

// refill's read from memory: as many of the bytes left as the buffer takes.
bool take_from_memory(ByteInput& input)
{
    const std::size_t room = sizeof input.buffer - input.end;
    const std::size_t taken = input.memory_left < room ? input.memory_left : room;
    // Nothing taken means the memory is used up, given that the caller leaves room in the buffer;
    // a full buffer would look the same.
    if (taken == 0) {
        input.at_end = true;
        return false;
    }
    std::memcpy(input.buffer + input.end, input.memory, taken);
    input.memory += taken;
    input.memory_left -= taken;
    input.end += taken;
    return true;
}

}  // namespace

void start_input_over_bytes(ByteInput& input, ByteView bytes)
{
    // Assigns only the state part, so the large buffers are not touched; the old index is void
    // because `indexed` becomes false again.
    static_cast<ByteInputState&>(input) = ByteInputState{};
    input.fd = -1;
    input.from_memory = true;
    input.memory = bytes.data();
    input.memory_left = bytes.size();
}

// Moves the unread bytes down, then appends what one read gives, which may be less than the room
// left. It needs at least one free byte: with a full buffer the read would ask for zero bytes, and
// its result of 0 would count as the end of input.
bool refill(ByteInput& input)
{
    if (input.at_end)
        return false;
    const std::size_t unread = input.end - input.position;
    if (input.position > 0) {
        // Saved before the move overwrites it: take_console_end_key needs it when the key lands at
        // buffer[0], to tell whether a line starts there.
        input.previous = input.buffer[input.position - 1];
        std::memmove(input.buffer, input.buffer + input.position, unread);
    }
    input.position = 0;
    input.end = unread;
    // The bytes have changed places and new ones follow, so bits made for the old positions would
    // point at the wrong bytes.
    input.indexed = false;
    if (input.from_memory)
        return take_from_memory(input);
    for (;;) {
        const long got = system_read(input.fd, input.buffer + input.end, sizeof input.buffer - input.end);
        if (got > 0) {
            input.end += static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            input.error = errno;
        // Set after a failure as well as at the true end, so that later calls return false at once
        // and `error` keeps the first errno.
        input.at_end = true;
        return false;
    }
}

bool take_console_end_key(ByteInput& input)
{
    // The key has already been consumed, so it sits one before `position`, which must therefore be
    // at least 1 here.
    const std::size_t key = input.position - 1;
    const unsigned char before = key > 0 ? input.buffer[key - 1] : input.previous;
    if (before == text::line_feed) {
        input.at_end = true;
        // Drops whatever was read behind the key; otherwise the readers would go on handing it
        // out, as they call refill only once the buffer is empty.
        input.position = input.end;
        return false;
    }
    for (;;) {
        if (input.position == input.end && !refill(input))
            return false;
        if (input.buffer[input.position++] == text::line_feed)
            return true;
    }
}

const unsigned char* next_record(ByteInput& input, std::size_t size)
{
    // One refill may bring only part of a record, as from a pipe, so it repeats until `size` bytes
    // are there. The pointer is taken after the loop because refill moves the bytes.
    while (input.end - input.position < size) {
        if (!refill(input))
            return nullptr;  // the incomplete record stays unread
    }
    const unsigned char* record = input.buffer + input.position;
    input.position += size;
    return record;
}

// Both indexes of the buffer, in one vector pass each.
void index_buffer(ByteInput& input)
{
    const unsigned char* const end = input.buffer + input.end;
    // index_either looks for two byte values; giving the separator twice makes it an index of one.
    // Only the words covering the bytes up to `end` are written, so later words may be left from
    // an earlier, fuller buffer.
    scan::index_either(input.buffer, end, text::separator, text::separator, input.separator_bits);
    scan::index_either(input.buffer, end, text::carriage_return, text::line_feed, input.line_end_bits);
    input.indexed = true;
}

namespace {

// The first set bit at or after `from`, or `limit` if there is none before
// it; the index's bits past its end are clear.
std::size_t next_set_bit(const std::uint64_t* bits, std::size_t from, std::size_t limit)
{
    if (from >= limit)
        return limit;
    std::size_t word = from / 64;
    // Clears the bits before `from` in its word: for from = 70 the word is 1 and the shift 6, so
    // bits 0 to 5, bytes 64 to 69, drop out.
    std::uint64_t found = bits[word] & (~std::uint64_t{0} << (from % 64));
    while (found == 0) {
        ++word;
        // Checked before the word is loaded, so that no word wholly past the limit, perhaps stale
        // or outside the array, is read.
        if (word * 64 >= limit)
            return limit;
        found = bits[word];
    }
    const std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(found));
    // The limit may fall inside a word: with limit 80, a bit found at 64 + 20 = 84 lies beyond it,
    // and 80 is returned.
    return at < limit ? at : limit;
}

}  // namespace

std::size_t next_line_end(ByteInput& input)
{
    if (!input.indexed)
        index_buffer(input);
    return next_set_bit(input.line_end_bits, input.position, input.end);
}

std::size_t next_separator_through_index(ByteInput& input, std::size_t limit)
{
    if (!input.indexed)
        index_buffer(input);
    return next_set_bit(input.separator_bits, input.position, limit < input.end ? limit : input.end);
}

bool skip_past(ByteInput& input, unsigned char byte)
{
    // At a console the bytes must go through next_text_byte, which acts on the end-of-input key;
    // the memchr search below would run past it.
    if (input.console) {
        for (int next = next_text_byte(input); next >= 0; next = next_text_byte(input))
            if (next == byte)
                return true;
        return false;
    }
    for (;;) {
        if (input.position == input.end && !refill(input))
            return false;
        const void* found = std::memchr(input.buffer + input.position, byte, input.end - input.position);
        if (found != nullptr) {
            input.position =
                static_cast<std::size_t>(static_cast<const unsigned char*>(found) - input.buffer) + 1;
            return true;
        }
        input.position = input.end;
    }
}

// Repeats partial writes until the buffer is out or a write fails. The buffer is emptied either
// way, so after an error the bytes are dropped and callers still find room.
bool flush(ByteOutput& output)
{
    if (output.fd < 0) {
        output.used = 0;  // output that goes nowhere
        return output.error == 0;
    }
    std::size_t done = 0;
    while (output.error == 0 && done < output.used) {
        const long wrote = system_write(output.fd, output.buffer + done, output.used - done);
        if (wrote > 0)
            done += static_cast<std::size_t>(wrote);
        else if (wrote < 0 && errno == EINTR)
            continue;
        else
            output.error = wrote < 0 ? errno : EIO;
    }
    output.used = 0;
    return output.error == 0;
}

unsigned char* output_room(ByteOutput& output, std::size_t count)
{
    // flush resets `used` to 0 even when it fails, so the place returned has room for `count`
    // whenever that is at most stream_buffer_size.
    if (stream_buffer_size - output.used < count)
        flush(output);
    return output.buffer + output.used;
}

namespace {

std::size_t count_line_feeds(const unsigned char* bytes, std::size_t count)
{
    std::size_t found = 0;
    const unsigned char* const end = bytes + count;
    for (const void* at = std::memchr(bytes, text::line_feed, count); at != nullptr;) {
        ++found;
        const unsigned char* next = static_cast<const unsigned char*>(at) + 1;
        at = std::memchr(next, text::line_feed, static_cast<std::size_t>(end - next));
    }
    return found;
}

}  // namespace

// Widens the text in place. With "a", LF, "b", LF the count is 4 and grows to 6: the last LF goes
// to 5 with its CR at 4, "b" to 3, the first LF to 2 with its CR at 1. Then `to` equals `from`, no
// LF is left to widen, and "a" stays where it is.
std::size_t commit_text(ByteOutput& output, std::size_t count)
{
    unsigned char* const written = output.buffer + output.used;
    const std::size_t line_feeds = count_line_feeds(written, count);
    // From the back, so that each byte moves only once.
    std::size_t to = count + line_feeds;
    for (std::size_t from = count; from > 0 && to > from;) {
        const unsigned char byte = written[--from];
        written[--to] = byte;
        if (byte == text::line_feed)
            written[--to] = text::carriage_return;
    }
    output.used += count + line_feeds;
    return line_feeds;
}

void put_bytes(ByteOutput& output, const void* bytes, std::size_t count)
{
    const auto* from = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        // Flushes only when another byte needs the room, so a buffer filled exactly waits for the
        // next call or the final flush.
        if (output.used == stream_buffer_size)
            flush(output);
        const std::size_t room = stream_buffer_size - output.used;
        const std::size_t taken = count < room ? count : room;
        std::memcpy(output.buffer + output.used, from, taken);
        output.used += taken;
        from += taken;
        count -= taken;
    }
}

void prepare_standard_streams(ByteInput& input, ByteOutput& output)
{
    input.fd = 0;
    output.fd = 1;
#ifdef _WIN32
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    // A console, not just any character device such as a serial port.
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, so its result serves as the test; the mode
    // itself is not used.
    input.console = GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(0)), &mode) != 0;
#else
    input.console = false;  // the terminal itself handles its end-of-input key
#endif
}

long long bytes_left_in_file(const ByteInput& input)
{
    if (input.fd < 0)
        return -1;
#ifdef _WIN32
    struct _stati64 status { };
    if (_fstati64(input.fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG)
        return -1;
    const long long at = _lseeki64(input.fd, 0, SEEK_CUR);
#else
    struct stat status { };
    if (fstat(input.fd, &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    const long long at = lseek(input.fd, 0, SEEK_CUR);
#endif
    const long long size = status.st_size;
    if (at < 0 || at > size)
        return -1;
    // The descriptor's offset is already past the buffered bytes, so the unread ones are added
    // back. For a file of 100000 bytes with 65536 read and `position` at 1000, that is 34464 +
    // 64536 = 99000.
    return size - at + static_cast<long long>(input.end - input.position);
}

int finish_run(const char* tool, const ByteInput& input, ByteOutput& output)
{
    // Comes first, so that a failure in writing the last bytes is seen by the check below. If both
    // streams failed, only the read error is reported.
    flush(output);
    if (input.error != 0) {
        report(tool, "read error", input.error);
        return 1;
    }
    if (output.error != 0) {
        report(tool, "write error", output.error);
        return 1;
    }
    return 0;
}

// A status that is already nonzero is returned as it is, without a second message, even if closing
// fails too.
int close_standard_output(const char* tool, int status)
{
    // EBADF: standard output was never open, and nothing was written to it
    // (a write would have failed first).
    if (system_close(1) != 0 && errno != EINTR && errno != EBADF && status == 0) {
        report(tool, "write error", errno);
        return 1;
    }
    return status;
}

}  // namespace bitext
