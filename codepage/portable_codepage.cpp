#include "codepage/portable_codepage.h"

#include <climits>
#include <cstddef>

#include "codepage/code_page_table.h"

namespace bitext {
namespace {

// Where converted characters go. With no room at all it only counts (a size
// query); otherwise it takes whole characters while they fit and refuses the
// first one that does not, after which it takes nothing more.
template <typename Unit>
struct Sink {
    Unit* output;
    long long capacity;
    long long written = 0;
    bool overflowed = false;

    bool counting() const { return capacity == 0; }

    bool put(const Unit* units, int count)
    {
        if (counting()) {
            written += count;
            return true;
        }
        if (overflowed || written + count > capacity) {
            overflowed = true;
            return false;
        }
        for (int i = 0; i < count; ++i)
            output[written + i] = units[i];
        written += count;
        return true;
    }

    bool put(Unit unit) { return put(&unit, 1); }

    int result() const
    {
        if (overflowed || written > INT_MAX)
            return 0;
        return static_cast<int>(written);
    }
};

const CodePageTable* double_byte_table(unsigned code_page)
{
    switch (code_page) {
    case code_page_japanese:
        return &table_932;
    case code_page_korean:
        return &table_949;
    default:
        return nullptr;
    }
}

bool is_supported(unsigned code_page)
{
    return code_page == code_page_utf8 || double_byte_table(code_page) != nullptr;
}

// The number of units to convert: an explicit length, or for -1 the text up
// to and including its first NUL. Returns -1 for a length that no call
// accepts.
template <typename Unit>
long long input_units(const Unit* input, int input_length)
{
    if (input_length > 0)
        return input_length;
    if (input_length != -1)
        return -1;
    long long n = 0;
    while (input[n] != 0)
        ++n;
    return n + 1;
}

// The entry for the low byte `low` in a span, or `fallback` outside it.
template <typename Value>
Value span_lookup(const CodeSpan& span, const Value* pool, unsigned low, Value fallback)
{
    const unsigned index = low - span.first;  // wraps below `first`
    return index < span.count ? pool[span.start + index] : fallback;
}

char16_t decode_pair(const CodePageTable& table, unsigned lead, unsigned trail)
{
    const CodeSpan& span = table.pair_spans[table.lead_span[lead] - 1];
    return span_lookup(span, table.pair_pool, trail, table.unicode_default);
}

void decode_double_byte(
    const CodePageTable& table, const unsigned char* input, long long length, Sink<char16_t>& sink)
{
    long long i = 0;
    while (i < length) {
        const unsigned byte = input[i];
        char16_t unit;
        if (table.lead_span[byte] == 0) {
            unit = table.single_bytes[byte];
            i += 1;
        } else if (i + 1 < length && input[i + 1] != 0) {
            unit = decode_pair(table, byte, input[i + 1]);
            i += 2;
        } else {
            // A lead byte with nothing after it: the NUL, if there is one,
            // is left to end the text.
            unit = table.unicode_default;
            i += 1;
        }
        if (!sink.put(unit))
            return;
    }
}

void encode_double_byte(const CodePageTable& table, const char16_t* input, long long length, Sink<char>& sink)
{
    for (long long i = 0; i < length; ++i) {
        const unsigned unit = input[i];
        const std::uint16_t code = span_lookup(
            table.wide_spans[unit >> 8], table.wide_pool, unit & 0xFF, std::uint16_t{table.byte_default});
        bool taken;
        if (code <= 0xFF) {
            taken = sink.put(static_cast<char>(code));
        } else {
            const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
            taken = sink.put(pair, 2);
        }
        if (!taken)
            return;
    }
}

constexpr char16_t replacement_character = 0xFFFD;

bool in_range(unsigned byte, unsigned low, unsigned high)
{
    return byte >= low && byte <= high;
}

// The range that the second byte of a sequence must lie in, given its first
// byte, and the sequence's length; length 0 for a byte that starts none.
struct SequenceShape {
    int length;
    unsigned second_low;
    unsigned second_high;
};

SequenceShape sequence_shape(unsigned lead)
{
    if (in_range(lead, 0xC2, 0xDF))
        return {2, 0x80, 0xBF};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF};
    if (lead == 0xED)
        return {3, 0x80, 0x9F};
    if (in_range(lead, 0xE1, 0xEF))
        return {3, 0x80, 0xBF};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF};
    if (in_range(lead, 0xF1, 0xF3))
        return {4, 0x80, 0xBF};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// Decodes one character at input[i], or one maximal subpart of an
// ill-formed sequence as U+FFFD. Sets `consumed` to the bytes taken.
char32_t decode_utf8_character(const unsigned char* input, long long length, long long i, int& consumed)
{
    const unsigned lead = input[i];
    consumed = 1;
    if (lead < 0x80)
        return lead;
    const SequenceShape shape = sequence_shape(lead);
    if (shape.length == 0)
        return replacement_character;
    char32_t code_point = lead & (0xFFu >> (shape.length + 1));
    for (int k = 1; k < shape.length; ++k) {
        if (i + k >= length)
            return replacement_character;
        const unsigned byte = input[i + k];
        const unsigned low = k == 1 ? shape.second_low : 0x80;
        const unsigned high = k == 1 ? shape.second_high : 0xBF;
        if (!in_range(byte, low, high))
            return replacement_character;
        code_point = (code_point << 6) | (byte & 0x3F);
        consumed = k + 1;
    }
    return code_point;
}

void decode_utf8(const unsigned char* input, long long length, Sink<char16_t>& sink)
{
    long long i = 0;
    while (i < length) {
        int consumed;
        const char32_t code_point = decode_utf8_character(input, length, i, consumed);
        i += consumed;
        bool taken;
        if (code_point < 0x10000) {
            taken = sink.put(static_cast<char16_t>(code_point));
        } else {
            const char32_t offset = code_point - 0x10000;
            const char16_t pair[2] = {static_cast<char16_t>(0xD800 + (offset >> 10)),
                static_cast<char16_t>(0xDC00 + (offset & 0x3FF))};
            taken = sink.put(pair, 2);
        }
        if (!taken)
            return;
    }
}

bool is_high_surrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void encode_utf8(const char16_t* input, long long length, Sink<char>& sink)
{
    for (long long i = 0; i < length; ++i) {
        char32_t code_point = input[i];
        if (is_high_surrogate(code_point) && i + 1 < length && is_low_surrogate(input[i + 1])) {
            code_point = 0x10000 + ((code_point - 0xD800) << 10) + (input[i + 1] - 0xDC00u);
            ++i;
        } else if (is_high_surrogate(code_point) || is_low_surrogate(code_point)) {
            code_point = replacement_character;
        }
        char bytes[4];
        int count;
        if (code_point < 0x80) {
            bytes[0] = static_cast<char>(code_point);
            count = 1;
        } else if (code_point < 0x800) {
            bytes[0] = static_cast<char>(0xC0 | (code_point >> 6));
            bytes[1] = static_cast<char>(0x80 | (code_point & 0x3F));
            count = 2;
        } else if (code_point < 0x10000) {
            bytes[0] = static_cast<char>(0xE0 | (code_point >> 12));
            bytes[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (code_point & 0x3F));
            count = 3;
        } else {
            bytes[0] = static_cast<char>(0xF0 | (code_point >> 18));
            bytes[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (code_point & 0x3F));
            count = 4;
        }
        if (!sink.put(bytes, count))
            return;
    }
}

bool arguments_valid(
    unsigned code_page, unsigned flags, const void* input, const void* output, int output_capacity)
{
    return is_supported(code_page) && flags == 0 && input != nullptr && output_capacity >= 0 &&
        (output_capacity == 0 || output != nullptr);
}

}  // namespace

int portable_multi_byte_to_wide_char(unsigned code_page, unsigned flags, const char* input, int input_length,
    char16_t* output, int output_capacity)
{
    if (!arguments_valid(code_page, flags, input, output, output_capacity))
        return 0;
    const long long length = input_units(input, input_length);
    if (length < 0)
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(input);
    Sink<char16_t> sink{output, output_capacity};
    if (const CodePageTable* table = double_byte_table(code_page))
        decode_double_byte(*table, bytes, length, sink);
    else
        decode_utf8(bytes, length, sink);
    return sink.result();
}

int portable_wide_char_to_multi_byte(unsigned code_page, unsigned flags, const char16_t* input,
    int input_length, char* output, int output_capacity)
{
    if (!arguments_valid(code_page, flags, input, output, output_capacity))
        return 0;
    const long long length = input_units(input, input_length);
    if (length < 0)
        return 0;
    Sink<char> sink{output, output_capacity};
    if (const CodePageTable* table = double_byte_table(code_page))
        encode_double_byte(*table, input, length, sink);
    else
        encode_utf8(input, length, sink);
    return sink.result();
}

}  // namespace bitext
