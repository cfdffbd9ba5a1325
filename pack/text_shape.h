// What the start of a text tells of the whole of it: the mistakes that an
// editor or a program makes to every line at once, judged before the first
// record is read, so that one note can stand for them and the reports of
// each line that they cause can be left out.
//
// Pack reads in one pass and reports what it finds as it finds it, so a
// whole-text judgement can use only what is read before the first record:
// the first buffer of input, filled to at least judged_bytes_at_least bytes
// (or to the end of a shorter input), of which the first
// judged_bytes_at_most are judged: some fifty records of a dump, enough for
// every rule below, at a cost that a run of any length hardly sees. The judgements are made so that a text
// that a dump tool wrote never meets them: each asks for a shape that a
// dump's own text does not have within its first records.
#ifndef BITEXT_PACK_TEXT_SHAPE_H
#define BITEXT_PACK_TEXT_SHAPE_H

#include <cstddef>
#include <cstring>

#include "layouts/interchange_text.h"
#include "layouts/record_layout.h"
#include "pack/text_input.h"
#include "report/loss_report.h"

namespace bitext {

inline constexpr std::size_t judged_bytes_at_least = 4096;
inline constexpr std::size_t judged_bytes_at_most = 4096;

// Calls visit(from, to) for each whole line [from, to) of the `count` bytes
// at `bytes`, after the byte-order mark where they start with it, as long
// as visit gives true. Every CR and every LF ends a line, so a CR LF ends
// a line and a blank one after it; the line that the end of the bytes cuts
// is not whole yet and is not visited.
template <typename Visit>
void for_each_whole_line(const unsigned char* bytes, std::size_t count, Visit visit)
{
    constexpr std::size_t mark = text::byte_order_mark.size();
    std::size_t i = count >= mark && std::memcmp(bytes, text::byte_order_mark.data(), mark) == 0 ? mark : 0;
    while (i < count) {
        std::size_t end = i;
        while (end < count && !text::is_line_end(bytes[end]))
            ++end;
        if (end == count || !visit(bytes + i, bytes + end))
            return;
        i = end + 1;
    }
}

enum class TextEncoding { utf8, utf16le, utf16be, utf32le, utf32be };

struct TextShape {
    TextEncoding encoding = TextEncoding::utf8;
    bool encoding_marked = false;         // the text starts with that encoding's byte-order mark
    bool dump_shaped = false;             // in that encoding, it starts as a line of a dump: |0| or |1|
    bool no_text = false;                 // neither the byte-order mark nor '|' first, and a NUL early on
    const char* no_text_words = nullptr;  // what it most likely is, in words; nullptr: records
    std::size_t first_nul = 0;            // where, from 0
    unsigned code_page_save = 0;          // a code page of the registry: the language columns read as it
    const RecordLayout* other_layout = nullptr;  // whose order the language columns follow
    bool no_line_closed = false;                 // every line lacks its closing separator
    LineEnds line_ends = LineEnds::unknown;
};

// The judgement over the `count` bytes at `bytes`, the start of the input.
TextShape judge_text_shape(const RecordLayout& layout, const unsigned char* bytes, std::size_t count);

const char* encoding_name(TextEncoding encoding);

// The whole-text note, or the refusal, for a shape; ReportCause::none when
// the shape calls for none. `refused` says the text is not read at all: a
// judgement that is certain. `input_size` is the input's length where it is
// known (a file), else -1.
struct WholeTextNote {
    ReportCause cause = ReportCause::none;
    bool refused = false;
    ReportLine line;
};

WholeTextNote whole_text_note(const RecordLayout& layout, const TextShape& shape, const unsigned char* bytes,
    std::size_t count, long long input_size);

}  // namespace bitext

#endif
