// The C API of include/bitext/bitext.h: its conversion against the
// conversion layer the tools use, its runs against the tools themselves
// (the same output and the same report lines), its records and lines, its
// streams and their failures, and its calls from several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bitext/bitext.h"
#include "codepage/code_pages.h"
#include "codepage/codepage.h"
#include "test_support.h"

namespace bitext::testing {
namespace {

struct Converted {
    bitext_status status;
    std::string text;
    bitext_conversion result;
};

enum class Way { decode, encode };

Converted convert(Way way, unsigned code_page, const std::string& in, unsigned flags = BITEXT_BEST_FIT)
{
    Converted out{BITEXT_OK, {}, {}};
    out.status = way == Way::decode
        ? bitext_decode(code_page, in.data(), in.size(), nullptr, 0, flags, &out.result)
        : bitext_encode(code_page, in.data(), in.size(), nullptr, 0, flags, &out.result);
    if (out.status != BITEXT_ERROR_ROOM && out.status != BITEXT_OK)
        return out;
    // The room it asked for, and guard bytes after it that must stay.
    std::string room(out.result.size + 8, '\xCC');
    out.status = way == Way::decode
        ? bitext_decode(code_page, in.data(), in.size(), room.data(), out.result.size, flags, &out.result)
        : bitext_encode(code_page, in.data(), in.size(), room.data(), out.result.size, flags, &out.result);
    EXPECT_EQ(room.substr(out.result.size), std::string(8, '\xCC')) << "written past the result";
    out.text = room.substr(0, out.result.size);
    return out;
}

// The conversion layer's own conversion of a text with no NUL, and
// whether it comes back.
Converted by_conversion_layer(Way way, unsigned code_page, const std::string& in)
{
    std::string room(4 * in.size() + 4, '\0');
    const CheckedConversion checked = way == Way::decode
        ? code_page_to_utf8_checked(code_page, in.c_str(), room.data(), static_cast<int>(room.size()))
        : utf8_to_code_page_checked(code_page, in.c_str(), room.data(), static_cast<int>(room.size()));
    Converted out{BITEXT_OK, room.substr(0, static_cast<std::size_t>(checked.result - 1)), {}};
    out.result.exact = checked.exact && checked.text_length == in.size() ? 1 : 0;
    return out;
}

std::string random_text(Random& random, Way way, std::size_t length)
{
    std::string text;
    while (text.size() < length) {
        const unsigned kind = random.below(4);
        if (kind == 0)
            text += static_cast<char>('a' + random.below(26));
        else if (way == Way::decode)
            text += static_cast<char>(0x81 + random.below(0x7E));
        else if (kind == 1)
            text += utf8_of(0x3041 + random.below(0x60));
        else if (kind == 2)
            text += utf8_of(0xAC00 + random.below(0x2000));
        else
            text += utf8_of(0xA0 + random.below(0x300));
    }
    return text;
}

TEST(Library, ConvertsAsTheConversionLayerDoes)
{
    Random random{20270102};
    for (const CodePage& code_page : code_pages) {
        for (const Way way : {Way::decode, Way::encode}) {
            // Short texts and texts of many pieces.
            for (int round = 0; round < 400; ++round) {
                const std::size_t length = round < 300 ? random.below(40) : 500 + random.below(3000);
                std::string text = random_text(random, way, length);
                if (way == Way::decode && !text.empty() &&
                    code_page.table->lead_span[static_cast<unsigned char>(text.back())] != 0)
                    text += 'z';  // no lead byte alone at the end: the layer would meet the NUL
                const Converted library = convert(way, code_page.number, text);
                const Converted layer = by_conversion_layer(way, code_page.number, text);
                ASSERT_EQ(library.status, BITEXT_OK);
                ASSERT_EQ(library.text, layer.text) << code_page.number << ": " << hex_dump(text);
                ASSERT_EQ(library.result.exact, layer.result.exact)
                    << code_page.number << ": " << hex_dump(text);
                ASSERT_EQ(library.result.exact == 1, library.result.why == BITEXT_EXACT);
                if (library.result.exact == 0) {
                    // Its first character that does not come back: the text
                    // before it does, and with it does not.
                    const std::size_t at = library.result.first_inexact;
                    ASSERT_LT(at, text.size());
                    EXPECT_EQ(convert(way, code_page.number, text.substr(0, at)).result.exact, 1);
                    EXPECT_EQ(convert(way, code_page.number, text.substr(0, at + library.result.inexact_size))
                                  .result.exact,
                        0);
                }
            }
        }
    }
}

TEST(Library, TellsWhyACharacterDoesNotComeBack)
{
    struct Case {
        Way way;
        unsigned code_page;
        std::string text;
        bitext_inexact why;
        std::size_t at;
        std::size_t size;
    };
    const Case cases[] = {
        {Way::decode, 932, "\x83\x7C\x8C\xA9", BITEXT_EXACT, 4, 0},
        {Way::decode, 932, "ab\x87\x90", BITEXT_INEXACT_BEST_FIT, 2, 2},  // a row-13 code that row 2 has too
        {Way::decode, 932, "\xED\x40", BITEXT_INEXACT_BEST_FIT, 0, 2},    // NEC-selected, FA 5C preferred
        {Way::decode, 932, "a\x85\x40", BITEXT_INEXACT_NO_CODE, 1, 2},    // undefined pair
        {Way::decode, 932, "ab\x81", BITEXT_INEXACT_ILL_FORMED, 2, 1},    // a lead byte at the end
        {Way::decode, 949, "\xB0\xDF\x8C\x63", BITEXT_EXACT, 4, 0},
        {Way::encode, 932, "caf\xC3\xA9", BITEXT_INEXACT_BEST_FIT, 3, 2},  // e
        {Way::encode, 932, "\xC2\xA5", BITEXT_INEXACT_BEST_FIT, 0, 2},     // a backslash
        {Way::encode, 932, "a\xF0\x9F\x98\x80", BITEXT_INEXACT_NO_CODE, 1, 4},
        {Way::encode, 949, "\xEA\xB0\x80\xE3\x81", BITEXT_INEXACT_ILL_FORMED, 3, 2},
        {Way::encode, 949, "\xEA\xB0\x80 \xED\x9E\xA3", BITEXT_EXACT, 7, 0},
        // Far into a long text, beyond its first pieces.
        {Way::encode, 932, repeated("\xE3\x83\x9D", 700) + "\xC3\xA9", BITEXT_INEXACT_BEST_FIT, 2100, 2},
        {Way::decode, 949, repeated("\xB0\xDF", 1000) + "a\x81\x21", BITEXT_INEXACT_NO_CODE, 2001, 2},
    };
    for (const Case& c : cases) {
        const Converted out = convert(c.way, c.code_page, c.text);
        EXPECT_EQ(out.status, BITEXT_OK) << hex_dump(c.text);
        EXPECT_EQ(out.result.why, c.why) << hex_dump(c.text);
        EXPECT_EQ(out.result.first_inexact, c.at) << hex_dump(c.text);
        EXPECT_EQ(out.result.inexact_size, c.size) << hex_dump(c.text);
    }
}

TEST(Library, ReplacesOrStopsAtWhatDoesNotComeBack)
{
    struct Case {
        Way way;
        std::string text;
        unsigned flags;
        bitext_status status;
        std::string out;
    };
    const Case cases[] = {
        {Way::encode, "caf\xC3\xA9!", BITEXT_BEST_FIT, BITEXT_OK, "cafe!"},
        {Way::encode, "caf\xC3\xA9!", BITEXT_REPLACE, BITEXT_OK, "caf?!"},
        {Way::encode, "caf\xC3\xA9!", BITEXT_STRICT, BITEXT_ERROR_INEXACT, "caf"},
        {Way::encode, "\xE3\x83\x9D|\xE3\x83\x9D", BITEXT_STRICT, BITEXT_OK, "\x83\x7C|\x83\x7C"},
        {Way::decode, "a\x85\x40z", BITEXT_REPLACE, BITEXT_OK, "a\xEF\xBF\xBDz"},
        {Way::decode, "a\x87\x90z", BITEXT_STRICT, BITEXT_ERROR_INEXACT, "a"},
        {Way::decode, "a\x87\x90z", BITEXT_BEST_FIT, BITEXT_OK, "a\xE2\x89\x92z"},
        // NULs convert to NULs, and a lead byte before one is alone.
        {Way::decode, std::string("a\0\x8C\xA9\0", 5), BITEXT_BEST_FIT, BITEXT_OK,
            std::string("a\0\xE8\xA6\x8B\0", 6)},
        {Way::decode, std::string("\x81\0b", 3), BITEXT_BEST_FIT, BITEXT_OK,
            std::string("\xE3\x83\xBB\0b", 5)},
        {Way::encode, std::string("a\0\xC3\xA9", 4), BITEXT_REPLACE, BITEXT_OK, std::string("a\0?", 3)},
        {Way::encode, "", BITEXT_STRICT, BITEXT_OK, ""},
    };
    for (const Case& c : cases) {
        const Converted out = convert(c.way, 932, c.text, c.flags);
        EXPECT_EQ(out.status, c.status) << hex_dump(c.text) << " " << c.flags;
        EXPECT_EQ(out.text, c.out) << hex_dump(c.text) << " " << c.flags;
    }
}

TEST(Library, AsksForRoomAndRefusesWhatItDoesNotKnow)
{
    const std::string text = "\xE3\x83\x9D\xE3\x83\x9D";  // two kana: four bytes
    bitext_conversion result{};
    char out[8];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(bitext_encode(932, text.data(), text.size(), out, 3, 0, &result), BITEXT_ERROR_ROOM);
    EXPECT_EQ(result.size, 4u);
    EXPECT_EQ(out[3], 'x');
    EXPECT_EQ(bitext_encode(932, text.data(), text.size(), out, 4, 0, &result), BITEXT_OK);
    EXPECT_EQ(bitext_encode(936, text.data(), text.size(), out, 8, 0, &result), BITEXT_ERROR_CODE_PAGE);
    EXPECT_EQ(bitext_encode(932, text.data(), text.size(), nullptr, 8, 0, &result), BITEXT_ERROR_ARGUMENT);
    EXPECT_EQ(bitext_encode(932, text.data(), text.size(), out, 8, BITEXT_REPLACE | BITEXT_STRICT, &result),
        BITEXT_ERROR_ARGUMENT);
    EXPECT_EQ(bitext_encode(932, text.data(), text.size(), out, 8, 8, &result), BITEXT_ERROR_ARGUMENT);
    EXPECT_EQ(bitext_has_code_page(949), 1);
    EXPECT_EQ(bitext_has_code_page(936), 0);
    EXPECT_STREQ(bitext_version_string(), BITEXT_VERSION_STRING);
    EXPECT_EQ(bitext_version(), BITEXT_VERSION);
}

TEST(Library, FindsLayoutsByTheirSize)
{
    std::size_t sizes[8] = {};
    ASSERT_EQ(bitext_layout_sizes(sizes, 8), layout_count);
    for (std::size_t k = 0; k < layout_count; ++k) {
        bitext_layout_info info{};
        ASSERT_EQ(bitext_layout(sizes[k], &info), BITEXT_OK);
        const RecordLayout& layout = record_layouts[k];
        EXPECT_EQ(info.record_size, layout.record_size);
        for (std::size_t f = 0; f < field_count; ++f) {
            EXPECT_EQ(info.fields[f].offset, layout.fields[f].offset);
            EXPECT_EQ(info.fields[f].width, layout.fields[f].width);
            EXPECT_EQ(info.fields[f].code_page, layout.fields[f].code_page);
            EXPECT_STREQ(info.fields[f].name_text, field_name_text(layout.fields[f].name));
        }
    }
    bitext_layout_info info{};
    EXPECT_EQ(bitext_layout(111, &info), BITEXT_ERROR_LAYOUT);
}

TEST(Library, ListsItsCodePagesAndTheirLeadBytes)
{
    unsigned numbers[8] = {};
    ASSERT_EQ(bitext_code_pages(numbers, 8), code_page_count);
    for (std::size_t k = 0; k < code_page_count; ++k) {
        EXPECT_EQ(numbers[k], code_pages[k].number);
        for (unsigned byte = 0; byte < 256; ++byte)
            EXPECT_EQ(bitext_is_lead_byte(numbers[k], static_cast<unsigned char>(byte)) == 1,
                code_pages[k].table->lead_span[byte] != 0)
                << numbers[k] << ": " << byte;
    }
    EXPECT_EQ(bitext_is_lead_byte(932, 0x81), 1);
    EXPECT_EQ(bitext_is_lead_byte(932, 0xA1), 0);  // half-width katakana
    EXPECT_EQ(bitext_is_lead_byte(936, 0x81), 0);
}

// What a run of the library gave: its output, its report lines as the
// tool writes them, and its items.
struct LibraryRun {
    bitext_status status = BITEXT_OK;
    std::string output;
    std::string error;  // the items' messages, each with a line end
    std::vector<bitext_report_item> items;
    std::vector<std::string> messages;
    bitext_run_result result{};
};

int append_output(void* context, const void* bytes, std::size_t size)
{
    static_cast<LibraryRun*>(context)->output.append(static_cast<const char*>(bytes), size);
    return 0;
}

void keep_item(void* context, const bitext_report_item* item)
{
    auto& run = *static_cast<LibraryRun*>(context);
    EXPECT_EQ(std::strlen(item->message), item->message_size);
    run.error += std::string(item->message, item->message_size) + "\n";
    run.items.push_back(*item);
    run.messages.emplace_back(item->message, item->message_size);
    run.items.back().message = nullptr;  // valid during the call only
}

LibraryRun run_library(
    ToolRole role, const RecordLayout& layout, const std::string& input, unsigned flags = 0)
{
    LibraryRun run;
    const bitext_run options{flags, keep_item, &run};
    run.status = role == ToolRole::dump ? bitext_dump_table(layout.record_size, input.data(), input.size(),
                                              append_output, &run, &options, &run.result)
                                        : bitext_pack_text(layout.record_size, input.data(), input.size(),
                                              append_output, &run, &options, &run.result);
    return run;
}

// Inputs whose runs show the report: losses, notes, a refusal.
std::vector<std::string> inputs_for(ToolRole role, const RecordLayout& layout)
{
    const std::string sample = read_file(sample_path(layout, role == ToolRole::dump ? ".bin" : ".txt"));
    if (role == ToolRole::dump) {
        std::string lossy = empty_record(layout, 7);
        set_field(lossy, layout, FieldName::ja_text, "\x87\x90");
        std::string text_of_other = sample + sample.substr(0, 13);  // a piece of a record left
        return {sample, lossy + sample, text_of_other, "", "|0|abc|"};
    }
    const std::string long_line = "|1|" + repeated("\xE3\x83\x9D", 40) + "|\xEA\xB0\x80|ab|c|\r\n";
    const std::string typed_bar = "|0|a|b|c|d|e|\r\n|1|x|y|z|w|\r\n";
    const std::string utf16 = std::string("\xFF\xFE|\0"
                                          "0\0|\0",
        8);
    return {sample, long_line + sample, typed_bar, utf16, "", "no line here\r\n", "|0|caf\xC3\xA9|"};
}

TEST(Library, RunsATableAsTheToolDoes)
{
    for (const Tool& tool : all_tools) {
        for (const std::string& input : inputs_for(tool.role, *tool.layout)) {
            for (const bool check : {false, true}) {
                RunOptions options;
                if (check)
                    options.arguments = {"--check"};
                const ToolRun expected = run_tool(tool.path(), input, options);
                const LibraryRun got = run_library(tool.role, *tool.layout, input, check ? BITEXT_CHECK : 0);
                EXPECT_EQ(got.output, expected.output) << tool_name(tool) << ": " << hex_dump(input);
                EXPECT_EQ(got.error, expected.error) << tool_name(tool) << ": " << hex_dump(input);
                EXPECT_EQ(got.result.exit_status, expected.status)
                    << tool_name(tool) << ": " << hex_dump(input);
                EXPECT_EQ(got.status == BITEXT_ERROR_REFUSED, got.result.refused == 1);
            }
        }
    }
}

TEST(Library, ReportItemsSayWhatTheySpeakOf)
{
    const std::string line = "|1|caf\xC3\xA9|\xEA\xB0\x80|ab|c|\r\n|0|a|b|c|d|e|\r\n|1|x|y|z|w|\r\n";
    const LibraryRun run = run_library(ToolRole::pack, Layout110, line);
    ASSERT_GE(run.items.size(), 3u);
    const bitext_report_item& loss = run.items[0];
    EXPECT_EQ(loss.kind, BITEXT_ITEM_LOSS) << run.error;
    EXPECT_EQ(loss.line, 1u);
    EXPECT_EQ(loss.record, 0u);
    EXPECT_EQ(loss.field, BITEXT_FIELD_JA_TEXT);
    EXPECT_EQ(loss.cause, BITEXT_CAUSE_LANGUAGE_COLUMNS);
    const auto note = std::find_if(run.items.begin(), run.items.end(),
        [](const bitext_report_item& item) { return item.kind == BITEXT_ITEM_NOTE; });
    ASSERT_NE(note, run.items.end()) << run.error;
    EXPECT_EQ(note->line, 2u);
    EXPECT_EQ(run.items.back().kind, BITEXT_ITEM_SUMMARY);
    EXPECT_EQ(run.items.back().record, BITEXT_NO_RECORD);
    EXPECT_EQ(run.result.records, 4u);  // the line of seven columns gives two records out of step
    EXPECT_EQ(run.result.records_reported, 3u);

    const LibraryRun refused = run_library(ToolRole::pack, Layout110,
        std::string("\xFF\xFE|\0"
                    "0\0|\0",
            8));
    EXPECT_EQ(refused.status, BITEXT_ERROR_REFUSED);
    ASSERT_EQ(refused.items.size(), 1u);
    EXPECT_EQ(refused.items[0].kind, BITEXT_ITEM_NOTICE);
    EXPECT_EQ(refused.output, "");
}

// A source that gives its bytes a few at a time, and may fail.
struct Trickle {
    const std::string& bytes;
    std::size_t at = 0;
    std::size_t step;
    std::size_t fail_at = std::string::npos;
};

long trickle(void* context, void* buffer, std::size_t capacity)
{
    Trickle& source = *static_cast<Trickle*>(context);
    if (source.at >= source.fail_at)
        return -1;
    const std::size_t count = std::min({capacity, source.step, source.bytes.size() - source.at});
    std::memcpy(buffer, source.bytes.data() + source.at, count);
    source.at += count;
    return static_cast<long>(count);
}

int refuse_output(void* /*context*/, const void* /*bytes*/, std::size_t /*size*/)
{
    return 1;
}

TEST(Library, ReadsAndWritesThroughFunctions)
{
    for (const Tool& tool : all_tools) {
        const std::string input = inputs_for(tool.role, *tool.layout)[1];
        const LibraryRun whole = run_library(tool.role, *tool.layout, input);
        for (const std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
            Trickle source{input, 0, step};
            LibraryRun got;
            const bitext_run options{0, keep_item, &got};
            const auto stream = tool.role == ToolRole::dump ? bitext_dump_stream : bitext_pack_stream;
            got.status = stream(
                tool.layout->record_size, trickle, &source, append_output, &got, &options, &got.result);
            EXPECT_EQ(got.status, BITEXT_OK);
            EXPECT_EQ(got.output, whole.output) << tool_name(tool) << " in pieces of " << step;
            EXPECT_EQ(got.error, whole.error) << tool_name(tool) << " in pieces of " << step;
        }
        Trickle failing{input, 0, 16, 32};
        bitext_run_result result{};
        EXPECT_EQ((tool.role == ToolRole::dump ? bitext_dump_stream : bitext_pack_stream)(
                      tool.layout->record_size, trickle, &failing, nullptr, nullptr, nullptr, &result),
            BITEXT_ERROR_READ);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(
            (tool.role == ToolRole::dump ? bitext_dump_table : bitext_pack_text)(tool.layout->record_size,
                input.data(), input.size(), refuse_output, nullptr, nullptr, &result),
            BITEXT_ERROR_WRITE);
        EXPECT_EQ(result.exit_status, 1);
    }
    EXPECT_EQ(bitext_pack_text(111, "", 0, nullptr, nullptr, nullptr, nullptr), BITEXT_ERROR_LAYOUT);
}

TEST(Library, DumpsARecordAndPacksALine)
{
    for (const RecordLayout& layout : record_layouts) {
        const std::string table = read_file(sample_path(layout, ".bin"));
        const std::string text = read_file(sample_path(layout, ".txt"));
        const std::vector<std::string> lines = lines_of(text.substr(bom.size()));
        ASSERT_EQ(lines.size() * layout.record_size, table.size());
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const std::string record = table.substr(k * layout.record_size, layout.record_size);
            char line[2048];
            std::size_t size = 0;
            int exact = 0;
            ASSERT_EQ(bitext_dump_record(
                          layout.record_size, record.data(), line, sizeof line, &size, nullptr, &exact),
                BITEXT_OK);
            EXPECT_EQ(std::string(line, size), lines[k] + "\n");  // lines_of keeps the CR
            EXPECT_EQ(exact, 1);
            std::string packed(layout.record_size, '\xCC');
            ASSERT_EQ(bitext_pack_line(layout.record_size, lines[k].data(), lines[k].size(), packed.data(),
                          nullptr, &exact),
                BITEXT_OK);
            EXPECT_EQ(packed, record) << lines[k];
            EXPECT_EQ(exact, 1);
            EXPECT_EQ(
                bitext_dump_record(layout.record_size, record.data(), line, size - 1, &size, nullptr, &exact),
                BITEXT_ERROR_ROOM);
        }
        // A line that does not come back, with its report; two lines are
        // no one line.
        LibraryRun run;
        const bitext_run options{0, keep_item, &run};
        std::string packed(layout.record_size, '\0');
        int exact = 1;
        const std::string lossy = "|1|caf\xC3\xA9|x|y|z|";
        ASSERT_EQ(
            bitext_pack_line(layout.record_size, lossy.data(), lossy.size(), packed.data(), &options, &exact),
            BITEXT_OK);
        EXPECT_EQ(exact, 0);
        ASSERT_EQ(run.items.size(), 1u) << run.error;
        EXPECT_EQ(run.items[0].kind, BITEXT_ITEM_LOSS);
        const std::string two = lines[0] + "\n" + lines[1] + "\n";
        EXPECT_EQ(
            bitext_pack_line(layout.record_size, two.data(), two.size(), packed.data(), nullptr, &exact),
            BITEXT_ERROR_ARGUMENT);
    }
}

TEST(Library, GivesTheSameFromManyThreads)
{
    const std::string sample = read_file(sample_path(Layout110, ".txt"));
    const LibraryRun alone = run_library(ToolRole::pack, Layout110, sample);
    Random random{20270103};
    std::vector<std::string> texts;
    texts.reserve(200);
    for (int k = 0; k < 200; ++k)
        texts.push_back(random_text(random, Way::encode, random.below(200)));
    std::vector<std::string> expected;
    expected.reserve(texts.size());
    for (const std::string& text : texts)
        expected.push_back(convert(Way::encode, 949, text).text);
    std::vector<int> same(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < same.size(); ++t) {
        threads.emplace_back([&, t] {
            bool all = true;
            for (int round = 0; round < 20; ++round) {
                const LibraryRun run = run_library(ToolRole::pack, Layout110, sample);
                all = all && run.output == alone.output && run.error == alone.error;
                for (std::size_t k = 0; k < texts.size(); ++k) {
                    char out[1024];
                    bitext_conversion result{};
                    all = all &&
                        bitext_encode(949, texts[k].data(), texts[k].size(), out, sizeof out, 0, &result) ==
                            BITEXT_OK &&
                        std::string(out, result.size) == expected[k];
                }
            }
            same[t] = all ? 1 : 0;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(same, std::vector<int>(same.size(), 1));
}

}  // namespace
}  // namespace bitext::testing
