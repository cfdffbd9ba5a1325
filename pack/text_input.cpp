#include "pack/text_input.h"

#include <cstring>

namespace bitext {

LineEnds line_ends_at(const unsigned char* bytes, std::size_t count, std::size_t at, bool input_ends)
{
    if (at >= count)
        return LineEnds::unknown;
    if (bytes[at] == text::line_feed)
        return LineEnds::lf;
    if (bytes[at] != text::carriage_return)
        return LineEnds::unknown;
    if (at + 1 >= count)
        return input_ends ? LineEnds::cr : LineEnds::unknown;
    if (bytes[at + 1] == text::line_feed)
        return LineEnds::cr_lf;
    if (bytes[at + 1] != text::carriage_return)
        return LineEnds::cr;
    if (at + 2 >= count)
        return input_ends ? LineEnds::cr : LineEnds::unknown;
    return bytes[at + 2] == text::line_feed ? LineEnds::cr_cr_lf : LineEnds::cr;
}

void start_text_over_bytes(TextInput& input, std::span<const unsigned char> bytes)
{
    start_input_over_bytes(static_cast<ByteInput&>(input), bytes);
    static_cast<TextInputState&>(input) = TextInputState{};
}

void start_text_over_function(TextInput& input, ReadFunction read, void* context)
{
    start_input_over_function(static_cast<ByteInput&>(input), read, context);
    static_cast<TextInputState&>(input) = TextInputState{};
}

bool refill_text(TextInput& input)
{
    input.indexed = false;
    return refill(static_cast<ByteInput&>(input));
}

void read_ahead(TextInput& input, std::size_t count)
{
    if (input.console)
        return;
    while (input.end - input.position < count && input.end < input_buffer_size) {
        if (!refill_text(input))
            return;
    }
}

bool take_console_end_key(TextInput& input)
{
    const std::size_t key = input.position - 1;
    const unsigned char before = key > 0 ? input.buffer[key - 1] : input.previous;
    if (before == text::line_feed) {
        input.at_end = true;
        input.position = input.end;
        return false;
    }
    for (;;) {
        if (input.position == input.end && !refill_text(input))
            return false;
        if (input.buffer[input.position++] == text::line_feed)
            return true;
    }
}

// Both indexes of the buffer, in one vector pass each.
void index_buffer(TextInput& input)
{
    const unsigned char* const end = input.buffer + input.end;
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
    std::uint64_t found = bits[word] & (~std::uint64_t{0} << (from % 64));
    while (found == 0) {
        ++word;
        if (word * 64 >= limit)
            return limit;
        found = bits[word];
    }
    const std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(found));
    return at < limit ? at : limit;
}

}  // namespace

std::size_t next_line_end(TextInput& input)
{
    if (!input.indexed)
        index_buffer(input);
    return next_set_bit(input.line_end_bits, input.position, input.end);
}

std::size_t next_separator_or_line_end(TextInput& input)
{
    if (!input.indexed)
        index_buffer(input);
    const std::size_t from = input.position;
    const std::size_t limit = input.end;
    if (from >= limit)
        return limit;
    std::size_t word = from / 64;
    std::uint64_t found =
        (input.separator_bits[word] | input.line_end_bits[word]) & (~std::uint64_t{0} << (from % 64));
    while (found == 0) {
        ++word;
        if (word * 64 >= limit)
            return limit;
        found = input.separator_bits[word] | input.line_end_bits[word];
    }
    const std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(found));
    return at < limit ? at : limit;
}

std::size_t next_separator_through_index(TextInput& input, std::size_t limit)
{
    if (!input.indexed)
        index_buffer(input);
    return next_set_bit(input.separator_bits, input.position, limit < input.end ? limit : input.end);
}

LineEnds line_ends_ahead(TextInput& input, std::size_t count, bool& cut)
{
    if (!input.indexed)
        index_buffer(input);
    std::size_t at = input.position;
    cut = true;
    for (std::size_t k = 0; k < count; ++k) {
        at = next_set_bit(input.separator_bits, at, input.end);
        if (at == input.end)
            return LineEnds::unknown;
        ++at;
    }
    // A line end of up to three bytes, cut when fewer are there.
    cut = input.end - at < 3 && !input.at_end;
    return line_ends_at(input.buffer, input.end, at, input.at_end);
}

bool line_end_next(TextInput& input)
{
    if (input.position == input.end && !refill_text(input))
        return false;
    const unsigned char next = input.buffer[input.position];
    return text::is_line_end(next);
}

bool skip_to_separator(TextInput& input)
{
    if (input.console) {
        for (int next = next_text_byte(input); next >= 0; next = next_text_byte(input))
            if (next == text::separator)
                return true;
        return false;
    }
    for (;;) {
        if (input.position == input.end && !refill_text(input))
            return false;
        const void* found =
            std::memchr(input.buffer + input.position, text::separator, input.end - input.position);
        if (found != nullptr) {
            input.position =
                static_cast<std::size_t>(static_cast<const unsigned char*>(found) - input.buffer) + 1;
            return true;
        }
        input.position = input.end;
    }
}

}  // namespace bitext
