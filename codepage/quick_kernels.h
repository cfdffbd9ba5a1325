// The vector kernels of the quick way to encode (codepage/quick_encoding.h),
// for the maker of its tables, the tests and the benchmarks, which hold
// each kernel to encode_text_by_words, its scalar twin.
#ifndef BITEXT_CODEPAGE_QUICK_KERNELS_H
#define BITEXT_CODEPAGE_QUICK_KERNELS_H

#include "codepage/quick_encoding.h"

// The vector kernels exist in builds for x86-64 with GCC or Clang, unless
// configured with -DBITEXT_VECTOR_SCAN=OFF.
#if defined(BITEXT_VECTOR_SCAN) && (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define BITEXT_QUICK_X86_64 1
#else
#define BITEXT_QUICK_X86_64 0
#endif

namespace bitext {

#if BITEXT_QUICK_X86_64
// AVX-512 (with its byte and word instructions and VBMI2's compress) and
// BMI2: a whole short text in one step, with no branch on its characters.
bool encode_short_text_avx512(const QuickEncoding& quick, const unsigned char* in, std::size_t length,
    unsigned char* out, std::size_t room, std::size_t& written);
#endif

// The kernel this processor runs, or nullptr where it runs none.
ShortTextEncoder short_text_encoder();

}  // namespace bitext

#endif
