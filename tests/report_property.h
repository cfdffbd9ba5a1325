// The records that do not come back, found without the report: dump's by
// packing each record's line alone, pack's by reading the text with the
// reader of tests/pack_model.h and dumping each record again. The report must name
// exactly these. Shared by the report tests and the fuzz targets.
#ifndef BITEXT_TESTS_REPORT_PROPERTY_H
#define BITEXT_TESTS_REPORT_PROPERTY_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "layouts/record_layout.h"
#include "tests/in_process.h"
#include "tests/pack_model.h"

namespace bitext::testing {

// The lines of `text`, as dump writes them for `count` records, each from
// its first separator to its line end: found when the text is the
// byte-order mark and then `count` lines of six separators each, ended by
// CR LF. Every line dump writes has at least six separators, so with six a
// record in all no column holds one and the lines are plain to see. Empty
// when the text has another shape (a column holds a separator).
inline std::vector<std::string> lines_of_dumped_text(const std::string& text, std::size_t count)
{
    std::vector<std::size_t> separators;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '|')
            separators.push_back(i);
    const std::string mark = "\xEF\xBB\xBF";
    if (count == 0 || separators.size() != 6 * count || text.compare(0, mark.size(), mark) != 0)
        return {};
    std::vector<std::string> lines;
    std::size_t at = mark.size();
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t end = separators[6 * k + 5] + 3;
        if (separators[6 * k] != at || text.compare(end - 2, 2, "\r\n") != 0)
            return {};
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    if (at != text.size())
        return {};
    return lines;
}

// The whole records of `records` that, dumped alone and packed again, do
// not give back the same bytes, found a record at a time.
inline std::vector<std::size_t> records_that_do_not_come_back_one_by_one(
    const RecordLayout& layout, const std::string& records)
{
    std::vector<std::size_t> found;
    for (std::size_t k = 0; (k + 1) * layout.record_size <= records.size(); ++k) {
        const std::string record = records.substr(k * layout.record_size, layout.record_size);
        const std::string alone = run_procedure_reporting(Procedure::dump, layout, record).output;
        if (run_procedure_reporting(Procedure::pack, layout, alone).output != record)
            found.push_back(k);
    }
    return found;
}

// The line dump writes for each whole record of `records`, after its
// byte-order mark, from a dump of each record alone.
inline std::vector<std::string> dumped_lines_one_by_one(
    const RecordLayout& layout, const std::string& records)
{
    std::vector<std::string> lines;
    for (std::size_t k = 0; (k + 1) * layout.record_size <= records.size(); ++k) {
        const std::string record = records.substr(k * layout.record_size, layout.record_size);
        lines.push_back(run_procedure_reporting(Procedure::dump, layout, record).output.substr(3));
    }
    return lines;
}

// The same lines, with fewer runs of dump, where `text` is what dump wrote
// of all the records: split into lines where it has the plain shape of
// `lines_of_dumped_text`. Where it has not, the records that hold no byte
// '|' are dumped together and their text split likewise; the others, and
// all of them where that text is not plain either, are dumped alone.
inline std::vector<std::string> dumped_lines(
    const RecordLayout& layout, const std::string& records, const std::string& text)
{
    const std::size_t size = layout.record_size;
    std::vector<std::string> lines = lines_of_dumped_text(text, records.size() / size);
    if (!lines.empty())
        return lines;
    lines.resize(records.size() / size);
    std::string together;
    std::vector<std::size_t> together_records;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string record = records.substr(k * size, size);
        if (record.find('|') == std::string::npos) {
            together += record;
            together_records.push_back(k);
        } else {
            lines[k] = run_procedure_reporting(Procedure::dump, layout, record).output.substr(3);
        }
    }
    if (together_records.empty())
        return lines;
    const std::vector<std::string> split = lines_of_dumped_text(
        run_procedure_reporting(Procedure::dump, layout, together).output, together_records.size());
    for (std::size_t i = 0; i < together_records.size(); ++i)
        lines[together_records[i]] = split.empty()
            ? run_procedure_reporting(Procedure::dump, layout, together.substr(i * size, size))
                  .output.substr(3)
            : split[i];
    return lines;
}

