// Dump then pack, and dump, pack and dump again, on random tables within
// the read-back limits: every record and every text must come back byte
// for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codepage/codepage.h"
#include "layouts/record_layout.h"
#include "round_trip_characters.h"
#include "test_support.h"

namespace bitext {
namespace {

using testing::run_tool;

struct Tools {
    const char* dump;
    const char* pack;
    const RecordLayout* layout;
};

class RandomTable {
public:
    explicit RandomTable(unsigned seed)
        : random_(seed)
    {
    }

    std::string record(const RecordLayout& layout)
    {
        std::string result(layout.record_size, '\0');
        result[0] = static_cast<char>(pick(0, 1));
        for (const FieldSpec& field : layout.fields) {
            std::string value;
            if (field.kind == FieldKind::code_page_text)
                value = language_text(field);
            else if (field.kind == FieldKind::raw_text)
                value = raw_text(field);
            result.replace(field.offset, value.size(), value);
        }
        return result;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    const std::vector<std::string>& characters(unsigned code_page)
    {
        static const std::vector<std::string> japanese =
            testing::find_round_trip_characters(code_page_japanese);
        static const std::vector<std::string> korean = testing::find_round_trip_characters(code_page_korean);
        return code_page == code_page_japanese ? japanese : korean;
    }

    // Up to width - 1 bytes of whole characters; some texts are runs of
    // half-width katakana, three bytes of UTF-8 each.
    std::string language_text(const FieldSpec& field)
    {
        const std::size_t limit = field.width - 1;
        const std::size_t target = static_cast<std::size_t>(pick(0, static_cast<int>(limit)));
        const bool katakana_run = field.code_page == code_page_japanese && pick(0, 3) == 0;
        const std::vector<std::string>& pool = characters(field.code_page);
        std::string text;
        while (text.size() < target) {
            const std::string next = katakana_run
                ? std::string(1, static_cast<char>(pick(0xA1, 0xDF)))
                : pool[static_cast<std::size_t>(pick(0, static_cast<int>(pool.size()) - 1))];
            if (text.size() + next.size() > limit)
                break;
            text += next;
        }
        return text;
    }

    // Any bytes but 0 and '|', of any length up to the whole field.
    std::string raw_text(const FieldSpec& field)
    {
        const int length =
            pick(0, 3) == 0 ? static_cast<int>(field.width) : pick(0, static_cast<int>(field.width));
        std::string text;
        for (int i = 0; i < length; ++i) {
            int byte = pick(1, 255);
            if (pick(0, 7) == 0)
                byte = static_cast<unsigned char>("\r\n\x1a%"[pick(0, 3)]);
            text.push_back(static_cast<char>(byte == '|' ? '!' : byte));
        }
        return text;
    }

    std::mt19937 random_;
};

TEST(RoundTrip, RandomTablesComeBackByteForByte)
{
    for (const Tools& tools : {Tools{BITEXT_DUMP110, BITEXT_PACK110, &Layout110},
             Tools{BITEXT_DUMP170, BITEXT_PACK170, &Layout170}}) {
        SCOPED_TRACE(tools.dump);
        RandomTable table(20261222u + static_cast<unsigned>(tools.layout->record_size));
        std::vector<std::string> records;
        std::string stream;
        for (int i = 0; i < 3000; ++i) {
            records.push_back(table.record(*tools.layout));
            stream += records.back();
        }
        const testing::ToolRun dumped = run_tool(tools.dump, stream);
        ASSERT_EQ(dumped.status, 0);
        const testing::ToolRun packed = run_tool(tools.pack, dumped.output);
        ASSERT_EQ(packed.status, 0);
        ASSERT_EQ(packed.output.size(), stream.size());
        int shown = 0;
        for (std::size_t i = 0; i < records.size() && shown < 5; ++i) {
            const std::string back =
                packed.output.substr(i * tools.layout->record_size, tools.layout->record_size);
            if (back != records[i]) {
                ++shown;
                ADD_FAILURE() << "record " << i << " differs\nexpected:\n"
                              << testing::hex_dump(records[i]) << "actual:\n"
                              << testing::hex_dump(back);
            }
        }
        const testing::ToolRun dumped_again = run_tool(tools.dump, packed.output);
        EXPECT_TRUE(dumped_again.output == dumped.output) << "the text changed after pack and dump";
    }
}

TEST(RoundTrip, LongestTextsOfEachKindComeBack)
{
    // Texts at the limit of every field: 50 half-width katakana (150 bytes
    // of UTF-8) in a 170-byte record's ja_text, 25 double-byte Hangul, and
    // both raw fields full with no NUL.
    std::string record(Layout170.record_size, '\0');
    record[0] = 1;
    auto put = [&](FieldName name, const std::string& value) {
        record.replace(field_named(Layout170, name).offset, value.size(), value);
    };
    put(FieldName::ja_text, std::string(50, '\xB1'));
    std::string hangul;
    for (int i = 0; i < 25; ++i)
        hangul += "\x8C\x63";  // outside KS X 1001
    put(FieldName::ko_text, hangul);
    put(FieldName::short_text, "12345");
    put(FieldName::long_text, std::string(62, 'q'));
    const std::string stream = record + record;
    const testing::ToolRun dumped = run_tool(BITEXT_DUMP170, stream);
    const testing::ToolRun packed = run_tool(BITEXT_PACK170, dumped.output);
    EXPECT_BYTES(stream, packed.output);
}

}  // namespace
}  // namespace bitext

namespace bitext {
namespace {

// Whether `field` ends in a NUL, holds only zero bytes after its text, and
// its text ends on a character boundary of its code page.
::testing::AssertionResult language_field_is_sound(const std::string& field, unsigned code_page)
{
    if (field.back() != '\0')
        return ::testing::AssertionFailure() << "the last byte is not 0";
    const std::size_t end = field.find('\0');
    if (field.find_first_not_of('\0', end) != std::string::npos)
        return ::testing::AssertionFailure() << "bytes after the text are not 0";
    // A lead byte takes the next byte whatever it is, so a byte followed by
    // '@' decodes to one character exactly when it is a lead byte.
    for (std::size_t i = 0; i < end;) {
        const char probe[2] = {field[i], '@'};
        char16_t units[2];
        const bool lead = multi_byte_to_wide_char(code_page, 0, probe, 2, units, 2) == 1;
        if (lead && i + 1 >= end)
            return ::testing::AssertionFailure() << "the text ends in half a character";
        i += lead ? 2 : 1;
    }
    return ::testing::AssertionSuccess();
}

std::string random_text(std::mt19937& random, std::size_t length)
{
    // Mostly separators, line ends and UTF-8 pieces, so that every rule of
    // the reader is exercised on ill-formed input.
    static const std::vector<std::string> pieces = {"|", "|", "|", "\r", "\n", "\r\n", std::string(1, '\0'),
        "\x1a", "a", "0", "1", "見", "똠", "ｶ", "😀", "\xe3\x81", "\x80", "\xff", "abcdefghijklmnopqrstuvwxyz",
        "見本見本見本見本見本見本見本見本見本見本見本見本見本見本"};
    std::string text;
    while (text.size() < length)
        text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    return text;
}

TEST(RoundTrip, ArbitraryTextPacksIntoSoundRecords)
{
    std::mt19937 random(7);
    for (const testing::Tool& tool : {testing::pack110, testing::pack170}) {
        const RecordLayout& layout = *tool.layout;
        for (int round = 0; round < 20; ++round) {
            const testing::ToolRun run = run_tool(tool.path, random_text(random, 5000));
            ASSERT_EQ(run.status, 0);
            ASSERT_EQ(run.output.size() % layout.record_size, 0u);
            for (std::size_t at = 0; at < run.output.size(); at += layout.record_size) {
                for (const FieldSpec& field : layout.fields) {
                    if (field.kind != FieldKind::code_page_text)
                        continue;
                    EXPECT_TRUE(language_field_is_sound(
                        run.output.substr(at + field.offset, field.width), field.code_page))
                        << tool.path << ", record at " << at << ":\n"
                        << testing::hex_dump(run.output.substr(at, layout.record_size));
                }
            }
        }
    }
}

TEST(RoundTrip, ArbitraryRecordsDumpIntoCleanText)
{
    std::mt19937 random(11);
    for (const testing::Tool& tool : {testing::dump110, testing::dump170}) {
        std::string records;
        for (std::size_t i = 0; i < 500 * tool.layout->record_size + 17; ++i)
            records.push_back(static_cast<char>(std::uniform_int_distribution<int>(0, 9)(random) == 0
                    ? 0
                    : std::uniform_int_distribution<int>(0, 255)(random)));
        const testing::ToolRun run = run_tool(tool.path, records);
        ASSERT_EQ(run.status, 0);
        ASSERT_EQ(run.output.compare(0, 3, testing::bom), 0);
        EXPECT_EQ(run.output.find('\0'), std::string::npos) << tool.path << ": the text holds a NUL";
        for (std::size_t lf = run.output.find('\n'); lf != std::string::npos;
             lf = run.output.find('\n', lf + 1))
            ASSERT_TRUE(lf > 0 && run.output[lf - 1] == '\r') << tool.path << ": an LF without CR at " << lf;
        EXPECT_EQ(run.output.size() - run.output.rfind("|\r\n"), 3u) << "the text ends with a line end";
    }
}

}  // namespace
}  // namespace bitext
