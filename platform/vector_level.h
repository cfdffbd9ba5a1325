// The vector instructions this processor runs, found once: the one choice
// that every set of vector kernels is made by (scan/ for its indexes, the
// quick encoding for its short texts). Each takes the highest level that
// both the processor and its own build have, and falls back to its scalar
// twin below that.
#ifndef BITEXT_PLATFORM_VECTOR_LEVEL_H
#define BITEXT_PLATFORM_VECTOR_LEVEL_H

// The vector kernels exist in builds for x86 (32 or 64 bits) with GCC or
// Clang, unless configured with -DBITEXT_VECTOR_SCAN=OFF.
#if defined(BITEXT_VECTOR_SCAN) && (defined(__GNUC__) || defined(__clang__)) &&                              \
    (defined(__x86_64__) || defined(__i386__))
#define BITEXT_VECTOR_X86 1
#else
#define BITEXT_VECTOR_X86 0
#endif

namespace bitext {

// Each level includes the ones below it.
enum class VectorLevel {
    scalar,  // no vector instructions: plain C++
    sse2,    // 16 bytes at a time, every x86-64 processor
    avx2,    // 32 bytes at a time
    avx512,  // AVX-512 with its byte and word instructions, VBMI2's compress, and BMI2
};

// The highest level this processor runs (and its system saves the
// registers of), scalar on a processor that is no x86, or in a build with
// no vector code (-DBITEXT_VECTOR_SCAN=OFF).
VectorLevel processor_vector_level();

}  // namespace bitext

#endif
