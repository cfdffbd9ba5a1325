// Whether a text was saved in a code page, not as UTF-8, as an "ANSI" save
// on Japanese or Korean Windows writes it, and in which: judged from the
// start of the text before the first record is read (pack/text_shape.h).
#ifndef BITEXT_PACK_CODE_PAGE_SAVE_H
#define BITEXT_PACK_CODE_PAGE_SAVE_H

#include <cstddef>

#include "layouts/record_layout.h"

namespace bitext {

// The code page of the registry that the language columns of the `count`
// bytes at `bytes` were saved in, or 0 for none.
unsigned judge_code_page_save(const RecordLayout& layout, const unsigned char* bytes, std::size_t count);

}  // namespace bitext

#endif
