// The byte scanners of scan/: every implementation this processor runs
// gives, for both indexes, the bits that the bytes themselves say, on every
// suffix of the input's range, so that each match position, length and
// alignment occurs, and leaves the word after each index as it was.
//
// Input: bytes 0 and 1 are the two bytes indexed; the rest is the range.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "scan/byte_scan.h"
#include "scan/scan_kernels.h"

namespace {

constexpr std::size_t header_size = 2;
constexpr std::uint64_t canary = 0x5A5A5A5A5A5A5A5Au;

// The index of [begin, end) made a byte at a time, with the canary word
// after it: bit i % 64 of word i / 64 set for each byte i that `matches`.
template <typename Matches>
std::vector<std::uint64_t> expected_index(
    const unsigned char* begin, const unsigned char* end, Matches matches)
{
    const auto length = static_cast<std::size_t>(end - begin);
    std::vector<std::uint64_t> bits(bitext::scan::index_words(length) + 1, 0);
    bits.back() = canary;
    for (std::size_t i = 0; i < length; ++i)
        if (matches(begin[i]))
            bits[i / 64] |= std::uint64_t{1} << (i % 64);
    return bits;
}

// Ends the run when an index of `kernels` is wrong, naming the kernel set.
void require_of(const bitext::scan::ScanKernels& kernels, bool holds, const char* what)
{
    if (!holds)
        bitext::fuzzing::property_failed((std::string(kernels.name) + " kernels: " + what).c_str());
}

// Both indexes of `kernels` on [begin, end), each written into a buffer that
// holds canaries, must be those made a byte at a time, and the canary
// word after each must be left alone.
void require_right_indexes(const bitext::scan::ScanKernels& kernels, const unsigned char* begin,
    const unsigned char* end, unsigned char first, unsigned char second)
{
    const std::vector<std::uint64_t> either =
        expected_index(begin, end, [&](unsigned char byte) { return byte == first || byte == second; });
    const std::vector<std::uint64_t> zeros =
        expected_index(begin, end, [](unsigned char byte) { return byte == 0; });
    std::vector<std::uint64_t> found(either.size(), canary);
    kernels.index_either(begin, end, first, second, found.data());
    require_of(kernels, found == either,
        "index_either gives other bits than the bytes say, or changes the word after the index");
    std::vector<std::uint64_t> found_zeros(either.size(), canary);
    std::vector<std::uint64_t> found_marks(either.size(), canary);
    kernels.index_zeros_and_either(begin, end, first, second, found_zeros.data(), found_marks.data());
    require_of(kernels, found_zeros == zeros,
        "index_zeros_and_either gives other bits for the NULs than the bytes say, or changes the word after "
        "their index");
    require_of(kernels, found_marks == either,
        "index_zeros_and_either gives other bits for the two bytes than they say, or changes the word after "
        "their index");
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
            require_right_indexes(*kernels, range.data() + skip, end, first, second);
    return 0;
}
