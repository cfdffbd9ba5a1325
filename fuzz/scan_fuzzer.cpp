// The byte scanners of scan/: every implementation this processor runs
// gives, for both indexes, what the scalar one gives, on every suffix of
// the input's range, so that each match position, length and alignment
// occurs.
//
// Input: bytes 0 and 1 are the two bytes indexed; the rest is the range.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "scan/byte_scan.h"
#include "scan/scan_kernels.h"

namespace {

constexpr std::size_t header_size = 2;

void require(bool holds)
{
    if (!holds)
        std::abort();
}

// The same results from `kernels` as from the scalar implementation on
// [begin, end).
void require_same(const bitext::scan::ScanKernels& kernels, const unsigned char* begin,
    const unsigned char* end, unsigned char first, unsigned char second)
{
    const bitext::scan::ScanKernels& scalar = bitext::scan::scalar_kernels;
    const auto length = static_cast<std::size_t>(end - begin);
    std::vector<std::uint64_t> expected(bitext::scan::index_words(length) + 1, 0x5A5A5A5A5A5A5A5Au);
    std::vector<std::uint64_t> found(expected);
    scalar.index_either(begin, end, first, second, expected.data());
    kernels.index_either(begin, end, first, second, found.data());
    require(found == expected);  // the word after the index untouched by both
    std::vector<std::uint64_t> expected_zeros(expected.size(), 0x5A5A5A5A5A5A5A5Au);
    std::vector<std::uint64_t> expected_marks(expected_zeros);
    std::vector<std::uint64_t> found_zeros(expected_zeros);
    std::vector<std::uint64_t> found_marks(expected_zeros);
    scalar.index_zeros_and_either(begin, end, first, second, expected_zeros.data(), expected_marks.data());
    kernels.index_zeros_and_either(begin, end, first, second, found_zeros.data(), found_marks.data());
    require(found_zeros == expected_zeros && found_marks == expected_marks);
    require(expected_marks == expected);  // the same marks as index_either's
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < header_size)
        return 0;
    const unsigned char first = data[0];
    const unsigned char second = data[1];
    // A copy of its own size, so that AddressSanitizer sees any read past
    // the range's end.
    const std::vector<unsigned char> range(data + header_size, data + size);
    const unsigned char* const end = range.data() + range.size();
    for (const bitext::scan::ScanKernels* kernels : bitext::scan::supported_kernels())
        for (std::size_t skip = 0; skip <= range.size() && skip < 80; ++skip)
            require_same(*kernels, range.data() + skip, end, first, second);
    return 0;
}
