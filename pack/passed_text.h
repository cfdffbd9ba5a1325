// The search for the separator that opens a line, and what it passes over
// on the way: line ends and byte-order marks in silence, any other text
// kept for the report.
#ifndef BITEXT_PACK_PASSED_TEXT_H
#define BITEXT_PACK_PASSED_TEXT_H

#include <cstddef>

#include "layouts/interchange_text.h"
#include "pack/pack_report.h"
#include "pack/text_input.h"

namespace bitext {

// What the search for a separator has seen so far: the text it passes
// over is reported unless it is line ends, and byte-order marks that come
// before any other text passed over since the last record (at the start,
// twice at the start, or straight after a closing separator, where one
// text was joined to the end of another).
struct SkipState {
    bool line_end_since_record = false;
    bool after_record = false;           // a record has been read
    unsigned byte_order_mark_seen = 0;   // bytes of a byte-order mark matched so far
    std::size_t line_ends_pending = 0;   // line ends passed over after text, not yet in its excerpt
    bool after_carriage_return = false;  // the last byte passed over was a CR
    // CRs in a row passed over just now, not yet counted as line ends:
    // before an LF they are part of its line end (CR LF, CR CR LF), before
    // anything else each ends a line of its own.
    std::size_t carriage_returns_pending = 0;
    bool after_text = false;  // the last byte passed over was text, no line end
};

// The slow half of skip_to_separator_noting, for it alone: the search
// through whatever lies before the separator.
bool skip_to_separator_noting_slowly(TextInput& input, SkipState& state, PassedText& passed);

// skip_to_separator, noting what it passes over in `passed`: true after
// the separator, false when the input ends first.
inline bool skip_to_separator_noting(TextInput& input, SkipState& state, PassedText& passed)
{
    // Mostly the CR LF that ends a line, and the separator that opens the
    // next: line ends only, nothing to note.
    if (!input.console && !passed.found && state.byte_order_mark_seen == 0 &&
        input.end - input.position >= 3) {
        const unsigned char* const from = input.buffer + input.position;
        if (from[0] == text::carriage_return && from[1] == text::line_feed && from[2] == text::separator) {
            ++input.line_feeds_read;
            state.line_end_since_record = true;
            input.position += 3;
            return true;
        }
    }
    return skip_to_separator_noting_slowly(input, state, passed);
}

}  // namespace bitext

#endif
