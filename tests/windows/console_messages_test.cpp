// Tests, under Wine or on Windows, how messages reach standard error
// (streams/message_output.h): the choice between a console and any other
// handle, the conversion of a message to UTF-16, and what a console, a file
// and a pipe receive.
//
//     console_messages_test.exe RESULTS-FILE
//
// It needs a console: run it in a terminal, where Wine gives the program
// one (.ci/check_windows_build.sh runs it under script(1) for that). It
// writes one line for each failed check to RESULTS-FILE, and a closing
// line with the counts, since its standard streams are the console under
// test; the exit status is 0 when every check passed.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/windows_api.h"
#include "streams/message_output.h"

namespace {

std::FILE* results = nullptr;
int checks_run = 0;
int checks_failed = 0;

void check(bool passed, const std::string& what)
{
    ++checks_run;
    if (passed)
        return;
    ++checks_failed;
    (void)std::fprintf(results, "FAILED: %s\n", what.c_str());
}

std::u16string as_u16(const wchar_t* units, std::size_t count)
{
    return {reinterpret_cast<const char16_t*>(units), count};
}

std::string shown_units(const std::u16string& units)
{
    std::string shown;
    for (const char16_t unit : units) {
        char piece[8];
        (void)std::snprintf(piece, sizeof piece, " %04X", static_cast<unsigned>(unit));
        shown += piece;
    }
    return shown;
}

bool starts_character(const std::string& text, std::size_t at)
{
    return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// Report lines as the tools write them, with the UTF-16 each must become:
// characters outside code pages 932 and 949, one outside both, one beyond
// U+FFFF, and the escapes that stand for control characters.
struct ConversionCase {
    const char* name;
    const char* utf8;
    const char16_t* utf16;
};
const ConversionCase conversion_cases[] = {
    {"a Latin letter outside 932",
        "pack110: line 1: ja_text: U+00E9 \"\xC3\xA9\" has no exact code in code page 932; written as \"e\" "
        "(65)\n",
        u"pack110: line 1: ja_text: U+00E9 \"\u00E9\" has no exact code in code page 932; written as \"e\" "
        u"(65)\n"},
    {"a wave dash that 932 maps elsewhere", "dump110: record 1: ja_text: U+301C \"\xE3\x80\x9C\"\n",
        u"dump110: record 1: ja_text: U+301C \"\u301C\"\n"},
    {"Japanese, Korean and an emoji", "\xE8\xA6\x8B\xE6\x9C\xAC \xEA\xB2\xAC\xEB\xB3\xB8 \xF0\x9F\x98\x80\n",
        u"\u898B\u672C \uACAC\uBCF8 \U0001F600\n"},
    {"escaped controls stay ASCII", "\"a\\x1B[2Jb\\x07\xE2\x80\xA6\"\n", u"\"a\\x1B[2Jb\\x07\u2026\"\n"},
    {"no text", "", u""},
};

void test_conversion_of_whole_lines()
{
    for (const ConversionCase& c : conversion_cases) {
        wchar_t wide[256];
        const std::size_t length = std::strlen(c.utf8);
        const bitext::WideText got = bitext::utf8_as_utf16(c.utf8, length, wide, 256);
        const std::u16string expected = c.utf16;
        check(got.bytes_taken == length, std::string("conversion takes the whole line: ") + c.name);
        check(as_u16(wide, got.units) == expected,
            std::string("conversion of ") + c.name + ": got" + shown_units(as_u16(wide, got.units)) +
                ", expected" + shown_units(expected));
    }
}

// A text longer than the room converted piece by piece: every piece ends at
// a character's end, and the pieces together are the whole conversion.
void test_conversion_in_pieces()
{
    std::string text;
    for (int i = 0; i < 6; ++i)
        text += "a\xC3\xA9\xE3\x80\x9C\xF0\x9F\x98\x80\xEA\xB2\xAC";
    std::u16string whole;
    for (int i = 0; i < 6; ++i)
        whole += u"a\u00E9\u301C\U0001F600\uACAC";
    for (std::size_t capacity = 4; capacity <= text.size() + 1; ++capacity) {
        const std::string where = " (room for " + std::to_string(capacity) + " units)";
        std::u16string joined;
        std::size_t at = 0;
        bool progress = true;
        while (at < text.size() && progress) {
            wchar_t wide[128];
            const bitext::WideText piece =
                bitext::utf8_as_utf16(text.data() + at, text.size() - at, wide, capacity);
            progress = piece.bytes_taken > 0;
            check(progress, "a piece takes some bytes" + where);
            check(piece.units <= capacity, "a piece fits its room" + where);
            at += piece.bytes_taken;
            check(starts_character(text, at),
                "a piece ends at a character's end, byte " + std::to_string(at) + where);
            joined += as_u16(wide, piece.units);
        }
        check(joined == whole, "the pieces make the whole conversion" + where);
    }
}

std::string read_back(int fd)
{
    std::string bytes;
    char buffer[512];
    for (int got = _read(fd, buffer, sizeof buffer); got > 0; got = _read(fd, buffer, sizeof buffer))
        bytes.append(buffer, static_cast<std::size_t>(got));
    return bytes;
}

void* handle_of(int fd)
{
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the handle behind a C file descriptor
    return reinterpret_cast<void*>(_get_osfhandle(fd));
}

// A file and a pipe are not consoles, and get the message's bytes unchanged.
void test_file_and_pipe(const std::string& file_name)
{
    const std::string message = conversion_cases[2].utf8;
    const int file = _open(file_name.c_str(), _O_CREAT | _O_TRUNC | _O_RDWR | _O_BINARY, 0600);
    check(file >= 0, "a file to write to");
    if (file >= 0) {
        check(!bitext::is_console(handle_of(file)), "a file is not a console");
        bitext::write_message(file, message.data(), message.size());
        (void)_lseek(file, 0, SEEK_SET);
        check(read_back(file) == message, "a file gets the message's bytes unchanged");
        (void)_close(file);
        (void)_unlink(file_name.c_str());
    }
    int ends[2];
    check(_pipe(ends, 4096, _O_BINARY) == 0, "a pipe to write to");
    check(!bitext::is_console(handle_of(ends[1])), "a pipe is not a console");
    bitext::write_message(ends[1], message.data(), message.size());
    (void)_close(ends[1]);
    check(read_back(ends[0]) == message, "a pipe gets the message's bytes unchanged");
    (void)_close(ends[0]);
}

// What the console shows from where the cursor is, `count` cells.
std::u16string console_cells(HANDLE console, COORD from, std::size_t count)
{
    wchar_t cells[256];
    DWORD read = 0;
    if (count > 256 ||
        ReadConsoleOutputCharacterW(console, cells, static_cast<DWORD>(count), from, &read) == 0)
        return u"(unreadable)";
    return as_u16(cells, read);
}

COORD cursor_of(HANDLE console)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(console, &info) == 0)
        return {-1, -1};
    return info.dwCursorPosition;
}

