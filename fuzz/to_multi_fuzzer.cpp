// wide_char_to_multi_byte for every code page of the registry and 65001 at
// arbitrary capacities (conversion_properties.h); the text is UTF-16, two
// bytes a unit, low byte first. Also: the whole conversion is the
// conversions of its characters one by one, put together (which is where its
// characters end); a NUL-terminated conversion is the one of the text
// through its first NUL; and UTF-16 without lone surrogates decodes back
// from UTF-8 unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion_properties.h"

using namespace bitext;
using namespace bitext::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ConversionRequest request{};
    if (!read_request(data, size, request))
        return 0;
    std::vector<char16_t> text;
    for (std::size_t i = 0; i + 1 < request.text_size; i += 2)
        text.push_back(static_cast<char16_t>(request.text[i] | request.text[i + 1] << 8));
    if (request.terminated)
        text.push_back(u'\0');
    if (text.empty())
        return 0;
    const std::size_t converted = request.terminated
        ? static_cast<std::size_t>(std::find(text.begin(), text.end(), u'\0') - text.begin()) + 1
        : text.size();
    const std::vector<char16_t> input(text.begin(), text.begin() + static_cast<long>(converted));

    // The characters one by one, and where each ends in the whole conversion.
    std::vector<char> pieces;
    std::vector<bool> ends(1, true);
    bool lone_surrogate = false;
    for (std::size_t i = 0; i < input.size();) {
        const std::size_t length = character_length(input, i, request.code_page);
        lone_surrogate =
            lone_surrogate || (length == 1 && (is_high_surrogate(input[i]) || is_low_surrogate(input[i])));
        const std::vector<char> piece = encode(request.code_page, input.data() + i, length);
        pieces.insert(pieces.end(), piece.begin(), piece.end());
        ends.resize(pieces.size() + 1, false);
        ends[pieces.size()] = true;
        i += length;
    }
    const auto boundary = [&ends](const std::vector<char>&, int i) {
        return static_cast<std::size_t>(i) < ends.size() && ends[static_cast<std::size_t>(i)];
    };
    const int length = request.terminated ? -1 : static_cast<int>(text.size());
    const std::vector<char> bytes = check_capacity_contract<char16_t, char>(
        wide_char_to_multi_byte, request.code_page, text.data(), length, request, boundary);
    require(bytes == pieces, "the whole conversion is not its characters' conversions put together");
    if (request.code_page == code_page_utf8 && !lone_surrogate)
        require(decode(request.code_page, bytes.data(), bytes.size()) == input,
            "UTF-16 without lone surrogates did not come back from UTF-8");
    check_round_trip_of_mapped_text(input, request.code_page);
    return 0;
}
