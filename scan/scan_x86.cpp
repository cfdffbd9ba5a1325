// The SSE2 and AVX2 implementations of scan/byte_scan.h: the one file of
// the project with vector intrinsics.
//
// Each function carries the instruction set it needs as a target
// attribute, so that the rest of the build stays at the baseline and the
// AVX2 code runs only where best_supported_kernels found AVX2. Every load
// lies inside the range: a range of 16 bytes or more is read in whole
// vectors, the last one ending at the range's end and overlapping the one
// before it; a shorter range is read as two overlapping 8-byte or 4-byte
// pieces, and one of fewer than 4 bytes a byte at a time. An index is made
// of whole vectors up to the last 16 bytes or fewer, and those one at a
// time.
#include "scan/scan_kernels.h"

#if BITEXT_SCAN_X86

#include <bit>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

// SSE2 is the baseline of x86-64; 32-bit code asks for it.
#if defined(__x86_64__)
#define BITEXT_SSE2 __attribute__((always_inline)) inline
#define BITEXT_SSE2_KERNEL
#else
#define BITEXT_SSE2 __attribute__((target("sse2"), always_inline)) inline
#define BITEXT_SSE2_KERNEL __attribute__((target("sse2")))
#endif
#define BITEXT_AVX2 __attribute__((target("avx2"), always_inline)) inline
#define BITEXT_AVX2_KERNEL __attribute__((target("avx2")))

namespace bitext::scan {
namespace {

// What a search looks for in each byte.
enum class Match {
    byte,     // equal to the first needle
    either,   // equal to either needle
    high,     // 0x80 or more
    nonzero,  // not zero
};

bool byte_matches(Match match, unsigned char byte, unsigned char first, unsigned char second)
{
    switch (match) {
    case Match::byte:
        return byte == first;
    case Match::either:
        return byte == first || byte == second;
    case Match::high:
        return byte >= 0x80;
    case Match::nonzero:
        return byte != 0;
    }
    return false;
}

// 16 bytes at a time.

struct Needles128 {
    __m128i first;
    __m128i second;
};

BITEXT_SSE2 Needles128 needles_128(unsigned char first, unsigned char second)
{
    return {_mm_set1_epi8(static_cast<char>(first)), _mm_set1_epi8(static_cast<char>(second))};
}

BITEXT_SSE2 __m128i load_128(const unsigned char* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// A vector whose lane i has its top bit set when byte i of `bytes`
// matches; several such vectors can be ORed before their mask is taken.
template <Match match>
BITEXT_SSE2 __m128i match_lanes_128(__m128i bytes, const Needles128& needles)
{
    if constexpr (match == Match::byte)
        return _mm_cmpeq_epi8(bytes, needles.first);
    if constexpr (match == Match::either)
        return _mm_or_si128(_mm_cmpeq_epi8(bytes, needles.first), _mm_cmpeq_epi8(bytes, needles.second));
    if constexpr (match == Match::high)
        return bytes;
    return _mm_xor_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()), _mm_set1_epi8(-1));
}

BITEXT_SSE2 unsigned lane_mask_128(__m128i lanes)
{
    return static_cast<unsigned>(_mm_movemask_epi8(lanes));
}

// Bit i set when byte i of `bytes` matches.
template <Match match>
BITEXT_SSE2 unsigned match_mask_128(__m128i bytes, const Needles128& needles)
{
    return lane_mask_128(match_lanes_128<match>(bytes, needles));
}

// A range of 8 to 15 bytes as one vector: its first 8 bytes in lanes 0 to
// 7, its last 8 in lanes 8 to 15. Lane i >= 8 holds the byte at end - (16 - i).
BITEXT_SSE2 __m128i load_8_to_15(const unsigned char* begin, const unsigned char* end)
{
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(begin)),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(end - 8)));
}

