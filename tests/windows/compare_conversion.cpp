// Compares the project's own conversion tables with the platform's
// conversion service, call by call, the way the tools call them: flags 0,
// length -1 on NUL-terminated texts, no default character.
//
// For every case it runs three conversions: the portable functions
// (portable_codepage.h), the service itself (MultiByteToWideChar and
// WideCharToMultiByte) and the Windows backend of the conversion layer
// (codepage.h, the service behind its guards). It writes one line for each
// case where they do not all agree:
//
//   decode 65001 [e3 81 00] | portable 2 [fffd 0000] | service 1 [fffd] | backend =portable
//
// with the result of each call and what it wrote into its buffer (units of
// the buffer that still hold their sentinel are left off the end; "!" marks
// a write past the capacity). "=portable" and "=service" say the backend
// agreed with that one. The cases:
// - every byte, and every pair of bytes, of 932 and 949 as a NUL-terminated
//   text, and every lone byte with an explicit length of 1;
// - every UTF-16 unit from 0001 to FFFF, and some surrogate pairs, encoded
//   to 932, 949 and 65001;
// - long texts encoded into field-sized buffers (capacities 30, 31, 50, 51);
// - ill-formed UTF-8: every byte from 80 to FF followed by every byte,
//   three- and four-byte forms with every second byte, and a list of named
//   forms (overlongs, surrogates, F5 to FF, sequences cut by the NUL).
//
// Run it under Wine and compare its output with the committed expected
// differences (tests/windows/check_differences.py does that).
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "codepage/codepage.h"
#include "codepage/portable_codepage.h"

#include "platform/windows_api.h"

namespace {

constexpr int buffer_units = 80;
constexpr int spare_units = 8;  // past the capacity, to catch writes beyond it
constexpr char16_t wide_sentinel = 0xCCCC;
constexpr char byte_sentinel = static_cast<char>(0xCC);

template <typename Unit>
struct Outcome {
    int result = 0;
    Unit buffer[buffer_units + spare_units];
};

template <typename Unit>
bool same(const Outcome<Unit>& a, const Outcome<Unit>& b, int capacity)
{
    const int shown = capacity == 0 ? 0 : capacity + spare_units;
    return a.result == b.result &&
        std::memcmp(a.buffer, b.buffer, sizeof(Unit) * static_cast<unsigned>(shown)) == 0;
}

std::string hex_unit(unsigned value, int digits)
{
    char piece[8];
    std::snprintf(piece, sizeof piece, "%0*x", digits, value);
    return piece;
}

template <typename Unit>
std::string shown_buffer(const Outcome<Unit>& outcome, int capacity, Unit sentinel, int digits)
{
    int end = capacity == 0 ? 0 : capacity + spare_units;
    while (end > 0 && outcome.buffer[end - 1] == sentinel)
        --end;
    std::string text = "[";
    for (int i = 0; i < end; ++i) {
        if (i > 0)
            text += ' ';
        if (i == capacity)
            text += "! ";
        text += hex_unit(
            static_cast<unsigned>(static_cast<std::make_unsigned_t<Unit>>(outcome.buffer[i])), digits);
    }
    return text + "]";
}

long differences = 0;
long cases = 0;

template <typename Unit>
void report(const std::string& what, const Outcome<Unit>& portable, const Outcome<Unit>& service,
    const Outcome<Unit>& backend, int capacity, Unit sentinel, int digits)
{
    ++cases;
    const bool service_same = same(portable, service, capacity);
    const bool backend_same = same(portable, backend, capacity);
    if (service_same && backend_same)
        return;
    ++differences;
    std::string line = what + " | portable " + std::to_string(portable.result) + " " +
        shown_buffer(portable, capacity, sentinel, digits) + " | service " + std::to_string(service.result) +
        " " + shown_buffer(service, capacity, sentinel, digits) + " | backend ";
    if (backend_same)
        line += "=portable";
    else if (same(service, backend, capacity))
        line += "=service";
    else
        line += std::to_string(backend.result) + " " + shown_buffer(backend, capacity, sentinel, digits);
    std::puts(line.c_str());
}

std::string hex_bytes(const std::string& bytes)
{
    std::string text = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += ' ';
        text += hex_unit(static_cast<unsigned char>(bytes[i]), 2);
    }
    return text + "]";
}

std::string hex_units(const std::u16string& units)
{
    std::string text = "[";
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (i > 0)
            text += ' ';
        text += hex_unit(units[i], 4);
    }
    return text + "]";
}

