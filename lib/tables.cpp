// The library's layouts, and its runs over tables, records and lines
// (include/bitext/bitext.h): each run is the tools' own (cli/table_run.h)
// over streams made for it on the heap, its report taken line by line as
// items.
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "bitext/bitext.h"
#include "cli/build_info.h"
#include "cli/table_run.h"
#include "cli/tools.h"
#include "dump/dump_records.h"
#include "layouts/interchange_text.h"
#include "layouts/record_layout.h"
#include "lib/library.h"

namespace bitext {
namespace {

static_assert(field_count == BITEXT_FIELD_COUNT, "bitext.h lists the fields of a layout");
static_assert(static_cast<int>(FieldName::flag) == BITEXT_FIELD_FLAG &&
        static_cast<int>(FieldName::ja_text) == BITEXT_FIELD_JA_TEXT &&
        static_cast<int>(FieldName::ko_text) == BITEXT_FIELD_KO_TEXT &&
        static_cast<int>(FieldName::short_text) == BITEXT_FIELD_SHORT_TEXT &&
        static_cast<int>(FieldName::long_text) == BITEXT_FIELD_LONG_TEXT && no_field == BITEXT_FIELD_NONE,
    "bitext.h numbers the fields as layouts/record_layout.h does");
static_assert(static_cast<int>(ReportCause::record_layout) == BITEXT_CAUSE_RECORD_LAYOUT &&
        static_cast<int>(ReportCause::encoding) == BITEXT_CAUSE_ENCODING &&
        static_cast<int>(ReportCause::language_columns) == BITEXT_CAUSE_LANGUAGE_COLUMNS &&
        static_cast<int>(ReportCause::line_ends) == BITEXT_CAUSE_LINE_ENDS,
    "bitext.h numbers the causes as report/loss_report.h does");
static_assert(static_cast<int>(ReportKind::loss) == BITEXT_ITEM_LOSS &&
        static_cast<int>(ReportKind::note) == BITEXT_ITEM_NOTE &&
        static_cast<int>(ReportKind::notice) == BITEXT_ITEM_NOTICE &&
        static_cast<int>(ReportKind::summary) == BITEXT_ITEM_SUMMARY,
    "bitext.h numbers the kinds of report lines as report/loss_report.h does");
static_assert(no_record == BITEXT_NO_RECORD);

// What a run passes to its report's sink.
struct ReportTo {
    const bitext_run* run;
    bool summary;  // the closing line too: not for one record or one line
};

void report_item(void* context, const ReportItem& item)
{
    const ReportTo& to = *static_cast<const ReportTo*>(context);
    if (to.run == nullptr || to.run->report == nullptr || (item.kind == ReportKind::summary && !to.summary))
        return;
    const bitext_report_item out{static_cast<bitext_item_kind>(item.kind), item.where.line, item.record,
        static_cast<bitext_field>(item.where.field), static_cast<bitext_cause>(item.cause), item.text,
        item.size};
    to.run->report(to.run->report_context, &out);
}

// How a run's input is read.
struct Source {
    bitext_read_fn read = nullptr;
    void* read_context = nullptr;
    const void* bytes = nullptr;  // where `read` is null
    std::size_t size = 0;
};

struct Sink {
    bitext_write_fn write = nullptr;
    void* write_context = nullptr;
};

bitext_status run_on(ToolRole role, std::size_t record_size, const Source& source, const Sink& sink,
    const bitext_run* run, bool summary, bitext_run_result* result)
{
    const RecordLayout* const layout = layout_of_size(record_size);
    if (layout == nullptr)
        return BITEXT_ERROR_LAYOUT;
    if ((run != nullptr && (run->flags & ~BITEXT_CHECK) != 0) ||
        (source.read == nullptr && source.bytes == nullptr && source.size > 0))
        return BITEXT_ERROR_ARGUMENT;
    const std::unique_ptr<TextInput> input(new (std::nothrow) TextInput);
    const std::unique_ptr<ByteOutput> output_buffer(new (std::nothrow) ByteOutput);
    const std::unique_ptr<TextInput> line(new (std::nothrow) TextInput);
    if (!input || !output_buffer || !line)
        return BITEXT_ERROR_MEMORY;
    RunStreams streams{*input, *output_buffer, *line};
    if (source.read != nullptr)
        start_text_over_function(streams.input, source.read, source.read_context);
    else
        start_text_over_bytes(streams.input, {static_cast<const unsigned char*>(source.bytes), source.size});
    const bool check = run != nullptr && (run->flags & BITEXT_CHECK) != 0;
    ByteOutput& output = streams.output;
    static_cast<ByteOutputState&>(output) = ByteOutputState{};
    output.fd = check || sink.write == nullptr ? -1 : 1;
    output.write = sink.write;
    output.write_context = sink.write_context;
    ReportTo to{run, summary};
    LossReport report;
    report.check_mode = check;
    report.sink = report_item;
    report.sink_context = &to;
    const Tool tool = tool_of(role, *layout);
    run_table(tool, streams, report);
    const bool read_failed = streams.input.error != 0;
    const bool write_failed = output.error != 0;
    if (result != nullptr) {
        result->records = report.records;
        result->records_reported = report.records_reported;
        result->notes = report.notes;
        result->refused = report.input_refused ? 1 : 0;
        result->exit_status = run_exit_status(report, read_failed || write_failed ? 1 : 0);
    }
    if (read_failed)
        return BITEXT_ERROR_READ;
    if (write_failed)
        return BITEXT_ERROR_WRITE;
    return report.input_refused ? BITEXT_ERROR_REFUSED : BITEXT_OK;
}

// A run's output kept in a counted buffer.
int keep_bytes(void* context, const void* bytes, std::size_t count)
{
    static_cast<CountedOutput*>(context)->put(static_cast<const unsigned char*>(bytes), count);
    return 0;
}

// A run over one record or one line, its output kept in `kept`: reported
// as `run` asks, but never in check mode, and without the closing line.
bitext_status run_alone(ToolRole role, std::size_t record_size, const void* bytes, std::size_t size,
    const bitext_run* run, CountedOutput& kept, bitext_run_result& result)
{
    bitext_run writing = run != nullptr ? *run : bitext_run{};
    writing.flags = 0;
    return run_on(
        role, record_size, {nullptr, nullptr, bytes, size}, {keep_bytes, &kept}, &writing, false, &result);
}

}  // namespace
}  // namespace bitext

