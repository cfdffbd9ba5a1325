#include "streams/message_output.h"

#include "codepage/utf8.h"
#include "streams/byte_streams.h"

#ifdef _WIN32
#include <io.h>

#include "platform/windows_api.h"
#endif

namespace bitext {

#ifdef _WIN32

namespace {

// A message's UTF-16 at once: report lines are far shorter.
constexpr std::size_t console_piece_units = 1024;

}  // namespace

bool is_console(void* handle)
{
    DWORD mode = 0;
    return GetConsoleMode(static_cast<HANDLE>(handle), &mode) != 0;
}

WideText utf8_as_utf16(const char* text, std::size_t count, wchar_t* wide, std::size_t capacity)
{
    // Each byte of UTF-8 gives at most one unit of UTF-16, so `capacity`
    // bytes always fit; where the cut falls inside a character, it moves
    // back to that character's start (a character has at most three
    // continuation bytes).
    std::size_t taken = count;
    if (taken > capacity) {
        taken = capacity;
        for (int back = 0;
             back < 3 && taken > 0 && is_utf8_continuation(static_cast<unsigned char>(text[taken])); ++back)
            --taken;
    }
    if (taken == 0)
        return {};
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(taken), wide, static_cast<int>(capacity));
    if (units <= 0)
        return {};
    return {taken, static_cast<std::size_t>(units)};
}

bool write_to_console(void* handle, const char* text, std::size_t count)
{
    wchar_t wide[console_piece_units];
    while (count > 0) {
        const WideText piece = utf8_as_utf16(text, count, wide, console_piece_units);
        if (piece.bytes_taken == 0)
            return false;
        for (std::size_t done = 0; done < piece.units;) {
            DWORD wrote = 0;
            if (WriteConsoleW(static_cast<HANDLE>(handle), wide + done,
                    static_cast<DWORD>(piece.units - done), &wrote, nullptr) == 0 ||
                wrote == 0)
                return false;
            done += wrote;
        }
        text += piece.bytes_taken;
        count -= piece.bytes_taken;
    }
    return true;
}

void write_message(int fd, const char* text, std::size_t count)
{
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the handle behind a C file descriptor
    void* const handle = reinterpret_cast<void*>(_get_osfhandle(fd));
    if (is_console(handle))
        (void)write_to_console(handle, text, count);
    else
        write_whole(fd, text, count);
}

#else

void write_message(int fd, const char* text, std::size_t count)
{
    write_whole(fd, text, count);
}

#endif

}  // namespace bitext
