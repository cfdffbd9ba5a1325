#include "codepage/portable_codepage.h"

#include <atomic>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "codepage/code_page_table.h"
#include "codepage/two_step.h"

namespace bitext {
namespace {

// Where an input ends: after `length` units, or at its first NUL, which is
// converted too (the length -1 of the calling contract).
enum class Stop { at_length, after_nul };

// Each conversion below is built four times: for both ways of ending the
// input, and for writing or only counting (a size query). It returns the
// number of units written, or needed, or -1 when the output has no room
// for the next whole character; the output then holds the characters that
// fit.
using Count = long long;
constexpr Count no_room = -1;

template <Stop stop, bool counting, typename Unit>
bool put_unit(Unit* output, std::size_t capacity, Count& written, Unit unit)
{
    if constexpr (!counting) {
        if (static_cast<std::size_t>(written) == capacity)
            return false;
        output[written] = unit;
    }
    ++written;
    return true;
}

template <Stop stop, bool counting, typename Unit>
bool put_pair(Unit* output, std::size_t capacity, Count& written, Unit first, Unit second)
{
    if constexpr (!counting) {
        if (capacity - static_cast<std::size_t>(written) < 2)
            return false;
        output[written] = first;
        output[written + 1] = second;
    }
    written += 2;
    return true;
}

template <Stop stop>
bool input_left(std::size_t i, std::size_t length)
{
    return stop == Stop::after_nul || i < length;
}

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

// A lead byte takes the next byte into one character unless that byte is
// the NUL or past the end: the lead byte alone then gives the default, and
// the NUL, if there is one, is left to end the text.
template <Stop stop, bool counting>
Count decode_double_byte(const CodePageTable& table, const unsigned char* input, std::size_t length,
    char16_t* output, std::size_t capacity)
{
    const CodePageTable local = table;  // not reloaded after each store
    Count written = 0;
    std::size_t i = 0;
    while (input_left<stop>(i, length)) {
        const unsigned byte = input[i];
        char16_t unit;
        if (local.lead_span[byte] == 0) {
            unit = local.single_bytes[byte];
            i += 1;
        } else if (input_left<stop>(i + 1, length) && input[i + 1] != 0) {
            unit = decode_pair(local, byte, input[i + 1]);
            i += 2;
        } else {
            unit = local.unicode_default;
            i += 1;
        }
        if (!put_unit<stop, counting>(output, capacity, written, unit))
            return no_room;
        if (stop == Stop::after_nul && byte == 0)
            break;
    }
    return written;
}

template <Stop stop, bool counting>
Count encode_double_byte(
    const CodePageTable& table, const char16_t* input, std::size_t length, char* output, std::size_t capacity)
{
    const CodePageTable local = table;  // not reloaded after each store
    Count written = 0;
    for (std::size_t i = 0; input_left<stop>(i, length); ++i) {
        const unsigned unit = input[i];
        const std::uint16_t code = span_lookup(
            local.wide_spans[unit >> 8], local.wide_pool, unit & 0xFF, std::uint16_t{local.byte_default});
        bool taken;
        if (code <= 0xFF) {
            taken = put_unit<stop, counting>(output, capacity, written, static_cast<char>(code));
        } else {
            taken = put_pair<stop, counting>(
                output, capacity, written, static_cast<char>(code >> 8), static_cast<char>(code & 0xFF));
        }
        if (!taken)
            return no_room;
        if (stop == Stop::after_nul && unit == 0)
            break;
    }
    return written;
}

constexpr char16_t replacement_character = 0xFFFD;

bool in_range(unsigned byte, unsigned low, unsigned high)
{
    return byte - low <= high - low;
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

// Decodes the sequence that starts with the byte 0x80 or above at
// input[i], or one maximal subpart of an ill-formed sequence as U+FFFD, and
// sets `consumed` to the bytes taken. A NUL is never a continuation byte,
// so a sequence never runs past the NUL that ends a text: for such a text
// `length` is no bound (unbounded).
constexpr std::size_t unbounded = static_cast<std::size_t>(-1);

char32_t decode_utf8_sequence(const unsigned char* input, std::size_t length, std::size_t i, int& consumed)
{
    const unsigned lead = input[i];
    consumed = 1;
    const SequenceShape shape = sequence_shape(lead);
    if (shape.length == 0)
        return replacement_character;
    char32_t code_point = lead & (0xFFu >> (shape.length + 1));
    for (int k = 1; k < shape.length; ++k) {
        if (i + static_cast<std::size_t>(k) >= length)
            return replacement_character;
        const unsigned byte = input[i + static_cast<std::size_t>(k)];
        const unsigned low = k == 1 ? shape.second_low : 0x80;
        const unsigned high = k == 1 ? shape.second_high : 0xBF;
        if (!in_range(byte, low, high))
            return replacement_character;
        code_point = (code_point << 6) | (byte & 0x3F);
        consumed = k + 1;
    }
    return code_point;
}

bool is_continuation(unsigned byte)
{
    return (byte & 0xC0) == 0x80;
}

template <Stop stop, bool counting>
Count decode_utf8(const unsigned char* input, std::size_t length, char16_t* output, std::size_t capacity)
{
    Count written = 0;
    std::size_t i = 0;
    while (input_left<stop>(i, length)) {
        const unsigned byte = input[i];
        if (byte < 0x80) {
            if (!put_unit<stop, counting>(output, capacity, written, static_cast<char16_t>(byte)))
                return no_room;
            ++i;
            if (stop == Stop::after_nul && byte == 0)
                break;
            continue;
        }
        int consumed;
        const char32_t code_point =
            decode_utf8_sequence(input, stop == Stop::after_nul ? unbounded : length, i, consumed);
        i += static_cast<std::size_t>(consumed);
        bool taken;
        if (code_point < 0x10000) {
            taken = put_unit<stop, counting>(output, capacity, written, static_cast<char16_t>(code_point));
        } else {
            const char32_t offset = code_point - 0x10000;
            taken = put_pair<stop, counting>(output, capacity, written,
                static_cast<char16_t>(0xD800 + (offset >> 10)),
                static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        }
        if (!taken)
            return no_room;
    }
    return written;
}

bool is_high_surrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The UTF-8 form of a code point below 0x110000, written straight into
// the output when it has room for it.
template <bool counting>
bool put_utf8(char* output, std::size_t capacity, Count& written, char32_t code_point)
{
    const int count = code_point < 0x80 ? 1 : code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
    if constexpr (!counting) {
        if (capacity - static_cast<std::size_t>(written) < static_cast<std::size_t>(count))
            return false;
        char* const to = output + written;
        switch (count) {
        case 1:
            to[0] = static_cast<char>(code_point);
            break;
        case 2:
            to[0] = static_cast<char>(0xC0 | (code_point >> 6));
            to[1] = static_cast<char>(0x80 | (code_point & 0x3F));
            break;
        case 3:
            to[0] = static_cast<char>(0xE0 | (code_point >> 12));
            to[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
            to[2] = static_cast<char>(0x80 | (code_point & 0x3F));
            break;
        default:
            to[0] = static_cast<char>(0xF0 | (code_point >> 18));
            to[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
            to[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
            to[3] = static_cast<char>(0x80 | (code_point & 0x3F));
            break;
        }
    }
    written += count;
    return true;
}

template <Stop stop, bool counting>
Count encode_utf8(const char16_t* input, std::size_t length, char* output, std::size_t capacity)
{
    Count written = 0;
    for (std::size_t i = 0; input_left<stop>(i, length); ++i) {
        char32_t code_point = input[i];
        if (is_high_surrogate(code_point) || is_low_surrogate(code_point)) {
            // In a text ended by its NUL, the unit after a high surrogate is
            // there to be read: at worst it is the NUL.
            if (is_high_surrogate(code_point) && input_left<stop>(i + 1, length) &&
                is_low_surrogate(input[i + 1])) {
                code_point = 0x10000 + ((code_point - 0xD800) << 10) + (input[i + 1] - 0xDC00u);
                ++i;
            } else {
                code_point = replacement_character;
            }
        }
        if (!put_utf8<counting>(output, capacity, written, code_point))
            return no_room;
        if (stop == Stop::after_nul && code_point == 0)
            break;
    }
    return written;
}

bool arguments_valid(unsigned code_page, unsigned flags, const void* input, int input_length,
    const void* output, int output_capacity)
{
    return is_supported(code_page) && flags == 0 && input != nullptr &&
        (input_length > 0 || input_length == -1) && output_capacity >= 0 &&
        (output_capacity == 0 || output != nullptr);
}

// Runs `convert` built for the call's way of ending the input and for
// writing or counting, and turns its count into the contract's result.
template <typename Convert>
int run_conversion(int input_length, int output_capacity, Convert convert)
{
    using AtLength = std::integral_constant<Stop, Stop::at_length>;
    using AfterNul = std::integral_constant<Stop, Stop::after_nul>;
    Count count;
    if (input_length == -1)
        count = output_capacity == 0 ? convert(AfterNul{}, std::true_type{})
                                     : convert(AfterNul{}, std::false_type{});
    else
        count = output_capacity == 0 ? convert(AtLength{}, std::true_type{})
                                     : convert(AtLength{}, std::false_type{});
    if (count < 0 || count > INT_MAX)
        return 0;
    return static_cast<int>(count);
}

}  // namespace

int portable_multi_byte_to_wide_char(unsigned code_page, unsigned flags, const char* input, int input_length,
    char16_t* output, int output_capacity)
{
    if (!arguments_valid(code_page, flags, input, input_length, output, output_capacity))
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(input);
    const std::size_t length = input_length > 0 ? static_cast<std::size_t>(input_length) : 0;
    const auto capacity = static_cast<std::size_t>(output_capacity);
    const CodePageTable* table = double_byte_table(code_page);
    return run_conversion(input_length, output_capacity, [&](auto stop, auto counting) {
        if (table != nullptr)
            return decode_double_byte<stop(), counting()>(*table, bytes, length, output, capacity);
        return decode_utf8<stop(), counting()>(bytes, length, output, capacity);
    });
}

int portable_wide_char_to_multi_byte(unsigned code_page, unsigned flags, const char16_t* input,
    int input_length, char* output, int output_capacity)
{
    if (!arguments_valid(code_page, flags, input, input_length, output, output_capacity))
        return 0;
    const std::size_t length = input_length > 0 ? static_cast<std::size_t>(input_length) : 0;
    const auto capacity = static_cast<std::size_t>(output_capacity);
    const CodePageTable* table = double_byte_table(code_page);
    return run_conversion(input_length, output_capacity, [&](auto stop, auto counting) {
        if (table != nullptr)
            return encode_double_byte<stop(), counting()>(*table, input, length, output, capacity);
        return encode_utf8<stop(), counting()>(input, length, output, capacity);
    });
}

namespace {

// The code of every UTF-16 unit in one flat array (a value up to 0xFF is
// one byte, a larger one a lead and a trail byte), made from the table's
// spans on first use: one look-up per character where the text is long.
// Beside it, one bit per unit tells whether the unit is exact: its code
// decodes back into the same unit, so that a text of exact units comes
// back unchanged.
struct FlatEncoding {
    std::vector<std::uint16_t> codes;
    std::vector<std::uint64_t> exact;  // bit (unit & 63) of word (unit >> 6)
    bool ascii_unchanged;              // every unit 01-7F has its own byte as its exact code
};

// Bit 0 set when the unit is not exact.
std::uint64_t inexact_bit(unsigned unit, const std::uint64_t* exact)
{
    return ~(exact[unit >> 6] >> (unit & 63)) & 1;
}

// Whether `code` (one byte, or a lead and a trail byte) decodes into `unit`
// as one whole character, followed by the text's NUL or by anything else.
bool code_decodes_to(const CodePageTable& table, unsigned code, unsigned unit)
{
    if (code <= 0xFF)
        return table.lead_span[code] == 0 && table.single_bytes[code] == unit;
    const unsigned lead = code >> 8;
    const unsigned trail = code & 0xFF;
    return table.lead_span[lead] != 0 && trail != 0 && decode_pair(table, lead, trail) == unit;
}

FlatEncoding make_flat_encoding(const CodePageTable& table)
{
    FlatEncoding flat{std::vector<std::uint16_t>(0x10000), std::vector<std::uint64_t>(0x10000 / 64), false};
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
        const std::uint16_t code = span_lookup(
            table.wide_spans[unit >> 8], table.wide_pool, unit & 0xFF, std::uint16_t{table.byte_default});
        flat.codes[unit] = code;
        if (code_decodes_to(table, code, unit))
            flat.exact[unit >> 6] |= std::uint64_t{1} << (unit & 63);
    }
    flat.ascii_unchanged = true;
    for (unsigned unit = 1; unit < 0x80; ++unit)
        if (flat.codes[unit] != unit || inexact_bit(unit, flat.exact.data()) != 0)
            flat.ascii_unchanged = false;
    return flat;
}

const FlatEncoding& flat_encoding_of(const CodePageTable& table)
{
    if (&table == &table_932) {
        static const FlatEncoding japanese = make_flat_encoding(table_932);
        return japanese;
    }
    static const FlatEncoding korean = make_flat_encoding(table_949);
    return korean;
}

// Stores the code of a UTF-16 unit at out[written] when it has the room.
bool put_code_of_unit(
    const std::uint16_t* codes, unsigned char* out, std::size_t room, std::size_t& written, unsigned unit)
{
    const std::uint16_t code = codes[unit];
    if (code <= 0xFF) {
        if (written == room)
            return false;
        out[written] = static_cast<unsigned char>(code);
        written += 1;
    } else {
        if (room - written < 2)
            return false;
        out[written] = static_cast<unsigned char>(code >> 8);
        out[written + 1] = static_cast<unsigned char>(code & 0xFF);
        written += 2;
    }
    return true;
}

// What the code-page text to UTF-8 pass gives up on: a unit that is a
// surrogate, which the second call would pair with its neighbour or
// replace. No vendor table decodes to one, but the rule stays exact.
constexpr int take_two_steps = -1;

// Every character a table decodes to, in UTF-8, in one flat array made
// from the table on first use: row 0 holds the single bytes, and each lead
// byte has a row of 256, indexed by the trail byte. An entry holds the
// bytes from the low byte up, their count in the top two bits (count 0,
// with bit 28 set, marks a surrogate unit), and in bit 29 whether the
// character is inexact: its UTF-16 unit does not encode back into the same
// bytes.
//
// For a text whose length is known, each byte also has a step: a single
// byte's is the index of its form; a lead byte's is negative, the index of
// its row negated, from which the byte after it is counted (`steps`). A
// lead byte's row holds in its entry 0 the default, for a lead byte before
// the NUL.
struct FlatDecoding {
    std::uint8_t lead_row[256];  // 0 for a byte that is no lead byte
    std::uint32_t default_form;  // a lead byte before the NUL
    std::vector<std::uint32_t> forms;
    std::int32_t steps[256];  // a single byte's form's index; minus a lead byte's row's
    bool ascii_unchanged;     // every byte 01-7F decodes, exactly, to itself
};

constexpr unsigned form_count_shift = 30;
constexpr std::uint32_t inexact_form = 1u << 29;
constexpr std::uint32_t surrogate_form = 1u << 28;  // count 0: a unit that is a surrogate

std::uint32_t utf8_form(unsigned unit)
{
    if (is_high_surrogate(unit) || is_low_surrogate(unit))
        return surrogate_form;
    if (unit < 0x80)
        return unit | 1u << form_count_shift;
    if (unit < 0x800)
        return (0xC0 | unit >> 6) | (0x80 | (unit & 0x3F)) << 8 | 2u << form_count_shift;
    return (0xE0 | unit >> 12) | (0x80 | ((unit >> 6) & 0x3F)) << 8 | (0x80 | (unit & 0x3F)) << 16 |
        3u << form_count_shift;
}

// The form of the character `code` decodes to, marked inexact unless the
// character's unit encodes back into `code`.
std::uint32_t checked_utf8_form(unsigned unit, unsigned code, const std::uint16_t* codes)
{
    const std::uint32_t form = utf8_form(unit);
    return codes[unit] == code ? form : form | inexact_form;
}

FlatDecoding make_flat_decoding(const CodePageTable& table)
{
    const std::uint16_t* const codes = flat_encoding_of(table).codes.data();
    FlatDecoding flat{};
    flat.default_form = utf8_form(table.unicode_default) | inexact_form;
    flat.forms.assign(256, 0);
    for (unsigned byte = 0; byte < 256; ++byte)
        flat.forms[byte] = checked_utf8_form(table.single_bytes[byte], byte, codes);
    unsigned rows = 1;
    for (unsigned lead = 0; lead < 256; ++lead) {
        if (table.lead_span[lead] == 0)
            continue;
        flat.steps[lead] = -static_cast<std::int32_t>(rows * 256);
        flat.lead_row[lead] = static_cast<std::uint8_t>(rows++);
        flat.forms.push_back(flat.default_form);
        for (unsigned trail = 1; trail < 256; ++trail)
            flat.forms.push_back(
                checked_utf8_form(decode_pair(table, lead, trail), lead << 8 | trail, codes));
    }
    flat.ascii_unchanged = true;
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (table.lead_span[byte] == 0)
            flat.steps[byte] = static_cast<std::int32_t>(byte);
        if (byte >= 1 && byte < 0x80 && flat.forms[byte] != (byte | 1u << form_count_shift))
            flat.ascii_unchanged = false;
    }
    return flat;
}

// Both code pages' flat decodings, made together on first use, so that
// finding one later is one test that they are made.
struct FlatDecodings {
    FlatDecoding japanese;
    FlatDecoding korean;
};

// Both, once they are made; nullptr before.
std::atomic<const FlatDecodings*> made_flat_decodings{nullptr};

[[gnu::noinline]] const FlatDecodings& make_flat_decodings()
{
    static const FlatDecodings both{make_flat_decoding(table_932), make_flat_decoding(table_949)};
    made_flat_decodings.store(&both, std::memory_order_release);
    return both;
}

const FlatDecodings& flat_decodings()
{
    const FlatDecodings* const made = made_flat_decodings.load(std::memory_order_acquire);
    return made != nullptr ? *made : make_flat_decodings();
}

const FlatDecoding& flat_decoding_of(const CodePageTable& table)
{
    const FlatDecodings& both = flat_decodings();
    return &table == &table_932 ? both.japanese : both.korean;
}

// The flat decoding of a double-byte code page, or nullptr for another.
const FlatDecoding* flat_decoding_of_code_page(unsigned code_page)
{
    const FlatDecodings& both = flat_decodings();
    if (code_page == code_page_japanese)
        return &both.japanese;
    return code_page == code_page_korean ? &both.korean : nullptr;
}

// The result of one pass, and whether every character in it was exact.
struct Pass {
    int result;
    bool exact;
    std::size_t text_length;  // bytes read before the NUL, when the pass ends at it
};

Pass decode_code_page_to_utf8(
    const CodePageTable& table, const unsigned char* in, unsigned char* out, std::size_t room)
{
    const FlatDecoding& flat = flat_decoding_of(table);
    const std::uint32_t* const forms = flat.forms.data();
    constexpr std::uint32_t nul_form = 1u << form_count_shift;
    const unsigned char* const text = in;
    std::uint32_t seen = 0;  // every form or'ed together
    std::size_t written = 0;
    for (;;) {
        const unsigned byte = in[0];
        const unsigned row = flat.lead_row[byte];
        std::uint32_t form;
        if (row == 0) {
            form = forms[byte];
            in += 1;
        } else if (in[1] != 0) {
            form = forms[row * 256 + in[1]];
            in += 2;
        } else {
            form = flat.default_form;  // the NUL after it ends the text
            in += 1;
        }
        seen |= form;
        const std::size_t count = form >> form_count_shift;
        if (count == 0)
            return {take_two_steps, false, 0};
        if (room - written < count)
            return {0, false, 0};
        unsigned char* const to = out + written;
        to[0] = static_cast<unsigned char>(form);
        if (count > 1)
            to[1] = static_cast<unsigned char>(form >> 8);
        if (count > 2)
            to[2] = static_cast<unsigned char>(form >> 16);
        written += count;
        if (form == nul_form)
            return {static_cast<int>(written), (seen & inexact_form) == 0,
                static_cast<std::size_t>(in - text - 1)};
    }
}

// Eight bytes as one word, in the machine's order.
std::uint64_t load_word(const unsigned char* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

constexpr std::uint64_t high_bits = 0x8080808080808080u;

// Eight bytes stored as one word.
void store_word(unsigned char* bytes, std::uint64_t word)
{
    std::memcpy(bytes, &word, sizeof word);
}

std::uint32_t load_quarter(const unsigned char* bytes)
{
    std::uint32_t quarter;
    std::memcpy(&quarter, bytes, sizeof quarter);
    return quarter;
}

// A text of `length` bytes copied where none of them is 0x80 or more (in
// words, the last one ending at the text's end, or in two overlapping
// pieces of four); false, with anything copied, where one is or where the
// text is shorter than four bytes.
bool copy_if_ascii(const unsigned char* in, std::size_t length, unsigned char* out)
{
    if (length >= 8) {
        std::uint64_t high = 0;
        for (std::size_t at = 0; length - at > 8; at += 8) {
            const std::uint64_t word = load_word(in + at);
            high |= word;
            store_word(out + at, word);
        }
        const std::uint64_t last = load_word(in + length - 8);
        store_word(out + length - 8, last);
        return ((high | last) & high_bits) == 0;
    }
    if (length < 4)
        return false;
    const std::uint32_t first = load_quarter(in);
    const std::uint32_t last = load_quarter(in + length - 4);
    std::memcpy(out, &first, 4);
    std::memcpy(out + length - 4, &last, 4);
    return ((first | last) & 0x80808080u) == 0;
}

// A text of known length, with room for three bytes after every character:
// one that starts with ASCII and holds ASCII alone, of four bytes or more,
// is copied as it is (a label, an identifier). Otherwise an ASCII byte
// starts a run copied a word at a time, as far as the word
// holds bytes below 0x80 (from the text's last eight bytes near its end);
// every other character is one look-up of its step and one of its form,
// whose four bytes are stored whatever its length, so that no branch waits
// on the length. (The branch on a lead byte stays: were the next
// character's place computed, each character would wait for the look-ups
// of the one before; so it did where the characters' starts were first
// found from the bits of the lead bytes.) A surrogate unit's form has no bytes and its own
// bit, which is tested once at the end. False for a text with a surrogate
// unit, left to the general way.
bool decode_known_length(const FlatDecoding& flat, const unsigned char* in, std::size_t length,
    unsigned char* out, DecodedText& decoded)
{
    if (in[0] < 0x80 && flat.ascii_unchanged && copy_if_ascii(in, length, out)) {
        decoded = {length, true};
        return true;
    }
    const std::uint32_t* const forms = flat.forms.data();
    const unsigned char* const end = in + length;
    unsigned char* const start = out;
    // The runs of ASCII in words, where a word's first byte is its lowest.
    const bool ascii_in_words =
        flat.ascii_unchanged && length >= 8 && std::endian::native == std::endian::little;
    std::uint32_t seen = 0;
    while (in < end) {
        const std::int32_t step = flat.steps[in[0]];
        std::uint32_t form;
        if (step < 0) {
            // in[1] is at most the NUL after the text; before it, the lead
            // byte gives the default and `in` passes the end by one.
            form = forms[static_cast<std::size_t>(in[1] - step)];
            in += 2;
        } else {
            if (step < 0x80 && ascii_in_words) {
                // The bytes from `in` on in the word's low bytes, zeros above
                // them where fewer than eight are left.
                const auto left = static_cast<std::size_t>(end - in);
                const std::uint64_t word = left >= 8 ? load_word(in) : load_word(end - 8) >> (8 * (8 - left));
                const auto below_high = static_cast<std::size_t>(std::countr_zero(word & high_bits)) / 8;
                const std::size_t ascii = below_high < left ? below_high : left;
                store_word(out, word);
                in += ascii;
                out += ascii;
                continue;
            }
            form = forms[static_cast<std::size_t>(step)];
            in += 1;
        }
        seen |= form;
        const std::uint32_t count = form >> form_count_shift;
        // The form's low three bytes are the character's from the first
        // on, where a word's first byte is its lowest: the form is stored
        // as it is, its top byte into the room after the character.
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, &form, 4);
        } else {
            const unsigned char bytes[4] = {static_cast<unsigned char>(form),
                static_cast<unsigned char>(form >> 8), static_cast<unsigned char>(form >> 16), 0};
            std::memcpy(out, bytes, 4);
        }
        out += count;
    }
    if ((seen & surrogate_form) != 0)
        return false;
    decoded = {static_cast<std::size_t>(out - start), (seen & inexact_form) == 0};
    return true;
}

// A UTF-8 character of one, two or three bytes, well formed, as one unit;
// anything else (four bytes, ill-formed) is left to the general decoder.
// The third byte is read only once the second has been seen to be no NUL.
bool decode_common_character(const unsigned char* in, unsigned& unit, std::size_t& consumed)
{
    const unsigned lead = in[0];
    if (lead < 0x80) {
        unit = lead;
        consumed = 1;
        return true;
    }
    if (!is_continuation(in[1]))
        return false;
    if (in_range(lead, 0xC2, 0xDF)) {
        unit = ((lead & 0x1Fu) << 6) | (in[1] & 0x3Fu);
        consumed = 2;
        return true;
    }
    if ((in_range(lead, 0xE1, 0xEC) || lead == 0xEE || lead == 0xEF) && is_continuation(in[2])) {
        unit = ((lead & 0x0Fu) << 12) | ((in[1] & 0x3Fu) << 6) | (in[2] & 0x3Fu);
        consumed = 3;
        return true;
    }
    return false;
}

// A character that decode_common_character leaves: four bytes, or an
// ill-formed sequence, which decodes as U+FFFD and so never gives its
// bytes back. The high unit of a surrogate pair is written here; the unit
// left for the caller to write comes back in `unit`. False when there is
// no room.
bool take_uncommon_character(const std::uint16_t* codes, const unsigned char*& in, unsigned char* out,
    std::size_t room, std::size_t& written, unsigned& unit, std::uint64_t& inexact)
{
    int taken;
    const char32_t code_point = decode_utf8_sequence(in, unbounded, 0, taken);
    in += taken;
    inexact |= code_point == replacement_character ? 1 : 0;
    if (code_point < 0x10000) {
        unit = code_point;
        return true;
    }
    // Each unit of the surrogate pair has its own code.
    inexact = 1;
    unit = 0xDC00 + ((code_point - 0x10000) & 0x3FF);
    return put_code_of_unit(codes, out, room, written, 0xD800 + ((code_point - 0x10000) >> 10));
}

Pass encode_utf8_to_code_page(
    const CodePageTable& table, const unsigned char* in, unsigned char* out, std::size_t room)
{
    const FlatEncoding& flat = flat_encoding_of(table);
    const std::uint16_t* const codes = flat.codes.data();
    const std::uint64_t* const exact_units = flat.exact.data();
    const unsigned char* const text = in;
    std::uint64_t inexact = 0;  // bit 0 once any unit is not exact
    std::size_t written = 0;
    for (;;) {
        unsigned unit;
        std::size_t consumed;
        if (decode_common_character(in, unit, consumed))
            in += consumed;
        else if (!take_uncommon_character(codes, in, out, room, written, unit, inexact))
            return {0, false, 0};
        inexact |= inexact_bit(unit, exact_units);
        const std::uint16_t code = codes[unit];
        if (code <= 0xFF) {
            if (written == room)
                return {0, false, 0};
            out[written++] = static_cast<unsigned char>(code);
        } else {
            if (room - written < 2)
                return {0, false, 0};
            out[written] = static_cast<unsigned char>(code >> 8);
            out[written + 1] = static_cast<unsigned char>(code & 0xFF);
            written += 2;
        }
        if (unit == 0)
            return {static_cast<int>(written), inexact == 0, static_cast<std::size_t>(in - text - 1)};
    }
}

// How many bytes at the start of `word` (in the machine's order, the
// first byte lowest) are ASCII and no NUL: each such byte plus 7F sets its
// own high bit and carries no further, so the lowest byte that fails is
// found right, whatever the bytes above it do.
std::size_t plain_ascii_bytes(std::uint64_t word)
{
    const std::uint64_t failing = (word | ~(word + ~high_bits)) & high_bits;
    return failing == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(failing)) / 8;
}

// The unit of a three-byte UTF-8 character whose lead byte is `lead`
// (1110xxxx), or 0 when it is ill formed: a byte after the lead that is no
// continuation byte, an overlong form or a surrogate.
unsigned three_byte_unit(unsigned lead, unsigned second, unsigned third)
{
    const unsigned unit = ((lead & 0x0Fu) << 12) | ((second & 0x3Fu) << 6) | (third & 0x3Fu);
    if ((((second ^ 0x80u) | (third ^ 0x80u)) & 0xC0u) != 0 || unit < 0x800 || unit - 0xD800 < 0x800)
        return 0;
    return unit;
}

// For the quick way of the pack tool, the code of every exact unit in the
// order its bytes are written (the first lowest, a second byte or 0 above
// it), made from the flat arrays on first use; 0 for a unit that is not
// exact, whose code is then looked up in the flat arrays. Mostly one
// look-up per character, and half the size of an entry that held the
// exactness too.
struct QuickEncoding {
    std::vector<std::uint16_t> written_codes;
    const FlatEncoding* flat;
    bool ascii_unchanged;
};

// A code (one byte, or a lead and a trail byte) in the order its bytes are
// written; a double-byte code's trail byte is never 0, so it is above FF.
unsigned written_order(unsigned code)
{
    return code > 0xFF ? (code >> 8) | (code & 0xFFu) << 8 : code;
}

QuickEncoding make_quick_encoding(const FlatEncoding& flat)
{
    QuickEncoding quick{std::vector<std::uint16_t>(0x10000), &flat, flat.ascii_unchanged};
    for (unsigned unit = 0; unit < 0x10000; ++unit)
        if (inexact_bit(unit, flat.exact.data()) == 0)
            quick.written_codes[unit] = static_cast<std::uint16_t>(written_order(flat.codes[unit]));
    return quick;
}

// The unit of the three bytes at the bottom of `word` (the first lowest),
// known to be a lead byte 1110xxxx and two continuation bytes.
unsigned unit_of_three_bytes(std::uint64_t word)
{
    return static_cast<unsigned>(((word & 0x0F) << 12) | ((word >> 2) & 0xFC0) | ((word >> 16) & 0x3F));
}

// Whether a unit made of three bytes is neither overlong nor a surrogate.
bool three_byte_unit_allowed(unsigned unit)
{
    return (unit >= 0x800) & (unit - 0xD800 >= 0x800);
}

// Stores the code of `unit` at out[at] as two bytes whatever its length
// (after a single byte, a zero byte that the next code overwrites) and
// notes whether the unit is exact.
[[gnu::always_inline]] inline void put_code(
    const QuickEncoding& quick, unsigned unit, unsigned char* out, std::size_t& at, std::uint64_t& inexact)
{
    unsigned code = quick.written_codes[unit];
    if (code == 0) {
        inexact = 1;
        code = written_order(quick.flat->codes[unit]);
    }
    out[at] = static_cast<unsigned char>(code);
    out[at + 1] = static_cast<unsigned char>(code >> 8);
    at += code > 0xFF ? 2 : 1;
}

// A UTF-8 text of known length, the quick way. A run of ASCII bytes (each
// its own code) is copied up to eight at once, from one word, and its end
// found in the word; two three-byte characters in a row (kana, kanji,
// Hangul) are taken from one word too. Every other character is decoded by
// its length, Hangul from U+D000 (lead byte ED) included. Each unit is
// looked up, and its code stored as two bytes whatever its length. False as
// soon as anything else comes: a NUL, a four-byte or ill-formed sequence,
// or a code that would not fit. Past the `written` bytes, the quick way
// stores only zero bytes.
bool encode_known_length(const QuickEncoding& quick, const unsigned char* in, std::size_t length,
    unsigned char* out, std::size_t room, std::size_t& written, bool& exact)
{
    constexpr bool low_byte_first = std::endian::native == std::endian::little;
    const unsigned char* const end = in + length;
    std::uint64_t inexact = 0;
    std::size_t at = 0;
    while (in != end) {
        const unsigned lead = in[0];
        const auto left = static_cast<std::size_t>(end - in);
        if (lead < 0x80) {
            if (low_byte_first && quick.ascii_unchanged && length >= 8 && room - at >= 8) {
                // The last bytes of the text are read from the word that
                // ends with it, moved down, with zero bytes above them.
                const std::uint64_t word = left >= 8 ? load_word(in) : load_word(end - 8) >> (8 * (8 - left));
                std::size_t run = plain_ascii_bytes(word);
                run = run < left ? run : left;
                if (run > 0) {
                    const std::uint64_t kept = run == 8 ? word : word & ((std::uint64_t{1} << (8 * run)) - 1);
                    std::memcpy(out + at, &kept, sizeof kept);
                    in += run;
                    at += run;
                    continue;
                }
            }
            if (lead == 0)
                return false;
            if (room - at < 2)
                return false;
            put_code(quick, lead, out, at, inexact);
            in += 1;
            continue;
        }
        if ((lead & 0xF0) == 0xE0 && left >= 3) {
            if (low_byte_first && left >= 8 && room - at >= 4) {
                // Two in a row: lead, continuation, continuation, twice.
                const std::uint64_t word = load_word(in);
                if ((word & 0xC0C0F0C0C0F0u) == 0x8080E08080E0u) {
                    const unsigned first = unit_of_three_bytes(word);
                    const unsigned second = unit_of_three_bytes(word >> 24);
                    if (three_byte_unit_allowed(first) && three_byte_unit_allowed(second)) {
                        put_code(quick, first, out, at, inexact);
                        put_code(quick, second, out, at, inexact);
                        in += 6;
                        continue;
                    }
                }
            }
            const unsigned unit = three_byte_unit(lead, in[1], in[2]);
            if (unit == 0 || room - at < 2)
                return false;
            put_code(quick, unit, out, at, inexact);
            in += 3;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF && is_continuation(in[1])) {
            if (room - at < 2)
                return false;
            put_code(quick, ((lead & 0x1Fu) << 6) | (in[1] & 0x3Fu), out, at, inexact);
            in += 2;
            continue;
        }
        return false;
    }
    if (at >= room)
        return false;  // no room for the NUL
    written = at;
    exact = inexact == 0;
    return true;
}

// The rare text that the one pass gives up on, through the two calls.
int portable_code_page_to_utf8_in_two_steps(unsigned code_page, const char* text, char* utf8, int capacity)
{
    return convert_in_two_steps(portable_multi_byte_to_wide_char, code_page, portable_wide_char_to_multi_byte,
        code_page_utf8, text, utf8, capacity);
}

bool arguments_usable(const CodePageTable* table, const char* input, const char* output, int capacity)
{
    return table != nullptr && input != nullptr && output != nullptr && capacity > 0;
}

}  // namespace

int portable_code_page_to_utf8(unsigned code_page, const char* text, char* utf8, int capacity)
{
    return portable_code_page_to_utf8_checked(code_page, text, utf8, capacity).result;
}

int portable_utf8_to_code_page(unsigned code_page, const char* utf8, char* text, int capacity)
{
    return portable_utf8_to_code_page_checked(code_page, utf8, text, capacity).result;
}

CheckedConversion portable_code_page_to_utf8_checked(
    unsigned code_page, const char* text, char* utf8, int capacity)
{
    const CodePageTable* table = double_byte_table(code_page);
    if (!arguments_usable(table, text, utf8, capacity))
        return {0, false, 0};
    const Pass pass = decode_code_page_to_utf8(*table, reinterpret_cast<const unsigned char*>(text),
        reinterpret_cast<unsigned char*>(utf8), static_cast<std::size_t>(capacity));
    if (pass.result != take_two_steps)
        return {pass.result, pass.exact, pass.text_length};
    return check_by_converting_back(
        portable_code_page_to_utf8_in_two_steps, portable_utf8_to_code_page, code_page, text, utf8, capacity);
}

DecodedText portable_decode_text_of_length(
    unsigned code_page, const unsigned char* text, std::size_t length, unsigned char* utf8)
{
    const FlatDecoding* flat = flat_decoding_of_code_page(code_page);
    DecodedText decoded{0, false};
    if (flat != nullptr && decode_known_length(*flat, text, length, utf8, decoded))
        return decoded;
    const CheckedConversion converted = portable_code_page_to_utf8_checked(code_page,
        reinterpret_cast<const char*>(text), reinterpret_cast<char*>(utf8), static_cast<int>(3 * length + 1));
    return {converted.result > 1 ? static_cast<std::size_t>(converted.result - 1) : 0,
        converted.exact && converted.text_length == length};
}

namespace {

// The entries of a code page for the quick way, made once.
const QuickEncoding* quick_encoding_of(unsigned code_page)
{
    switch (code_page) {
    case code_page_japanese: {
        static const QuickEncoding japanese = make_quick_encoding(flat_encoding_of(table_932));
        return &japanese;
    }
    case code_page_korean: {
        static const QuickEncoding korean = make_quick_encoding(flat_encoding_of(table_949));
        return &korean;
    }
    default:
        return nullptr;
    }
}

}  // namespace

bool portable_encode_text_of_length(unsigned code_page, const unsigned char* utf8, std::size_t length,
    unsigned char* text, std::size_t room, std::size_t& written, bool& exact)
{
    const QuickEncoding* const flat = quick_encoding_of(code_page);
    return flat != nullptr && encode_known_length(*flat, utf8, length, text, room, written, exact);
}

CheckedConversion portable_utf8_to_code_page_checked(
    unsigned code_page, const char* utf8, char* text, int capacity)
{
    const CodePageTable* table = double_byte_table(code_page);
    if (!arguments_usable(table, utf8, text, capacity))
        return {0, false, 0};
    const Pass pass = encode_utf8_to_code_page(*table, reinterpret_cast<const unsigned char*>(utf8),
        reinterpret_cast<unsigned char*>(text), static_cast<std::size_t>(capacity));
    return {pass.result, pass.exact, pass.text_length};
}

}  // namespace bitext
