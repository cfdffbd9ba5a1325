// Speed of the byte scanners (scan/byte_scan.h), each implementation this
// processor runs, on a whole buffer as the tools index theirs: index_either
// on one range of 64 KiB of letters with a separator every 12 bytes or so.
// `per_range` is the time of one range.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_texts.h"
#include "scan/byte_scan.h"
#include "scan/scan_kernels.h"

namespace {

using bitext::scan::ScanKernels;

constexpr std::size_t long_range = std::size_t{64} * 1024;
constexpr unsigned char separator = '|';
constexpr unsigned char carriage_return = '\r';

// Letters with a separator every 12 bytes or so.
std::vector<unsigned char> make_columns()
{
    std::vector<unsigned char> columns(long_range);
    bitext::bench::Random random{bitext::bench::default_seed};
    for (std::size_t i = 0; i < long_range; ++i) {
        const auto letter = static_cast<unsigned char>('a' + bitext::bench::random_below(random, 26));
        columns[i] = bitext::bench::random_below(random, 12) == 0 ? separator : letter;
    }
    return columns;
}

const std::vector<unsigned char>& long_columns()
{
    static const std::vector<unsigned char> columns = make_columns();
    return columns;
}

// Room for the index of the long range.
std::uint64_t index_bits[bitext::scan::index_words(long_range)];

void report(benchmark::State& state, long long bytes_per_pass, long long ranges_per_pass)
{
    state.SetBytesProcessed(state.iterations() * bytes_per_pass);
    state.counters["per_range"] = benchmark::Counter(static_cast<double>(ranges_per_pass),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void index_long_range(benchmark::State& state, const ScanKernels* kernels)
{
    const std::vector<unsigned char>& bytes = long_columns();
    for (auto _ : state) {
        (void)_;
        kernels->index_either(
            bytes.data(), bytes.data() + bytes.size(), separator, carriage_return, index_bits);
        benchmark::DoNotOptimize(index_bits[0]);
        benchmark::ClobberMemory();
    }
    report(state, static_cast<long long>(bytes.size()), 1);
}

void register_benchmarks()
{
    for (const ScanKernels* kernels : bitext::scan::supported_kernels()) {
        const std::string name = std::string("long/index_either/") + kernels->name;
        benchmark::RegisterBenchmark(name.c_str(), index_long_range, kernels);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    register_benchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
