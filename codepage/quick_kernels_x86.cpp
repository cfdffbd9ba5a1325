#include "codepage/quick_kernels.h"

#include <bit>
#include <cstdint>
#include <cstring>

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

// The first bytes of a text that the kernel takes at once, its window:
// all of a text of at most short_text_bytes bytes, else as many of them
// as end where a character starts.
inline std::size_t window_of(const unsigned char* in, std::size_t length)
{
    if (length <= short_text_bytes)
        return length;
    std::size_t window = short_text_bytes;
    while (window > 0 && is_utf8_continuation(in[window]))
        --window;
    return window;
}

// What a window of ASCII alone gives, `stored` bytes of it being stored:
// all of them where they fit the room with the NUL after them, else as
// many as fill the room but for the NUL's byte.
inline std::size_t ascii_stored(std::size_t window, std::size_t room)
{
    return window < room - 1 ? window : room - 1;
}

inline QuickFill ascii_fill(std::size_t window, std::size_t length, std::size_t room)
{
    if (window > room - 1)
        return QuickFill::full;
    return window == length ? QuickFill::whole : QuickFill::part;
}

// A window's bytes classed a bit a byte (bit k for byte k): ASCII, the
// leads of two- and three-byte sequences, continuation bytes. It is well
// formed for the quick way when the continuation bytes are exactly the ones
// that the leads ask for, all within it, and there is no other byte.
struct Utf8Classes {
    std::uint64_t ascii;
    std::uint64_t two_byte_leads;
    std::uint64_t three_byte_leads;
    std::uint64_t continuations;
};

inline bool well_formed(const Utf8Classes& classes, std::uint64_t in_window)
{
    const std::uint64_t two = classes.two_byte_leads & in_window;
    const std::uint64_t three = classes.three_byte_leads & in_window;
    const std::uint64_t owed = (two << 1 | three << 1 | three << 2) & in_window;
    return (classes.continuations & in_window) == owed &&
        ((classes.ascii | two | three | classes.continuations) & in_window) == in_window &&
        (two & ~(in_window >> 1)) == 0 && (three & ~(in_window >> 2)) == 0;
}

BITEXT_AVX512 QuickFill store_ascii(__m512i bytes, __mmask64 in_window, std::size_t length,
    std::size_t window, unsigned char* out, std::size_t room, std::size_t& written, std::size_t& taken)
{
    if (_mm512_mask_testn_epi8_mask(in_window, bytes, bytes) != 0)
        return QuickFill::declined;  // a NUL
    const std::size_t stored = ascii_stored(window, room);
    _mm512_mask_storeu_epi8(out, _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(stored)), bytes);
    written = stored;
    taken = stored;
    return ascii_fill(window, length, room);
}

}  // namespace

