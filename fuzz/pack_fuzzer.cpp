// The pack procedure on arbitrary text. The first byte picks the layout;
// the rest is the text. Besides surviving every input, it must write whole
// records only, no more than the text has separators, and every language
// field must end in a NUL with zero bytes after its text, which ends on a
// character boundary of its code page. The records reported must be exactly
// those whose fields do not give back what their line says, as a reader of
// the fuzz target's own and dump find it, and the report must be safe for a
// terminal.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "tests/report_property.h"

using namespace bitext;
using namespace bitext::fuzzing;

namespace {

void check_language_field(const std::string& field, unsigned code_page)
{
    require(field.back() == '\0', "a language field does not end in NUL");
    const std::size_t end = field.find('\0');
    require(field.find_first_not_of('\0', end) == std::string::npos, "bytes after a language text are not 0");
    for (std::size_t i = 0; i < end;) {
        const bool lead = is_lead_byte(code_page, static_cast<unsigned char>(field[i]));
        require(!lead || i + 1 < end, "a language text ends in half a character");
        i += lead ? 2 : 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const RecordLayout& layout = layout_chosen_by(data[0]);
    const testing::ProcedureRun run =
        testing::run_procedure_reporting(Procedure::pack, layout, data + 1, size - 1);
    require(!run.streams_failed, "a read or write of an in-memory file failed");
    require(testing::safe_for_a_terminal(run.report), "the report is not safe for a terminal");
    const std::string& records = run.output;
    const testing::PackExpectation expected = testing::records_that_do_not_read_back(
        layout, std::string(reinterpret_cast<const char*>(data + 1), size - 1), records);
    require(expected.same_count, "a record for other than each line begun");
    require(run.reported == expected.records, "the records reported are not those that do not read back");
    require(run.text_after_last_record == expected.text_after_last_line,
        "text after the last record is reported other than when it is there");
    require(records.size() % layout.record_size == 0, "a partial record");
    const auto separators = static_cast<std::size_t>(std::count(data + 1, data + size, text::separator));
    require(records.size() / layout.record_size <= separators, "more records than separators");
    for (std::size_t at = 0; at < records.size(); at += layout.record_size)
        for (const FieldSpec& field : layout.fields)
            if (field.kind == FieldKind::code_page_text)
                check_language_field(records.substr(at + field.offset, field.width), field.code_page);
    return 0;
}
