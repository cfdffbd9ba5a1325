// Conversion speed on realistic field texts (bench_texts.h), in MB/s of
// input.
//
// The whole-text benchmarks convert as the tools do, each text up to its
// NUL, with code_page_to_utf8 and utf8_to_code_page, on the realistic texts
// and on the short, mostly ASCII texts of the label corpus (`_labels`):
// - decode: a NUL-terminated 932 or 949 field text (of a 31-byte field) to
//   UTF-8, as dump does;
// - encode: a NUL-terminated UTF-8 text into the 30 bytes a 31-byte field
//   leaves for its text, as pack does.
// The two-step benchmarks make the same conversions in the two calls
// through UTF-16, with length -1, as a backend on the Windows service does;
// the one-step benchmarks time each half alone. The quick-encoding
// benchmarks time pack's quick way alone, by words and with the vector
// kernel first. Bytes processed count the texts' bytes without their NUL.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_texts.h"
#include "codepage/codepage.h"
#include "codepage/quick_encoding.h"
#include "layouts/record_layout.h"

namespace {

using bitext::code_page_japanese;
using bitext::code_page_korean;
using bitext::code_page_utf8;
using bitext::bench::BenchCorpus;

// Texts of the 110 layout's language fields.
constexpr std::size_t field_width = bitext::field_named(bitext::Layout110, bitext::FieldName::ja_text).width;
constexpr int corpus_texts = 4096;
// The quick-encoding benchmarks' corpora: texts enough that the branch
// predictor cannot learn their sequence, as it cannot in a real table.
constexpr int large_corpus_texts = 1 << 17;
constexpr int utf16_capacity = 256;
constexpr int utf8_capacity = 3 * utf16_capacity;

struct FieldText {
    char bytes[field_width];  // NUL-terminated
};

struct Corpus {
    std::vector<std::string> utf8;  // each NUL-terminated by c_str()
    std::vector<std::u16string> utf16;
    std::vector<FieldText> encoded;
    long long utf8_bytes = 0;
    long long utf16_units = 0;
    long long encoded_bytes = 0;
};

std::string next_text(bitext::bench::Random& random, unsigned code_page, BenchCorpus kind)
{
    if (kind == BenchCorpus::labels)
        return code_page == code_page_japanese ? bitext::bench::japanese_label(random)
                                               : bitext::bench::korean_label(random);
    return code_page == code_page_japanese ? bitext::bench::japanese_text(random)
                                           : bitext::bench::korean_text(random);
}

Corpus make_corpus(unsigned code_page, BenchCorpus kind, int texts = corpus_texts)
{
    Corpus corpus;
    bitext::bench::Random random{bitext::bench::default_seed};
    for (int i = 0; i < texts; ++i) {
        std::string text = next_text(random, code_page, kind);
        char16_t utf16[utf16_capacity];
        const int units =
            bitext::multi_byte_to_wide_char(code_page_utf8, 0, text.c_str(), -1, utf16, utf16_capacity);
        FieldText field{};
        const int bytes = bitext::wide_char_to_multi_byte(
            code_page, 0, utf16, -1, field.bytes, static_cast<int>(field_width));
        if (units <= 1 || bytes <= 1) {
            (void)std::fprintf(
                stderr, "bitext_bench: %s: cannot encode into code page %u\n", text.c_str(), code_page);
            std::exit(1);
        }
        corpus.utf8_bytes += static_cast<long long>(text.size());
        corpus.utf16_units += units - 1;
        corpus.encoded_bytes += bytes - 1;
        corpus.utf8.push_back(std::move(text));
        corpus.utf16.emplace_back(utf16, static_cast<std::size_t>(units - 1));
        corpus.encoded.push_back(field);
    }
    return corpus;
}

const Corpus& corpus_for(unsigned code_page, BenchCorpus kind = BenchCorpus::realistic)
{
    static const Corpus japanese = make_corpus(code_page_japanese, BenchCorpus::realistic);
    static const Corpus korean = make_corpus(code_page_korean, BenchCorpus::realistic);
    static const Corpus japanese_labels = make_corpus(code_page_japanese, BenchCorpus::labels);
    static const Corpus korean_labels = make_corpus(code_page_korean, BenchCorpus::labels);
    if (kind == BenchCorpus::labels)
        return code_page == code_page_japanese ? japanese_labels : korean_labels;
    return code_page == code_page_japanese ? japanese : korean;
}

const Corpus& large_corpus_for(unsigned code_page, BenchCorpus kind)
{
    static const Corpus japanese =
        make_corpus(code_page_japanese, BenchCorpus::realistic, large_corpus_texts);
    static const Corpus korean = make_corpus(code_page_korean, BenchCorpus::realistic, large_corpus_texts);
    static const Corpus japanese_labels =
        make_corpus(code_page_japanese, BenchCorpus::labels, large_corpus_texts);
    static const Corpus korean_labels =
        make_corpus(code_page_korean, BenchCorpus::labels, large_corpus_texts);
    if (kind == BenchCorpus::labels)
        return code_page == code_page_japanese ? japanese_labels : korean_labels;
    return code_page == code_page_japanese ? japanese : korean;
}

void report(benchmark::State& state, long long bytes_per_pass, int texts = corpus_texts)
{
    state.SetBytesProcessed(state.iterations() * bytes_per_pass);
    state.SetItemsProcessed(state.iterations() * texts);
}

// Field text to UTF-8, as dump converts.
void whole_text_to_utf8(benchmark::State& state, unsigned code_page, BenchCorpus kind)
{
    const Corpus& corpus = corpus_for(code_page, kind);
    char utf8[utf8_capacity];
    for (auto _ : state) {
        (void)_;
        for (const FieldText& text : corpus.encoded) {
            benchmark::DoNotOptimize(bitext::code_page_to_utf8(code_page, text.bytes, utf8, utf8_capacity));
            benchmark::ClobberMemory();
        }
    }
    report(state, corpus.encoded_bytes);
}

// UTF-8 into a field, as pack converts.
void whole_text_from_utf8(benchmark::State& state, unsigned code_page, BenchCorpus kind)
{
    const Corpus& corpus = corpus_for(code_page, kind);
    char field[field_width];
    for (auto _ : state) {
        (void)_;
        for (const std::string& text : corpus.utf8) {
            benchmark::DoNotOptimize(
                bitext::utf8_to_code_page(code_page, text.c_str(), field, static_cast<int>(field_width - 1)));
            benchmark::ClobberMemory();
        }
    }
    report(state, corpus.utf8_bytes);
}

// UTF-8 of known length into a field, the quick way of pack: by words
// alone, and by the vector kernel first (where the processor has one; the
// benchmark is skipped elsewhere). A text is followed by its NUL, which
// the words may read.
void quick_encoding_of_texts(benchmark::State& state, unsigned code_page, BenchCorpus kind, bool with_kernel)
{
    const Corpus& corpus = large_corpus_for(code_page, kind);
    const bitext::QuickEncoding& quick = *bitext::quick_encoding_tables(code_page);
    if (with_kernel && quick.encode_short_text == nullptr) {
        state.SkipWithError("no vector kernel of the quick way on this processor or in this build");
        return;
    }
    unsigned char field[field_width];
    for (auto _ : state) {
        (void)_;
        for (const std::string& text : corpus.utf8) {
            const auto* const in = reinterpret_cast<const unsigned char*>(text.c_str());
            std::size_t written = 0;
            benchmark::DoNotOptimize(with_kernel ? bitext::encode_text_quickly(quick, in, text.size(),
                                                       text.size() + 1, field, field_width, written)
                                                 : bitext::encode_text_by_words(quick, in, text.size(),
                                                       text.size() + 1, field, field_width, written));
            benchmark::ClobberMemory();
        }
    }
    report(state, corpus.utf8_bytes, large_corpus_texts);
}

void quick_encoding_by_words(benchmark::State& state, unsigned code_page, BenchCorpus kind)
{
    quick_encoding_of_texts(state, code_page, kind, false);
}

void quick_encoding_with_kernel(benchmark::State& state, unsigned code_page, BenchCorpus kind)
{
    quick_encoding_of_texts(state, code_page, kind, true);
}

// Field text to UTF-8 through UTF-16, in two calls.
void decode_to_utf8(benchmark::State& state, unsigned code_page)
{
    const Corpus& corpus = corpus_for(code_page);
    char16_t utf16[utf16_capacity];
    char utf8[utf8_capacity];
    for (auto _ : state) {
        (void)_;
        for (const FieldText& text : corpus.encoded) {
            const int units =
                bitext::multi_byte_to_wide_char(code_page, 0, text.bytes, -1, utf16, utf16_capacity);
            benchmark::DoNotOptimize(units);
            benchmark::DoNotOptimize(
                bitext::wide_char_to_multi_byte(code_page_utf8, 0, utf16, -1, utf8, utf8_capacity));
            benchmark::ClobberMemory();
        }
    }
    report(state, corpus.encoded_bytes);
}

// UTF-8 into a field through UTF-16, in two calls.
void encode_from_utf8(benchmark::State& state, unsigned code_page)
{
    const Corpus& corpus = corpus_for(code_page);
    char16_t utf16[utf16_capacity];
    char field[field_width];
    for (auto _ : state) {
        (void)_;
        for (const std::string& text : corpus.utf8) {
            const int units =
                bitext::multi_byte_to_wide_char(code_page_utf8, 0, text.c_str(), -1, utf16, utf16_capacity);
            benchmark::DoNotOptimize(units);
            benchmark::DoNotOptimize(bitext::wide_char_to_multi_byte(
                code_page, 0, utf16, -1, field, static_cast<int>(field_width - 1)));
            benchmark::ClobberMemory();
        }
    }
    report(state, corpus.utf8_bytes);
}

// The halves alone: code page to UTF-16, UTF-16 to code page, UTF-8 to
// UTF-16, UTF-16 to UTF-8.
void code_page_to_utf16(benchmark::State& state, unsigned code_page)
{
    const Corpus& corpus = corpus_for(code_page);
    char16_t utf16[utf16_capacity];
    for (auto _ : state) {
        (void)_;
        for (const FieldText& text : corpus.encoded) {
            benchmark::DoNotOptimize(
                bitext::multi_byte_to_wide_char(code_page, 0, text.bytes, -1, utf16, utf16_capacity));
            benchmark::ClobberMemory();
        }
    }
    report(state, corpus.encoded_bytes);
}

void utf16_to_code_page(benchmark::State& state, unsigned code_page)
{
    const Corpus& corpus = corpus_for(code_page);
    char field[field_width];
    for (auto _ : state) {
        (void)_;
        for (const std::u16string& text : corpus.utf16) {
            benchmark::DoNotOptimize(bitext::wide_char_to_multi_byte(
                code_page, 0, text.c_str(), -1, field, static_cast<int>(field_width - 1)));
            benchmark::ClobberMemory();
        }
    }
    report(state, 2 * corpus.utf16_units);
}

void utf8_to_utf16(benchmark::State& state, unsigned code_page)
{
    const Corpus& corpus = corpus_for(code_page);
    char16_t utf16[utf16_capacity];
    for (auto _ : state) {
        (void)_;
        for (const std::string& text : corpus.utf8) {
            benchmark::DoNotOptimize(
                bitext::multi_byte_to_wide_char(code_page_utf8, 0, text.c_str(), -1, utf16, utf16_capacity));
            benchmark::ClobberMemory();
        }
    }
    report(state, corpus.utf8_bytes);
}

void utf16_to_utf8(benchmark::State& state, unsigned code_page)
{
    const Corpus& corpus = corpus_for(code_page);
    char utf8[utf8_capacity];
    for (auto _ : state) {
        (void)_;
        for (const std::u16string& text : corpus.utf16) {
            benchmark::DoNotOptimize(
                bitext::wide_char_to_multi_byte(code_page_utf8, 0, text.c_str(), -1, utf8, utf8_capacity));
            benchmark::ClobberMemory();
        }
    }
    report(state, 2 * corpus.utf16_units);
}

BENCHMARK_CAPTURE(whole_text_to_utf8, cp932, code_page_japanese, BenchCorpus::realistic);
BENCHMARK_CAPTURE(whole_text_to_utf8, cp949, code_page_korean, BenchCorpus::realistic);
BENCHMARK_CAPTURE(whole_text_from_utf8, cp932, code_page_japanese, BenchCorpus::realistic);
BENCHMARK_CAPTURE(whole_text_from_utf8, cp949, code_page_korean, BenchCorpus::realistic);
BENCHMARK_CAPTURE(whole_text_to_utf8, cp932_labels, code_page_japanese, BenchCorpus::labels);
BENCHMARK_CAPTURE(whole_text_to_utf8, cp949_labels, code_page_korean, BenchCorpus::labels);
BENCHMARK_CAPTURE(whole_text_from_utf8, cp932_labels, code_page_japanese, BenchCorpus::labels);
BENCHMARK_CAPTURE(whole_text_from_utf8, cp949_labels, code_page_korean, BenchCorpus::labels);
BENCHMARK_CAPTURE(quick_encoding_by_words, cp932, code_page_japanese, BenchCorpus::realistic);
BENCHMARK_CAPTURE(quick_encoding_by_words, cp949, code_page_korean, BenchCorpus::realistic);
BENCHMARK_CAPTURE(quick_encoding_with_kernel, cp932, code_page_japanese, BenchCorpus::realistic);
BENCHMARK_CAPTURE(quick_encoding_with_kernel, cp949, code_page_korean, BenchCorpus::realistic);
BENCHMARK_CAPTURE(quick_encoding_by_words, cp932_labels, code_page_japanese, BenchCorpus::labels);
BENCHMARK_CAPTURE(quick_encoding_by_words, cp949_labels, code_page_korean, BenchCorpus::labels);
BENCHMARK_CAPTURE(quick_encoding_with_kernel, cp932_labels, code_page_japanese, BenchCorpus::labels);
BENCHMARK_CAPTURE(quick_encoding_with_kernel, cp949_labels, code_page_korean, BenchCorpus::labels);
BENCHMARK_CAPTURE(decode_to_utf8, cp932, code_page_japanese);
BENCHMARK_CAPTURE(decode_to_utf8, cp949, code_page_korean);
BENCHMARK_CAPTURE(encode_from_utf8, cp932, code_page_japanese);
BENCHMARK_CAPTURE(encode_from_utf8, cp949, code_page_korean);
BENCHMARK_CAPTURE(code_page_to_utf16, cp932, code_page_japanese);
BENCHMARK_CAPTURE(code_page_to_utf16, cp949, code_page_korean);
BENCHMARK_CAPTURE(utf16_to_code_page, cp932, code_page_japanese);
BENCHMARK_CAPTURE(utf16_to_code_page, cp949, code_page_korean);
BENCHMARK_CAPTURE(utf8_to_utf16, japanese, code_page_japanese);
BENCHMARK_CAPTURE(utf8_to_utf16, korean, code_page_korean);
BENCHMARK_CAPTURE(utf16_to_utf8, japanese, code_page_japanese);
BENCHMARK_CAPTURE(utf16_to_utf8, korean, code_page_korean);

}  // namespace
