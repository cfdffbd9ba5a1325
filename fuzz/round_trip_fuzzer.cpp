// Dump, pack and dump again, on records within the read-back limits that
// the fuzz input describes: the records and the text must come back byte
// for byte. Within the limits a record has flag 0 or 1, zero bytes after
// each text's NUL, no '|' anywhere, and language texts of round-trip
// characters (whose bytes decode and encode back into the same bytes) that
// leave room for the NUL.
//
// The input, read byte by byte (zeros once it runs out): byte 0 picks the
// layout; then for each record a flag byte, and for each field in order a
// length byte followed, for a language text, by two bytes per character
// (an index into the code page's round-trip characters), for a raw text,
// by its bytes (0 and '|' taken as 1 and '!'). Nothing is reported either
// way. The same bytes, taken as records of any value, are dumped too: when
// dump reports none of them, pack reports nothing, and no note above all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codepage/codepage.h"
#include "fuzz_support.h"
#include "tests/round_trip_characters.h"

using namespace bitext;
using namespace bitext::fuzzing;

namespace {

// Found once per code page; a code page without any would leave nothing to fuzz.
std::vector<std::string> checked_round_trip_characters(unsigned code_page)
{
    std::vector<std::string> found = testing::find_round_trip_characters(code_page);
    require(!found.empty(), "a code page without round-trip characters");
    return found;
}

const std::vector<std::string>& round_trip_characters(unsigned code_page)
{
    static const std::vector<std::string> japanese = checked_round_trip_characters(code_page_japanese);
    static const std::vector<std::string> korean = checked_round_trip_characters(code_page_korean);
    return code_page == code_page_japanese ? japanese : korean;
}

class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size)
    {
    }
    bool exhausted() const { return at_ >= size_; }
    unsigned next() { return at_ < size_ ? data_[at_++] : 0u; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

std::string language_text(InputReader& reader, const FieldSpec& field)
{
    const std::vector<std::string>& pool = round_trip_characters(field.code_page);
    const unsigned characters = reader.next() % field.width;
    std::string text;
    for (unsigned i = 0; i < characters; ++i) {
        const unsigned index = reader.next() | reader.next() << 8;
        const std::string& character = pool[index % pool.size()];
        if (text.size() + character.size() > field.width - 1)
            break;
        text += character;
    }
    return text;
}

std::string raw_text(InputReader& reader, const FieldSpec& field)
{
    const std::size_t length = reader.next() % (field.width + 1);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned byte = reader.next();
        text.push_back(static_cast<char>(byte == 0 ? 1u : byte == text::separator ? '!' : byte));
    }
    return text;
}

std::string record_from(InputReader& reader, const RecordLayout& layout)
{
    std::string record(layout.record_size, '\0');
    record[0] = static_cast<char>(reader.next() & 1);
    for (const FieldSpec& field : layout.fields) {
        std::string value;
        if (field.kind == FieldKind::code_page_text)
            value = language_text(reader, field);
        else if (field.kind == FieldKind::raw_text)
            value = raw_text(reader, field);
        record.replace(field.offset, value.size(), value);
    }
    return record;
}

// The fuzz input's own bytes taken as records, of any value: when dump
// reports none of them, its text gets no note from pack, and no other line.
void require_no_note_on_a_clean_dump(const RecordLayout& layout, const std::uint8_t* data, std::size_t size)
{
    const std::string records(reinterpret_cast<const char*>(data), size - size % layout.record_size);
    const testing::ProcedureRun dumped = testing::run_procedure_reporting(Procedure::dump, layout, records);
    if (!dumped.report.empty())
        return;
    const testing::ProcedureRun packed = testing::run_procedure_reporting(Procedure::pack, layout, dumped.output);
    require(packed.report.find("note: ") == std::string::npos, "pack noted a dump's own text");
    require(packed.report.empty(), "pack reported a dump's own text of records dump did not report");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const RecordLayout& layout = layout_chosen_by(data[0]);
    InputReader reader(data + 1, size - 1);
    std::string records;
    for (int count = 0; count < 64 && !reader.exhausted(); ++count)
        records += record_from(reader, layout);
    const testing::ProcedureRun dumped = testing::run_procedure_reporting(Procedure::dump, layout, records);
    require(dumped.report.empty(), "dump reported records within the read-back limits");
    const std::string& text = dumped.output;
    const testing::ProcedureRun packed = testing::run_procedure_reporting(Procedure::pack, layout, text);
    require(packed.report.empty(), "pack reported the text of records within the read-back limits");
    const std::string& back = packed.output;
    require(back == records, "records within the read-back limits did not come back");
    require(run_procedure(Procedure::dump, layout, back) == text, "the text changed after pack and dump");
    require_no_note_on_a_clean_dump(layout, data + 1, size - 1);
    return 0;
}