// A range of 4 to 7 bytes: its first 4 bytes in lanes 0 to 3, its last 4 in
// lanes 4 to 7, zero above. Lane i in 4 to 7 holds the byte at end - (8 - i).
BITEXT_SSE2 __m128i load_4_to_7(const unsigned char* begin, const unsigned char* end)
{
    std::uint32_t first;
    std::uint32_t last;
    std::memcpy(&first, begin, sizeof first);
    std::memcpy(&last, end - 4, sizeof last);
    return _mm_unpacklo_epi32(
        _mm_cvtsi32_si128(static_cast<int>(first)), _mm_cvtsi32_si128(static_cast<int>(last)));
}

template <Match match>
const unsigned char* find_in_few(
    const unsigned char* begin, const unsigned char* end, unsigned char first, unsigned char second)
{
    for (const unsigned char* at = begin; at != end; ++at)
        if (byte_matches(match, *at, first, second))
            return at;
    return end;
}

// The first matching byte of a range shorter than 16 bytes.
template <Match match>
BITEXT_SSE2 const unsigned char* find_in_short_range(const unsigned char* begin, const unsigned char* end,
    const Needles128& needles, unsigned char first, unsigned char second)
{
    const std::size_t length = static_cast<std::size_t>(end - begin);
    if (length >= 8) {
        const unsigned mask = match_mask_128<match>(load_8_to_15(begin, end), needles);
        if (mask == 0)
            return end;
        const unsigned low = mask & 0xFFu;
        return low != 0 ? begin + std::countr_zero(low) : end - (16 - std::countr_zero(mask));
    }
    if (length >= 4) {
        const unsigned mask = match_mask_128<match>(load_4_to_7(begin, end), needles) & 0xFFu;
        if (mask == 0)
            return end;
        const unsigned low = mask & 0xFu;
        return low != 0 ? begin + std::countr_zero(low) : end - (8 - std::countr_zero(mask));
    }
    return find_in_few<match>(begin, end, first, second);
}

template <Match match>
BITEXT_SSE2 const unsigned char* find_128(
    const unsigned char* begin, const unsigned char* end, unsigned char first, unsigned char second)
{
    const Needles128 needles = needles_128(first, second);
    if (end - begin < 16)
        return find_in_short_range<match>(begin, end, needles, first, second);
    const unsigned char* at = begin;
    for (; end - at >= 64; at += 64) {
        const __m128i lanes0 = match_lanes_128<match>(load_128(at), needles);
        const __m128i lanes1 = match_lanes_128<match>(load_128(at + 16), needles);
        const __m128i lanes2 = match_lanes_128<match>(load_128(at + 32), needles);
        const __m128i lanes3 = match_lanes_128<match>(load_128(at + 48), needles);
        if (lane_mask_128(_mm_or_si128(_mm_or_si128(lanes0, lanes1), _mm_or_si128(lanes2, lanes3))) != 0) {
            const std::uint64_t mask = std::uint64_t{lane_mask_128(lanes0)} |
                std::uint64_t{lane_mask_128(lanes1)} << 16 | std::uint64_t{lane_mask_128(lanes2)} << 32 |
                std::uint64_t{lane_mask_128(lanes3)} << 48;
            return at + std::countr_zero(mask);
        }
    }
    for (; end - at >= 16; at += 16) {
        const unsigned mask = match_mask_128<match>(load_128(at), needles);
        if (mask != 0)
            return at + std::countr_zero(mask);
    }
    if (at == end)
        return end;
    // The last 16 bytes; those before `at` among them hold no match.
    const unsigned mask = match_mask_128<match>(load_128(end - 16), needles);
    return mask != 0 ? end - 16 + std::countr_zero(mask) : end;
}

// The matches of a range shorter than 16 bytes, each byte counted once
// although the two pieces overlap.
BITEXT_SSE2 std::size_t count_in_short_range(
    const unsigned char* begin, const unsigned char* end, const Needles128& needles, unsigned char byte)
{
    const unsigned length = static_cast<unsigned>(end - begin);
    if (length >= 8) {
        // Lanes 8 to 15 hold bytes 8 and up only from lane 24 - length on.
        const unsigned lanes = 0xFFu | ((0xFFFFu << (24 - length)) & 0xFF00u);
        return static_cast<std::size_t>(
            std::popcount(match_mask_128<Match::byte>(load_8_to_15(begin, end), needles) & lanes));
    }
    if (length >= 4) {
        const unsigned lanes = 0xFu | ((0xFFu << (12 - length)) & 0xF0u);
        return static_cast<std::size_t>(
            std::popcount(match_mask_128<Match::byte>(load_4_to_7(begin, end), needles) & lanes));
    }
    std::size_t count = 0;
    for (const unsigned char* at = begin; at != end; ++at)
        count += *at == byte ? 1 : 0;
    return count;
}

