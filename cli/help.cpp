#include "cli/help.h"

#include <cstring>

#include "cli/build_info.h"
#include "codepage/code_pages.h"
#include "report/loss_report.h"

namespace bitext {
namespace {

void put_text(ByteOutput& output, const char* text)
{
    put_bytes(output, text, std::strlen(text));
}

void put_number(ByteOutput& output, std::size_t number)
{
    const DecimalDigits digits = decimal_digits(number);
    put_bytes(output, digits.text, digits.size);
}

// "|flag|Japanese text|Korean text|short_text|long_text|": a line's columns.
void put_columns(ByteOutput& output, const RecordLayout& layout)
{
    put_text(output, "  |");
    for (const FieldSpec& field : layout.fields) {
        if (field.kind == FieldKind::code_page_text) {
            put_text(output, code_page_of(field.code_page)->language);
            put_text(output, " text");
        } else {
            put_text(output, field_name_text(field.name));
        }
        put_text(output, "|");
    }
    put_text(output, "\n");
}

// The usage line and what the tool reads and writes.
void put_description(const Tool& tool, ByteOutput& output)
{
    const RecordLayout& layout = *tool.layout;
    put_text(output, "Usage: ");
    put_text(output, tool.name.text);
    if (tool.role == ToolRole::dump) {
        put_text(output, " < RECORDS > TEXT\n\nReads a table of ");
        put_number(output, layout.record_size);
        put_text(output,
            "-byte records on standard input and writes it as\n"
            "UTF-8 interchange text on standard output, one line per record:\n");
        put_columns(output, layout);
        return;
    }
    put_text(output,
        " < TEXT > RECORDS\n\n"
        "Reads UTF-8 interchange text on standard input, one line per record,\n");
    put_columns(output, layout);
    put_text(output, "and writes it as a table of ");
    put_number(output, layout.record_size);
    put_text(output,
        "-byte records on standard output. A text\n"
        "in UTF-16 or UTF-32, with its byte-order mark, is refused (status 1).\n");
}

// How much of each field a line can fill, in characters where the field
// holds a code page: a field keeps width - 1 bytes before its NUL, two of
// them for a full-width character and one for a half-width one.
void put_field_rule(ByteOutput& output, const RecordLayout& layout, const FieldSpec& field)
{
    const char* const name = field_name_text(field.name);
    const char padding[] = "            ";  // the names in a column of 12
    put_text(output, "  ");
    put_text(output, name);
    put_text(output, padding + std::strlen(name));
    if (field.kind == FieldKind::flag_byte) {
        put_text(output, "0 or 1\n");
        return;
    }
    if (field.kind == FieldKind::code_page_text) {
        const CodePage& code_page = *code_page_of(field.code_page);
        put_number(output, (field.width - 1) / 2);
        put_text(output, " full-width characters (");
        put_text(output, code_page.full_width);
        put_text(output, ") or ");
        put_number(output, field.width - 1);
        put_text(output, " half-width\n              (");
        put_text(output, code_page.half_width);
        put_text(output, "), in ");
        put_number(output, field.width - 1);
        put_text(output, " bytes of code page ");
        put_number(output, code_page.number);
        put_text(output, "\n");
        return;
    }
    // The last field may fill its width; any other that does runs on into
    // the next one, unless that is empty.
    const bool last = &field == &layout.fields[field_count - 1];
    put_number(output, last ? field.width : field.width - 1);
    put_text(output, " bytes");
    if (!last) {
        put_text(output, " (");
        put_number(output, field.width);
        put_text(output, " when long_text is empty)");
    }
    put_text(output, ", copied as they are\n");
}

void put_editing_rules(const Tool& tool, ByteOutput& output)
{
    const RecordLayout& layout = *tool.layout;
    put_text(output, "\nEditing the text: what the columns of a line hold in ");
    put_number(output, layout.record_size);
    put_text(output, "-byte records\n");
    for (const FieldSpec& field : layout.fields)
        put_field_rule(output, layout, field);
    put_text(output,
        "  In short_text and long_text an ASCII character is one byte, any other\n"
        "  two to four. No value may hold '|': it splits its column, and the format\n"
        "  has no escape. Characters that the code page lacks (emoji, U+301C WAVE\n"
        "  DASH) do not come back, and are reported. Save the text as UTF-8, with LF\n"
        "  or CR LF line ends, and check it before packing it again:\n    ");
    // The pack tool of the layout, whose --check a translator runs on an
    // edited text.
    put_text(output, tool_name(ToolRole::pack, layout.record_size).text);
    put_text(output, " --check < table.txt\n");
}

}  // namespace

void put_help(const Tool& tool, ByteOutput& output)
{
    put_description(tool, output);
    put_text(output, "\nExample:\n  ");
    put_text(output, tool.example.text);
    put_text(output, "\n");
    put_editing_rules(tool, output);
    put_text(output,
        "\n"
        "Options (only as the sole argument; any other argument is ignored):\n"
        "  --help     show this help and exit\n"
        "  --version  show the version and the conversion backend and exit\n"
        "  --check    read the whole input and write nothing on standard output;\n"
        "             report every record that would not come back, and every\n"
        "             note, with no limit on their number; exit 0 when nothing is\n"
        "             reported, 1 when anything is, 2 after a read error\n"
        "\n"
        "Exit status: 0, or 1 after a read or write error (with --check: 0, 1 or 2).\n"
        "Manual: ");
    put_text(output, manual_location);
    put_text(output, "\n");
}

void put_version(const Tool& tool, ByteOutput& output)
{
    const char* const pieces[] = {
        tool.name.text, " (bitext) ", project_version, "\n", "Conversion: ", conversion_backend, "\n"};
    for (const char* piece : pieces)
        put_text(output, piece);
}

}  // namespace bitext
