// Conversion speed per direction, on realistic field texts.
#include <benchmark/benchmark.h>

#include <string>

#include "codepage/codepage.h"
#include "layouts/record_layout.h"

namespace {

const std::string japanese_utf8 = "東京都千代田区丸の内一丁目ｶﾀｶﾅ";
const std::string korean_utf8 = "서울특별시 종로구 똠방각하";

std::string encoded(const std::string& utf8, unsigned code_page)
{
    char16_t utf16[256];
    char bytes[512];
    const int units = bitext::multi_byte_to_wide_char(
        bitext::code_page_utf8, 0, utf8.data(), static_cast<int>(utf8.size()), utf16, 256);
    const int length = bitext::wide_char_to_multi_byte(code_page, 0, utf16, units, bytes, 512);
    return {bytes, static_cast<std::size_t>(length)};
}

void decode_code_page(benchmark::State& state, unsigned code_page, const std::string& utf8)
{
    const std::string text = encoded(utf8, code_page);
    char16_t utf16[256];
    for (auto _ : state) {
        benchmark::DoNotOptimize(bitext::multi_byte_to_wide_char(
            code_page, 0, text.data(), static_cast<int>(text.size()), utf16, 256));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}

void encode_code_page(benchmark::State& state, unsigned code_page, const std::string& utf8)
{
    char16_t utf16[256];
    const int units = bitext::multi_byte_to_wide_char(
        bitext::code_page_utf8, 0, utf8.data(), static_cast<int>(utf8.size()), utf16, 256);
    char bytes[512];
    for (auto _ : state) {
        benchmark::DoNotOptimize(bitext::wide_char_to_multi_byte(code_page, 0, utf16, units, bytes, 512));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(units));
}

void decode_utf8(benchmark::State& state, const std::string& utf8)
{
    char16_t utf16[256];
    for (auto _ : state) {
        benchmark::DoNotOptimize(bitext::multi_byte_to_wide_char(
            bitext::code_page_utf8, 0, utf8.data(), static_cast<int>(utf8.size()), utf16, 256));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(utf8.size()));
}

BENCHMARK_CAPTURE(decode_code_page, cp932, bitext::code_page_japanese, japanese_utf8);
BENCHMARK_CAPTURE(decode_code_page, cp949, bitext::code_page_korean, korean_utf8);
BENCHMARK_CAPTURE(encode_code_page, cp932, bitext::code_page_japanese, japanese_utf8);
BENCHMARK_CAPTURE(encode_code_page, cp949, bitext::code_page_korean, korean_utf8);
BENCHMARK_CAPTURE(decode_utf8, japanese, japanese_utf8);
BENCHMARK_CAPTURE(decode_utf8, korean, korean_utf8);

}  // namespace
