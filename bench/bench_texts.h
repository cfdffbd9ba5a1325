// Realistic table entries for the benchmarks, the same on every machine and
// with every standard library: one fixed seed, a small generator of its own
// (splitmix64), and character sets given here.
//
// - Japanese texts: 1 to 15 characters in runs of kanji, hiragana, katakana,
//   half-width katakana and ASCII.
// - Korean texts: 1 to 15 characters, words of Hangul syllables with spaces
//   between them; most syllables are of KS X 1001 (949 codes B0A1 to C8FE),
//   the others are drawn from all 11172, so most of those lie outside it.
// - Raw fields: short codes and identifiers such as "A01", "Z99-abc" and
//   "ITEM-000123", now and then empty or filling the field to its last byte.
//
// A second corpus, of labels, is short texts as in a table of menu labels
// and identifiers (next_label_entry):
//
// - Japanese and Korean texts: mostly ASCII words, identifiers and
//   accelerator marks such as "Save As...", "ID_FILE_OPEN" or "(&F)", of
//   1 to 24 bytes; about one text in four holds a katakana or hiragana word
//   (Japanese) or a Hangul word (Korean) among them.
// - Raw fields: short menu codes and resource identifiers such as "M012"
//   and "menu.file.open".
//
// Every text of either corpus fits both layouts' fields, and no value holds
// '|' or a CR, so a table made of these entries comes back byte for byte
// through dump and pack.
#ifndef BITEXT_BENCH_BENCH_TEXTS_H
#define BITEXT_BENCH_BENCH_TEXTS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "layouts/record_layout.h"

namespace bitext::bench {

inline constexpr std::uint64_t default_seed = 0x62697465787431ULL;

struct Random {
    std::uint64_t state;
};

std::uint64_t next_random(Random& random);

// A number in [0, bound), bound > 0.
unsigned random_below(Random& random, unsigned bound);

// The longest text, in characters, of either language.
inline constexpr unsigned max_text_characters = 15;

// The longest raw value any layout can hold: the widest long_text.
inline constexpr std::size_t max_raw_width = [] {
    std::size_t widest = 0;
    for (const RecordLayout& layout : record_layouts)
        widest = std::max(widest, field_named(layout, FieldName::long_text).width);
    return widest;
}();

struct BenchEntry {
    unsigned char flag;
    std::string ja_text;  // UTF-8
    std::string ko_text;  // UTF-8
    std::string short_text;
    std::string long_text;  // up to max_raw_width bytes; cut to the field's width when stored
};

std::string japanese_text(Random& random);
std::string korean_text(Random& random);

// The next entry of the realistic table.
BenchEntry next_entry(Random& random);

// The texts of the label corpus.
std::string japanese_label(Random& random);
std::string korean_label(Random& random);

// The next entry of the label table.
BenchEntry next_label_entry(Random& random);

enum class BenchCorpus { realistic, labels };

// The next entry of the table of `corpus`.
BenchEntry next_corpus_entry(Random& random, BenchCorpus corpus);

}  // namespace bitext::bench

#endif
