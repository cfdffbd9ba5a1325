// make_bench_tables: writes a benchmark table for one layout, encoding its
// texts with the project's own conversion layer.
//
//   make_bench_tables SIZE records file [realistic|labels]
//
// The corpus is the realistic one unless `labels` is given: short labels
// and identifiers, mostly ASCII (bench_texts.h). The table depends on
// nothing but the corpus, the layout and the count: the entries come from a
// fixed seed, the same for both layouts, so the first n records of a larger
// table are the table of n records. Each text is
// checked to come back from its code page unchanged, so that dump then pack
// gives back the table byte for byte.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_texts.h"
#include "codepage/codepage.h"
#include "layouts/record_layout.h"
#include "tools/table_records.h"

namespace {

void fail(const char* what, const char* reason)
{
    (void)std::fprintf(stderr, "make_bench_tables: %s: %s\n", what, reason);
    std::exit(1);
}

void usage()
{
    (void)std::fprintf(stderr, "usage: make_bench_tables SIZE records file [realistic|labels]\n");
    std::exit(2);
}

void make_record(
    const bitext::RecordLayout& layout, const bitext::bench::BenchEntry& entry, unsigned char* record)
{
    const bitext::RecordProblem problem = bitext::build_record(layout,
        {entry.flag, entry.ja_text.c_str(), entry.ko_text.c_str(), entry.short_text.c_str(),
            entry.long_text.c_str()},
        record);
    if (problem.reason != nullptr)
        fail(problem.text, problem.reason);
}

unsigned long long parse_count(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long count = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || text[0] == '-')
        fail(text, "not a record count");
    return count;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5)
        usage();
    const bitext::RecordLayout* const chosen = bitext::layout_of_size(parse_count(argv[1]));
    if (chosen == nullptr)
        usage();
    const bitext::RecordLayout& layout = *chosen;
    const unsigned long long count = parse_count(argv[2]);
    const std::string corpus_name = argc == 5 ? argv[4] : "realistic";
    if (corpus_name != "realistic" && corpus_name != "labels")
        usage();
    const bitext::bench::BenchCorpus corpus =
        corpus_name == "labels" ? bitext::bench::BenchCorpus::labels : bitext::bench::BenchCorpus::realistic;

    std::FILE* file = std::fopen(argv[3], "wb");
    if (file == nullptr)
        fail(argv[3], std::strerror(errno));
    bitext::bench::Random random{bitext::bench::default_seed};
    unsigned char record[bitext::max_record_size];
    for (unsigned long long i = 0; i < count; ++i) {
        make_record(layout, bitext::bench::next_corpus_entry(random, corpus), record);
        if (std::fwrite(record, 1, layout.record_size, file) != layout.record_size)
            fail(argv[3], std::strerror(errno));
    }
    if (std::fclose(file) != 0)
        fail(argv[3], std::strerror(errno));
    return 0;
}
