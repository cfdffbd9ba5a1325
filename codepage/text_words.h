// Bytes of a text read and written eight (or four) at a time, in the
// machine's order, for the quick conversions' runs of ASCII.
#ifndef BITEXT_CODEPAGE_TEXT_WORDS_H
#define BITEXT_CODEPAGE_TEXT_WORDS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bitext {

inline constexpr std::uint64_t high_bits = 0x8080808080808080u;

inline std::uint64_t load_word(const unsigned char* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

inline void store_word(unsigned char* bytes, std::uint64_t word)
{
    std::memcpy(bytes, &word, sizeof word);
}

inline std::uint32_t load_quarter(const unsigned char* bytes)
{
    std::uint32_t quarter;
    std::memcpy(&quarter, bytes, sizeof quarter);
    return quarter;
}

// How many bytes at the start of `word` (in the machine's order, the
// first byte lowest) are ASCII and no NUL: each such byte plus 7F sets its
// own high bit and carries no further, so the lowest byte that fails is
// found right, whatever the bytes above it do.
inline std::size_t plain_ascii_bytes(std::uint64_t word)
{
    const std::uint64_t failing = (word | ~(word + ~high_bits)) & high_bits;
    return failing == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(failing)) / 8;
}

}  // namespace bitext

#endif
