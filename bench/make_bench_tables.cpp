// make_bench_tables: writes a benchmark table of realistic records for one
// layout, encoding its texts with the project's own conversion layer.
//
//   make_bench_tables 110|170 records file
//
// The table depends on nothing but the layout and the count: the entries
// come from a fixed seed (bench_texts.h), the same for both layouts, so the
// first n records of a larger table are the table of n records. Each text is
// checked to come back from its code page unchanged, so that dump then pack
// gives back the table byte for byte.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "bench/bench_texts.h"
#include "codepage/codepage.h"
#include "layouts/record_layout.h"

namespace {

void fail(const char* what, const char* reason)
{
    (void)std::fprintf(stderr, "make_bench_tables: %s: %s\n", what, reason);
    std::exit(1);
}

void usage()
{
    (void)std::fprintf(stderr, "usage: make_bench_tables 110|170 records file\n");
    std::exit(2);
}

// Decodes a code-page text (NUL-terminated) back to UTF-8, as the dump tool does.
std::string decoded(const char* text, unsigned code_page)
{
    char16_t utf16[bitext::max_record_size];
    char utf8[3 * bitext::max_record_size];
    const int units = bitext::multi_byte_to_wide_char(
        code_page, 0, text, -1, utf16, static_cast<int>(bitext::max_record_size));
    const int bytes = units > 0
        ? bitext::wide_char_to_multi_byte(bitext::code_page_utf8, 0, utf16, -1, utf8, sizeof utf8)
        : 0;
    return bytes > 0 ? std::string(utf8, static_cast<std::size_t>(bytes - 1)) : std::string();
}

void encode_text(const std::string& utf8, const bitext::FieldSpec& field, unsigned char* record)
{
    char16_t utf16[64];
    const int units = bitext::multi_byte_to_wide_char(
        bitext::code_page_utf8, 0, utf8.c_str(), -1, utf16, static_cast<int>(std::size(utf16)));
    if (units == 0)
        fail(utf8.c_str(), "text too long");
    char* destination = reinterpret_cast<char*>(record + field.offset);
    if (bitext::wide_char_to_multi_byte(
            field.code_page, 0, utf16, -1, destination, static_cast<int>(field.width)) == 0)
        fail(utf8.c_str(), "text does not fit its field");
    if (decoded(destination, field.code_page) != utf8)
        fail(utf8.c_str(), "text does not come back from its code page");
}

// A raw field takes the value, cut to the field's width.
void copy_raw(const std::string& value, const bitext::FieldSpec& field, unsigned char* record)
{
    const std::size_t length = value.size() < field.width ? value.size() : field.width;
    std::copy_n(value.begin(), length, record + field.offset);  // NUL-ended only when shorter than the field
}

void make_record(
    const bitext::RecordLayout& layout, const bitext::bench::BenchEntry& entry, unsigned char* record)
{
    std::memset(record, 0, layout.record_size);
    for (const bitext::FieldSpec& field : layout.fields) {
        switch (field.name) {
        case bitext::FieldName::flag:
            record[field.offset] = entry.flag;
            break;
        case bitext::FieldName::ja_text:
            encode_text(entry.ja_text, field, record);
            break;
        case bitext::FieldName::ko_text:
            encode_text(entry.ko_text, field, record);
            break;
        case bitext::FieldName::short_text:
            copy_raw(entry.short_text, field, record);
            break;
        case bitext::FieldName::long_text:
            copy_raw(entry.long_text, field, record);
            break;
        }
    }
}

unsigned long long parse_count(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long count = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || text[0] == '-')
        fail(text, "not a record count");
    return count;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        usage();
    const std::string layout_name = argv[1];
    if (layout_name != "110" && layout_name != "170")
        usage();
    const bitext::RecordLayout& layout = layout_name == "110" ? bitext::Layout110 : bitext::Layout170;
    const unsigned long long count = parse_count(argv[2]);

    std::FILE* file = std::fopen(argv[3], "wb");
    if (file == nullptr)
        fail(argv[3], std::strerror(errno));
    bitext::bench::Random random{bitext::bench::default_seed};
    unsigned char record[bitext::max_record_size];
    for (unsigned long long i = 0; i < count; ++i) {
        make_record(layout, bitext::bench::next_entry(random), record);
        if (std::fwrite(record, 1, layout.record_size, file) != layout.record_size)
            fail(argv[3], std::strerror(errno));
    }
    if (std::fclose(file) != 0)
        fail(argv[3], std::strerror(errno));
    return 0;
}
