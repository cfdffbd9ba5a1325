// The byte scanners: every implementation this processor runs, held to the
// plain meaning of each index (a bit for each byte that matches), on ranges
// of every length around the vector widths at every alignment, with
// matches at every position, and on ranges that end at an unreadable page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "scan/byte_scan.h"
#include "scan/scan_kernels.h"

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

using bitext::scan::ScanKernels;

// The functions of byte_scan.h themselves, as the tools call them.
const ScanKernels public_functions{
    "public", bitext::scan::index_either, bitext::scan::index_zeros_and_either};

// Every implementation to test: those the processor runs, and the public
// functions.
std::vector<const ScanKernels*> implementations()
{
    std::vector<const ScanKernels*> all(
        bitext::scan::supported_kernels().begin(), bitext::scan::supported_kernels().end());
    all.push_back(&public_functions);
    return all;
}

struct Needles {
    unsigned char first;
    unsigned char second;
};

// The bytes the tools look for, and those a signed comparison or a sign
// bit would get wrong.
constexpr Needles needle_cases[] = {
    {'|', '\r'}, {'|', 0x00}, {'\n', '\n'}, {0x00, 0xFF}, {0x80, 0x7F}, {0xFF, 0x80}, {0x1A, '|'}};

std::string describe(
    const ScanKernels& kernels, std::size_t offset, std::size_t length, const Needles& needles)
{
    return std::string(kernels.name) + ", offset " + std::to_string(offset) + ", length " +
        std::to_string(length) + ", needles " + std::to_string(needles.first) + " and " +
        std::to_string(needles.second);
}

// Each function of `kernels` on [begin, end) against what it means: the
// functions that give other results, or nothing when all agree.
std::string mismatches(
    const ScanKernels& kernels, const unsigned char* begin, const unsigned char* end, const Needles& needles)
{
    const unsigned char first = needles.first;
    const unsigned char second = needles.second;
    std::string wrong;

    // The index, into words that start out as neither zero nor ones; the
    // word behind it must stay as it was.
    const std::size_t length = static_cast<std::size_t>(end - begin);
    const std::size_t words = bitext::scan::index_words(length);
    constexpr std::uint64_t untouched = 0xA5A5A5A5A5A5A5A5ULL;
    std::vector<std::uint64_t> bits(words + 1, untouched);
    kernels.index_either(begin, end, first, second, bits.data());
    for (std::size_t i = 0; i < 64 * words; ++i) {
        const bool set = (bits[i / 64] >> (i % 64) & 1) != 0;
        const bool expected = i < length && (begin[i] == first || begin[i] == second);
        if (set != expected) {
            wrong += "index_either bit " + std::to_string(i) + " is " + (set ? "set; " : "clear; ");
            break;
        }
    }
    if (bits[words] != untouched)
        wrong += "index_either writes past its last word; ";

    // Both indexes of one pass, likewise.
    std::vector<std::uint64_t> zeros(words + 1, untouched);
    std::vector<std::uint64_t> marks(words + 1, untouched);
    kernels.index_zeros_and_either(begin, end, first, second, zeros.data(), marks.data());
    for (std::size_t i = 0; i < 64 * words; ++i) {
        const bool zero = (zeros[i / 64] >> (i % 64) & 1) != 0;
        const bool mark = (marks[i / 64] >> (i % 64) & 1) != 0;
        if (zero != (i < length && begin[i] == 0)) {
            wrong += "index_zeros_and_either zero bit " + std::to_string(i) + " is " +
                (zero ? "set; " : "clear; ");
            break;
        }
        if (mark != (i < length && (begin[i] == first || begin[i] == second))) {
            wrong += "index_zeros_and_either mark bit " + std::to_string(i) + " is " +
                (mark ? "set; " : "clear; ");
            break;
        }
    }
    if (zeros[words] != untouched || marks[words] != untouched)
        wrong += "index_zeros_and_either writes past its last word; ";
    return wrong;
}