// The sum of the 16 byte counters.
BITEXT_SSE2 std::size_t sum_counters_128(__m128i counters)
{
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
        static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
}

BITEXT_SSE2 std::size_t count_128(const unsigned char* begin, const unsigned char* end, unsigned char byte)
{
    const Needles128 needles = needles_128(byte, byte);
    if (end - begin < 16)
        return count_in_short_range(begin, end, needles, byte);
    std::size_t count = 0;
    const unsigned char* at = begin;
    while (end - at >= 16) {
        // Each byte counter takes at most 255 matches before it is summed.
        __m128i counters = _mm_setzero_si128();
        for (int round = 0; round < 255 && end - at >= 16; ++round, at += 16)
            counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(load_128(at), needles.first));
        count += sum_counters_128(counters);
    }
    const unsigned left = static_cast<unsigned>(end - at);
    if (left != 0) {
        // The last 16 bytes, of which only the last `left` are new.
        const unsigned lanes = (0xFFFFu << (16 - left)) & 0xFFFFu;
        count += static_cast<std::size_t>(
            std::popcount(match_mask_128<Match::byte>(load_128(end - 16), needles) & lanes));
    }
    return count;
}

// The last word of an index, for the fewer than 64 bytes of [at, end):
// 16-byte pieces, then the last bytes: as the top lanes of the 16 bytes
// that end the range where it has that many, else one at a time.
BITEXT_SSE2 std::uint64_t last_index_word(const unsigned char* begin, const unsigned char* at,
    const unsigned char* end, const Needles128& needles, unsigned char first, unsigned char second)
{
    std::uint64_t word = 0;
    unsigned shift = 0;
    for (; end - at >= 16; at += 16, shift += 16)
        word |= std::uint64_t{match_mask_128<Match::either>(load_128(at), needles)} << shift;
    if (at != end && end - begin >= 16) {
        // The last 16 bytes of the range, which end with the bytes left:
        // their lanes are the top ones of that mask.
        const auto left = static_cast<unsigned>(end - at);
        const std::uint64_t last = match_mask_128<Match::either>(load_128(end - 16), needles);
        return word | (last >> (16 - left)) << shift;
    }
    for (; at != end; ++at, ++shift)
        if (*at == first || *at == second)
            word |= std::uint64_t{1} << shift;
    return word;
}

BITEXT_SSE2 void index_128(const unsigned char* begin, const unsigned char* end, unsigned char first,
    unsigned char second, std::uint64_t* bits)
{
    const Needles128 needles = needles_128(first, second);
    const unsigned char* at = begin;
    for (; end - at >= 64; at += 64) {
        *bits++ = std::uint64_t{match_mask_128<Match::either>(load_128(at), needles)} |
            std::uint64_t{match_mask_128<Match::either>(load_128(at + 16), needles)} << 16 |
            std::uint64_t{match_mask_128<Match::either>(load_128(at + 32), needles)} << 32 |
            std::uint64_t{match_mask_128<Match::either>(load_128(at + 48), needles)} << 48;
    }
    if (at != end)
        *bits = last_index_word(begin, at, end, needles, first, second);
}

// The NULs and the marks of 16 bytes, as the two masks of index_both_128.
struct BothMasks {
    std::uint64_t zeros;
    std::uint64_t marks;
};

BITEXT_SSE2 BothMasks both_masks_128(__m128i bytes, const Needles128& needles)
{
    return {lane_mask_128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())),
        match_mask_128<Match::either>(bytes, needles)};
}

