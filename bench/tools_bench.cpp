// Whole records through the dump and pack procedures, in memory: a record
// to its line, and a line back to its record.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "dump/dump_records.h"
#include "layouts/record_layout.h"
#include "pack/pack_records.h"

namespace {

// The record starts as all NULs, so a text shorter than its field ends in a NUL with no further
// step. Offsets are looked up by field name, which lets one function fill either layout.
std::string sample_record(const bitext::RecordLayout& layout)
{
    std::string record(layout.record_size, '\0');
    // 18 bytes: seven two-byte characters, then four half-width katakana of one byte each.
    const char ja[] =
        "\x93\x8c\x8b\x9e\x93\x73\x90\xe7\x91\xe3\x93\x63\x8b\xe6\xb6\xc0\xb6\xc5";  // 東京都千代田区ｶﾀｶﾅ
    const char ko[] = "\xbc\xad\xbf\xef\xc6\xaf\xba\xb0\xbd\xc3 \x8c\x63";  // 서울특별시 똠
    std::memcpy(&record[bitext::field_named(layout, bitext::FieldName::ja_text).offset], ja, sizeof ja - 1);
    std::memcpy(&record[bitext::field_named(layout, bitext::FieldName::ko_text).offset], ko, sizeof ko - 1);
    std::memcpy(&record[bitext::field_named(layout, bitext::FieldName::short_text).offset], "A01", 3);
    // The LF among these 12 bytes puts a line break inside a value.
    std::memcpy(
        &record[bitext::field_named(layout, bitext::FieldName::long_text).offset], "Z99-abc\nline", 12);
    record[0] = 1;
    return record;
}

void dump_one_record(benchmark::State& state, const bitext::RecordLayout& layout)
{
    const std::string record = sample_record(layout);
    static bitext::ByteOutput output;
    output.fd = -1;  // never flushed: the buffer is emptied by hand below
    for (auto _ : state) {
        // Starting each pass at 0 keeps the buffer from filling up, since with fd -1 there is
        // nowhere to flush it.
        output.used = 0;
        bitext::dump_record(
            layout, {reinterpret_cast<const unsigned char*>(record.data()), record.size()}, output);
        benchmark::DoNotOptimize(output.buffer);
    }
    // The rate counts record bytes here but bytes of the text line in pack_one_line, so the two
    // rates have different bases.
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(layout.record_size));
}

void pack_one_line(benchmark::State& state, const bitext::RecordLayout& layout)
{
    static bitext::ByteOutput text;
    text.fd = -1;
    text.used = 0;
    const std::string record = sample_record(layout);
    // The line to pack is dump_record's own output, made once before the timed loop.
    bitext::dump_record(layout, {reinterpret_cast<const unsigned char*>(record.data()), record.size()}, text);
    static bitext::ByteInput input;
    for (auto _ : state) {
        // The copy restores the buffer for each pass, and its time is part of the result, as is
        // the zeroing of `packed`.
        std::memcpy(input.buffer, text.buffer, text.used);
        input.position = 1;  // just after the opening separator
        input.end = text.used;
        input.at_end = true;  // nothing to read from the system
        unsigned char packed[bitext::max_record_size] = {};
        bitext::pack_line(layout, input, packed);
        benchmark::DoNotOptimize(packed);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.used));
}

BENCHMARK_CAPTURE(dump_one_record, layout110, bitext::Layout110);
BENCHMARK_CAPTURE(dump_one_record, layout170, bitext::Layout170);
BENCHMARK_CAPTURE(pack_one_line, layout110, bitext::Layout110);
BENCHMARK_CAPTURE(pack_one_line, layout170, bitext::Layout170);

}  // namespace
