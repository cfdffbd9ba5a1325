// One line of the interchange text packed into its record, and checked:
// whether the record holds exactly what the line says, and if not, every
// field that differs, in words.
#ifndef BITEXT_PACK_PACK_LINE_H
#define BITEXT_PACK_PACK_LINE_H

#include <cstddef>
#include <span>

#include "layouts/record_layout.h"
#include "pack/text_input.h"
#include "pack/text_shape.h"
#include "report/loss_report.h"

namespace bitext {

// One line of the report about a record's line: a loss line, "line N:
// ...", for a field that does not come back, or a note on line `line`.
struct CheckMessage {
    ReportLine text;
    std::size_t line = 0;
    bool note = false;
    ReportCause cause = ReportCause::none;
    int field = no_field;  // the field it speaks of (a FieldName's value)
};

// How a line break in a value stands in the text other than the dump wrote
// it, once an editor or a program has rewritten the text's line ends: on a
// line that ends in CR alone, a CR where the dump wrote CR LF (for an LF of
// the record); in CR CR LF, a CR LF where it wrote CR LF; in LF, a CR LF
// (read as LF) where it wrote CR CR LF (for a CR LF of the record); in
// CR LF, an LF alone where the record held a CR (mac2unix), or CR CR CR LF
// where the dump wrote CR CR LF (unix2dos).
enum class RewrittenBreak : unsigned {
    in_cr_lines,
    in_cr_cr_lf_lines,
    in_lf_lines,
    bare_lf_in_cr_lf_lines,
    cr_added_in_cr_lf_lines,
};
inline constexpr std::size_t rewritten_break_kinds = 5;

// The words of the note on the text's line ends for a kind of rewritten
// line break: the lines it is found on, and what the values there hold,
// which tools rewrite line ends so, and what gives the dump's text back.
struct RewrittenBreakNote {
    const char* lines;
    const char* what;
};

// The note's words for the kind `kind` (a RewrittenBreak's value).
const RewrittenBreakNote& rewritten_break_note(std::size_t kind);

// What a line's check has found: whether its record holds exactly what the
// line says, and if not, every field that differs, in words, in record
// order; and the notes on the line.
struct LineCheck {
    static constexpr std::size_t messages_at_most = 2 * field_count;
    bool exact = true;
    // The report the messages go to: none is built once it is full, as
    // it then writes none (nullptr: all are built).
    const LossReport* report = nullptr;
    // The values of the line whose line breaks were rewritten, of each
    // kind (RewrittenBreak): the record holds what the text says, not
    // what the dump wrote. Set only where `any_rewritten` is.
    bool any_rewritten = false;
    std::size_t rewritten[rewritten_break_kinds] = {};
    // The record starts a line (not out of step, after text on the line
    // before it): the notes on its line's ends are made only then.
    bool in_step = true;
    // The line's last column ran on into the next line (noted).
    bool ran_into_next_line = false;
    std::size_t messages_used = 0;
    CheckMessage messages[messages_at_most];
};

// Reads the columns of one line, after its opening separator, into
// `record`, which the caller has cleared. With a `check`, also finds
// whether the record holds exactly what the line says.
void pack_line(const RecordLayout& layout, TextInput& input, unsigned char* record, LineCheck* check);

// The record of layout.record_size bytes that `line`, one line of the text
// and nothing else (its opening separator first), packs into, as pack
// reads it, through `scratch`, an input of the caller's (large, so kept):
// false when the bytes hold more than one line's columns, or no line at
// all.
bool pack_line_alone(const RecordLayout& layout, std::span<const unsigned char> line, unsigned char* record,
    TextInput& scratch);

}  // namespace bitext

#endif
