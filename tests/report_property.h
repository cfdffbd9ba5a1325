// The records that do not come back, found without the report: dump's by
// packing each record's line alone, pack's by reading the text with a
// reader of its own and dumping each record again. The report must name
// exactly these. Shared by the report tests and the fuzz targets.
#ifndef BITEXT_TESTS_REPORT_PROPERTY_H
#define BITEXT_TESTS_REPORT_PROPERTY_H

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "layouts/record_layout.h"
#include "report/loss_report.h"
#include "tests/in_process.h"

namespace bitext::testing {

// The whole records of `records` that, dumped alone and packed again, do
// not give back the same bytes.
inline std::vector<std::size_t> records_that_do_not_come_back(
    const RecordLayout& layout, const std::string& records)
{
    std::vector<std::size_t> found;
    for (std::size_t k = 0; (k + 1) * layout.record_size <= records.size(); ++k) {
        const std::string record = records.substr(k * layout.record_size, layout.record_size);
        const std::string text = run_procedure_reporting(Procedure::dump, layout, record).output;
        if (run_procedure_reporting(Procedure::pack, layout, text).output != record)
            found.push_back(k);
    }
    return found;
}

// One line of a text as a reader takes it: its five columns, CR LF read as
// LF, and whether text other than line ends and byte-order marks stood
// before it, or the input ended inside it.
struct LineRead {
    std::array<std::string, field_count> columns;
    bool text_before = false;
    bool input_ended = false;
};

struct TextRead {
    std::vector<LineRead> lines;
    bool text_after_last_line = false;
};

inline std::string with_crlf_as_lf(const std::string& text)
{
    std::string read;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        read += text[i];
    }
    return read;
}

inline TextRead read_for_reference(const std::string& input)
{
    const std::string text = with_crlf_as_lf(input);
    const std::string mark = "\xEF\xBB\xBF";
    TextRead read;
    // A text that starts with the byte-order mark of UTF-16 or UTF-32 is
    // refused whole.
    for (const std::string& refused :
        {std::string("\xFF\xFE"), std::string("\xFE\xFF"), std::string("\0\0\xFE\xFF", 4)}) {
        if (input.compare(0, refused.size(), refused) == 0)
            return read;
    }
    std::size_t i = 0;
    for (;;) {
        // Line ends, and byte-order marks before any other text since the
        // last record, are passed over in silence.
        bool passed = false;
        while (i < text.size() && text[i] != '|') {
            if (text[i] == '\n' || text[i] == '\r') {
                ++i;
            } else if (!passed && text.compare(i, mark.size(), mark) == 0) {
                i += mark.size();
            } else {
                passed = true;
                ++i;
            }
        }
        if (i == text.size()) {
            read.text_after_last_line = passed;
            return read;
        }
        ++i;
        LineRead line;
        line.text_before = passed;
        for (std::string& column : line.columns) {
            const std::size_t end = text.find('|', i);
            if (end == std::string::npos) {
                column = text.substr(i);
                i = text.size();
                line.input_ended = true;
                break;
            }
            column = text.substr(i, end - i);
            i = end + 1;
        }
        read.lines.push_back(line);
    }
}

// The columns dump writes for one record, or false when its line does not
// have the shape of one line of five columns.
inline bool dumped_columns(
    const RecordLayout& layout, const std::string& record, std::array<std::string, field_count>& columns)
{
    const std::string text = with_crlf_as_lf(run_procedure_reporting(Procedure::dump, layout, record).output);
    const std::string line = text.substr(3);  // after the byte-order mark
    if (line.size() < 3 || line.front() != '|' || line.compare(line.size() - 2, 2, "|\n") != 0)
        return false;
    std::size_t at = 1;
    for (std::size_t k = 0; k < field_count; ++k) {
        const std::size_t end = line.find('|', at);
        if (end == std::string::npos)
            return false;
        columns[k] = line.substr(at, end - at);
        at = end + 1;
    }
    return at == line.size() - 1;
}

struct PackExpectation {
    std::vector<std::size_t> records;  // the records that do not come back, from 0
    bool text_after_last_line = false;
    bool same_count = false;  // pack wrote one record for each line read
};

// The records that pack wrote as `records` from `text` that do not hold what
// their line says: a line cut by the end of the input, or columns other than
// those dump writes for the record. Text passed over before a line is
// counted apart: the record after it may read back.
inline PackExpectation records_that_do_not_read_back(
    const RecordLayout& layout, const std::string& text, const std::string& records)
{
    const TextRead read = read_for_reference(text);
    PackExpectation expected;
    expected.text_after_last_line = read.text_after_last_line;
    expected.same_count = read.lines.size() * layout.record_size == records.size();
    for (std::size_t k = 0; k < read.lines.size() && (k + 1) * layout.record_size <= records.size(); ++k) {
        const LineRead& line = read.lines[k];
        std::array<std::string, field_count> columns;
        const bool shaped =
            dumped_columns(layout, records.substr(k * layout.record_size, layout.record_size), columns);
        if (line.input_ended || !shaped || columns != line.columns)
            expected.records.push_back(k);
    }
    return expected;
}

// Whether a report is valid UTF-8 whose only control characters are its
// line ends: data in it can never drive a terminal.
inline bool safe_for_a_terminal(const std::string& report)
{
    const auto* data = reinterpret_cast<const unsigned char*>(report.data());
    for (std::size_t i = 0; i < report.size();) {
        const std::size_t length = whole_utf8_character(data + i, report.size() - i);
        if (length == 0)
            return false;
        if (length == 1 && (data[i] < 0x20 || data[i] == 0x7F) && data[i] != '\n')
            return false;
        if (length == 2 && data[i] == 0xC2 && data[i + 1] < 0xA0)
            return false;
        i += length;
    }
    return true;
}

}  // namespace bitext::testing

#endif
