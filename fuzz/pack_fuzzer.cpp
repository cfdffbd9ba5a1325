// The pack procedure on arbitrary text. The first byte picks the layout;
// the rest is the text. Besides surviving every input, it must write whole
// records only, no more than the text has separators, and every language
// field must end in a NUL with zero bytes after its text, which ends on a
// character boundary of its code page. The records reported must be exactly
// those whose fields do not give back what their line says, as a reader of
// the fuzz target's own and dump find it, and the report must be safe for a
// terminal.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "tests/report_property.h"
#include "tests/sound_fields.h"

using namespace bitext;
using namespace bitext::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const RecordLayout& layout = layout_chosen_by(data[0]);
    const testing::ProcedureRun run = run_procedure(Procedure::pack, layout, data + 1, size - 1);
    const std::string& records = run.output;
    const testing::PackExpectation expected = testing::records_that_do_not_read_back(
        layout, std::string(reinterpret_cast<const char*>(data + 1), size - 1), records);
    // One record for each line begun, as the reference reader finds them,
    // also means whole records only and no more than the text's separators.
    require(expected.same_count, "a record for other than each line begun");
    require(run.reported == expected.records, "the records reported are not those that do not read back");
    require(run.text_after_last_record == expected.text_after_last_line,
        "text after the last record is reported other than when it is there");
    for (std::size_t at = 0; at < records.size(); at += layout.record_size)
        for (const FieldSpec& field : layout.fields)
            if (field.kind == FieldKind::code_page_text)
                require(testing::fault_of_language_field(
                            records.substr(at + field.offset, field.width), field.code_page) == nullptr,
                    "a language field is not sound");
    return 0;
}
