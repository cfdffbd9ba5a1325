// Dump then pack, on records within the read-back limits that the fuzz
// input describes: the records must come back byte for byte, and neither
// tool may report any of them (but for the notes on a CR CR LF). The records are made as the round-trip
// tests make theirs (tests/random_records.h), with the input in place of
// a random generator.
//
// The input: byte 0 picks the layout; the rest gives the choices, each
// read from one byte, or two (low byte first) where there are more than
// 256 to choose from, and taken modulo their count; zeros once it runs out.
// Up to 64 records are made, until the input runs out.
// The same bytes, taken as records of any value, are dumped too: when
// dump reports none of them, pack reports nothing, and no note above all.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "tests/random_records.h"

using namespace bitext;
using namespace bitext::fuzzing;

namespace {

// The choices of RecordMaker, read from the fuzz input.
class InputChoices {
public:
    InputChoices(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size)
    {
    }
    bool exhausted() const { return at_ >= size_; }
    unsigned pick(unsigned low, unsigned high)
    {
        const unsigned count = high - low + 1;
        unsigned value = next_byte();
        if (count > 256)
            value |= next_byte() << 8;
        return low + value % count;
    }

private:
    unsigned next_byte() { return at_ < size_ ? data_[at_++] : 0u; }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The fuzz input's own bytes taken as records, of any value: when dump
// reports none of them, its text gets no note from pack, and no other line.
void require_no_note_on_a_clean_dump(const RecordLayout& layout, const std::uint8_t* data, std::size_t size)
{
    const std::string records(reinterpret_cast<const char*>(data), size - size % layout.record_size);
    const testing::ProcedureRun dumped = testing::run_procedure_reporting(Procedure::dump, layout, records);
    if (!dumped.report.empty())
        return;
    const testing::ProcedureRun packed =
        testing::run_procedure_reporting(Procedure::pack, layout, dumped.output);
    require(packed.report.find("note: ") == std::string::npos, "pack noted a dump's own text");
    require(packed.output.size() == records.size(), "pack refused a dump's own text, or lost a record of it");
    require(packed.report.empty(), "pack reported a dump's own text of records dump did not report");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const RecordLayout& layout = layout_chosen_by(data[0]);
    require(!testing::round_trip_characters(code_page_japanese).empty() &&
            !testing::round_trip_characters(code_page_korean).empty(),
        "a code page without round-trip characters");
    InputChoices choices(data + 1, size - 1);
    testing::RecordMaker<InputChoices> maker(choices);
    std::string records;
    for (int count = 0; count < 64 && !choices.exhausted(); ++count)
        records += maker.record(layout);
    const testing::ProcedureRun dumped = run_procedure(Procedure::dump, layout, records);
    const testing::ProcedureRun packed = run_procedure(Procedure::pack, layout, dumped.output);
    require(packed.output == records, "records within the read-back limits did not come back");
    require(dumped.reported.empty() && packed.reported.empty(),
        "a record within the read-back limits was reported");
    // Nothing is said of them, but of a value that holds CR CR LF: dump
    // notes it, as a line-end converter would change it, and pack then notes
    // its CR CR CR LF as one so changed.
    if (records.find("\r\r\n") == std::string::npos) {
        require(dumped.report.empty(), "dump reported records within the read-back limits");
        require(packed.report.empty(), "pack reported the text of records within the read-back limits");
    }
    require_no_note_on_a_clean_dump(layout, data + 1, size - 1);
    return 0;
}
