#include "streams/byte_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "platform/windows_api.h"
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

void start_input_over_bytes(ByteInput& input, std::span<const unsigned char> bytes)
{
    static_cast<ByteInputState&>(input) = ByteInputState{};
    input.fd = -1;
    input.from_memory = true;
    input.memory = bytes.data();
    input.memory_left = bytes.size();
}

void start_input_over_function(ByteInput& input, ReadFunction read, void* context)
{
    static_cast<ByteInputState&>(input) = ByteInputState{};
    input.fd = -1;
    input.read = read;
    input.read_context = context;
}

bool refill(ByteInput& input)
{
    if (input.at_end)
        return false;
    const std::size_t unread = input.end - input.position;
    if (input.position > 0) {
        input.previous = input.buffer[input.position - 1];
        std::memmove(input.buffer, input.buffer + input.position, unread);
    }
    input.position = 0;
    input.end = unread;
    if (input.from_memory)
        return take_from_memory(input);
    for (;;) {
        void* const into = input.buffer + input.end;
        const std::size_t room = sizeof input.buffer - input.end;
        errno = 0;
        const long got = input.read != nullptr ? input.read(input.read_context, into, room)
                                               : system_read(input.fd, into, room);
        if (got > static_cast<long>(room)) {
            input.error = EIO;  // a read function that gave more than it was asked
            input.at_end = true;
            return false;
        }
        if (got > 0) {
            input.end += static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR && input.read == nullptr)
            continue;
        if (got < 0)
            input.error = errno != 0 ? errno : EIO;
        input.at_end = true;
        return false;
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

bool flush(ByteOutput& output)
{
    if (output.fd < 0) {
        output.used = 0;  // output that goes nowhere
        return output.error == 0;
    }
    if (output.write != nullptr) {
        errno = 0;
        if (output.error == 0 && output.used > 0 &&
            output.write(output.write_context, output.buffer, output.used) != 0)
            output.error = errno != 0 ? errno : EIO;
        output.used = 0;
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
    if (output_buffer_size - output.used < count)
        flush(output);
    return output.buffer + output.used;
}

void put_bytes(ByteOutput& output, const void* bytes, std::size_t count)
{
    const auto* from = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        if (output.used == output_buffer_size)
            flush(output);
        const std::size_t room = output_buffer_size - output.used;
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
    if (input.from_memory)  // known as a file's are
        return static_cast<long long>(input.memory_left) + static_cast<long long>(input.end - input.position);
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
    return size - at + static_cast<long long>(input.end - input.position);
}

int close_standard_output()
{
    // EBADF: standard output was never open, and nothing was written to it
    // (a write would have failed first).
    if (system_close(1) != 0 && errno != EINTR && errno != EBADF)
        return errno;
    return 0;
}

}  // namespace bitext
