// The quick way to encode a UTF-8 text of known length into code page 932
// or 949, as the pack tool encodes a column: built into its caller, over
// tables made once (quick_encoding_tables in codepage.h gives them, or nothing
// where the backend is the platform's service). The general way, for
// everything the quick way leaves, is utf8_to_code_page_checked.
#ifndef BITEXT_CODEPAGE_QUICK_ENCODING_H
#define BITEXT_CODEPAGE_QUICK_ENCODING_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codepage/codepage.h"
#include "codepage/text_words.h"
#include "codepage/utf8.h"

namespace bitext {

struct QuickEncoding;

// The most bytes of a text that a vector kernel of the quick way takes at
// once (encode_short_text), and the most characters the AVX-512 kernel
// takes, unless all are ASCII.
inline constexpr std::size_t short_text_bytes = 64;
inline constexpr std::size_t short_text_characters = 32;

// What the quick way made of a text: all of it (`whole`); as much as its
// room holds, the next character being quick but too long for it (`full`,
// the longest prefix of whole characters that fits, as the general way
// leaves it); or nothing it can answer for (`declined`: a NUL, a
// character that is not quick, for the general way). A vector kernel may
// also have made a first part of it (`part`: its first `taken` bytes, all
// of which fit), for the words to go on from.
enum class QuickFill { whole, full, declined, part };

// A vector kernel of the quick way (codepage/quick_kernels.h): the
// `length` bytes at `in`, of which `readable` may be read, into `out` with
// room for `room` bytes at once (at least one). It gives what
// fill_text_by_words gives of the text, with the same `written` bytes
// before it and only zero bytes stored past them (within the room), or
// `declined`, having stored anything within the room, or `part` for the
// words to go on after its `taken` bytes. It takes at most
// short_text_bytes bytes at once.
using ShortTextEncoder = QuickFill (*)(const QuickEncoding& quick, const unsigned char* in,
    std::size_t length, std::size_t readable, unsigned char* out, std::size_t room, std::size_t& written,
    std::size_t& taken);

// The code of every exact unit in the order its bytes are written (the
// first lowest, a second byte or 0 above it), in two arrays: one for the
// units that UTF-8 writes in three bytes (U+0800 up, the surrogates
// excepted), one for those it writes in two (U+0080 to U+07FF). Every other
// entry is 0: a unit that is not exact, or one that its array's form of
// UTF-8 cannot give (an overlong form, a surrogate), so that one look-up
// tells both the code and whether the quick way may take the character.
// quick_encoding gives it only for a code page whose ASCII is its own.
struct QuickEncoding {
    std::vector<std::uint16_t> three_byte_codes;  // indexed by unit, 0x10000 entries
    std::vector<std::uint16_t> two_byte_codes;    // indexed by unit, 0x800 entries
    bool ascii_unchanged;                         // every unit 01-7F has its own byte as its exact code
    // Where the processor has a vector kernel, that kernel, and the code
    // of every exact unit from 01 up (the surrogates excepted, and 0 for
    // any other) in one array indexed by unit, with one entry more, for
    // the kernel reads each code as four bytes. Else nullptr and empty.
    ShortTextEncoder encode_short_text;
    std::vector<std::uint16_t> codes_by_unit;  // 0x10001 entries
};

// The `count` lowest bytes of a word (one to eight), the others cleared.
inline std::uint64_t lowest_bytes(std::uint64_t word, std::size_t count)
{
    return word & (~std::uint64_t{0} >> (64 - 8 * count));
}

// Stores a code in written order at out[at] as two bytes whatever its
// length (after a single byte, a zero byte that the next code overwrites)
// and steps past it. Only where the quick way runs: a little-endian machine.
[[gnu::always_inline]] inline void put_code(unsigned code, unsigned char* out, std::size_t& at)
{
    const auto two = static_cast<std::uint16_t>(code);
    std::memcpy(out + at, &two, sizeof two);
    at += code > 0xFF ? 2 : 1;
}

// The rest of a text, a character at a time, each code stored only where
// it has its room, `text_room` bytes in all: the last bytes of a field, and
// a text that may not be read eight bytes at a time.
inline QuickFill encode_rest_by_character(const QuickEncoding& quick, const unsigned char* in,
    const unsigned char* end, unsigned char* out, std::size_t text_room, std::size_t& at)
{
    while (in != end) {
        const unsigned lead = in[0];
        const auto left = static_cast<std::size_t>(end - in);
        unsigned code = 0;
        std::size_t taken = 0;
        if (lead < 0x80) {
            code = lead;  // 0 for a NUL
            taken = 1;
        } else if (is_utf8_three_byte_lead(lead) && left >= 3) {
            // An ill-formed sequence is unit 0, whose entry is 0.
            code = quick.three_byte_codes[utf8_three_byte_unit(lead, in[1], in[2])];
            taken = 3;
        } else if (in_byte_range(lead, 0xC2, 0xDF) && left >= 2 && is_utf8_continuation(in[1])) {
            code = quick.two_byte_codes[utf8_two_byte_unit(lead, in[1])];
            taken = 2;
        }
        const std::size_t size = code > 0xFF ? 2 : 1;
        if (code == 0)
            return QuickFill::declined;
        if (text_room - at < size)
            return QuickFill::full;
        out[at] = static_cast<unsigned char>(code);
        if (size == 2)
            out[at + 1] = static_cast<unsigned char>(code >> 8);
        at += size;
        in += taken;
    }
    return QuickFill::whole;
}

// The `length` bytes of UTF-8 at `in` (followed by a byte below 80, such as
// a NUL or the column's separator, and `readable` bytes in all that may be
// read, at least length + 1; with length + 7 the text is read in words)
// into the code page at `out`, which has room for `room` bytes (at least
// one), its NUL's included. `whole` when it could be done the quick way:
// the text holds no NUL, only one-, two- and three-byte characters whose
// units are exact, and its conversion fits the room with its NUL. `out`
// then holds, in its first `written` bytes, what utf8_to_code_page writes
// of the text ended by a NUL before that NUL, and the text is exact.
// `full` when the quick way met a quick character with no room left for
// it: `out` then holds, in its first `written` bytes and zero bytes after
// them, the longest prefix of whole characters that fits room - 1 bytes,
// as the general way leaves a text too long for its field. `declined`
// leaves the room holding anything, for the general way.
//
// fill_text_quickly gives a text to the processor's vector kernel first,
// where it has one, and the words go on after the part it made, if any;
// fill_text_by_words is the rest of the quick way, and the whole of it
// elsewhere:
// eight bytes at a time from one word while the field has room for eight
// more, then a character at a time. From the word: two three-byte
// characters (kana, kanji, Hangul) at once, their units made together; a
// run of ASCII bytes (each its own code) copied; else one three-byte or
// two-byte character. Each unit's code is one look-up, whose 0 sends the
// text the general way, as does anything else: a NUL, a four-byte or
// ill-formed sequence, a code that would not fit. Every code a character
// has is no longer than its UTF-8, so the field's room is all that bounds
// the stores. Past the `written` bytes, the quick way stores only zero
// bytes.
[[gnu::always_inline]] inline QuickFill fill_text_by_words(const QuickEncoding& quick,
    const unsigned char* in, std::size_t length, std::size_t readable, unsigned char* out, std::size_t room,
    std::size_t& written)
{
    const unsigned char* const end = in + length;
    const std::size_t text_room = room - 1;  // the NUL's byte kept
    std::size_t at = 0;
    // The tables' places in locals: the bytes stored through `out` might
    // otherwise be where they are kept, to be read again after each store.
    const std::uint16_t* const three_byte_codes = quick.three_byte_codes.data();
    const std::uint16_t* const two_byte_codes = quick.two_byte_codes.data();
    // Each word read lies within the first length + 7 bytes, and while
    // `at` is at most `roomy` eight bytes may be stored within text_room.
    // A word that runs past the text holds the ASCII byte after it, which
    // no sequence of two or three bytes takes in: no character is taken
    // past the text's end, and a run of ASCII is cut there.
    const bool by_words =
        std::endian::native == std::endian::little && readable >= length + 7 && text_room >= 8;
    const std::size_t roomy = text_room - 8;
    while (by_words && in != end && at <= roomy) {
        const std::uint64_t word = load_word(in);
        if (two_three_byte_characters_in(word)) {
            const std::uint64_t units = units_of_two_three_byte_characters(word);
            const unsigned first = three_byte_codes[units & 0xFFFF];
            const unsigned second = three_byte_codes[(units >> 24) & 0xFFFF];
            if (first == 0 || second == 0)
                return QuickFill::declined;
            put_code(first, out, at);
            put_code(second, out, at);
            in += 6;
        } else if ((word & 0x80) == 0) {
            const auto left = static_cast<std::size_t>(end - in);
            const std::size_t plain = plain_ascii_bytes(word);
            const std::size_t run = plain < left ? plain : left;
            if (run == 0)
                return QuickFill::declined;  // a NUL
            store_word(out + at, lowest_bytes(word, run));
            in += run;
            at += run;
        } else {
            // One three-byte or two-byte character; anything else has no
            // code here, as a unit that is not exact has none.
            unsigned code = 0;
            std::size_t taken = 0;
            if (one_three_byte_character_in(word)) {
                code = three_byte_codes[unit_of_three_bytes(word)];
                taken = 3;
            } else if (one_two_byte_character_in(word)) {
                code = two_byte_codes[unit_of_two_bytes(word)];
                taken = 2;
            }
            if (code == 0)
                return QuickFill::declined;
            put_code(code, out, at);
            in += taken;
        }
    }
    const QuickFill fill = encode_rest_by_character(quick, in, end, out, text_room, at);
    written = at;
    return fill;
}

[[gnu::always_inline]] inline QuickFill fill_text_quickly(const QuickEncoding& quick, const unsigned char* in,
    std::size_t length, std::size_t readable, unsigned char* out, std::size_t room, std::size_t& written)
{
    if (quick.encode_short_text == nullptr)
        return fill_text_by_words(quick, in, length, readable, out, room, written);
    std::size_t taken = 0;
    const QuickFill fill = quick.encode_short_text(quick, in, length, readable, out, room, written, taken);
    if (fill == QuickFill::whole || fill == QuickFill::full)
        return fill;
    if (fill == QuickFill::declined)
        taken = written = 0;
    std::size_t rest = 0;
    const QuickFill rest_fill = fill_text_by_words(
        quick, in + taken, length - taken, readable - taken, out + written, room - written, rest);
    written += rest;
    return rest_fill;
}

// Whether the quick way takes the whole text (fill_text_by_words gives
// `whole`): for the callers that want no prefix of a text too long.
[[gnu::always_inline]] inline bool encode_text_by_words(const QuickEncoding& quick, const unsigned char* in,
    std::size_t length, std::size_t readable, unsigned char* out, std::size_t room, std::size_t& written)
{
    return fill_text_by_words(quick, in, length, readable, out, room, written) == QuickFill::whole;
}

[[gnu::always_inline]] inline bool encode_text_quickly(const QuickEncoding& quick, const unsigned char* in,
    std::size_t length, std::size_t readable, unsigned char* out, std::size_t room, std::size_t& written)
{
    return fill_text_quickly(quick, in, length, readable, out, room, written) == QuickFill::whole;
}

}  // namespace bitext

#endif
