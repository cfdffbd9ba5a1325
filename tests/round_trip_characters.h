// The characters of a code page that a table may hold and still read back
// unchanged: shared by the round-trip tests and the round-trip fuzz target.
#ifndef BITEXT_TESTS_ROUND_TRIP_CHARACTERS_H
#define BITEXT_TESTS_ROUND_TRIP_CHARACTERS_H

#include <string>
#include <vector>

#include "codepage/codepage.h"

namespace bitext::testing {

// The characters of a code page, as its bytes, that decode into one UTF-16
// unit other than '|' and encode back into the same bytes.
inline std::vector<std::string> find_round_trip_characters(unsigned code_page)
{
    std::vector<std::string> found;
    const auto try_bytes = [&](const std::string& candidate) {
        char16_t unit[2];
        char back[4];
        const int units = multi_byte_to_wide_char(
            code_page, 0, candidate.data(), static_cast<int>(candidate.size()), unit, 2);
        if (units != 1 || unit[0] == u'|')
            return;
        const int length = wide_char_to_multi_byte(code_page, 0, unit, 1, back, 4);
        if (length > 0 && std::string(back, static_cast<std::size_t>(length)) == candidate)
            found.push_back(candidate);
    };
    for (int first = 1; first < 256; ++first) {
        try_bytes(std::string(1, static_cast<char>(first)));
        for (int second = 1; second < 256; ++second)
            try_bytes(std::string{static_cast<char>(first), static_cast<char>(second)});
    }
    return found;
}

}  // namespace bitext::testing

#endif