// A console in code page 932 or 949 shows the message's characters, all of
// them, where the same bytes written as bytes show as other characters.
void test_console()
{
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, 0, nullptr);
    check(console != INVALID_HANDLE_VALUE, "a console (CONOUT$) to write to: run in a terminal");
    if (console == INVALID_HANDLE_VALUE)
        return;
    check(bitext::is_console(console), "CONOUT$ is a console");
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_BINARY);
    check(fd >= 0, "a file descriptor for the console");
    for (const unsigned code_page : {932u, 949u}) {
        const std::string in_code_page = " in code page " + std::to_string(code_page);
        check(SetConsoleOutputCP(code_page) != 0, "the console's code page set" + in_code_page);
        for (const ConversionCase& c : conversion_cases) {
            // The line without its LF: the cells the console shows.
            const std::u16string expected =
                std::u16string(c.utf16).substr(0, std::u16string(c.utf16).size() - 1);
            if (expected.empty())
                continue;
            const COORD start = cursor_of(console);
            bitext::write_message(fd, c.utf8, std::strlen(c.utf8));
            const std::u16string shown = console_cells(console, start, expected.size());
            check(shown == expected,
                std::string("the console shows ") + c.name + in_code_page + ":" + shown_units(shown) +
                    ", expected" + shown_units(expected));
        }
        // The test's own ground: the console takes bytes in its code page,
        // so that the UTF-8 bytes of a line written as bytes show otherwise.
        const ConversionCase& wave = conversion_cases[1];
        const COORD start = cursor_of(console);
        (void)_write(fd, wave.utf8, static_cast<unsigned>(std::strlen(wave.utf8)));
        const std::u16string expected =
            std::u16string(wave.utf16).substr(0, std::u16string(wave.utf16).size() - 1);
        check(console_cells(console, start, expected.size()) != expected,
            "the console shows UTF-8 bytes as other characters" + in_code_page);
    }
    (void)_close(fd);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        (void)std::fprintf(stderr, "usage: console_messages_test RESULTS-FILE\n");
        return 2;
    }
    results = std::fopen(argv[1], "w");
    if (results == nullptr)
        return 2;
    test_conversion_of_whole_lines();
    test_conversion_in_pieces();
    test_file_and_pipe(std::string(argv[1]) + ".message");
    test_console();
    (void)std::fprintf(results, "console_messages_test: %d checks, %d failed\n", checks_run, checks_failed);
    (void)std::fclose(results);
    return checks_failed == 0 ? 0 : 1;
}
