// Speed of the byte scanners (scan/byte_scan.h), each implementation this
// processor runs, on the ranges the tools scan:
//
// - short: 4096 ranges of 8 to 60 bytes (random lengths), each of ASCII
//   letters and digits ending in the byte looked for, as a column ends in
//   its separator; the ranges of all_zero are zeros;
// - long: one range of 64 KiB, with no match to find, with an LF every 50
//   bytes or so to count, all ASCII, all zero.
//
// find_byte on short and long ranges is timed against memchr too, which
// the tools call today; index_either, which indexes whole buffers, on the
// long range only, of text with a separator every 12 bytes or so. `per_range`
// is the time of one range.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_texts.h"
#include "scan/byte_scan.h"
#include "scan/scan_kernels.h"

namespace {

using bitext::scan::ScanKernels;

constexpr unsigned short_ranges = 4096;
constexpr unsigned shortest = 8;
constexpr unsigned longest = 60;
constexpr std::size_t long_range = std::size_t{64} * 1024;
constexpr unsigned char separator = '|';
constexpr unsigned char carriage_return = '\r';
constexpr unsigned char line_feed = '\n';

struct Range {
    std::size_t begin;
    std::size_t end;
};

struct ShortRanges {
    std::vector<unsigned char> text;   // ranges of letters, each ending in a separator
    std::vector<unsigned char> zeros;  // as long, all zero
    std::vector<Range> ranges;
    long long bytes = 0;
};

ShortRanges make_short_ranges()
{
    constexpr char characters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._";
    ShortRanges made;
    bitext::bench::Random random{bitext::bench::default_seed};
    for (unsigned i = 0; i < short_ranges; ++i) {
        const unsigned length = shortest + bitext::bench::random_below(random, longest - shortest + 1);
        const std::size_t begin = made.text.size();
        for (unsigned k = 1; k < length; ++k)
            made.text.push_back(static_cast<unsigned char>(
                characters[bitext::bench::random_below(random, sizeof characters - 1)]));
        made.text.push_back(separator);
        made.ranges.push_back({begin, made.text.size()});
        made.bytes += length;
    }
    made.zeros.assign(made.text.size(), 0);
    return made;
}

const ShortRanges& short_corpus()
{
    static const ShortRanges corpus = make_short_ranges();
    return corpus;
}

struct LongRange {
    std::vector<unsigned char> letters;  // no separator, no CR
    std::vector<unsigned char> lines;    // letters with an LF every 50 bytes or so
    std::vector<unsigned char> columns;  // letters with a separator every 12 bytes or so
    std::vector<unsigned char> zeros;
};

LongRange make_long_range()
{
    LongRange made;
    bitext::bench::Random random{bitext::bench::default_seed};
    made.letters.resize(long_range);
    made.lines.resize(long_range);
    made.columns.resize(long_range);
    for (std::size_t i = 0; i < long_range; ++i) {
        made.letters[i] = static_cast<unsigned char>('a' + bitext::bench::random_below(random, 26));
        made.lines[i] = bitext::bench::random_below(random, 50) == 0 ? line_feed : made.letters[i];
        made.columns[i] = bitext::bench::random_below(random, 12) == 0 ? separator : made.letters[i];
    }
    made.zeros.assign(long_range, 0);
    return made;
}

const LongRange& long_corpus()
{
    static const LongRange corpus = make_long_range();
    return corpus;
}

enum class Function {
    find_byte,
    find_either,
    count_byte,
    ascii_prefix_length,
    all_zero,
    index_either,
    memchr
};

constexpr const char* function_names[] = {
    "find_byte", "find_either", "count_byte", "ascii_prefix_length", "all_zero", "index_either", "memchr"};

// Room for the index of the long range.
std::uint64_t index_bits[bitext::scan::index_words(long_range)];

// One call of `function` on [begin, end); the result, to be kept.
std::size_t scan_once(const ScanKernels& kernels, Function function, const unsigned char* begin,
    const unsigned char* end, unsigned char byte)
{
    switch (function) {
    case Function::find_byte:
        return static_cast<std::size_t>(kernels.find_byte(begin, end, byte) - begin);
    case Function::find_either:
        return static_cast<std::size_t>(kernels.find_either(begin, end, byte, carriage_return) - begin);
    case Function::count_byte:
        return kernels.count_byte(begin, end, byte);
    case Function::ascii_prefix_length:
        return kernels.ascii_prefix_length(begin, end);
    case Function::all_zero:
        return kernels.all_zero(begin, end) ? 1 : 0;
    case Function::index_either:
        kernels.index_either(begin, end, byte, carriage_return, index_bits);
        return static_cast<std::size_t>(index_bits[0]);
    case Function::memchr:
        break;
    }
    const void* found = std::memchr(begin, byte, static_cast<std::size_t>(end - begin));
    return found != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - begin) : 0;
}

void report(benchmark::State& state, long long bytes_per_pass, long long ranges_per_pass)
{
    state.SetBytesProcessed(state.iterations() * bytes_per_pass);
    state.counters["per_range"] = benchmark::Counter(static_cast<double>(ranges_per_pass),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void scan_short_ranges(benchmark::State& state, const ScanKernels* kernels, Function function)
{
    const ShortRanges& corpus = short_corpus();
    const unsigned char* const base =
        function == Function::all_zero ? corpus.zeros.data() : corpus.text.data();
    for (auto _ : state) {
        (void)_;
        for (const Range& range : corpus.ranges)
            benchmark::DoNotOptimize(
                scan_once(*kernels, function, base + range.begin, base + range.end, separator));
    }
    report(state, corpus.bytes, static_cast<long long>(corpus.ranges.size()));
}

void scan_long_range(benchmark::State& state, const ScanKernels* kernels, Function function)
{
    const LongRange& corpus = long_corpus();
    const std::vector<unsigned char>* bytes = &corpus.letters;
    if (function == Function::all_zero)
        bytes = &corpus.zeros;
    else if (function == Function::count_byte)
        bytes = &corpus.lines;
    else if (function == Function::index_either)
        bytes = &corpus.columns;
    const unsigned char byte = function == Function::count_byte ? line_feed : separator;
    for (auto _ : state) {
        (void)_;
        benchmark::DoNotOptimize(
            scan_once(*kernels, function, bytes->data(), bytes->data() + bytes->size(), byte));
        benchmark::ClobberMemory();
    }
    report(state, static_cast<long long>(bytes->size()), 1);
}

void register_benchmarks()
{
    const Function functions[] = {Function::find_byte, Function::find_either, Function::count_byte,
        Function::ascii_prefix_length, Function::all_zero, Function::index_either};
    for (const char* length : {"short", "long"}) {
        const bool is_short = std::strcmp(length, "short") == 0;
        const auto run = is_short ? scan_short_ranges : scan_long_range;
        for (const Function function : functions) {
            if (is_short && function == Function::index_either)
                continue;
            for (const ScanKernels* kernels : bitext::scan::supported_kernels()) {
                const std::string name = std::string(length) + "/" +
                    function_names[static_cast<int>(function)] + "/" + kernels->name;
                benchmark::RegisterBenchmark(name.c_str(), run, kernels, function);
            }
            if (function == Function::find_byte) {
                const std::string name = std::string(length) + "/find_byte/memchr";
                benchmark::RegisterBenchmark(
                    name.c_str(), run, &bitext::scan::scalar_kernels, Function::memchr);
            }
        }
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
