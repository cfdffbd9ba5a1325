// What the language columns at the start of a text tell, judged before the
// first record is read (pack/text_shape.h): whether the text was saved in a
// code page, not as UTF-8, as an "ANSI" save on Japanese or Korean Windows
// writes it, and in which; and whether its language columns stand in the
// order of another layout.
#ifndef BITEXT_PACK_LANGUAGE_COLUMNS_H
#define BITEXT_PACK_LANGUAGE_COLUMNS_H

#include <cstddef>

#include "layouts/record_layout.h"

namespace bitext {

// The code page of the registry that the language columns of the `count`
// bytes at `bytes` were saved in, or 0 for none.
unsigned judge_code_page_save(const RecordLayout& layout, const unsigned char* bytes, std::size_t count);

// The layout of the registry, other than `layout`, whose order of the
// language columns the record lines follow: on most of the lines whose
// language columns hold letters of a language, each such column holds the
// letters of the other language (Hangul where `layout` has its Japanese
// text), as the other layout has them, and some such column holds a
// character that this layout's code page for it cannot take exactly. Lines
// that would come back count for nothing. nullptr for none.
const RecordLayout* judge_other_layout(
    const RecordLayout& layout, const unsigned char* bytes, std::size_t count);

}  // namespace bitext

#endif
