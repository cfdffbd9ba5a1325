// The dump procedure on arbitrary record streams. The first byte picks the
// layout; the rest is the record stream. Besides surviving every input, the
// text must open with the byte-order mark, hold no NUL, end every LF with
// CR LF, and end in a line end exactly when a whole record was read. The
// records reported must be exactly those whose line, packed alone, does
// not give them back, the report must be safe for a terminal, and it must
// say nothing, not even a note, where nothing is lost.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "tests/report_property.h"

using namespace bitext;
using namespace bitext::fuzzing;

namespace {

// Whether the note at `at` in the report is that a value holds CR CR LF.
bool is_note_on_crs_before_lf(const RecordLayout& layout, const std::string& report, std::size_t at)
{
    for (const FieldSpec& field : layout.fields) {
        const std::string words =
            std::string("note: ") + field_name_text(field.name) + " holds CR CR LF (0D 0D 0A)";
        if (report.compare(at, words.size(), words) == 0)
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const RecordLayout& layout = layout_chosen_by(data[0]);
    const testing::ProcedureRun run = run_procedure(Procedure::dump, layout, data + 1, size - 1);
    const std::string records(reinterpret_cast<const char*>(data + 1), size - 1);
    require(run.reported == testing::records_that_do_not_come_back(layout, records, run.output),
        "the records reported are not those that do not come back");
    // Nothing is noted where nothing is lost: a note comes only with the
    // bytes of an incomplete last record, or with a first record that does
    // not come back (an input that starts as text does), and a report only
    // with a loss.
    const bool dropped = records.size() % layout.record_size != 0;
    const bool first_lost = !run.reported.empty() && run.reported.front() == 0;
    // A value that holds CR CR LF is noted, though it comes back.
    std::size_t notes = 0;
    std::size_t other_notes = 0;
    for (std::size_t at = run.report.find("note: "); at != std::string::npos;
         at = run.report.find("note: ", at + 1)) {
        ++notes;
        other_notes += is_note_on_crs_before_lf(layout, run.report, at) ? 0 : 1;
    }
    require(records.find("\r\r\n") != std::string::npos || notes == other_notes,
        "a note on CR CR LF where no value holds it");
    require(other_notes == 0 || dropped || first_lost,
        "a note, other than on CR CR LF in a value, where no byte is dropped and the first record comes "
        "back");
    require(!run.report.empty() || (run.reported.empty() && !dropped), "a loss with no report");
    require(notes > other_notes || run.report.empty() || !run.reported.empty() || dropped,
        "a report where nothing is lost");
    const std::string& text = run.output;
    const std::string bom(text::byte_order_mark.begin(), text::byte_order_mark.end());
    require(text.compare(0, bom.size(), bom) == 0, "the text does not open with the byte-order mark");
    require(text.find('\0') == std::string::npos, "the text holds a NUL");
    for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', lf + 1))
        require(text[lf - 1] == '\r', "an LF without CR");
    const bool any_record = size - 1 >= layout.record_size;
    if (any_record)
        require(text.size() >= bom.size() + 9 && text.compare(text.size() - 3, 3, "|\r\n") == 0,
            "the last line does not end in |CR LF");
    else
        require(text == bom, "no whole record, yet more than the byte-order mark");
    return 0;
}
