// The library's conversion of a text of known length (include/bitext/bitext.h):
// the text in pieces, each copied with a NUL after it into a buffer on the
// stack and converted whole by the conversion layer, as the tools convert a
// field; a piece ends at a NUL of the text (which converts to a NUL) or
// where a character ends. Only a piece that does not come back is looked at
// character by character, for its first character that does not, and for
// the replacement or the stop that the flags ask for.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "bitext/bitext.h"
#include "codepage/code_pages.h"
#include "codepage/codepage.h"
#include "codepage/quick_encoding.h"
#include "codepage/utf8.h"
#include "lib/library.h"
#include "report/character_round_trip.h"

namespace bitext {
namespace {

// The most bytes of a piece: small enough that the conversion and its check
// stay on the stack.
constexpr std::size_t piece_bytes = 512;

// The room a piece's conversion takes, the quick way's included; and the
// replacement character U+FFFD.
constexpr std::size_t output_room = field_decoding_room(piece_bytes);
constexpr unsigned char replacement_character[] = {0xEF, 0xBF, 0xBD};

enum class Way { decode, encode };

struct Conversion {
    const CodePage& code_page;
    Way way;
    unsigned flags;
    CountedOutput output;
    bitext_conversion result{0, 1, BITEXT_EXACT, 0, 0};
    bool stopped = false;  // BITEXT_STRICT met a character that does not come back
};

bool is_lead_byte(const CodePage& code_page, unsigned char byte)
{
    return code_page.table->lead_span[byte] != 0;
}

// The bytes of the character at in[0] of the `left` there (none a NUL).
std::size_t character_at(const Conversion& run, const unsigned char* in, std::size_t left)
{
    if (run.way == Way::decode)
        return is_lead_byte(run.code_page, in[0]) && left >= 2 ? 2 : 1;
    int consumed = 0;
    (void)decode_utf8_character(in, left, consumed);
    return static_cast<std::size_t>(consumed);
}

// Where the piece from in[0] ends: at the first NUL, or at a character's
// end at most piece_bytes on.
std::size_t piece_at(const Conversion& run, const unsigned char* in, std::size_t left)
{
    const std::size_t most = left < piece_bytes ? left : piece_bytes;
    const void* const nul = std::memchr(in, 0, most);
    if (nul != nullptr)
        return static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - in);
    if (left <= piece_bytes)
        return left;
    std::size_t end = 0;
    while (true) {
        const std::size_t next = end + character_at(run, in + end, left - end);
        if (next > most)
            return end > 0 ? end : next;
        end = next;
    }
}

// The bytes a quick way may read past a text (a vector kernel's), given
// to it as zero bytes.
constexpr std::size_t quick_reads = 72;

// The pack tool's quick way with `count` bytes (at least one) of `text`,
// or false for the text it leaves; what it takes is exact.
bool encode_quickly(const Conversion& run, const unsigned char* text, std::size_t count, unsigned char* out,
    std::size_t& size)
{
    const QuickEncoding* const quick = found_once<quick_encoding_tables>(run.code_page.number);
    // No code is longer than its UTF-8: the room of the text and its NUL
    // takes it whole.
    return quick != nullptr &&
        fill_text_quickly(*quick, text, count, count + quick_reads, out, count + 1, size) == QuickFill::whole;
}

// The conversion of `count` bytes (at least one, no NUL among them) as one
// text, into `out`, which has room for output_room bytes; its size, and
// whether it comes back: as the tools convert a field, the quick way where
// it takes the text, else the general way.
std::size_t convert_whole(const Conversion& run, const unsigned char* in, std::size_t count,
    unsigned char* out, std::size_t room, bool& exact)
{
    unsigned char bytes[piece_bytes + quick_reads];
    std::memcpy(bytes, in, count);
    std::memset(bytes + count, 0, quick_reads);
    if (run.way == Way::decode) {
        const DecodedText decoded =
            decode_field_text(run.code_page.number, bytes, count, count + quick_reads, out);
        exact = decoded.exact;
        return decoded.size;
    }
    std::size_t size = 0;
    if (encode_quickly(run, bytes, count, out, size)) {
        exact = true;
        return size;
    }
    const CheckedConversion converted = utf8_to_code_page_checked(run.code_page.number,
        reinterpret_cast<const char*>(bytes), reinterpret_cast<char*>(out), static_cast<int>(room));
    exact = converted.exact && converted.text_length == count;
    return converted.result > 0 ? static_cast<std::size_t>(converted.result - 1) : 0;
}

// Why the character of `count` bytes at `in` does not come back, from what
// it converts to alone and back.
bitext_inexact why_not_exact(const Conversion& run, const unsigned char* in, std::size_t count)
{
    const CodePageTable& table = *run.code_page.table;
    if (run.way == Way::decode) {
        if (count == 1 && is_lead_byte(run.code_page, in[0]))
            return BITEXT_INEXACT_ILL_FORMED;  // a lead byte with no second
        // Bytes that give the default character, of which they are not the
        // code, have none.
        const CharacterText there =
            convert_character(run.code_page.number, CharacterFrom::code_page, in, count);
        unsigned char default_utf8[4];
        const auto default_size =
            static_cast<std::size_t>(encode_utf8_character(table.unicode_default, default_utf8));
        const bool gives_default =
            there.size == default_size && std::memcmp(there.bytes, default_utf8, default_size) == 0;
        return gives_default ? BITEXT_INEXACT_NO_CODE : BITEXT_INEXACT_BEST_FIT;
    }
    if (whole_utf8_character(in, count) != count)
        return BITEXT_INEXACT_ILL_FORMED;
    // The default byte, once for each UTF-16 unit of the character.
    const CharacterText there = convert_character(run.code_page.number, CharacterFrom::utf8, in, count);
    const bool gives_default = there.size > 0 &&
        std::all_of(there.bytes, there.bytes + there.size,
            [&table](unsigned char byte) { return byte == table.byte_default; });
    return gives_default ? BITEXT_INEXACT_NO_CODE : BITEXT_INEXACT_BEST_FIT;
}

// The replacement of a character that does not come back, for
// BITEXT_REPLACE: U+FFFD decoding, the code page's default byte encoding.
void put_replacement(const Conversion& run, CountedOutput& output)
{
    if (run.way == Way::decode) {
        output.put(replacement_character, sizeof replacement_character);
    } else {
        const unsigned char byte = run.code_page.table->byte_default;
        output.put(&byte, 1);
    }
}

// A piece that does not come back whole, character by character from
// `from` (its start in the whole text), into `output`.
void convert_by_character(
    Conversion& run, CountedOutput& output, const unsigned char* in, std::size_t count, std::size_t from)
{
    for (std::size_t at = 0; at < count;) {
        const std::size_t size = character_at(run, in + at, count - at);
        unsigned char out[output_room];
        bool exact = false;
        const std::size_t written = convert_whole(run, in + at, size, out, sizeof out, exact);
        if (!exact) {
            if (run.result.why == BITEXT_EXACT) {
                run.result.exact = 0;
                run.result.why = why_not_exact(run, in + at, size);
                run.result.first_inexact = from + at;
                run.result.inexact_size = size;
            }
            if ((run.flags & BITEXT_STRICT) != 0) {
                run.stopped = true;
                return;
            }
            if ((run.flags & BITEXT_REPLACE) != 0) {
                put_replacement(run, output);
                at += size;
                continue;
            }
        }
        output.put(out, written);
        at += size;
    }
}

void convert_text(Conversion& run, const unsigned char* in, std::size_t size)
{
    run.result.first_inexact = size;
    for (std::size_t at = 0; at < size && !run.stopped;) {
        if (in[at] == 0) {
            run.output.put(in + at, 1);  // a NUL is a NUL both ways
            ++at;
            continue;
        }
        const std::size_t count = piece_at(run, in + at, size - at);
        unsigned char out[output_room];
        bool exact = false;
        const std::size_t written = convert_whole(run, in + at, count, out, sizeof out, exact);
        const bool as_converted = (run.flags & (BITEXT_STRICT | BITEXT_REPLACE)) == 0;
        if (exact || as_converted) {
            // As Windows converts it; the first character that does not
            // come back is found for the result, its output let go.
            if (!exact && run.result.why == BITEXT_EXACT) {
                CountedOutput let_go{nullptr, 0};
                convert_by_character(run, let_go, in + at, count, at);
            }
            run.output.put(out, written);
        } else {
            convert_by_character(run, run.output, in + at, count, at);
        }
        at += count;
    }
    run.result.size = run.output.size;
}

bitext_status convert(Way way, unsigned code_page, const void* in, std::size_t in_size, void* out,
    std::size_t out_capacity, unsigned flags, bitext_conversion* result)
{
    const CodePage* const page = code_page_of(code_page);
    if (page == nullptr)
        return BITEXT_ERROR_CODE_PAGE;
    if ((in == nullptr && in_size > 0) || (out == nullptr && out_capacity > 0) ||
        (flags & ~(BITEXT_REPLACE | BITEXT_STRICT)) != 0 || flags == (BITEXT_REPLACE | BITEXT_STRICT))
        return BITEXT_ERROR_ARGUMENT;
    Conversion run{*page, way, flags, {static_cast<unsigned char*>(out), out_capacity}};
    convert_text(run, static_cast<const unsigned char*>(in), in_size);
    if (result != nullptr)
        *result = run.result;
    if (run.stopped)
        return run.output.fits() ? BITEXT_ERROR_INEXACT : BITEXT_ERROR_ROOM;
    return run.output.fits() ? BITEXT_OK : BITEXT_ERROR_ROOM;
}

}  // namespace
}  // namespace bitext

