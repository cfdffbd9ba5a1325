// Dump then pack on random tables within the read-back limits: every
// record must come back byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codepage/codepage.h"
#include "layouts/record_layout.h"
#include "test_support.h"
#include "tests/random_records.h"
#include "tests/sound_fields.h"

namespace bitext {
namespace {

using testing::run_tool;

struct Tools {
    std::string dump;
    std::string pack;
    const RecordLayout* layout;
};

// Choices from a seeded generator, for RecordMaker.
class SeededChoices {
public:
    explicit SeededChoices(unsigned seed)
        : random_(seed)
    {
    }
    // Both ends are included, so pick(0, 9) has ten outcomes; low must not exceed high. Each call
    // advances random_, so the order of calls decides the values.
    unsigned pick(unsigned low, unsigned high)
    {
        return std::uniform_int_distribution<unsigned>(low, high)(random_);
    }

private:
    std::mt19937 random_;
};

TEST(RoundTrip, RandomTablesComeBackByteForByte)
{
    for (const Tools& tools : {Tools{testing::dump110.path(), testing::pack110.path(), &Layout110},
             Tools{testing::dump170.path(), testing::pack170.path(), &Layout170}}) {
        SCOPED_TRACE(tools.dump);
        SeededChoices choices(20261222u + static_cast<unsigned>(tools.layout->record_size));
        testing::RecordMaker<SeededChoices> table(choices);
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
    const testing::ToolRun dumped = run_tool(testing::dump170.path(), stream);
    const testing::ToolRun packed = run_tool(testing::pack170.path(), dumped.output);
    EXPECT_BYTES(stream, packed.output);
}

}  // namespace
}  // namespace bitext

namespace bitext {
namespace {

::testing::AssertionResult language_field_is_sound(const std::string& field, unsigned code_page)
{
    // A null result means no fault; otherwise the text becomes the message that EXPECT_TRUE
    // prints.
    const char* const fault = testing::fault_of_language_field(field, code_page);
    if (fault != nullptr)
        return ::testing::AssertionFailure() << fault;
    return ::testing::AssertionSuccess();
}

std::string random_text(std::mt19937& random, std::size_t length)
{
    // Mostly separators, line ends and UTF-8 pieces, so that every rule of
    // the reader is exercised on ill-formed input; opening with a separator,
    // as every text does that pack reads rather than refuses.
    static const std::vector<std::string> pieces = {"|", "|", "|", "\r", "\n", "\r\n", std::string(1, '\0'),
        "\x1a", "a", "0", "1", "見", "똠", "ｶ", "😀", "\xe3\x81", "\x80", "\xff", "abcdefghijklmnopqrstuvwxyz",
        "見本見本見本見本見本見本見本見本見本見本見本見本見本見本"};
    std::string text = "|";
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
            const testing::ToolRun run = run_tool(tool.path(), random_text(random, 5000));
            ASSERT_EQ(run.status, 0);
            ASSERT_EQ(run.output.size() % layout.record_size, 0u);
            for (std::size_t at = 0; at < run.output.size(); at += layout.record_size) {
                for (const FieldSpec& field : layout.fields) {
                    if (field.kind != FieldKind::code_page_text)
                        continue;
                    EXPECT_TRUE(language_field_is_sound(
                        run.output.substr(at + field.offset, field.width), field.code_page))
                        << tool.path() << ", record at " << at << ":\n"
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
        const testing::ToolRun run = run_tool(tool.path(), records);
        ASSERT_EQ(run.status, 0);
        ASSERT_EQ(run.output.compare(0, 3, testing::bom), 0);
        EXPECT_EQ(run.output.find('\0'), std::string::npos) << tool.path() << ": the text holds a NUL";
        for (std::size_t lf = run.output.find('\n'); lf != std::string::npos;
             lf = run.output.find('\n', lf + 1))
            ASSERT_TRUE(lf > 0 && run.output[lf - 1] == '\r')
                << tool.path() << ": an LF without CR at " << lf;
        EXPECT_EQ(run.output.size() - run.output.rfind("|\r\n"), 3u) << "the text ends with a line end";
    }
}

}  // namespace
}  // namespace bitext
