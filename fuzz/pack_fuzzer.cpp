// The pack procedure on arbitrary text. The first byte picks the layout;
// the rest is the text. Besides surviving every input, it must do what a
// plain model of the format, written apart from pack (tests/pack_model.h),
// says the text asks for:
// - refuse the text, writing no record, exactly where the model finds the
//   refusal certain, with one line and the status of a failed run;
// - else write the model's records byte for byte, one for each line begun,
//   and report exactly the records that the model finds do not give back
//   their line, which are also those whose line dump does not write as the
//   text has it (tests/report_property.h); report text after the last
//   record exactly when it is there;
// - leave every language field ending in a NUL with zero bytes after its
//   text, which ends on a character boundary of its code page;
// and the report must be safe for a terminal.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "tests/pack_model.h"
#include "tests/report_property.h"
#include "tests/sound_fields.h"

using namespace bitext;
using namespace bitext::fuzzing;

namespace {

// A refused text: no record, no record reported, one line of report, and
// the status of a failed run.
void require_refusal(const testing::ProcedureRun& run)
{
    require(run.refused, "a text the model finds refused for certain was read");
    require(run.output.empty(), "a record was written of a refused text");
    require(run.reported.empty() && !run.text_after_last_record, "a refused text's records were reported");
    require(std::count(run.report.begin(), run.report.end(), '\n') == 1, "a refusal is not one line");
    require(run.exit_status == 1, "a refused text does not fail the run");
}

void require_sound_language_fields(const RecordLayout& layout, const std::string& records)
{
    for (std::size_t at = 0; at < records.size(); at += layout.record_size)
        for (const FieldSpec& field : layout.fields)
            if (field.kind == FieldKind::code_page_text)
                require(testing::fault_of_language_field(
                            records.substr(at + field.offset, field.width), field.code_page) == nullptr,
                    "a language field is not sound");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const RecordLayout& layout = layout_chosen_by(data[0]);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const testing::ProcedureRun run = run_procedure(Procedure::pack, layout, text);
    const testing::ModelPacking model = testing::pack_by_model(layout, text);
    if (model.refused) {
        require_refusal(run);
        return 0;
    }
    require(!run.refused, "a text the model reads was refused");
    require(run.exit_status == 0, "a text that was read fails the run");
    require(run.output.size() == model.records.size(), "a record for other than each line begun");
    require(run.output == model.records, "the records are not those the text's lines give");
    require(run.reported == model.not_read_back, "the records reported are not those that do not read back");
    require(run.text_after_last_record == model.text_after_last_line,
        "text after the last record is reported other than when it is there");
    // The model's judgement of what reads back against dump's own text of
    // the records.
    const testing::PackExpectation dumped = testing::records_that_do_not_read_back(layout, text, run.output);
    require(dumped.same_count && dumped.records == model.not_read_back,
        "the records that do not read back are not those whose line dump does not write as the text has it");
    require_sound_language_fields(layout, run.output);
    return 0;
}