// `bytes` holds the input; with length -1 it ends in its NUL.
void compare_decode(const char* group, unsigned code_page, const std::string& bytes, int length, int capacity)
{
    Outcome<char16_t> portable, service, backend;
    for (Outcome<char16_t>* outcome : {&portable, &service, &backend})
        for (char16_t& unit : outcome->buffer)
            unit = wide_sentinel;
    portable.result = bitext::portable_multi_byte_to_wide_char(
        code_page, 0, bytes.data(), length, portable.buffer, capacity);
    service.result = MultiByteToWideChar(static_cast<UINT>(code_page), 0, bytes.data(), length,
        reinterpret_cast<wchar_t*>(service.buffer), capacity);
    backend.result =
        bitext::multi_byte_to_wide_char(code_page, 0, bytes.data(), length, backend.buffer, capacity);
    std::string what = std::string(group) + " " + std::to_string(code_page) + " " + hex_bytes(bytes);
    if (length != -1)
        what += " length " + std::to_string(length);
    if (capacity != buffer_units)
        what += " capacity " + std::to_string(capacity);
    report(what, portable, service, backend, capacity, wide_sentinel, 4);
}

void compare_encode(const char* group, unsigned code_page, const std::u16string& units, int capacity)
{
    Outcome<char> portable, service, backend;
    for (Outcome<char>* outcome : {&portable, &service, &backend})
        for (char& byte : outcome->buffer)
            byte = byte_sentinel;
    portable.result =
        bitext::portable_wide_char_to_multi_byte(code_page, 0, units.data(), -1, portable.buffer, capacity);
    service.result = WideCharToMultiByte(static_cast<UINT>(code_page), 0,
        reinterpret_cast<const wchar_t*>(units.data()), -1, service.buffer, capacity, nullptr, nullptr);
    backend.result =
        bitext::wide_char_to_multi_byte(code_page, 0, units.data(), -1, backend.buffer, capacity);
    std::string what = std::string(group) + " " + std::to_string(code_page) + " " + hex_units(units);
    if (capacity != buffer_units)
        what += " capacity " + std::to_string(capacity);
    report(what, portable, service, backend, capacity, byte_sentinel, 2);
}

std::string terminated(std::string bytes)
{
    bytes.push_back('\0');
    return bytes;
}