// The last words of the two indexes, for the fewer than 64 bytes of
// [at, end), as last_index_word makes one.
BITEXT_SSE2 BothMasks last_both_words(const unsigned char* begin, const unsigned char* at,
    const unsigned char* end, const Needles128& needles, unsigned char first, unsigned char second)
{
    BothMasks words{0, 0};
    unsigned shift = 0;
    for (; end - at >= 16; at += 16, shift += 16) {
        const BothMasks piece = both_masks_128(load_128(at), needles);
        words.zeros |= piece.zeros << shift;
        words.marks |= piece.marks << shift;
    }
    if (at != end && end - begin >= 16) {
        const auto dropped = 16 - static_cast<unsigned>(end - at);
        const BothMasks last = both_masks_128(load_128(end - 16), needles);
        words.zeros |= (last.zeros >> dropped) << shift;
        words.marks |= (last.marks >> dropped) << shift;
        return words;
    }
    for (; at != end; ++at, ++shift) {
        if (*at == 0)
            words.zeros |= std::uint64_t{1} << shift;
        if (*at == first || *at == second)
            words.marks |= std::uint64_t{1} << shift;
    }
    return words;
}

BITEXT_SSE2 void index_both_128(const unsigned char* begin, const unsigned char* end, unsigned char first,
    unsigned char second, std::uint64_t* zeros, std::uint64_t* marks)
{
    const Needles128 needles = needles_128(first, second);
    const unsigned char* at = begin;
    for (; end - at >= 64; at += 64) {
        BothMasks word{0, 0};
        for (std::size_t piece = 0; piece < 4; ++piece) {
            const BothMasks masks = both_masks_128(load_128(at + 16 * piece), needles);
            word.zeros |= masks.zeros << (16 * piece);
            word.marks |= masks.marks << (16 * piece);
        }
        *zeros++ = word.zeros;
        *marks++ = word.marks;
    }
    if (at != end) {
        const BothMasks last = last_both_words(begin, at, end, needles, first, second);
        *zeros = last.zeros;
        *marks = last.marks;
    }
}

BITEXT_SSE2_KERNEL const unsigned char* sse2_find_byte(
    const unsigned char* begin, const unsigned char* end, unsigned char byte)
{
    return find_128<Match::byte>(begin, end, byte, byte);
}

BITEXT_SSE2_KERNEL const unsigned char* sse2_find_either(
    const unsigned char* begin, const unsigned char* end, unsigned char first, unsigned char second)
{
    return find_128<Match::either>(begin, end, first, second);
}

BITEXT_SSE2_KERNEL std::size_t sse2_count_byte(
    const unsigned char* begin, const unsigned char* end, unsigned char byte)
{
    return count_128(begin, end, byte);
}

BITEXT_SSE2_KERNEL std::size_t sse2_ascii_prefix_length(const unsigned char* begin, const unsigned char* end)
{
    return static_cast<std::size_t>(find_128<Match::high>(begin, end, 0, 0) - begin);
}

BITEXT_SSE2_KERNEL bool sse2_all_zero(const unsigned char* begin, const unsigned char* end)
{
    return find_128<Match::nonzero>(begin, end, 0, 0) == end;
}

BITEXT_SSE2_KERNEL void sse2_index_either(const unsigned char* begin, const unsigned char* end,
    unsigned char first, unsigned char second, std::uint64_t* bits)
{
    index_128(begin, end, first, second, bits);
}

BITEXT_SSE2_KERNEL void sse2_index_zeros_and_either(const unsigned char* begin, const unsigned char* end,
    unsigned char first, unsigned char second, std::uint64_t* zeros, std::uint64_t* marks)
{
    index_both_128(begin, end, first, second, zeros, marks);
}

// 32 bytes at a time; a range shorter than 32 bytes goes as with SSE2.

struct Needles256 {
    __m256i first;
    __m256i second;
};

BITEXT_AVX2 Needles256 needles_256(unsigned char first, unsigned char second)
{
    return {_mm256_set1_epi8(static_cast<char>(first)), _mm256_set1_epi8(static_cast<char>(second))};
}

