// Records within the read-back limits, made from a stream of choices: the
// round-trip tests draw them from a seeded generator, the round-trip fuzz
// target from its input. Within the limits a record has flag 0 or 1, zero
// bytes after each text's NUL, no '|' anywhere, and language texts of
// round-trip characters that leave room for the NUL.
#ifndef BITEXT_TESTS_RANDOM_RECORDS_H
#define BITEXT_TESTS_RANDOM_RECORDS_H

#include <string>
#include <vector>

#include "codepage/codepage.h"
#include "layouts/record_layout.h"
#include "tests/round_trip_characters.h"

namespace bitext::testing {

// The round-trip characters of the two code pages, found once.
inline const std::vector<std::string>& round_trip_characters(unsigned code_page)
{
    static const std::vector<std::string> japanese = find_round_trip_characters(code_page_japanese);
    static const std::vector<std::string> korean = find_round_trip_characters(code_page_korean);
    return code_page == code_page_japanese ? japanese : korean;
}

// `Choices` gives `unsigned pick(unsigned low, unsigned high)`, a number
// from low to high, both included.
template <typename Choices>
class RecordMaker {
public:
    explicit RecordMaker(Choices& choices)
        : choices_(choices)
    {
    }

    std::string record(const RecordLayout& layout)
    {
        std::string result(layout.record_size, '\0');
        result[0] = static_cast<char>(choices_.pick(0, 1));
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
    // Up to width - 1 bytes of whole characters; some Japanese texts are
    // runs of half-width katakana, three bytes of UTF-8 each.
    std::string language_text(const FieldSpec& field)
    {
        const std::size_t limit = field.width - 1;
        const std::size_t target = choices_.pick(0, static_cast<unsigned>(limit));
        const bool katakana_run = field.code_page == code_page_japanese && choices_.pick(0, 3) == 0;
        const std::vector<std::string>& pool = round_trip_characters(field.code_page);
        std::string text;
        while (text.size() < target) {
            const std::string next = katakana_run
                ? std::string(1, static_cast<char>(choices_.pick(0xA1, 0xDF)))
                : pool[choices_.pick(0, static_cast<unsigned>(pool.size()) - 1)];
            if (text.size() + next.size() > limit)
                break;
            text += next;
        }
        return text;
    }

    // Any bytes but 0 and '|' (taken as '!'), of any length up to the whole
    // field, with line ends, 0x1A and '%' more often than by chance.
    std::string raw_text(const FieldSpec& field)
    {
        const auto width = static_cast<unsigned>(field.width);
        const unsigned length = choices_.pick(0, 3) == 0 ? width : choices_.pick(0, width);
        std::string text;
        for (unsigned i = 0; i < length; ++i) {
            unsigned byte = choices_.pick(1, 255);
            if (choices_.pick(0, 7) == 0)
                byte = static_cast<unsigned char>("\r\n\x1a%"[choices_.pick(0, 3)]);
            text.push_back(static_cast<char>(byte == '|' ? '!' : byte));
        }
        return text;
    }

    Choices& choices_;
};

}  // namespace bitext::testing

#endif
