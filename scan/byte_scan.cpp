#include "scan/byte_scan.h"

#include <cstring>

#include "scan/scan_kernels.h"

namespace bitext::scan {
namespace {

const unsigned char* scalar_find_byte(
    const unsigned char* begin, const unsigned char* end, unsigned char byte)
{
    if (begin == end)
        return end;
    const void* found = std::memchr(begin, byte, static_cast<std::size_t>(end - begin));
    return found != nullptr ? static_cast<const unsigned char*>(found) : end;
}

const unsigned char* scalar_find_either(
    const unsigned char* begin, const unsigned char* end, unsigned char first, unsigned char second)
{
    for (const unsigned char* at = begin; at != end; ++at)
        if (*at == first || *at == second)
            return at;
    return end;
}

std::size_t scalar_count_byte(const unsigned char* begin, const unsigned char* end, unsigned char byte)
{
    std::size_t count = 0;
    for (const unsigned char* at = begin; at != end; ++at)
        count += *at == byte ? 1 : 0;
    return count;
}

std::size_t scalar_ascii_prefix_length(const unsigned char* begin, const unsigned char* end)
{
    const unsigned char* at = begin;
    while (at != end && *at < 0x80)
        ++at;
    return static_cast<std::size_t>(at - begin);
}

bool scalar_all_zero(const unsigned char* begin, const unsigned char* end)
{
    for (const unsigned char* at = begin; at != end; ++at)
        if (*at != 0)
            return false;
    return true;
}

void scalar_index_either(const unsigned char* begin, const unsigned char* end, unsigned char first,
    unsigned char second, std::uint64_t* bits)
{
    const std::size_t length = static_cast<std::size_t>(end - begin);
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
        if (begin[i] == first || begin[i] == second)
            marks[i / 64] |= bit;
    }
}

// The kernels in use before the first call: each chooses the best
// implementation, keeps it for every later call and forwards to it.
const ScanKernels& choose_kernels()
{
    const ScanKernels& best = best_supported_kernels();
    chosen_kernels.store(&best, std::memory_order_relaxed);
    return best;
}

const unsigned char* choosing_find_byte(
    const unsigned char* begin, const unsigned char* end, unsigned char byte)
{
    return choose_kernels().find_byte(begin, end, byte);
}

const unsigned char* choosing_find_either(
    const unsigned char* begin, const unsigned char* end, unsigned char first, unsigned char second)
{
    return choose_kernels().find_either(begin, end, first, second);
}

std::size_t choosing_count_byte(const unsigned char* begin, const unsigned char* end, unsigned char byte)
{
    return choose_kernels().count_byte(begin, end, byte);
}

std::size_t choosing_ascii_prefix_length(const unsigned char* begin, const unsigned char* end)
{
    return choose_kernels().ascii_prefix_length(begin, end);
}

bool choosing_all_zero(const unsigned char* begin, const unsigned char* end)
{
    return choose_kernels().all_zero(begin, end);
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

constexpr ScanKernels choosing_kernels{"choosing", choosing_find_byte, choosing_find_either,
    choosing_count_byte, choosing_ascii_prefix_length, choosing_all_zero, choosing_index_either,
    choosing_index_zeros_and_either};

#if BITEXT_SCAN_X86
bool processor_has_sse2()
{
#if defined(__x86_64__)
    return true;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
#endif
}

bool processor_has_avx2()
{
    // The processor's flag, and the system's saving of the 256-bit
    // registers, which the compiler's check includes.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
#endif

struct SupportedKernels {
    const ScanKernels* list[3];
    std::size_t count;
};

SupportedKernels find_supported_kernels()
{
    SupportedKernels supported{{&scalar_kernels, nullptr, nullptr}, 1};
#if BITEXT_SCAN_X86
    if (processor_has_sse2()) {
        supported.list[supported.count++] = &sse2_kernels;
        if (processor_has_avx2())
            supported.list[supported.count++] = &avx2_kernels;
    }
#endif
    return supported;
}

}  // namespace

constinit std::atomic<const ScanKernels*> chosen_kernels{&choosing_kernels};

const ScanKernels scalar_kernels{"scalar", scalar_find_byte, scalar_find_either, scalar_count_byte,
    scalar_ascii_prefix_length, scalar_all_zero, scalar_index_either, scalar_index_zeros_and_either};

std::span<const ScanKernels* const> supported_kernels()
{
    static const SupportedKernels supported = find_supported_kernels();
    return {supported.list, supported.count};
}

const ScanKernels& best_supported_kernels()
{
    return *supported_kernels().back();
}

}  // namespace bitext::scan