// A window of the text (window_of) is loaded under a mask of its length,
// so that nothing past it is read (a byte past it reads as 0), and classed
// (Utf8Classes); a window of ASCII alone is stored as it is. A window of more than
// short_text_characters characters, not all ASCII, is cut where the next
// one starts. Each character's first, second and third bytes are then
// compressed into three vectors (a character's byte in the same lane of
// each), widened to 16 bits, and made into its unit by its kind; an
// overlong form is refused here, a NUL or a surrogate by its code of 0.
// The units' codes are gathered, 16 at a time, from codes_by_unit; every
// code's first byte is not 0, and its second is 0 for a single byte, so
// the bytes not 0 are the window's conversion, compressed once into
// place. Where they overfill the room, only those that fill it are kept,
// the first byte of a pair cut from its second dropped too.
BITEXT_AVX512 QuickFill encode_short_text_avx512(const QuickEncoding& quick, const unsigned char* in,
    std::size_t length, std::size_t /*readable*/, unsigned char* out, std::size_t room, std::size_t& written,
    std::size_t& taken)
{
    std::size_t window = window_of(in, length);
    __mmask64 in_window = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(window));
    const __m512i bytes = _mm512_maskz_loadu_epi8(in_window, in);
    const __mmask64 ascii = ~_mm512_movepi8_mask(bytes) & in_window;
    if (ascii == in_window)
        return store_ascii(bytes, in_window, length, window, out, room, written, taken);
    const __mmask64 two_byte_leads = bytes_of_form(bytes, 0xE0, 0xC0);
    const __mmask64 three_byte_leads = bytes_of_form(bytes, 0xF0, 0xE0);
    const __mmask64 continuations = bytes_of_form(bytes, 0xC0, 0x80);
    __mmask64 starts = ascii | two_byte_leads | three_byte_leads;
    if (static_cast<std::size_t>(_mm_popcnt_u64(starts & in_window)) > short_text_characters) {
        // Cut before the first character past the most it takes.
        window = static_cast<std::size_t>(
            _tzcnt_u64(_pdep_u64(std::uint64_t{1} << short_text_characters, starts & in_window)));
        in_window = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(window));
    }
    starts &= in_window;
    const auto characters = static_cast<unsigned>(_mm_popcnt_u64(starts));
    if (!well_formed({ascii, two_byte_leads, three_byte_leads, continuations}, in_window))
        return QuickFill::declined;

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
        return QuickFill::declined;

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
        return QuickFill::declined;  // a unit that is not exact, a NUL, a surrogate
    __mmask64 code_bytes = _mm512_test_epi8_mask(codes, codes);
    const std::size_t text_room = room - 1;
    auto count = static_cast<std::size_t>(_mm_popcnt_u64(code_bytes));
    QuickFill fill = window == length ? QuickFill::whole : QuickFill::part;
    if (count > text_room) {
        // Bit 2k is character k's first byte, bit 2k + 1 its second.
        constexpr std::uint64_t first_bytes = 0x5555555555555555u;
        const __mmask64 fitting =
            _pdep_u64(_bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(text_room)), code_bytes);
        const __mmask64 cut_from_second = fitting & first_bytes & (code_bytes >> 1) & ~(fitting >> 1);
        code_bytes = fitting & ~cut_from_second;
        count = static_cast<std::size_t>(_mm_popcnt_u64(code_bytes));
        fill = QuickFill::full;
    }
    _mm512_mask_storeu_epi8(out, _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(count)),
        _mm512_maskz_compress_epi8(code_bytes, codes));
    written = count;
    taken = window;
    return fill;
}

#undef BITEXT_AVX512

#define BITEXT_AVX2 __attribute__((target("avx2")))

namespace {

// The 16 bytes of a table of 16, in both lanes, for a look-up by nibble.
BITEXT_AVX2 inline __m256i nibble_table(const std::uint8_t* table)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

// Of a text's lead bytes (lead-byte values, bit k for byte k, each byte
// a lead byte unless it is the second of a pair), the second bytes of the
// pairs. In each run of lead-byte values the first is a lead byte (the
// byte before the run ends a character: it is no lead byte), the second
// its second byte, and so on, so that a run's second bytes are the bytes
// of the run, and the one after it, at an odd distance from its start.
// The runs that start on an even bit are found by adding their first bits
// to them: each carry clears its run.
constexpr std::uint64_t second_bytes_of_pairs(std::uint64_t leads)
{
    constexpr std::uint64_t even_bits = 0x5555555555555555u;
    const std::uint64_t run_starts = leads & ~(leads << 1);
    const std::uint64_t runs_from_even = leads & ~(leads + (run_starts & even_bits));
    const std::uint64_t runs_from_odd = leads & ~runs_from_even;
    return ((runs_from_even | runs_from_even << 1) & ~even_bits) |
        ((runs_from_odd | runs_from_odd << 1) & even_bits);
}

}  // namespace

