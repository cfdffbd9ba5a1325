#include "pack/passed_text.h"

#include "layouts/interchange_text.h"

namespace bitext {
namespace {

void add_to_excerpt(PassedText& passed, const unsigned char* bytes, std::size_t count)
{
    for (std::size_t k = 0; k < count && passed.excerpt_size < sizeof passed.excerpt; ++k)
        passed.excerpt[passed.excerpt_size++] = bytes[k];
}

void note_passed_text(const TextInput& input, SkipState& state, PassedText& passed,
    const unsigned char* bytes, std::size_t count)
{
    if (!passed.found) {
        passed.found = true;
        passed.excerpt_size = 0;
        passed.text_size = 0;
        passed.line = current_line(input);
        passed.right_after_record = state.after_record && !state.line_end_since_record;
    }
    // Line ends between pieces of text show in the excerpt, as \r\n.
    for (; state.line_ends_pending > 0; --state.line_ends_pending) {
        add_to_excerpt(passed, reinterpret_cast<const unsigned char*>("\r\n"), 2);
        passed.text_size += 2;
    }
    add_to_excerpt(passed, bytes, count);
    passed.text_size += count;
}

// A byte-order mark begun and not finished is text like any other.
void end_byte_order_mark(const TextInput& input, SkipState& state, PassedText& passed)
{
    if (state.byte_order_mark_seen == 0)
        return;
    const unsigned seen = state.byte_order_mark_seen;
    state.byte_order_mark_seen = 0;
    note_passed_text(input, state, passed, text::byte_order_mark.data(), seen);
}

// The CRs passed over just before a byte that is no LF, each a line end.
void count_lone_carriage_returns(TextInput& input, SkipState& state)
{
    input.line_feeds_read += state.carriage_returns_pending;
    state.carriage_returns_pending = 0;
}

void pass_over_byte(TextInput& input, SkipState& state, PassedText& passed, unsigned char byte)
{
    if (state.byte_order_mark_seen > 0) {
        if (byte == text::byte_order_mark[state.byte_order_mark_seen]) {
            if (++state.byte_order_mark_seen == text::byte_order_mark.size())
                state.byte_order_mark_seen = 0;
            return;
        }
        end_byte_order_mark(input, state, passed);
    }
    if (text::is_line_end(byte)) {
        // The bytes here are as they stand in the input: CR LF is one line
        // end.
        const bool second_of_pair = byte == text::line_feed && state.after_carriage_return;
        state.after_carriage_return = byte == text::carriage_return;
        state.after_text = false;
        if (byte == text::line_feed) {
            state.carriage_returns_pending = 0;
            ++input.line_feeds_read;
        } else {
            ++state.carriage_returns_pending;
        }
        state.line_end_since_record = true;
        if (passed.found)
            state.line_ends_pending += second_of_pair ? 0 : 1;
        return;
    }
    state.after_carriage_return = false;
    state.after_text = true;
    count_lone_carriage_returns(input, state);
    if (!passed.found && byte == text::byte_order_mark[0]) {
        state.byte_order_mark_seen = 1;
        return;
    }
    note_passed_text(input, state, passed, &byte, 1);
}

}  // namespace

bool skip_to_separator_noting_slowly(TextInput& input, SkipState& state, PassedText& passed)
{
    state.line_ends_pending = 0;
    state.after_carriage_return = false;
    state.after_text = false;
    state.carriage_returns_pending = 0;
    if (input.console) {
        for (int byte = next_text_byte(input); byte >= 0; byte = next_text_byte(input)) {
            if (byte == text::separator) {
                count_lone_carriage_returns(input, state);
                end_byte_order_mark(input, state, passed);
                return true;
            }
            pass_over_byte(input, state, passed, static_cast<unsigned char>(byte));
        }
        count_lone_carriage_returns(input, state);
        end_byte_order_mark(input, state, passed);
        return false;
    }
    for (;;) {
        if (input.position == input.end && !refill_text(input)) {
            count_lone_carriage_returns(input, state);
            end_byte_order_mark(input, state, passed);
            return false;
        }
        const unsigned char* const from = input.buffer + input.position;
        const std::size_t separator = next_separator(input, input.end);
        const std::size_t passed_over = separator - input.position;
        for (std::size_t k = 0; k < passed_over; ++k)
            pass_over_byte(input, state, passed, from[k]);
        input.position = separator;
        if (separator != input.end) {
            count_lone_carriage_returns(input, state);
            end_byte_order_mark(input, state, passed);
            ++input.position;
            return true;
        }
    }
}

}  // namespace bitext
