// The SSE2 and AVX2 implementations of scan/byte_scan.h: the one file of
// the project with vector intrinsics.
//
// Each function carries the instruction set it needs as a target
// attribute, so that the rest of the build stays at the baseline and the
// AVX2 code runs only where best_supported_kernels found AVX2. Every load
// lies inside the range: an index is made of whole vectors, and the bytes
// at the range's end that fill no whole vector are read as the top lanes of
// the vector that ends the range where the range is that long, and one at
// a time where it is shorter.
#include "scan/scan_kernels.h"

#if BITEXT_VECTOR_X86

#include <cstdint>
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

BITEXT_SSE2 unsigned lane_mask_128(__m128i lanes)
{
    return static_cast<unsigned>(_mm_movemask_epi8(lanes));
}

// Bit i set when byte i of `bytes` equals either needle.
BITEXT_SSE2 unsigned either_mask_128(__m128i bytes, const Needles128& needles)
{
    return lane_mask_128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, needles.first), _mm_cmpeq_epi8(bytes, needles.second)));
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
        word |= std::uint64_t{either_mask_128(load_128(at), needles)} << shift;
    if (at != end && end - begin >= 16) {
        // The last 16 bytes of the range, which end with the bytes left:
        // their lanes are the top ones of that mask.
        const auto left = static_cast<unsigned>(end - at);
        const std::uint64_t last = either_mask_128(load_128(end - 16), needles);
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
        *bits++ = std::uint64_t{either_mask_128(load_128(at), needles)} |
            std::uint64_t{either_mask_128(load_128(at + 16), needles)} << 16 |
            std::uint64_t{either_mask_128(load_128(at + 32), needles)} << 32 |
            std::uint64_t{either_mask_128(load_128(at + 48), needles)} << 48;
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
    return {lane_mask_128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())), either_mask_128(bytes, needles)};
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

BITEXT_AVX2 std::uint32_t lane_mask_256(__m256i lanes)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes));
}

BITEXT_AVX2 std::uint32_t either_mask_256(__m256i bytes, const Needles256& needles)
{
    return lane_mask_256(
        _mm256_or_si256(_mm256_cmpeq_epi8(bytes, needles.first), _mm256_cmpeq_epi8(bytes, needles.second)));
}

BITEXT_AVX2 void index_256(const unsigned char* begin, const unsigned char* end, unsigned char first,
    unsigned char second, std::uint64_t* bits)
{
    const Needles256 needles = needles_256(first, second);
    const unsigned char* at = begin;
    for (; end - at >= 64; at += 64) {
        *bits++ = std::uint64_t{either_mask_256(load_256(at), needles)} |
            std::uint64_t{either_mask_256(load_256(at + 32), needles)} << 32;
    }
    if (at != end)
        *bits = last_index_word(begin, at, end, needles_128(first, second), first, second);
}

BITEXT_AVX2 BothMasks both_masks_256(__m256i bytes, const Needles256& needles)
{
    return {lane_mask_256(_mm256_cmpeq_epi8(bytes, _mm256_setzero_si256())), either_mask_256(bytes, needles)};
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

const ScanKernels sse2_kernels{"sse2", sse2_index_either, sse2_index_zeros_and_either};

const ScanKernels avx2_kernels{"avx2", avx2_index_either, avx2_index_zeros_and_either};

}  // namespace bitext::scan

#endif