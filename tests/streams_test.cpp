// The buffered streams, in process, on pipes whose writes decide where each
// read from the system ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dump/dump_records.h"
#include "pack/text_input.h"
#include "streams/byte_streams.h"
#include "test_support.h"

namespace bitext {
namespace {

using testing::bytes;

// A pipe whose write end the test feeds piece by piece.
struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(ends), 0); }
    ~Pipe()
    {
        close_writer();
        if (ends[0] >= 0)
            close(ends[0]);
    }
    void write_piece(const std::string& piece)
    {
        ASSERT_EQ(write(ends[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    }
    void close_writer()
    {
        if (ends[1] >= 0)
            close(ends[1]);
        ends[1] = -1;
    }
};

// Reads that would wait fail at once (EAGAIN), so a reader that wants more
// than the test has written fails the test instead of hanging it.
std::unique_ptr<TextInput> input_from(const Pipe& source, bool console = false)
{
    fcntl(source.ends[0], F_SETFL, fcntl(source.ends[0], F_GETFL) | O_NONBLOCK);
    auto input = std::make_unique<TextInput>();
    input->fd = source.ends[0];
    input->console = console;
    return input;
}

// Every byte that next_text_byte yields until the end.
std::string read_text(TextInput& input)
{
    std::string text;
    for (int byte = next_text_byte(input); byte >= 0; byte = next_text_byte(input))
        text.push_back(static_cast<char>(byte));
    return text;
}

TEST(Streams, CrLfIsOneLfAlsoWhenAReadEndsBetweenThem)
{
    Pipe source;
    auto input = input_from(source);
    source.write_piece("a\r");
    ASSERT_TRUE(refill_text(*input));  // this read ends on the CR
    EXPECT_EQ(next_text_byte(*input), 'a');
    source.write_piece("\nb\r");
    source.close_writer();
    EXPECT_EQ(next_text_byte(*input), '\n');
    EXPECT_EQ(next_text_byte(*input), 'b');
    EXPECT_EQ(next_text_byte(*input), '\r');  // a CR at the very end stays
    EXPECT_EQ(next_text_byte(*input), -1);
    EXPECT_EQ(next_text_byte(*input), -1);  // and the end stays the end
}

TEST(Streams, RecordsArriveWholeAcrossShortReads)
{
    Pipe source;
    auto input = input_from(source);
    source.write_piece(std::string(60, 'a'));
    ASSERT_TRUE(refill_text(*input));
    source.write_piece(std::string(50, 'b') + std::string(109, 'c'));
    source.close_writer();
    const unsigned char* record = next_record(*input, 110);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(record), 110), std::string(60, 'a') + std::string(50, 'b'));
    EXPECT_EQ(next_record(*input, 110), nullptr);  // 109 bytes make no record
    EXPECT_EQ(input->error, 0);
}

TEST(Streams, ConsoleEndKeyEndsTheInputOnlyAtALineStart)
{
    struct Case {
        const char* what;
        std::vector<std::string> reads;  // what each read from the console delivers
        std::string expected;
    };
    const std::string key = bytes({0x1A});
    const Case cases[] = {
        {"at the start of the input", {key + "\r\nmore\r\n"}, ""},
        {"at the start of a later line", {"ab\r\n" + key + "\r\nmore\r\n"}, "ab\n"},
        {"inside a line it drops the rest of that line", {"ab" + key + "cd\r\nef\r\n"}, "abef\n"},
        {"first in a read that follows a line end", {"ab\r\n", key + "more"}, "ab\n"},
        {"first in a read that follows the middle of a line", {"ab", key + "cd\r\nef\r\n"}, "abef\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pipe source;
        auto input = input_from(source, true);
        std::string text;
        for (const std::string& piece : c.reads) {
            // Each piece is typed only once the one before it has been read.
            source.write_piece(piece);
            do {
                const int byte = next_text_byte(*input);
                if (byte < 0)
                    break;
                text.push_back(static_cast<char>(byte));
            } while (input->position < input->end);
        }
        source.close_writer();
        text += read_text(*input);
        EXPECT_BYTES(c.expected, text);
    }
}

TEST(Streams, OutsideAConsole0x1AIsData)
{
    Pipe source;
    auto input = input_from(source);
    source.write_piece(bytes({0x1A, 'a', 0x1A}) + "\r\n");
    source.close_writer();
    EXPECT_BYTES(bytes({0x1A, 'a', 0x1A, '\n'}), read_text(*input));
}

TEST(Streams, OutputTurnsEveryLfIntoCrLfAndKeepsCr)
{
    Pipe sink;
    auto output = std::make_unique<ByteOutput>();
    output->fd = sink.ends[1];
    const std::string text = "a\nb\r\nc\r";
    unsigned char* const room = output_room(*output, 2 * text.size());
    std::copy(text.begin(), text.end(), room);
    commit_line_text(*output, room, text.size());
    put_bytes(*output, "\n", 1);  // raw bytes are not translated
    ASSERT_TRUE(flush(*output));
    sink.close_writer();
    char got[64];
    const ssize_t length = read(sink.ends[0], got, sizeof got);
    EXPECT_BYTES(std::string("a\r\nb\r\r\nc\r\n"), std::string(got, static_cast<std::size_t>(length)));
}

// An input over bytes in memory, used once, ended and counted, then
// started again over other bytes: it reads those from the start as a new
// input does, with nothing of the first reading left, across more reads
// than one buffer holds.
TEST(Streams, InputOverBytesStartsAfreshEachTime)
{
    auto input = std::make_unique<TextInput>();
    const std::string first = "a\r\nb\n|";
    start_text_over_bytes(*input, {reinterpret_cast<const unsigned char*>(first.data()), first.size()});
    EXPECT_TRUE(skip_to_separator(*input));
    input->line_feeds_read = 2;  // as pack's readers count them
    EXPECT_FALSE(skip_to_separator(*input));
    ASSERT_TRUE(input->at_end);

    std::string second(input_buffer_size + 1000, 'x');
    second += "\r\n";
    start_text_over_bytes(*input, {reinterpret_cast<const unsigned char*>(second.data()), second.size()});
    EXPECT_FALSE(input->at_end);
    EXPECT_EQ(input->error, 0);
    EXPECT_EQ(current_line(*input), 1u);
    std::string expected = second;
    expected.replace(expected.size() - 2, 2, "\n");
    EXPECT_EQ(read_text(*input), expected);
    EXPECT_TRUE(input->at_end);
}

}  // namespace
}  // namespace bitext
