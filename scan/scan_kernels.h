// The implementations behind scan/byte_scan.h, for the tests and the
// micro-benchmarks that hold them to one another; the tools call the
// functions of byte_scan.h only.
#ifndef BITEXT_SCAN_SCAN_KERNELS_H
#define BITEXT_SCAN_SCAN_KERNELS_H

#include <span>

#include "platform/vector_level.h"
#include "scan/byte_scan.h"

namespace bitext::scan {

// Plain C++, one byte at a time: the reference, and the implementation of
// every processor without a vector one.
extern const ScanKernels scalar_kernels;

#if BITEXT_VECTOR_X86
// 16 bytes at a time (scan/scan_x86.cpp); every x86-64 processor has SSE2.
extern const ScanKernels sse2_kernels;
// 32 bytes at a time, ranges of fewer than 32 bytes as sse2_kernels does.
extern const ScanKernels avx2_kernels;
#endif

// Every implementation of this build that this processor runs, the scalar
// one first and the one chosen for use last.
std::span<const ScanKernels* const> supported_kernels();

// The implementation that the functions of byte_scan.h use.
const ScanKernels& best_supported_kernels();

}  // namespace bitext::scan

#endif