constexpr std::size_t longest_short_range = 130;  // past two 64-byte rounds
constexpr std::size_t alignments = 64;

TEST(ScanTest, ThisProcessorsVectorImplementationsAreAmongThoseTested)
{
    const auto supported = bitext::scan::supported_kernels();
    ASSERT_FALSE(supported.empty());
    EXPECT_STREQ(supported.front()->name, "scalar");
    EXPECT_EQ(&bitext::scan::best_supported_kernels(), supported.back());
#if BITEXT_VECTOR_X86
    std::vector<std::string> names;
    for (const ScanKernels* kernels : supported)
        names.emplace_back(kernels->name);
#if defined(__x86_64__)
    EXPECT_NE(std::find(names.begin(), names.end(), "sse2"), names.end());
#endif
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        EXPECT_EQ(names.back(), "avx2");
    }
#endif
}

TEST(ScanTest, PublicFunctionsUseTheBestImplementation)
{
    const unsigned char bytes[] = {'a', '|', 'b'};
    std::uint64_t bits = 0;
    bitext::scan::index_either(bytes, bytes + 3, '|', '|', &bits);  // chooses on first use
    EXPECT_EQ(bits, std::uint64_t{0b010});
    EXPECT_EQ(&bitext::scan::kernels(), &bitext::scan::best_supported_kernels());
}

// Random bytes, drawn mostly from the needles and the high bytes so that
// every function meets matches, runs without them, and zero runs.
TEST(ScanTest, RandomRangesAtEveryAlignmentAndLength)
{
    const std::vector<const ScanKernels*> tested = implementations();
    std::mt19937 random(12);
    std::vector<unsigned char> buffer(alignments + longest_short_range);
    for (const Needles& needles : needle_cases) {
        const unsigned char alphabet[] = {needles.first, needles.second, 0x00, 'a', 0x80, 0xFF, 0x7F};
        for (std::size_t offset = 0; offset < alignments; ++offset) {
            for (std::size_t length = 0; length <= longest_short_range; ++length) {
                // Sparse or dense: one byte in `spread` is not 'a'.
                const unsigned spread = 1 + static_cast<unsigned>(random() % 64);
                for (unsigned char& byte : buffer)
                    byte = random() % spread == 0 ? alphabet[random() % std::size(alphabet)] : 'a';
                const unsigned char* const begin = buffer.data() + offset;
                for (const ScanKernels* kernels : tested)
                    EXPECT_EQ(mismatches(*kernels, begin, begin + length, needles), "")
                        << describe(*kernels, offset, length, needles);
            }
        }
    }
}

// One match at each position of each range, with more of them behind it,
// in a range otherwise of a byte that nothing looks for, or of zeros: each
// index must have its bit and those of every later one, and no other.
TEST(ScanTest, AMatchAtEveryPosition)
{
    const std::vector<const ScanKernels*> tested = implementations();
    std::vector<unsigned char> buffer(alignments + longest_short_range);
    const std::size_t offsets[] = {0, 1, 7, 8, 15, 31, 33};
    const unsigned char matches[] = {'|', '\r', 0x00, 0x80, 0xFF, 0xC3};
    const unsigned char fillers[] = {'a', 0x00};
    for (const std::size_t offset : offsets) {
        unsigned char* const begin = buffer.data() + offset;
        for (std::size_t length = 1; length <= longest_short_range; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                for (const unsigned char match : matches) {
                    for (const unsigned char filler : fillers) {
                        std::fill(buffer.begin(), buffer.end(), filler);
                        begin[at] = match;
                        for (std::size_t later = at + 5; later < length; later += 13)
                            begin[later] = match;
                        const unsigned char other = match == '|' ? '\r' : '|';
                        const Needles needles{match, other};
                        for (const ScanKernels* kernels : tested)
                            EXPECT_EQ(mismatches(*kernels, begin, begin + length, needles), "")
                                << describe(*kernels, offset, length, needles) << ", match at " << at
                                << ", filler " << int{filler};
                    }
                }
            }
        }
    }
}

