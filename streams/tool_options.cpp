/*
 * Turns a tool's command line into one run and an exit status, and composes the texts for `--help`
 * and `--version`. `run_tool` asks `tool_mode` what the arguments mean. Help and version are
 * answered at once from the tool's `ToolHelp`; the other modes prepare the standard streams, set
 * up a `LossReport` and call the tool's procedure with its layout. The editing rules in the help
 * are computed from that same layout, so their numbers follow the field widths. Modes differ only
 * in what is set on the report and output before the procedure starts.
 */
#include "streams/tool_options.h"

#include <cstring>

#include "streams/build_info.h"

namespace bitext {

// The column order in these usage lines is written by hand and must match the layout: Japanese
// comes before Korean in the 110-byte records, and after it in the 170-byte ones. The editing
// rules need no such care, as they are built from `layout`.
const ToolHelp dump110_help{"dump110",
    "Usage: dump110 < RECORDS > TEXT\n"
    "\n"
    "Reads a table of 110-byte records on standard input and writes it as\n"
    "UTF-8 interchange text on standard output, one line per record:\n"
    "  |flag|Japanese text|Korean text|short_text|long_text|\n",
    "dump110 < table.bin > table.txt", &Layout110};

const ToolHelp dump170_help{"dump170",
    "Usage: dump170 < RECORDS > TEXT\n"
    "\n"
    "Reads a table of 170-byte records on standard input and writes it as\n"
    "UTF-8 interchange text on standard output, one line per record:\n"
    "  |flag|Korean text|Japanese text|short_text|long_text|\n",
    "dump170 < table.bin > table.txt", &Layout170};

const ToolHelp pack110_help{"pack110",
    "Usage: pack110 < TEXT > RECORDS\n"
    "\n"
    "Reads UTF-8 interchange text on standard input, one line per record,\n"
    "  |flag|Japanese text|Korean text|short_text|long_text|\n"
    "and writes it as a table of 110-byte records on standard output. A text\n"
    "in UTF-16 or UTF-32, with its byte-order mark, is refused (status 1).\n",
    "pack110 < table.txt > table.bin", &Layout110};

const ToolHelp pack170_help{"pack170",
    "Usage: pack170 < TEXT > RECORDS\n"
    "\n"
    "Reads UTF-8 interchange text on standard input, one line per record,\n"
    "  |flag|Korean text|Japanese text|short_text|long_text|\n"
    "and writes it as a table of 170-byte records on standard output. A text\n"
    "in UTF-16 or UTF-32, with its byte-order mark, is refused (status 1).\n",
    "pack170 < table.txt > table.bin", &Layout170};

namespace {

// The whole argument must match, case included: `--check=1` or `--Check` is no option and ends up
// in the note on ignored arguments.
bool is_argument(const char* argument, const char* option)
{
    return std::strcmp(argument, option) == 0;
}

// The same three names that `tool_mode` compares. An option added there but not here would lack
// the hint about the sole argument when it is given along with others.
bool is_option(const char* argument)
{
    return is_argument(argument, "--help") || is_argument(argument, "--version") ||
        is_argument(argument, "--check");
}

void put_text(ByteOutput& output, const char* text)
{
    put_bytes(output, text, std::strlen(text));
}

// The digits come out lowest first, so they fill the buffer from its end. For 110, '0' goes to
// index 23 and '1' to 22 and 21; count is then 3 and the text starts at index 21. The loop body
// runs once even for 0, which gives "0". A 64-bit number has at most 20 digits, so 24 places are
// enough.
void put_number(ByteOutput& output, std::size_t number)
{
    char digits[24];
    std::size_t count = 0;
    do {
        digits[sizeof digits - 1 - count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    put_bytes(output, digits + sizeof digits - count, count);
}

// The pack tool of the tool's layout, whose --check a translator runs on
// an edited text.
const char* pack_tool_of(const ToolHelp& tool)
{
    // Layouts are told apart by address, not by content: a copy of `Layout110` would be taken for
    // the other layout.
    return tool.layout == &Layout110 ? pack110_help.name : pack170_help.name;
}

// How much of each field a line can fill, in characters where the field
// holds a code page: a field keeps width - 1 bytes before its NUL, two of
// them for a full-width character and one for a half-width one.
void put_field_rule(ByteOutput& output, const RecordLayout& layout, const FieldSpec& field)
{
    const char* const name = field_name_text(field.name);
    const char padding[] = "            ";  // the names in a column of 12
    // Two spaces, then the name padded to 12, put the rule at column 14, where the 14 spaces of
    // the continuation line below also end. The padding is the tail of a 12-space string:
    // "short_text" skips 10 and leaves 2. A name longer than 12 characters would point past the
    // string.
    put_text(output, "  ");
    put_text(output, name);
    put_text(output, padding + std::strlen(name));
    if (field.kind == FieldKind::flag_byte) {
        put_text(output, "0 or 1\n");
        return;
    }
    if (field.kind == FieldKind::code_page_text) {
        const bool japanese = field.code_page == code_page_japanese;
        // A width of 31 keeps 30 bytes, so 15 full-width or 30 half-width characters. The division
        // rounds down, since half a full-width character cannot be stored.
        put_number(output, (field.width - 1) / 2);
        put_text(output,
            japanese ? " full-width characters (kanji, kana) or "
                     : " full-width characters (hangul, hanja) or ");
        put_number(output, field.width - 1);
        put_text(output, " half-width\n              ");
        put_text(output, japanese ? "(ASCII, half-width kana), in " : "(ASCII), in ");
        put_number(output, field.width - 1);
        put_text(output, japanese ? " bytes of code page 932\n" : " bytes of code page 949\n");
        return;
    }
    // The last field may fill its width; any other that does runs on into
    // the next one, unless that is empty.
    const bool last = &field == &layout.fields[field_count - 1];
    // `last` compares addresses, so `field` has to be a reference into `layout.fields`; for a copy
    // it would be false. A `short_text` 5 bytes wide gives "4 bytes (5 when long_text is empty)".
    put_number(output, last ? field.width : field.width - 1);
    put_text(output, " bytes");
    if (!last) {
        put_text(output, " (");
        put_number(output, field.width);
        put_text(output, " when long_text is empty)");
    }
    put_text(output, ", copied as they are\n");
}

void put_editing_rules(const ToolHelp& tool, ByteOutput& output)
{
    const RecordLayout& layout = *tool.layout;
    put_text(output, "\nEditing the text: what the columns of a line hold in ");
    put_number(output, layout.record_size);
    put_text(output, "-byte records\n");
    for (const FieldSpec& field : layout.fields)
        put_field_rule(output, layout, field);
    // The text ends in a line break and four spaces, so that the command put next stands indented
    // on a line of its own.
    put_text(output,
        "  In short_text and long_text an ASCII character is one byte, any other\n"
        "  two to four. No value may hold '|': it splits its column, and the format\n"
        "  has no escape. Characters that the code page lacks (emoji, U+301C WAVE\n"
        "  DASH) do not come back, and are reported. Save the text as UTF-8, with LF\n"
        "  or CR LF line ends, and check it before packing it again:\n    ");
    put_text(output, pack_tool_of(tool));
    put_text(output, " --check < table.txt\n");
}

void put_help(const ToolHelp& tool, ByteOutput& output)
{
    put_text(output, tool.description);
    put_text(output, "\nExample:\n  ");
    put_text(output, tool.example);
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

void put_version(const ToolHelp& tool, ByteOutput& output)
{
    const char* const pieces[] = {
        tool.name, " (bitext) ", project_version, "\n", "Conversion: ", conversion_backend, "\n"};
    for (const char* piece : pieces)
        put_text(output, piece);
}

int answer_option(const ToolHelp& tool, ToolMode mode)
{
    // Standard output keeps the platform's text mode: this is text for the
    // user, not a table. Standard input is never read.
    static ByteInput no_input;
    static ByteOutput output;
    if (mode == ToolMode::help)
        put_help(tool, output);
    else
        put_version(tool, output);
    // The run is finished first, and its status is handed to the closing of standard output, so an
    // error in either step can reach the exit status.
    return close_standard_output(tool.name, finish_run(tool.name, no_input, output));
}

// One note for the whole command line: the arguments, each quoted as
// report excerpts are, and how the tools are run.
void note_ignored_arguments(const ToolHelp& tool, int argc, const char* const* argv, const LossReport& report)
{
    ReportLine line;
    add_text(line, argc == 2 ? "note: the argument " : "note: the arguments ");
    // Starts at 1, because `argv[0]` is the program and not an argument of the user's.
    for (int k = 1; k < argc; ++k) {
        if (k > 1)
            add_text(line, " ");
        add_excerpt(line, reinterpret_cast<const unsigned char*>(argv[k]), std::strlen(argv[k]));
    }
    add_text(line, argc == 2 ? " is ignored" : " are ignored");
    // `--check table.txt` is two arguments, so the option does not count. The hint tells a user
    // who expected a check why the tool runs as a plain filter. A sole option never gets here, as
    // `tool_mode` has already chosen its own mode.
    bool options_among_them = false;
    for (int k = 1; k < argc; ++k)
        options_among_them |= is_option(argv[k]);
    if (options_among_them)
        add_text(line, " (an option counts only as the sole argument)");
    add_text(line, ": the tools read standard input and write standard output, as in ");
    add_text(line, tool.example);
    report_notice(report, line);
}

}  // namespace

ToolMode tool_mode(int argc, const char* const* argv)
{
    // Also covers an `argc` of 0, where there is no `argv[1]` to look at.
    if (argc <= 1)
        return ToolMode::filter;
    if (argc == 2 && is_argument(argv[1], "--help"))
        return ToolMode::help;
    if (argc == 2 && is_argument(argv[1], "--version"))
        return ToolMode::version;
    if (argc == 2 && is_argument(argv[1], "--check"))
        return ToolMode::check;
    return ToolMode::filter_with_note;
}

int run_tool(const ToolHelp& tool, ToolProcedure procedure, int argc, const char* const* argv)
{
    const ToolMode mode = tool_mode(argc, argv);
    // Returns before the standard streams are prepared, so neither answer waits for input or
    // changes the mode of standard output.
    if (mode == ToolMode::help || mode == ToolMode::version)
        return answer_option(tool, mode);
    static ByteInput input;
    static ByteOutput output;
    prepare_standard_streams(input, output);
    LossReport report;
    report.tool = tool.name;
    // Comes before the procedure, so the note stands ahead of the lines on records, and after
    // `report.tool` is set, since the message opens with the tool's name.
    if (mode == ToolMode::filter_with_note)
        note_ignored_arguments(tool, argc, argv, report);
    if (mode == ToolMode::check) {
        report.check_mode = true;
        output.fd = -1;  // everything is read and checked, nothing written
    }
    procedure(*tool.layout, input, output, report);
    const int status = close_standard_output(tool.name, finish_run(tool.name, input, output));
    // The stream status alone does not decide: in check mode a reported loss or note gives 1 and a
    // stream error 2, while otherwise the stream status is passed on.
    return run_exit_status(report, status);
}

}  // namespace bitext