BITEXT_AVX2 __m256i load_256(const unsigned char* at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

template <Match match>
BITEXT_AVX2 __m256i match_lanes_256(__m256i bytes, const Needles256& needles)
{
    if constexpr (match == Match::byte)
        return _mm256_cmpeq_epi8(bytes, needles.first);
    if constexpr (match == Match::either)
        return _mm256_or_si256(
            _mm256_cmpeq_epi8(bytes, needles.first), _mm256_cmpeq_epi8(bytes, needles.second));
    if constexpr (match == Match::high)
        return bytes;
    return _mm256_xor_si256(_mm256_cmpeq_epi8(bytes, _mm256_setzero_si256()), _mm256_set1_epi8(-1));
}

BITEXT_AVX2 std::uint32_t lane_mask_256(__m256i lanes)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes));
}

template <Match match>
BITEXT_AVX2 std::uint32_t match_mask_256(__m256i bytes, const Needles256& needles)
{
    return lane_mask_256(match_lanes_256<match>(bytes, needles));
}

template <Match match>
BITEXT_AVX2 const unsigned char* find_256(
    const unsigned char* begin, const unsigned char* end, unsigned char first, unsigned char second)
{
    if (end - begin < 32)
        return find_128<match>(begin, end, first, second);
    const Needles256 needles = needles_256(first, second);
    const unsigned char* at = begin;
    for (; end - at >= 128; at += 128) {
        const __m256i lanes0 = match_lanes_256<match>(load_256(at), needles);
        const __m256i lanes1 = match_lanes_256<match>(load_256(at + 32), needles);
        const __m256i lanes2 = match_lanes_256<match>(load_256(at + 64), needles);
        const __m256i lanes3 = match_lanes_256<match>(load_256(at + 96), needles);
        if (lane_mask_256(
                _mm256_or_si256(_mm256_or_si256(lanes0, lanes1), _mm256_or_si256(lanes2, lanes3))) != 0) {
            const std::uint64_t low =
                std::uint64_t{lane_mask_256(lanes0)} | std::uint64_t{lane_mask_256(lanes1)} << 32;
            if (low != 0)
                return at + std::countr_zero(low);
            const std::uint64_t high =
                std::uint64_t{lane_mask_256(lanes2)} | std::uint64_t{lane_mask_256(lanes3)} << 32;
            return at + 64 + std::countr_zero(high);
        }
    }
    for (; end - at >= 32; at += 32) {
        const std::uint32_t mask = match_mask_256<match>(load_256(at), needles);
        if (mask != 0)
            return at + std::countr_zero(mask);
    }
    if (at == end)
        return end;
    const std::uint32_t mask = match_mask_256<match>(load_256(end - 32), needles);
    return mask != 0 ? end - 32 + std::countr_zero(mask) : end;
}

BITEXT_AVX2 std::size_t sum_counters_256(__m256i counters)
{
    const __m256i sums = _mm256_sad_epu8(counters, _mm256_setzero_si256());
    const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return static_cast<std::size_t>(_mm_cvtsi128_si32(halves)) +
        static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves)));
}

BITEXT_AVX2 std::size_t count_256(const unsigned char* begin, const unsigned char* end, unsigned char byte)
{
    if (end - begin < 32)
        return count_128(begin, end, byte);
    const Needles256 needles = needles_256(byte, byte);
    std::size_t count = 0;
    const unsigned char* at = begin;
    while (end - at >= 32) {
        __m256i counters = _mm256_setzero_si256();
        for (int round = 0; round < 255 && end - at >= 32; ++round, at += 32)
            counters = _mm256_sub_epi8(counters, _mm256_cmpeq_epi8(load_256(at), needles.first));
        count += sum_counters_256(counters);
    }
    const unsigned left = static_cast<unsigned>(end - at);
    if (left != 0) {
        const std::uint32_t lanes = 0xFFFFFFFFu << (32 - left);
        count += static_cast<std::size_t>(
            std::popcount(match_mask_256<Match::byte>(load_256(end - 32), needles) & lanes));
    }
    return count;
}

BITEXT_AVX2 void index_256(const unsigned char* begin, const unsigned char* end, unsigned char first,
    unsigned char second, std::uint64_t* bits)
{
    const Needles256 needles = needles_256(first, second);
    const unsigned char* at = begin;
    for (; end - at >= 64; at += 64) {
        *bits++ = std::uint64_t{match_mask_256<Match::either>(load_256(at), needles)} |
            std::uint64_t{match_mask_256<Match::either>(load_256(at + 32), needles)} << 32;
    }
    if (at != end)
        *bits = last_index_word(begin, at, end, needles_128(first, second), first, second);
}

