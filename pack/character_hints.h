// The characters that pack's words name: a character of the data by its
// name where it shows as nothing or a blank between quotes, and the hint
// for one that a code page has no code for: its twin of the same look that
// the code page has, or the advice to compose decomposed text.
#ifndef BITEXT_PACK_CHARACTER_HINTS_H
#define BITEXT_PACK_CHARACTER_HINTS_H

#include <cstddef>

#include "report/loss_report.h"

namespace bitext {

// A character of the data, "U+301C \"〜\"", or "U+200B ZERO WIDTH SPACE"
// where it shows as nothing or as a blank.
void add_data_character(ReportLine& line, char32_t code_point, const unsigned char* bytes, std::size_t size);

// Whether a character has an exact code in the code page: the conversion
// that pack makes gives a code that the one dump makes takes back into it.
bool has_exact_code(char32_t code_point, unsigned code_page);

// Combining kana sound marks and conjoining Hangul jamo: the pieces of
// decomposed text (NFD), as some systems write file names and text.
bool is_decomposed_piece(char32_t code_point);

// A hint after the message of a character that does not come back: its
// twin that the code page has, or that decomposed text is to be composed.
void add_hint(ReportLine& line, char32_t code_point, unsigned code_page);

// The same hint in a few words, after a further character of the line.
void add_short_hint(ReportLine& line, char32_t code_point, unsigned code_page);

}  // namespace bitext

#endif