// Whether a line of dumped text has six separators, one at its start, and
// ends in a separator and CR LF: then no column holds a separator, and the
// line packs in a text of such lines as it packs alone.
inline bool plain_dumped_line(const std::string& line)
{
    return line.size() >= 9 && line.front() == '|' && line.compare(line.size() - 3, 3, "|\r\n") == 0 &&
        std::count(line.begin(), line.end(), '|') == 6;
}

// The same records, where `text` is what dump wrote of them all, with
// their lines from `dumped_lines`. The plain lines are packed in one text;
// every other line alone.
inline std::vector<std::size_t> records_that_do_not_come_back(
    const RecordLayout& layout, const std::string& records, const std::string& text)
{
    const std::size_t size = layout.record_size;
    const std::size_t count = records.size() / size;
    const std::vector<std::string> lines = dumped_lines(layout, records, text);
    const std::string mark = "\xEF\xBB\xBF";
    std::string plain_text = mark;
    std::vector<std::size_t> plain_records;
    std::vector<std::size_t> found;
    for (std::size_t k = 0; k < count; ++k) {
        if (plain_dumped_line(lines[k])) {
            plain_text += lines[k];
            plain_records.push_back(k);
        } else if (run_procedure_reporting(Procedure::pack, layout, mark + lines[k]).output !=
            records.substr(k * size, size)) {
            found.push_back(k);
        }
    }
    if (!plain_records.empty()) {
        const std::string packed = run_procedure_reporting(Procedure::pack, layout, plain_text).output;
        for (std::size_t i = 0; i < plain_records.size(); ++i)
            if (packed.size() < (i + 1) * size ||
                packed.compare(i * size, size, records, plain_records[i] * size, size) != 0)
                found.push_back(plain_records[i]);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The columns of one line of dumped text (CR LF as LF), or false when it
// does not have the shape of one line of five columns.
inline bool columns_of_dumped_line(const std::string& line, std::array<std::string, field_count>& columns)
{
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
    const std::vector<std::string> lines =
        dumped_lines(layout, records, run_procedure_reporting(Procedure::dump, layout, records).output);
    for (std::size_t k = 0; k < read.lines.size() && k < lines.size(); ++k) {
        const LineRead& line = read.lines[k];
        std::array<std::string, field_count> columns;
        const bool shaped = columns_of_dumped_line(with_crlf_as_lf(lines[k]), columns);
        if (line.input_ended || !shaped || columns != line.columns)
            expected.records.push_back(k);
    }
    return expected;
}

// The length of the well-formed UTF-8 character that `bytes` starts with:
// no overlong form, no surrogate, nothing above U+10FFFF; 0 for none. Its
// code point goes to `code`.
inline std::size_t well_formed_utf8_character(const unsigned char* bytes, std::size_t left, unsigned& code)
{
    const unsigned lead = bytes[0];
    std::size_t length = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if (lead >= 0xC0 && lead < 0xE0) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0u) != 0x80u)
            return 0;
        code = code << 6 | (bytes[i] & 0x3Fu);
    }
    constexpr unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

// Whether a report is well-formed UTF-8 whose only control characters are
// the LFs that end its lines (C0, DEL and C1 excluded), ending in one
// unless empty: data in it can never drive a terminal. Judged here, apart
// from the UTF-8 rules of the tools.
inline bool safe_for_a_terminal(const std::string& report)
{
    const auto* data = reinterpret_cast<const unsigned char*>(report.data());
    for (std::size_t i = 0; i < report.size();) {
        unsigned code = 0;
        const std::size_t length = well_formed_utf8_character(data + i, report.size() - i, code);
        if (length == 0)
            return false;
        if ((code < 0x20 && code != '\n') || (code >= 0x7F && code < 0xA0))
            return false;
        i += length;
    }
    return report.empty() || report.back() == '\n';
}

}  // namespace bitext::testing

#endif
