// The registry of code pages: one constant row for each code page the
// conversion layer converts, made from codepage/code_pages.def, and the
// look-ups by number. Every choice by code page reads it.
#ifndef BITEXT_CODEPAGE_CODE_PAGES_H
#define BITEXT_CODEPAGE_CODE_PAGES_H

#include <cstddef>
#include <type_traits>
#include <utility>

#include "codepage/code_page_table.h"

namespace bitext {

// A run of code points, first to last.
struct CharacterRange {
    char32_t first;
    char32_t last;
};

struct CodePage {
    static constexpr std::size_t ranges_at_most = 4;
    unsigned number;
    const CodePageTable* table;  // generated from the vendor's best-fit table
    const char* language;        // "Japanese"
    const char* full_width;      // the full-width characters --help names: "kanji, kana"
    const char* half_width;      // the half-width ones: "ASCII, half-width kana"
    // The characters that only its language writes, ranges of which the
    // unused ones are {0, 0}.
    CharacterRange letters[ranges_at_most];
};

#define CODE_PAGE(number, language, full_width, half_width, ...) extern const CodePageTable table_##number;
#include "codepage/code_pages.def"
#undef CODE_PAGE

inline constexpr CodePage code_pages[] = {
#define CODE_PAGE(number, language, full_width, half_width, ...)                                             \
    {number, &table_##number, language, full_width, half_width, {__VA_ARGS__}},
#include "codepage/code_pages.def"
#undef CODE_PAGE
};

inline constexpr std::size_t code_page_count = sizeof code_pages / sizeof code_pages[0];

// The place of code page `number` in the registry, or code_page_count for
// one it does not hold.
constexpr std::size_t code_page_index(unsigned number)
{
    for (std::size_t k = 0; k < code_page_count; ++k)
        if (code_pages[k].number == number)
            return k;
    return code_page_count;
}

// The row of code page `number`, or nullptr.
constexpr const CodePage* code_page_of(unsigned number)
{
    const std::size_t k = code_page_index(number);
    return k < code_page_count ? &code_pages[k] : nullptr;
}

// Whether `c` is among the characters only the code page's language writes.
constexpr bool is_letter_of(const CodePage& code_page, char32_t c)
{
    for (const CharacterRange& range : code_page.letters)
        if (range.last != 0 && c >= range.first && c <= range.last)
            return true;
    return false;
}

// Calls visit(place) for the code page `number`, `place` being a
// std::integral_constant of its place in the registry, and gives what that
// gives (a pointer), or nullptr for another code page. Built into each
// caller: where `number` is a constant, the search of the registry is
// folded away. A function-local static in a generic `visit` is one for each
// code page; `visit` is best built in too (always_inline), where it sits on
// a hot path.
template <typename Visit, std::size_t... index>
[[gnu::always_inline]] inline auto visit_code_page_among(
    unsigned number, Visit& visit, std::index_sequence<index...> /*places*/)
{
    decltype(visit(std::integral_constant<std::size_t, 0>{})) found = nullptr;
    (void)((code_pages[index].number == number &&
               (found = visit(std::integral_constant<std::size_t, index>{}), true)) ||
        ...);
    return found;
}

template <typename Visit>
[[gnu::always_inline]] inline auto visit_code_page(unsigned number, Visit visit)
{
    return visit_code_page_among(number, visit, std::make_index_sequence<code_page_count>{});
}

// What `find`, a function of a code page's number that gives a pointer,
// gives for a code page of the registry, asked for once for each code page,
// or nullptr for another code page.
template <auto find>
[[gnu::always_inline]] inline auto found_once(unsigned number)
{
    return visit_code_page(
        number, [](auto place) __attribute__((always_inline)) {
            static const auto found = find(code_pages[place].number);
            return found;
        });
}

}  // namespace bitext

#endif
