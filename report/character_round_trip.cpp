#include "report/character_round_trip.h"

#include <cstring>

#include "codepage/codepage.h"

namespace bitext {

CharacterText convert_character(
    unsigned code_page, CharacterFrom from, const unsigned char* bytes, std::size_t count)
{
    // One byte longer than the copy below can fill, so a NUL always ends the text.
    char text[sizeof CharacterText::bytes + 1] = {};
    std::memcpy(text, bytes, count < sizeof CharacterText::bytes ? count : sizeof CharacterText::bytes);
    CharacterText out{};
    char* const into = reinterpret_cast<char*>(out.bytes);
    constexpr int capacity = static_cast<int>(sizeof out.bytes);
    const int result = from == CharacterFrom::utf8 ? utf8_to_code_page(code_page, text, into, capacity)
                                                   : code_page_to_utf8(code_page, text, into, capacity);
    // The result counts the ending NUL: 4 means three bytes of text.
    out.size = result > 0 ? static_cast<std::size_t>(result - 1) : 0;
    return out;
}

CharacterRoundTrip round_trip_character(
    unsigned code_page, CharacterFrom from, const unsigned char* bytes, std::size_t count)
{
    const CharacterFrom back = from == CharacterFrom::utf8 ? CharacterFrom::code_page : CharacterFrom::utf8;
    CharacterRoundTrip trip{};
    trip.there = convert_character(code_page, from, bytes, count);
    trip.back = convert_character(code_page, back, trip.there.bytes, trip.there.size);
    return trip;
}

bool comes_back(const CharacterRoundTrip& trip, const unsigned char* bytes, std::size_t count)
{
    return trip.back.size == count && std::memcmp(trip.back.bytes, bytes, count) == 0;
}

}  // namespace bitext
