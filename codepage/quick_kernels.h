// The vector kernels of the quick conversions: of the quick way to encode
// (codepage/quick_encoding.h), held to encode_text_by_words, and of the
// quick way to decode a text of known length (codepage/quick_decoding.h),
// held to decode_known_length, their scalar twins. For the maker of the tables, the tests and the benchmarks.
#ifndef BITEXT_CODEPAGE_QUICK_KERNELS_H
#define BITEXT_CODEPAGE_QUICK_KERNELS_H

#include "codepage/derived_tables.h"
#include "codepage/quick_decoding.h"
#include "codepage/quick_encoding.h"
#include "platform/vector_level.h"

// The quick way's vector kernels exist where the other vector kernels do
// (platform/vector_level.h), in builds for x86-64.
#if BITEXT_VECTOR_X86 && defined(__x86_64__)
#define BITEXT_QUICK_X86_64 1
#else
#define BITEXT_QUICK_X86_64 0
#endif

namespace bitext {

#if BITEXT_QUICK_X86_64
// AVX-512 (with its byte and word instructions and VBMI2's compress) and
// BMI2: the first 64 bytes of a text, and at most 32 characters, in one
// step, with no branch on its characters.
QuickFill encode_short_text_avx512(const QuickEncoding& quick, const unsigned char* in, std::size_t length,
    std::size_t readable, unsigned char* out, std::size_t room, std::size_t& written, std::size_t& taken);

// AVX2: the lead bytes of a text of up to 64 bytes (read 32 at a time,
// and 32 more from its second byte: at most 65) and each character's form
// found at once, the forms written by a loop with no branch on them.
KernelDecoding decode_short_text_avx2(const FlatDecoding& flat, const unsigned char* in, std::size_t length,
    std::size_t readable, unsigned char* out);
#endif

// The kernel this processor runs, or nullptr where it runs none.
ShortTextEncoder short_text_encoder();
ShortTextDecoder short_text_decoder();

}  // namespace bitext

#endif