// Ranges far longer than a vector, of lengths that end in a part vector:
// matches only near the end or none, all matches, all zeros.
TEST(ScanTest, LongRanges)
{
    const std::size_t lengths[] = {255 * 16 + 3, 255 * 32 * 2 + 31, 70001};
    for (const ScanKernels* kernels : implementations()) {
        for (const std::size_t length : lengths) {
            for (std::size_t offset = 0; offset < 3; ++offset) {
                std::vector<unsigned char> buffer(length + offset, 'a');
                unsigned char* const begin = buffer.data() + offset;
                unsigned char* const end = begin + length;
                const Needles separator{'|', '\r'};
                const Needles zero{0x00, 0x00};
                const std::string where = describe(*kernels, offset, length, separator);
                EXPECT_EQ(mismatches(*kernels, begin, end, separator), "") << where << ", no match";
                end[-1] = '\r';
                end[-2] = 0x80;
                EXPECT_EQ(mismatches(*kernels, begin, end, separator), "") << where << ", matches at the end";
                std::fill(begin, end, '|');
                EXPECT_EQ(mismatches(*kernels, begin, end, separator), "") << where << ", all separators";
                std::fill(begin, end, 0x00);
                EXPECT_EQ(mismatches(*kernels, begin, end, zero), "") << where << ", all zeros";
                end[-1] = 0x01;
                EXPECT_EQ(mismatches(*kernels, begin, end, zero), "") << where << ", zeros and a last 1";
            }
        }
    }
}

#ifndef _WIN32
// Three pages, the first and the last of which cannot be read.
class GuardedPage {
public:
    GuardedPage()
        : size_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)))
    {
        // An anonymous mapping takes no file: its descriptor is -1.
        // cppcheck-suppress invalidFunctionArg
        mapping_ = mmap(nullptr, 3 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping_ == MAP_FAILED)
            return;
        unsigned char* const first = static_cast<unsigned char*>(mapping_);
        guarded_ =
            mprotect(first, size_, PROT_NONE) == 0 && mprotect(first + 2 * size_, size_, PROT_NONE) == 0;
    }
    ~GuardedPage()
    {
        if (mapping_ != MAP_FAILED)
            (void)munmap(mapping_, 3 * size_);
    }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    bool ready() const { return mapping_ != MAP_FAILED && guarded_; }
    unsigned char* begin() const { return static_cast<unsigned char*>(mapping_) + size_; }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    void* mapping_ = MAP_FAILED;
    bool guarded_ = false;
};

// Ranges that start where a page starts or end where it ends, between two
// pages that cannot be read: a read outside the range faults.
TEST(ScanTest, NoReadOutsideTheRange)
{
    const GuardedPage page;
    ASSERT_TRUE(page.ready());
    unsigned char* const readable = page.begin();
    const std::size_t size = page.size();
    const unsigned char fillers[] = {'a', 0x00};
    const Needles needles{'|', '\r'};
    for (const unsigned char filler : fillers) {
        std::fill(readable, readable + size, filler);
        for (const ScanKernels* kernels : implementations()) {
            for (std::size_t length = 0; length <= longest_short_range; ++length) {
                EXPECT_EQ(mismatches(*kernels, readable, readable + length, needles), "")
                    << describe(*kernels, 0, length, needles) << " from the page's start";
                EXPECT_EQ(mismatches(*kernels, readable + size - length, readable + size, needles), "")
                    << describe(*kernels, size - length, length, needles) << " to the page's end";
            }
            EXPECT_EQ(mismatches(*kernels, readable, readable + size, needles), "")
                << describe(*kernels, 0, size, needles) << ", the whole page";
        }
    }
}
#endif

}  // namespace