BITEXT_AVX2 BothMasks both_masks_256(__m256i bytes, const Needles256& needles)
{
    return {lane_mask_256(_mm256_cmpeq_epi8(bytes, _mm256_setzero_si256())),
        match_mask_256<Match::either>(bytes, needles)};
}

// Whole words of 64 bytes, then the last 32 bytes or fewer: the 32 that
// end the range, of which only the top lanes are new. A range shorter than
// 32 bytes goes as with SSE2.
BITEXT_AVX2 void index_both_256(const unsigned char* begin, const unsigned char* end, unsigned char first,
    unsigned char second, std::uint64_t* zeros, std::uint64_t* marks)
{
    if (end - begin < 32) {
        index_both_128(begin, end, first, second, zeros, marks);
        return;
    }
    const Needles256 needles = needles_256(first, second);
    const unsigned char* at = begin;
    for (; end - at >= 64; at += 64) {
        const BothMasks low = both_masks_256(load_256(at), needles);
        const BothMasks high = both_masks_256(load_256(at + 32), needles);
        *zeros++ = low.zeros | high.zeros << 32;
        *marks++ = low.marks | high.marks << 32;
    }
    if (at == end)
        return;
    BothMasks word{0, 0};
    unsigned shift = 0;
    if (end - at > 32) {
        word = both_masks_256(load_256(at), needles);
        at += 32;
        shift = 32;
    }
    const auto dropped = 32 - static_cast<unsigned>(end - at);
    const BothMasks last = both_masks_256(load_256(end - 32), needles);
    *zeros = word.zeros | (last.zeros >> dropped) << shift;
    *marks = word.marks | (last.marks >> dropped) << shift;
}

BITEXT_AVX2_KERNEL const unsigned char* avx2_find_byte(
    const unsigned char* begin, const unsigned char* end, unsigned char byte)
{
    return find_256<Match::byte>(begin, end, byte, byte);
}

BITEXT_AVX2_KERNEL const unsigned char* avx2_find_either(
    const unsigned char* begin, const unsigned char* end, unsigned char first, unsigned char second)
{
    return find_256<Match::either>(begin, end, first, second);
}

BITEXT_AVX2_KERNEL std::size_t avx2_count_byte(
    const unsigned char* begin, const unsigned char* end, unsigned char byte)
{
    return count_256(begin, end, byte);
}

BITEXT_AVX2_KERNEL std::size_t avx2_ascii_prefix_length(const unsigned char* begin, const unsigned char* end)
{
    return static_cast<std::size_t>(find_256<Match::high>(begin, end, 0, 0) - begin);
}

BITEXT_AVX2_KERNEL bool avx2_all_zero(const unsigned char* begin, const unsigned char* end)
{
    return find_256<Match::nonzero>(begin, end, 0, 0) == end;
}

BITEXT_AVX2_KERNEL void avx2_index_either(const unsigned char* begin, const unsigned char* end,
    unsigned char first, unsigned char second, std::uint64_t* bits)
{
    index_256(begin, end, first, second, bits);
}

BITEXT_AVX2_KERNEL void avx2_index_zeros_and_either(const unsigned char* begin, const unsigned char* end,
    unsigned char first, unsigned char second, std::uint64_t* zeros, std::uint64_t* marks)
{
    index_both_256(begin, end, first, second, zeros, marks);
}

}  // namespace

const ScanKernels sse2_kernels{"sse2", sse2_find_byte, sse2_find_either, sse2_count_byte,
    sse2_ascii_prefix_length, sse2_all_zero, sse2_index_either, sse2_index_zeros_and_either};

const ScanKernels avx2_kernels{"avx2", avx2_find_byte, avx2_find_either, avx2_count_byte,
    avx2_ascii_prefix_length, avx2_all_zero, avx2_index_either, avx2_index_zeros_and_either};

}  // namespace bitext::scan

#endif
