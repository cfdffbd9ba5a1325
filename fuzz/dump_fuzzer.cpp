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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const RecordLayout& layout = layout_chosen_by(data[0]);
    const testing::ProcedureRun run =
        testing::run_procedure_reporting(Procedure::dump, layout, data + 1, size - 1);
    require(!run.streams_failed, "a read or write of an in-memory file failed");
    require(testing::safe_for_a_terminal(run.report), "the report is not safe for a terminal");
    const std::string records(reinterpret_cast<const char*>(data + 1), size - 1);
    require(run.reported == testing::records_that_do_not_come_back(layout, records),
        "the records reported are not those that do not come back");
    // Nothing is noted where nothing is lost: a note comes only with the
    // bytes of an incomplete last record, and a report only with a loss.
    const bool dropped = records.size() % layout.record_size != 0;
    require(run.report.find("note:") == std::string::npos || dropped, "a note where no byte is dropped");
    require(!run.report.empty() || (run.reported.empty() && !dropped), "a loss with no report");
    require(run.report.empty() || !run.reported.empty() || dropped, "a report where nothing is lost");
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