// Each block of 32 bytes is classed at once by its nibbles: lead-byte
// values (lead_classes), and for each byte the index of the form of a
// character that would start there, its row from its high nibble and its
// second byte where it is a lead-byte value, itself where not. The
// characters' starts are then found as bits (second_bytes_of_pairs), and a
// loop over those bits looks each form up and stores its four bytes,
// whatever its length, as decode_known_length does. A text of ASCII alone
// is stored as it is. Nothing in the loop waits on
// the character before, but the place of its store.
BITEXT_AVX2 KernelDecoding decode_short_text_avx2(const FlatDecoding& flat, const unsigned char* in,
    std::size_t length, std::size_t readable, unsigned char* out)
{
    constexpr std::size_t block = 32;
    const std::size_t blocks = (length + block - 1) / block;
    if (length == 0 || blocks > 2 || readable < blocks * block + 1)
        return {0, false, false};
    const std::uint64_t in_text = length == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    if (blocks == 1 && flat.ascii_unchanged &&
        (static_cast<std::uint32_t>(_mm256_movemask_epi8(first)) & in_text) == 0) {
        // The room has 32 bytes for a text of eight bytes or more, and 8
        // for any.
        if (length >= 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), first);
        else
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(first));
        return {length, true, true};
    }
    const __m256i high_classes = nibble_table(flat.lead_classes.of_high_nibble);
    const __m256i low_classes = nibble_table(flat.lead_classes.of_low_nibble);
    const __m256i row_bases = nibble_table(flat.row_base);
    const __m256i low_nibble = _mm256_set1_epi8(0x0F);
    alignas(32) std::uint16_t form_index[2 * block];
    std::uint64_t leads = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        const __m256i bytes =
            b == 0 ? first : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + block));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + b * block + 1));
        const __m256i highs = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), low_nibble);
        const __m256i lows = _mm256_and_si256(bytes, low_nibble);
        const __m256i no_lead = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(high_classes, highs),
                                                      _mm256_shuffle_epi8(low_classes, lows)),
            _mm256_setzero_si256());
        leads |= std::uint64_t{~static_cast<std::uint32_t>(_mm256_movemask_epi8(no_lead))} << (b * block);
        // The index's high byte: a lead-byte value's row, else 0; its low
        // byte: the byte after a lead-byte value, else the byte itself.
        const __m256i rows =
            _mm256_andnot_si256(no_lead, _mm256_add_epi8(_mm256_shuffle_epi8(row_bases, highs), lows));
        const __m256i low_bytes = _mm256_blendv_epi8(next, bytes, no_lead);
        const __m256i bytes_0_7_16_23 = _mm256_unpacklo_epi8(low_bytes, rows);
        const __m256i bytes_8_15_24_31 = _mm256_unpackhi_epi8(low_bytes, rows);
        auto* const to = reinterpret_cast<__m256i*>(form_index + b * block);
        _mm256_store_si256(to, _mm256_permute2x128_si256(bytes_0_7_16_23, bytes_8_15_24_31, 0x20));
        _mm256_store_si256(to + 1, _mm256_permute2x128_si256(bytes_0_7_16_23, bytes_8_15_24_31, 0x31));
    }
    std::uint64_t starts = ~second_bytes_of_pairs(leads) & in_text;
    const std::uint32_t* const forms = flat.forms.data();
    unsigned char* const start = out;
    std::uint32_t seen = 0;
    while (starts != 0) {
        const std::uint32_t form = forms[form_index[std::countr_zero(starts)]];
        starts &= starts - 1;
        seen |= form;
        std::memcpy(out, &form, sizeof form);
        out += form >> form_count_shift;
    }
    return {static_cast<std::size_t>(out - start), (seen & inexact_form) == 0, (seen & surrogate_form) == 0};
}

#undef BITEXT_AVX2

#endif

ShortTextEncoder short_text_encoder()
{
#if BITEXT_QUICK_X86_64
    if (processor_vector_level() >= VectorLevel::avx512)
        return encode_short_text_avx512;
#endif
    return nullptr;
}

ShortTextDecoder short_text_decoder()
{
#if BITEXT_QUICK_X86_64
    if (processor_vector_level() >= VectorLevel::avx2 && std::endian::native == std::endian::little)
        return decode_short_text_avx2;
#endif
    return nullptr;
}

}  // namespace bitext
