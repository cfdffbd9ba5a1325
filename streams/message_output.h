// Messages on standard error: the report lines and the read and write
// errors, each written whole.
//
// On Windows a console shows bytes in its own code page (932 or 949 on
// Japanese and Korean Windows), not as UTF-8. So when standard error is a
// console, a message goes to it as UTF-16 with WriteConsoleW, and shows
// alike whatever the code page; to a file or a pipe it goes as its UTF-8
// bytes. Elsewhere it is always the bytes.
#ifndef BITEXT_STREAMS_MESSAGE_OUTPUT_H
#define BITEXT_STREAMS_MESSAGE_OUTPUT_H

#include <cstddef>

namespace bitext {

// Writes the `count` bytes of UTF-8 text at `text` to `fd`, as far as it
// takes them: a message, whose failure nothing could report.
void write_message(int fd, const char* text, std::size_t count);

#ifdef _WIN32
// Whether messages to `handle` go as UTF-16: GetConsoleMode succeeds on it,
// as it does on a console and on nothing else (a file, a pipe, a serial
// port).
bool is_console(void* handle);

struct WideText {
    std::size_t bytes_taken = 0;  // of the UTF-8 text, whole characters
    std::size_t units = 0;        // of UTF-16 written
};

// The longest start of the `count` bytes of UTF-8 at `text` that ends at a
// character's end and whose UTF-16 fits `capacity` units (at least 4), in
// `wide`: the whole text when it fits, never a part of a character. Bytes
// that are not UTF-8 come out as U+FFFD, as the platform converts them. A
// failed conversion takes no bytes.
WideText utf8_as_utf16(const char* text, std::size_t count, wchar_t* wide, std::size_t capacity);

// Writes the text to the console `handle` as UTF-16; false when the
// console takes none of a piece of it.
bool write_to_console(void* handle, const char* text, std::size_t count);
#endif

}  // namespace bitext

#endif
