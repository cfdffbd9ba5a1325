// One record built from the five values of a table entry, for the programs
// that write tables (the sample tables and the benchmark tables): each
// language text encoded into its field through the conversion layer, each
// raw text cut to its field.
#ifndef BITEXT_TOOLS_TABLE_RECORDS_H
#define BITEXT_TOOLS_TABLE_RECORDS_H

#include <cstring>
#include <string>

#include "codepage/codepage.h"
#include "layouts/record_layout.h"

namespace bitext {

struct RecordValues {
    unsigned char flag;
    const char* ja_text;  // UTF-8
    const char* ko_text;  // UTF-8
    const char* short_text;
    const char* long_text;
};

// Why a text could not be taken into its record, and which text.
struct RecordProblem {
    const char* reason;  // nullptr when the record was built
    const char* text;
};

// Fills `record`, of layout.record_size bytes, from `values`. A language
// text must fit its field with its NUL and read back unchanged, so that
// dump then pack gives the record back; a raw text longer than its field
// fills the field, with no NUL.
inline RecordProblem build_record(
    const RecordLayout& layout, const RecordValues& values, unsigned char* record)
{
    std::memset(record, 0, layout.record_size);
    for (const FieldSpec& field : layout.fields) {
        const char* value = nullptr;
        switch (field.name) {
        case FieldName::flag:
            record[field.offset] = values.flag;
            continue;
        case FieldName::ja_text:
            value = values.ja_text;
            break;
        case FieldName::ko_text:
            value = values.ko_text;
            break;
        case FieldName::short_text:
            value = values.short_text;
            break;
        case FieldName::long_text:
            value = values.long_text;
            break;
        }
        char* const destination = reinterpret_cast<char*>(record + field.offset);
        if (field.kind == FieldKind::raw_text) {
            const std::size_t length = std::strlen(value);
            std::memcpy(destination, value, length < field.width ? length : field.width);
            continue;
        }
        if (utf8_to_code_page(field.code_page, value, destination, static_cast<int>(field.width)) == 0)
            return {"text does not fit its field", value};
        char back[3 * max_record_size];
        if (code_page_to_utf8(field.code_page, destination, back, sizeof back) == 0 ||
            std::strcmp(back, value) != 0)
            return {"text does not come back from its code page", value};
    }
    return {nullptr, nullptr};
}

}  // namespace bitext

#endif
