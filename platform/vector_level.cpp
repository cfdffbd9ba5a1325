#include "platform/vector_level.h"

#include <algorithm>

namespace bitext {
namespace {

VectorLevel find_vector_level()
{
#if BITEXT_VECTOR_X86
    // The processor's flags, and the system's saving of the registers they
    // need, which the compiler's checks include.
    __builtin_cpu_init();
#if defined(__x86_64__)
    const bool sse2 = true;
#else
    const bool sse2 = __builtin_cpu_supports("sse2") != 0;
#endif
    if (!sse2)
        return VectorLevel::scalar;
    if (__builtin_cpu_supports("avx2") == 0)
        return VectorLevel::sse2;
    const bool avx512 = __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
        __builtin_cpu_supports("avx512vbmi2") != 0 && __builtin_cpu_supports("bmi2") != 0;
    return avx512 ? VectorLevel::avx512 : VectorLevel::avx2;
#else
    return VectorLevel::scalar;
#endif
}

}  // namespace

// The highest level the build lets the kernels be chosen up to
// (BITEXT_MAX_VECTOR_LEVEL in CMakeLists.txt, the place of a level in
// VectorLevel), for measuring a lesser processor on a greater one.
#ifndef BITEXT_MAX_VECTOR_LEVEL
#define BITEXT_MAX_VECTOR_LEVEL 3
#endif
constexpr auto max_vector_level = static_cast<VectorLevel>(BITEXT_MAX_VECTOR_LEVEL);
static_assert(max_vector_level <= VectorLevel::avx512);

VectorLevel processor_vector_level()
{
    static const VectorLevel level = std::min(find_vector_level(), max_vector_level);
    return level;
}

}  // namespace bitext