extern "C" {

BITEXT_API bitext_status bitext_decode(unsigned code_page, const void* in, size_t in_size, void* out,
    size_t out_capacity, unsigned flags, bitext_conversion* result)
{
    return bitext::guarded([&] {
        return bitext::convert(bitext::Way::decode, code_page, in, in_size, out, out_capacity, flags, result);
    });
}

BITEXT_API bitext_status bitext_encode(unsigned code_page, const void* in, size_t in_size, void* out,
    size_t out_capacity, unsigned flags, bitext_conversion* result)
{
    return bitext::guarded([&] {
        return bitext::convert(bitext::Way::encode, code_page, in, in_size, out, out_capacity, flags, result);
    });
}

BITEXT_API int bitext_has_code_page(unsigned code_page)
{
    return bitext::code_page_of(code_page) != nullptr ? 1 : 0;
}

BITEXT_API size_t bitext_code_pages(unsigned* code_pages, size_t capacity)
{
    for (std::size_t k = 0; k < bitext::code_page_count && k < capacity && code_pages != nullptr; ++k)
        code_pages[k] = bitext::code_pages[k].number;
    return bitext::code_page_count;
}

BITEXT_API int bitext_is_lead_byte(unsigned code_page, unsigned char byte)
{
    const bitext::CodePage* const page = bitext::code_page_of(code_page);
    return page != nullptr && bitext::is_lead_byte(*page, byte) ? 1 : 0;
}

}  // extern "C"
