// layout_table: the registries of layouts and code pages, for the scripts
// that make inputs for the tools (the fuzz seeds, the benchmark runs, the
// Windows check), so that none of them lists a layout or a code page of
// its own.
//
//   layout_table            as JSON: each layout's size and its fields' names,
//                           offsets, widths, kinds and code pages; the code
//                           pages; and how many bytes of a language column
//                           pack keeps
//   layout_table --sizes    the layouts' sizes, one line, space-separated
//   layout_table --code-pages  the code pages' numbers, likewise
#include <cstdio>
#include <cstring>

#include "codepage/code_pages.h"
#include "layouts/record_layout.h"
#include "pack/line_reader.h"

namespace {

const char* kind_name(bitext::FieldKind kind)
{
    switch (kind) {
    case bitext::FieldKind::flag_byte:
        return "flag_byte";
    case bitext::FieldKind::code_page_text:
        return "code_page_text";
    case bitext::FieldKind::raw_text:
        return "raw_text";
    }
    return "";
}

void print_registries()
{
    std::printf("{\"layouts\": [\n");
    for (std::size_t k = 0; k < bitext::layout_count; ++k) {
        const bitext::RecordLayout& layout = bitext::record_layouts[k];
        std::printf("  {\"record_size\": %zu, \"fields\": [\n", layout.record_size);
        for (std::size_t f = 0; f < bitext::field_count; ++f) {
            const bitext::FieldSpec& field = layout.fields[f];
            std::printf("    {\"name\": \"%s\", \"offset\": %zu, \"width\": %zu, \"kind\": \"%s\", "
                        "\"code_page\": %u}%s\n",
                bitext::field_name_text(field.name), field.offset, field.width, kind_name(field.kind),
                field.code_page, f + 1 < bitext::field_count ? "," : "");
        }
        std::printf("  ]}%s\n", k + 1 < bitext::layout_count ? "," : "");
    }
    std::printf("], \"code_pages\": [");
    for (std::size_t k = 0; k < bitext::code_page_count; ++k)
        std::printf(k == 0 ? "%u" : ", %u", bitext::code_pages[k].number);
    std::printf("], \"language_column_keep\": %zu}\n", bitext::language_column_keep);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--sizes") == 0) {
        for (std::size_t k = 0; k < bitext::layout_count; ++k)
            std::printf(k == 0 ? "%zu" : " %zu", bitext::record_layouts[k].record_size);
        std::printf("\n");
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--code-pages") == 0) {
        for (std::size_t k = 0; k < bitext::code_page_count; ++k)
            std::printf(k == 0 ? "%u" : " %u", bitext::code_pages[k].number);
        std::printf("\n");
        return 0;
    }
    if (argc != 1) {
        (void)std::fprintf(stderr, "usage: layout_table [--sizes | --code-pages]\n");
        return 2;
    }
    print_registries();
    return 0;
}
