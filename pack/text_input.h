// The pack tool's reading of the interchange text, over its input's bytes:
// CR LF read as LF, the key that ends console input, the lines counted,
// and an index of the buffer's separators and line ends from which a
// line's columns are found without looking at each byte.
#ifndef BITEXT_PACK_TEXT_INPUT_H
#define BITEXT_PACK_TEXT_INPUT_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "layouts/interchange_text.h"
#include "scan/byte_scan.h"
#include "streams/byte_streams.h"

namespace bitext {

// How a line ends, as the bytes stand in the input (before CR LF is read as
// LF): after its closing separator, or, for the text as a whole, after its
// first record's line.
enum class LineEnds { unknown, cr_lf, lf, cr, cr_cr_lf };

// The line ends that start at `at` of the `count` bytes at `bytes`, or
// unknown: no line end, or one cut by the end of the bytes, unless the
// input ends there (`input_ends`), which ends a CR alone too.
LineEnds line_ends_at(const unsigned char* bytes, std::size_t count, std::size_t at, bool input_ends);

// What the text's readers know apart from the bytes and their index. A
// fresh text is this value-initialised (start_text_over_bytes).
struct TextInputState {
    // The index below is made on first use after each read; false until
    // then. Whoever changes the bytes otherwise sets it false.
    bool indexed = false;
    // The LFs read so far, as text, by the readers that count them (every
    // text reader of the pack tool); one CR LF pair is one.
    std::size_t line_feeds_read = 0;
    // How the line being read ends, found ahead of it where the line's
    // values hold line ends (LineReader), else as the last such line or the
    // text's first line ends. Where it is CR alone, a CR inside a value is
    // a line end too, as an editor counts the lines.
    LineEnds line_style = LineEnds::unknown;
};

// The input of the pack tool: its bytes, and an index of the buffer's
// separators, and of its CRs and LFs (bit i % 64 of word i / 64 for byte
// i).
struct TextInput : ByteInput, TextInputState {
    std::uint64_t separator_bits[scan::index_words(input_buffer_size)];
    std::uint64_t line_end_bits[scan::index_words(input_buffer_size)];
};

// Makes `input` a fresh text, as a new one starts, read from `bytes` in
// memory (start_input_over_bytes).
void start_text_over_bytes(TextInput& input, std::span<const unsigned char> bytes);
void start_input_over_bytes(TextInput& input, std::span<const unsigned char> bytes) = delete;

// Makes `input` a fresh text read through `read` (start_input_over_function).
void start_text_over_function(TextInput& input, ReadFunction read, void* context);
void start_input_over_function(TextInput& input, ReadFunction read, void* context) = delete;

// Reads more of the text (refill), the index to be made again.
bool refill_text(TextInput& input);
bool refill(TextInput& input) = delete;

// Reads on until the buffer holds `count` unread bytes, the buffer is
// full, or the input has ended, so that a pipe's first short read is not
// all that is looked at. A console's typing is not waited for.
void read_ahead(TextInput& input, std::size_t count);

// The key that ends console input, 0x1A, just read: at the start of a line
// it ends the input for good; elsewhere it ends its line, and it and the
// rest of the line, its LF included, are dropped. Returns whether the input
// goes on.
bool take_console_end_key(TextInput& input);

// The next byte of text input, with each CR LF pair read as one LF, or -1 at
// the end of the input. 0x1A is data, except at a console.
inline int next_text_byte(TextInput& input)
{
    for (;;) {
        if (input.position == input.end && !refill_text(input))
            return -1;
        const unsigned char byte = input.buffer[input.position++];
        if (byte == text::carriage_return) {
            if (input.position == input.end && !refill_text(input))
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
void index_buffer(TextInput& input);

// The index in the buffer of the first CR or LF among the unread bytes, or
// `end` if they hold none. Bytes before it are read as text just as they
// are, and hold no line end to count.
std::size_t next_line_end(TextInput& input);

// The index in the buffer of the first separator, CR or LF among the
// unread bytes, or `end` if they hold none.
std::size_t next_separator_or_line_end(TextInput& input);

// The slow half of next_separator, for it alone: the search through the
// whole index, made first if need be.
std::size_t next_separator_through_index(TextInput& input, std::size_t limit);

// The index in the buffer of the first separator among the unread bytes
// before `limit` (at most `end`), or `limit` if there is none.
inline std::size_t next_separator(TextInput& input, std::size_t limit)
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
    TextInput& input, std::size_t* at, std::size_t count, std::size_t& line_end)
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

// How the line at the read position ends, as far as the buffer shows it:
// the line ends after the `count`-th separator from the read position, the
// line's last, its columns' line ends read as bytes. Unknown when no line
// end follows that separator, or when the buffer ends first (`cut`).
LineEnds line_ends_ahead(TextInput& input, std::size_t count, bool& cut);

// The most bytes that pack reads ahead of the record it packs.
inline constexpr std::size_t read_ahead_at_most = 4096;

// The number, from 1, of the line being read, every LF ending one.
inline std::size_t current_line(const TextInput& input)
{
    return input.line_feeds_read + 1;
}

// Whether the next byte of the input is a CR or an LF.
bool line_end_next(TextInput& input);

// Passes over the text up to and including the next separator; false if
// the input ends first.
bool skip_to_separator(TextInput& input);

}  // namespace bitext

#endif
