#include "codepage/quick_kernels.h"
#include "platform/vector_level.h"

#if BITEXT_QUICK_X86_64
#include <immintrin.h>
#endif

namespace bitext {

#if BITEXT_QUICK_X86_64
namespace {

#define BITEXT_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi,bmi2,popcnt")))

// The bytes whose bits under `mask` are `form`, one bit each.
BITEXT_AVX512 inline __mmask64 bytes_of_form(__m512i bytes, unsigned char mask, unsigned char form)
{
    return _mm512_cmpeq_epi8_mask(_mm512_and_si512(bytes, _mm512_set1_epi8(static_cast<char>(mask))),
        _mm512_set1_epi8(static_cast<char>(form)));
}

// The lower and the upper half of a vector. (This form, and the one of the conversion
// below, with a mask of every lane: the others leave lanes undefined, which
// GCC takes for a use of uninitialized values.)
BITEXT_AVX512 inline __m256i lower_half(__m512i vector)
{
    return _mm512_maskz_extracti64x4_epi64(0xFF, vector, 0);
}

BITEXT_AVX512 inline __m256i upper_half(__m512i vector)
{
    return _mm512_maskz_extracti64x4_epi64(0xFF, vector, 1);
}

// The 16 codes of the units in the 16-bit lanes of `units` (the lower or
// the upper half of a vector of 32), in 32-bit lanes: the lanes outside
// `lanes` are 0.
BITEXT_AVX512 inline __m512i codes_of_units(const std::uint16_t* codes, __m256i units, __mmask16 lanes)
{
    return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lanes,
        _mm512_maskz_cvtepu16_epi32(lanes, units), static_cast<const void*>(codes), 2);
}

}  // namespace

// The text's bytes are loaded under a mask of its length, so that nothing
// past it is read (a byte past it reads as 0), and classed a bit a byte:
// ASCII, the leads of two- and three-byte sequences, continuation bytes.
// The text is well formed for the quick way when the continuation bytes
// are exactly the ones that the leads ask for, all within the text, and
// there is no other byte. Each character's first, second and third bytes
// are then compressed into three vectors (a character's byte in the same
// lane of each), widened to 16 bits, and made into its unit by its kind;
// an overlong form is refused here, a NUL or a surrogate by its code of 0.
// The units' codes are gathered, 16 at a time, from codes_by_unit; every
// code's first byte is not 0, and its second is 0 for a single byte, so
// the bytes not 0 are the text's conversion, compressed once into place.
BITEXT_AVX512 bool encode_short_text_avx512(const QuickEncoding& quick, const unsigned char* in,
    std::size_t length, unsigned char* out, std::size_t room, std::size_t& written)
{
    if (length > short_text_bytes)
        return false;
    const __mmask64 in_text = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(length));
    const __m512i bytes = _mm512_maskz_loadu_epi8(in_text, in);
    const __mmask64 ascii = ~_mm512_movepi8_mask(bytes) & in_text;
    if (ascii == in_text) {
        // ASCII alone: each byte its own code, a NUL excepted.
        if (_mm512_mask_testn_epi8_mask(in_text, bytes, bytes) != 0 || length >= room)
            return false;
        _mm512_mask_storeu_epi8(out, in_text, bytes);
        written = length;
        return true;
    }
    const __mmask64 two_byte_leads = bytes_of_form(bytes, 0xE0, 0xC0);
    const __mmask64 three_byte_leads = bytes_of_form(bytes, 0xF0, 0xE0);
    const __mmask64 continuations = bytes_of_form(bytes, 0xC0, 0x80);
    const __mmask64 starts = ascii | two_byte_leads | three_byte_leads;
    const __mmask64 owed = two_byte_leads << 1 | three_byte_leads << 1 | three_byte_leads << 2;
    const bool well_formed = continuations == owed && (starts | continuations) == in_text &&
        (two_byte_leads & ~(in_text >> 1)) == 0 && (three_byte_leads & ~(in_text >> 2)) == 0;
    const auto characters = static_cast<unsigned>(_mm_popcnt_u64(starts));
    if (!well_formed || characters > short_text_characters)
        return false;

    const __m512i firsts = _mm512_cvtepu8_epi16(lower_half(_mm512_maskz_compress_epi8(starts, bytes)));
    const __m512i seconds = _mm512_cvtepu8_epi16(lower_half(_mm512_maskz_compress_epi8(starts << 1, bytes)));
    const __m512i thirds = _mm512_cvtepu8_epi16(lower_half(_mm512_maskz_compress_epi8(starts << 2, bytes)));
    // Bit k of each: character k is of two or of three bytes.
    const auto two_byte = static_cast<__mmask32>(_pext_u64(two_byte_leads, starts));
    const auto three_byte = static_cast<__mmask32>(_pext_u64(three_byte_leads, starts));
    const __m512i low_six = _mm512_set1_epi16(0x3F);
    const __m512i second_bits = _mm512_and_si512(seconds, low_six);
    const __m512i three_byte_units =
        _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(firsts, 12), _mm512_slli_epi16(second_bits, 6)),
            _mm512_and_si512(thirds, low_six));
    const __m512i two_byte_units =
        _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(firsts, _mm512_set1_epi16(0x1F)), 6), second_bits);
    const __m512i units = _mm512_mask_mov_epi16(
        _mm512_mask_mov_epi16(firsts, two_byte, two_byte_units), three_byte, three_byte_units);
    const __mmask32 overlong = (two_byte & _mm512_cmplt_epu16_mask(units, _mm512_set1_epi16(0x80))) |
        (three_byte & _mm512_cmplt_epu16_mask(units, _mm512_set1_epi16(0x800)));
    if (overlong != 0)
        return false;

    const std::uint16_t* const codes_by_unit = quick.codes_by_unit.data();
    const __m512i even_words = _mm512_set_epi16(62, 60, 58, 56, 54, 52, 50, 48, 46, 44, 42, 40, 38, 36, 34,
        32, 30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    const auto lanes = static_cast<__mmask32>(_bzhi_u32(~0u, characters));
    const __m512i first_codes =
        codes_of_units(codes_by_unit, lower_half(units), static_cast<__mmask16>(lanes));
    __m512i last_codes = _mm512_setzero_si512();
    if (characters > 16)
        last_codes = codes_of_units(codes_by_unit, upper_half(units), static_cast<__mmask16>(lanes >> 16));
    // The codes' 16 low bits, 32 in a vector, in order.
    const __m512i codes = _mm512_permutex2var_epi16(first_codes, even_words, last_codes);
    if (_mm512_mask_testn_epi16_mask(lanes, codes, codes) != 0)
        return false;  // a unit that is not exact, a NUL, a surrogate
    const __mmask64 code_bytes = _mm512_test_epi8_mask(codes, codes);
    const auto count = static_cast<std::size_t>(_mm_popcnt_u64(code_bytes));
    if (count >= room)
        return false;  // no room for the NUL
    _mm512_mask_storeu_epi8(out, _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(count)),
        _mm512_maskz_compress_epi8(code_bytes, codes));
    written = count;
    return true;
}

#undef BITEXT_AVX512

#endif

ShortTextEncoder short_text_encoder()
{
#if BITEXT_QUICK_X86_64
    if (processor_vector_level() >= VectorLevel::avx512)
        return encode_short_text_avx512;
#endif
    return nullptr;
}

}  // namespace bitext