std::string byte_string(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

void double_byte_decoding(unsigned code_page)
{
    for (int first = 1; first < 256; ++first) {
        const std::string lone(1, static_cast<char>(first));
        compare_decode("decode", code_page, terminated(lone), -1, buffer_units);
        compare_decode("decode", code_page, lone, 1, buffer_units);
        for (int second = 1; second < 256; ++second)
            compare_decode("decode", code_page, terminated(byte_string({first, second})), -1, buffer_units);
    }
}

void unit_encoding(unsigned code_page)
{
    for (int unit = 1; unit <= 0xFFFF; ++unit)
        compare_encode("encode", code_page, {static_cast<char16_t>(unit), 0}, buffer_units);
    for (const char16_t* pair : {u"\xD83D\xDE00", u"\xDE00\xD83D", u"\xD800\x0041", u"\x0041\xDBFF"})
        compare_encode("encode", code_page, std::u16string(pair) + u'\0', buffer_units);
}

std::u16string repeated(const std::u16string& start, char16_t unit, int count)
{
    std::u16string text = start;
    text.append(static_cast<std::size_t>(count), unit);
    return text + u'\0';
}

void small_buffers()
{
    struct Text {
        unsigned code_page;
        const char16_t* start;
        char16_t unit;
    };
    const Text texts[] = {
        {932, u"", u'\x3042'},                                // あ, two bytes
        {932, u"a", u'\x3042'},                               // あ after one byte: the cut falls in a pair
        {932, u"", u'\xFF71'},                                // half-width ｱ, one byte
        {932, u"\x3042", u'\x20AC'},                          // € has no code: '?'
        {949, u"", u'\xACAC'},                                // 견, two bytes
        {949, u"a", u'\xACAC'}, {949, u"a", u'\x00E9'},       // é: best fit or '?'
        {65001, u"", u'\x3042'},                              // three bytes each
        {65001, u"ab", u'\x3042'}, {65001, u"a", u'\xD83D'},  // lone surrogates: EF BF BD each
    };
    for (const Text& text : texts)
        for (int capacity : {30, 31, 50, 51})
            for (int count = capacity / 3 - 1; count <= capacity + 1; ++count)
                compare_encode("small", text.code_page, repeated(text.start, text.unit, count), capacity);
    // A surrogate pair, four bytes of UTF-8, astride the end of the buffer.
    for (int capacity : {30, 31, 50, 51})
        for (int before = capacity - 6; before <= capacity; ++before)
            compare_encode("small", 65001, repeated(u"", u'a', before) + u"\xD83D\xDE00", capacity);
    // Decoding into a small buffer.
    for (int capacity : {30, 31, 50, 51})
        for (int count = capacity - 2; count <= capacity + 1; ++count)
            compare_decode(
                "small", 932, terminated(std::string(static_cast<std::size_t>(count), 'a')), -1, capacity);
}

void ill_formed_utf8()
{
    // Every byte that is not ASCII, followed by every byte.
    for (int first = 0x80; first < 256; ++first) {
        compare_decode("utf8", 65001, terminated(byte_string({first})), -1, buffer_units);
        for (int second = 1; second < 256; ++second)
            compare_decode("utf8", 65001, terminated(byte_string({first, second})), -1, buffer_units);
    }
    // Three- and four-byte forms with every second byte, then a few kinds
    // of third and fourth byte (ASCII, continuation, lead), the text ending
    // after either.
    const int followers[] = {0x41, 0x80, 0xBF, 0xC2, 0xE3};
    for (int first = 0xE0; first < 256; ++first)
        for (int second = 0x80; second <= 0xBF; ++second)
            for (int third : followers) {
                const std::string bytes = byte_string({first, second, third});
                compare_decode("utf8", 65001, terminated(bytes), -1, buffer_units);
                if (first < 0xF0 || third < 0x80 || third > 0xBF)
                    continue;
                for (int fourth : followers)
                    compare_decode(
                        "utf8", 65001, terminated(bytes + static_cast<char>(fourth)), -1, buffer_units);
            }
    // Named forms, most of them inside other text.
    const std::initializer_list<int> named[] = {
        {0x61, 0x62, 0x63, 0xE3, 0x81},                                        // cut by the NUL
        {0x61, 0xF0, 0x9F, 0x98},                                              // cut by the NUL
        {0x61, 0xC3},                                                          // cut by the NUL
        {0xC0, 0x80, 0x61},                                                    // overlong NUL
        {0xC1, 0xBF, 0x61},                                                    // overlong DEL
        {0xE0, 0x80, 0x80, 0x61},                                              // overlong three-byte
        {0xE0, 0x9F, 0xBF, 0x61}, {0xF0, 0x80, 0x80, 0x80, 0x61},              // overlong four-byte
        {0xF0, 0x8F, 0xBF, 0xBF, 0x61}, {0xED, 0xA0, 0x80, 0x61},              // U+D800 in UTF-8
        {0xED, 0xBF, 0xBF, 0x61},                                              // U+DFFF in UTF-8
        {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80, 0x61},                            // a surrogate pair in UTF-8
        {0xF4, 0x90, 0x80, 0x80, 0x61},                                        // above U+10FFFF
        {0xF5, 0x80, 0x80, 0x80, 0x61}, {0xF8, 0x88, 0x80, 0x80, 0x80, 0x61},  // five-byte form
        {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80, 0x61},                            // six-byte form
        {0xFE, 0xFF, 0x61}, {0x80, 0x80, 0x80, 0x61},                          // lone continuation bytes
        {0xBF, 0x61, 0xBF}, {0xE3, 0x81, 0x61, 0xE3, 0x61},                    // cut by ASCII
        {0xF0, 0x9F, 0x98, 0xE3, 0x81, 0x82},                                  // cut by a lead byte
        {0xEF, 0xBB, 0xBF, 0x61},                                              // the byte-order mark
        {0xEF, 0xBF, 0xBE, 0xEF, 0xBF, 0xBF},                                  // noncharacters
        {0xF4, 0x8F, 0xBF, 0xBF},                                              // U+10FFFF
    };
    for (const std::initializer_list<int>& bytes : named)
        compare_decode("utf8", 65001, terminated(byte_string(bytes)), -1, buffer_units);
}

}  // namespace

int main()
{
    for (unsigned code_page : {932u, 949u})
        double_byte_decoding(code_page);
    for (unsigned code_page : {932u, 949u, 65001u})
        unit_encoding(code_page);
    small_buffers();
    ill_formed_utf8();
    std::fflush(stdout);
    std::fprintf(stderr, "compare_conversion: %ld cases, %ld with differences\n", cases, differences);
    return 0;
}
