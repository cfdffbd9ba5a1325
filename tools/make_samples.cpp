// make_samples: writes the bundled sample tables examples/sampleN.bin, one
// for each layout N of the registry, from the entries below, encoding their
// texts with the project's own conversion layer.
//
//   make_samples <folder>
//
// Rebuild the samples with `cmake --build build --target regenerate_samples`.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "codepage/codepage.h"
#include "layouts/record_layout.h"
#include "tools/table_records.h"

namespace {

// Japanese texts hold kanji, hiragana, katakana and half-width katakana;
// Korean texts hold Hangul syllables of KS X 1001 and some outside it
// (똠, 햏, 뷁, 쌰), which only the extended code page 949 has. The last two
// entries fill their raw fields to the last byte.
constexpr bitext::RecordValues sample_entries[] = {
    {1, "見本", "견본", "A01", "Z99-abc"},
    {1, "東京都千代田区", "서울특별시 종로구", "JP13", "capital/region-01"},
    {0, "ｻﾝﾌﾟﾙ ﾃﾞｰﾀ", "똠방각하", "K-07", "half-width kana; extended hangul"},
    {1, "ひらがなとカタカナ", "햏 뷁 쌰", "H2", "100% kana"},
    {1, "①番線に電車が来ます", "1번 승강장", "T01", "platform announcement"},
    {0, "", "", "", ""},
    {1, "日本語：全角　空白", "한국어: 전각 공백", "ABCDE",
        "long raw field, filled to its very last byte with no NUL after it, in both layouts"},
};

void fail(const char* message, const char* detail)
{
    (void)std::fprintf(stderr, "make_samples: %s: %s\n", message, detail);
    std::exit(1);
}

void write_sample(const std::string& path, const bitext::RecordLayout& layout)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        fail("cannot create", path.c_str());
    for (const bitext::RecordValues& entry : sample_entries) {
        unsigned char record[bitext::max_record_size];
        const bitext::RecordProblem problem = bitext::build_record(layout, entry, record);
        if (problem.reason != nullptr)
            fail(problem.reason, problem.text);
        if (std::fwrite(record, 1, layout.record_size, file) != layout.record_size)
            fail("cannot write", path.c_str());
    }
    if (std::fclose(file) != 0)
        fail("cannot write", path.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        (void)std::fprintf(stderr, "usage: make_samples folder\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (const bitext::RecordLayout& layout : bitext::record_layouts)
        write_sample(folder + "/sample" + std::to_string(layout.record_size) + ".bin", layout);
    return 0;
}
