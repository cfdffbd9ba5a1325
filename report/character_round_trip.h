// One character alone, converted between UTF-8 and a code page and back,
// as the reports show what becomes of it.
#ifndef BITEXT_REPORT_CHARACTER_ROUND_TRIP_H
#define BITEXT_REPORT_CHARACTER_ROUND_TRIP_H

#include <cstddef>

namespace bitext {

// A few bytes of text, without the NUL that ended them.
struct CharacterText {
    unsigned char bytes[64];
    std::size_t size;  // 0 also when the conversion failed
};

enum class CharacterFrom {
    utf8,       // UTF-8 into the code page, as pack converts
    code_page,  // the code page into UTF-8, as dump converts
};

// The character's bytes, ended by a NUL, converted whole the one way.
CharacterText convert_character(
    unsigned code_page, CharacterFrom from, const unsigned char* bytes, std::size_t count);

// The character converted the one way, and what that gives the other way.
struct CharacterRoundTrip {
    CharacterText there;
    CharacterText back;
};

CharacterRoundTrip round_trip_character(
    unsigned code_page, CharacterFrom from, const unsigned char* bytes, std::size_t count);

// Whether a round trip gives back exactly the `count` bytes at `bytes`, the
// character it was made of.
bool comes_back(const CharacterRoundTrip& trip, const unsigned char* bytes, std::size_t count);

}  // namespace bitext

#endif