extern "C" {

BITEXT_API int bitext_version(void)
{
    return BITEXT_VERSION;
}

BITEXT_API const char* bitext_version_string(void)
{
    return bitext::project_version;
}

BITEXT_API const char* bitext_status_text(bitext_status status)
{
    switch (status) {
    case BITEXT_OK:
        return "done";
    case BITEXT_ERROR_ARGUMENT:
        return "an argument is not one the function takes";
    case BITEXT_ERROR_CODE_PAGE:
        return "no code page of that number";
    case BITEXT_ERROR_LAYOUT:
        return "no layout of that record size";
    case BITEXT_ERROR_ROOM:
        return "the output does not fit";
    case BITEXT_ERROR_INEXACT:
        return "the text does not convert exactly";
    case BITEXT_ERROR_READ:
        return "read error";
    case BITEXT_ERROR_WRITE:
        return "write error";
    case BITEXT_ERROR_REFUSED:
        return "the input is no text that pack reads";
    case BITEXT_ERROR_MEMORY:
        return "out of memory";
    }
    return "unknown status";
}

BITEXT_API bitext_status bitext_layout(size_t record_size, bitext_layout_info* layout)
{
    const bitext::RecordLayout* const found = bitext::layout_of_size(record_size);
    if (found == nullptr)
        return BITEXT_ERROR_LAYOUT;
    if (layout == nullptr)
        return BITEXT_ERROR_ARGUMENT;
    layout->record_size = found->record_size;
    for (std::size_t k = 0; k < bitext::field_count; ++k) {
        const bitext::FieldSpec& field = found->fields[k];
        layout->fields[k] = {static_cast<bitext_field>(field.name), bitext::field_name_text(field.name),
            field.offset, field.width, field.code_page};
    }
    return BITEXT_OK;
}

BITEXT_API size_t bitext_layout_sizes(size_t* sizes, size_t capacity)
{
    for (std::size_t k = 0; k < bitext::layout_count && k < capacity && sizes != nullptr; ++k)
        sizes[k] = bitext::record_layouts[k].record_size;
    return bitext::layout_count;
}

BITEXT_API bitext_status bitext_dump_stream(size_t record_size, bitext_read_fn read, void* read_context,
    bitext_write_fn write, void* write_context, const bitext_run* run, bitext_run_result* result)
{
    if (read == nullptr)
        return BITEXT_ERROR_ARGUMENT;
    return bitext::guarded([&] {
        return bitext::run_on(bitext::ToolRole::dump, record_size, {read, read_context},
            {write, write_context}, run, true, result);
    });
}

BITEXT_API bitext_status bitext_pack_stream(size_t record_size, bitext_read_fn read, void* read_context,
    bitext_write_fn write, void* write_context, const bitext_run* run, bitext_run_result* result)
{
    if (read == nullptr)
        return BITEXT_ERROR_ARGUMENT;
    return bitext::guarded([&] {
        return bitext::run_on(bitext::ToolRole::pack, record_size, {read, read_context},
            {write, write_context}, run, true, result);
    });
}

BITEXT_API bitext_status bitext_dump_table(size_t record_size, const void* table, size_t size,
    bitext_write_fn write, void* write_context, const bitext_run* run, bitext_run_result* result)
{
    return bitext::guarded([&] {
        return bitext::run_on(bitext::ToolRole::dump, record_size, {nullptr, nullptr, table, size},
            {write, write_context}, run, true, result);
    });
}

BITEXT_API bitext_status bitext_pack_text(size_t record_size, const void* text, size_t size,
    bitext_write_fn write, void* write_context, const bitext_run* run, bitext_run_result* result)
{
    return bitext::guarded([&] {
        return bitext::run_on(bitext::ToolRole::pack, record_size, {nullptr, nullptr, text, size},
            {write, write_context}, run, true, result);
    });
}

BITEXT_API bitext_status bitext_dump_record(size_t record_size, const void* record, void* line,
    size_t capacity, size_t* line_size, const bitext_run* run, int* exact)
{
    if (record == nullptr || (line == nullptr && capacity > 0))
        return BITEXT_ERROR_ARGUMENT;
    return bitext::guarded([&] {
        // The dump of a table of that one record, its byte-order mark left
        // out.
        unsigned char text[2 * bitext::max_line_bytes + bitext::text::byte_order_mark.size()];
        bitext::CountedOutput kept{text, sizeof text};
        bitext_run_result result{};
        const bitext_status status =
            bitext::run_alone(bitext::ToolRole::dump, record_size, record, record_size, run, kept, result);
        if (status != BITEXT_OK)
            return status;
        constexpr std::size_t mark = bitext::text::byte_order_mark.size();
        const std::size_t size = kept.size > mark ? kept.size - mark : 0;
        if (line_size != nullptr)
            *line_size = size;
        if (exact != nullptr)
            *exact = result.records_reported == 0 ? 1 : 0;
        if (size > capacity)
            return BITEXT_ERROR_ROOM;
        std::memcpy(line, text + mark, size);
        return BITEXT_OK;
    });
}

BITEXT_API bitext_status bitext_pack_line(
    size_t record_size, const void* line, size_t size, void* record, const bitext_run* run, int* exact)
{
    if ((line == nullptr && size > 0) || record == nullptr)
        return BITEXT_ERROR_ARGUMENT;
    return bitext::guarded([&] {
        unsigned char records[2 * bitext::max_record_size];
        bitext::CountedOutput kept{records, sizeof records};
        bitext_run_result result{};
        const bitext_status status =
            bitext::run_alone(bitext::ToolRole::pack, record_size, line, size, run, kept, result);
        if (status != BITEXT_OK)
            return status;
        if (kept.size != record_size)
            return BITEXT_ERROR_ARGUMENT;  // no line, or more than one
        std::memcpy(record, records, record_size);
        if (exact != nullptr)
            *exact = result.records_reported == 0 && result.notes == 0 ? 1 : 0;
        return BITEXT_OK;
    });
}

}  // extern "C"
