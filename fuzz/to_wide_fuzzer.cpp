// multi_byte_to_wide_char for every code page of the registry and 65001 at
// arbitrary capacities (conversion_properties.h). Also: a NUL-terminated
// conversion is the one of the text through its first NUL, with the NUL the
// last unit only; no text gives more units than it has bytes; and well-formed
// UTF-8 encodes back into the same bytes.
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
    std::vector<char> text(request.text, request.text + request.text_size);
    if (request.terminated)
        text.push_back('\0');
    if (text.empty())
        return 0;
    // The bytes that are converted: for length -1, those through the NUL.
    const std::size_t converted = request.terminated
        ? static_cast<std::size_t>(std::find(text.begin(), text.end(), '\0') - text.begin()) + 1
        : text.size();
    const int length = request.terminated ? -1 : static_cast<int>(text.size());
    const auto boundary = [](const std::vector<char16_t>& full, int i) {
        const auto at = static_cast<std::size_t>(i);
        return at == 0 || at >= full.size() ||
            !(is_high_surrogate(full[at - 1]) && is_low_surrogate(full[at]));
    };
    std::vector<char16_t> units = check_capacity_contract<char, char16_t>(
        multi_byte_to_wide_char, request.code_page, text.data(), length, request, boundary);
    require(units.size() <= converted, "more units than bytes");
    if (request.terminated) {
        require(units.back() == 0 && std::find(units.begin(), units.end(), u'\0') == units.end() - 1,
            "a NUL-terminated conversion does not end at its one NUL");
        require(decode(request.code_page, text.data(), converted) == units,
            "length -1 and the length through the NUL convert differently");
    }
    if (request.code_page == code_page_utf8 &&
        std::find(units.begin(), units.end(), u'\xFFFD') == units.end()) {
        const std::vector<char> back = encode(request.code_page, units.data(), units.size());
        require(back.size() == converted && std::equal(back.begin(), back.end(), text.begin()),
            "well-formed UTF-8 did not encode back into its bytes");
    }
    check_round_trip_of_mapped_text(units, request.code_page);
    return 0;
}
