#include "scan/byte_scan.h"

#include "platform/vector_level.h"
#include "scan/scan_kernels.h"

namespace bitext::scan {
namespace {

void scalar_index_either(const unsigned char* begin, const unsigned char* end, unsigned char first,
    unsigned char second, std::uint64_t* bits)
{
    const std::size_t length = static_cast<std::size_t>(end - begin);
    // Cleared first, since the loop below only sets bits. The caller's array must hold
    // index_words(length) words.
    for (std::size_t word = 0; word < index_words(length); ++word)
        bits[word] = 0;
    for (std::size_t i = 0; i < length; ++i)
        if (begin[i] == first || begin[i] == second)
            bits[i / 64] |= std::uint64_t{1} << (i % 64);
}

void scalar_index_zeros_and_either(const unsigned char* begin, const unsigned char* end, unsigned char first,
    unsigned char second, std::uint64_t* zeros, std::uint64_t* marks)
{
    const std::size_t length = static_cast<std::size_t>(end - begin);
    for (std::size_t word = 0; word < index_words(length); ++word) {
        zeros[word] = 0;
        marks[word] = 0;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        if (begin[i] == 0)
            zeros[i / 64] |= bit;
        // Not an else: when `first` or `second` is 0, a zero byte is set in both indexes.
        if (begin[i] == first || begin[i] == second)
            marks[i / 64] |= bit;
    }
}

// The kernels in use before the first call: each chooses the best
// implementation, keeps it for every later call and forwards to it.
const ScanKernels& choose_kernels()
{
    const ScanKernels& best = best_supported_kernels();
    // Threads that meet here together store the same pointer, so relaxed order is enough for the
    // choice.
    chosen_kernels.store(&best, std::memory_order_relaxed);
    return best;
}

void choosing_index_either(const unsigned char* begin, const unsigned char* end, unsigned char first,
    unsigned char second, std::uint64_t* bits)
{
    choose_kernels().index_either(begin, end, first, second, bits);
}

void choosing_index_zeros_and_either(const unsigned char* begin, const unsigned char* end,
    unsigned char first, unsigned char second, std::uint64_t* zeros, std::uint64_t* marks)
{
    choose_kernels().index_zeros_and_either(begin, end, first, second, zeros, marks);
}

constexpr ScanKernels choosing_kernels{"choosing", choosing_index_either, choosing_index_zeros_and_either};

struct SupportedKernels {
    const ScanKernels* list[3];
    std::size_t count;
};

SupportedKernels find_supported_kernels()
{
    SupportedKernels supported{{&scalar_kernels, nullptr, nullptr}, 1};
#if BITEXT_VECTOR_X86
    const VectorLevel level = processor_vector_level();
    if (level >= VectorLevel::sse2)
        supported.list[supported.count++] = &sse2_kernels;
    if (level >= VectorLevel::avx2)
        supported.list[supported.count++] = &avx2_kernels;
#endif
    return supported;
}

}  // namespace

// Set at compile time, so a scan made from another file's static constructor already finds the
// choosing table, not a null pointer.
constinit std::atomic<const ScanKernels*> chosen_kernels{&choosing_kernels};

const ScanKernels scalar_kernels{"scalar", scalar_index_either, scalar_index_zeros_and_either};

std::span<const ScanKernels* const> supported_kernels()
{
    // Detected once, on the first call; being static, the list outlives the span returned.
    static const SupportedKernels supported = find_supported_kernels();
    return {supported.list, supported.count};
}

const ScanKernels& best_supported_kernels()
{
    return *supported_kernels().back();
}

}  // namespace bitext::scan
