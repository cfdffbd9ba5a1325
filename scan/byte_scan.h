// Scanning byte ranges: the indexes the tools make of their buffers, 16 or
// 32 bytes at a time where the processor can, one at a time elsewhere.
//
// Every function takes a range [begin, end), begin <= end, and reads no
// byte outside it; an empty range is allowed. The results are the same on
// every processor. The implementation is chosen once, on the first call:
// AVX2 where the processor has it, else SSE2 (on x86), else plain C++; a
// build with -DBITEXT_VECTOR_SCAN=OFF, or for another processor, has only
// the plain one (scan/scan_kernels.h).
#ifndef BITEXT_SCAN_BYTE_SCAN_H
#define BITEXT_SCAN_BYTE_SCAN_H

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace bitext::scan {

// One implementation of the functions below.
struct ScanKernels {
    const char* name;  // "scalar", "sse2", "avx2"
    void (*index_either)(const unsigned char* begin, const unsigned char* end, unsigned char first,
        unsigned char second, std::uint64_t* bits);
    void (*index_zeros_and_either)(const unsigned char* begin, const unsigned char* end, unsigned char first,
        unsigned char second, std::uint64_t* zeros, std::uint64_t* marks);
};

// The implementation in use: until the first call, one whose functions
// choose it and then forward to it.
extern std::atomic<const ScanKernels*> chosen_kernels;

inline const ScanKernels& kernels()
{
    return *chosen_kernels.load(std::memory_order_relaxed);
}

// An index of where `first` and `second` occur, made in one pass over a
// whole buffer, so that each of them is then found with bit operations:
// bit i % 64 of bits[i / 64] is set when byte i of the range is `first` or
// `second`, clear when it is neither. `bits` holds index_words(end - begin)
// words; the bits of the last word past the range's end are clear.
inline void index_either(const unsigned char* begin, const unsigned char* end, unsigned char first,
    unsigned char second, std::uint64_t* bits)
{
    kernels().index_either(begin, end, first, second, bits);
}

// Two indexes of a range made in one pass, as index_either makes each: in
// `zeros` the NULs, in `marks` the bytes equal to `first` or `second`.
inline void index_zeros_and_either(const unsigned char* begin, const unsigned char* end, unsigned char first,
    unsigned char second, std::uint64_t* zeros, std::uint64_t* marks)
{
    kernels().index_zeros_and_either(begin, end, first, second, zeros, marks);
}

// The words of an index of `length` bytes.
constexpr std::size_t index_words(std::size_t length)
{
    return (length + 63) / 64;
}

}  // namespace bitext::scan

#endif
