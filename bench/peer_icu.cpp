// A peer on ICU: dump and pack with ICU's converters windows-932 and
// windows-949-2000, opened once. Each direction goes the faster of ICU's
// two usual ways, as measured on the benchmark tables: a code-page text is
// decoded into a UTF-16 buffer (ucnv_toUChars) and that into UTF-8
// (u_strToUTF8); a UTF-8 text goes into its code page in one call from
// ICU's UTF-8 converter (ucnv_convertEx), which takes ICU's direct path
// from UTF-8 where the converter has one.
//
//   peer_icu dump|pack SIZE < input > output
//
// What the converters cannot convert gets ICU's default substitutes. A
// text that does not fit its field is cut where the field's room ends.
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench/peer_framing.h"

namespace {

UConverter* open_converter(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &status);
    if (U_FAILURE(status)) {
        (void)std::fprintf(stderr, "peer_icu: %s: %s\n", name, u_errorName(status));
        std::exit(1);
    }
    return converter;
}

class IcuConverter {
public:
    IcuConverter()
        : code_pages_{open_converter("windows-932"), open_converter("windows-949-2000")}
        , utf8_(open_converter("UTF-8"))
    {
    }
    ~IcuConverter()
    {
        ucnv_close(code_pages_[0]);
        ucnv_close(code_pages_[1]);
        ucnv_close(utf8_);
    }
    IcuConverter(const IcuConverter&) = delete;
    IcuConverter& operator=(const IcuConverter&) = delete;

    std::size_t decode(unsigned code_page, const char* text, std::size_t length, char* out, std::size_t room)
    {
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t units = ucnv_toUChars(code_pages_[index(code_page)], pivot_, pivot_size, text,
            static_cast<std::int32_t>(length), &status);
        std::int32_t size = 0;
        status = U_ZERO_ERROR;
        (void)u_strToUTF8(out, static_cast<std::int32_t>(room), &size, pivot_, units, &status);
        return static_cast<std::size_t>(size);
    }

    std::size_t encode(
        unsigned code_page, const char* utf8, std::size_t length, char* field, std::size_t room)
    {
        return convert(code_pages_[index(code_page)], utf8_, utf8, length, field, room);
    }

private:
    // The converters of code pages 932 and 949, in that order.
    static std::size_t index(unsigned code_page) { return code_page == 932 ? 0 : 1; }

    // The text converted from `from` into `to` as far as `room` allows.
    std::size_t convert(
        UConverter* to, UConverter* from, const char* text, std::size_t length, char* out, std::size_t room)
    {
        char* target = out;
        const char* source = text;
        UChar* pivot_source = pivot_;
        UChar* pivot_target = pivot_;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_convertEx(to, from, &target, out + room, &source, text + length, pivot_, &pivot_source,
            &pivot_target, pivot_ + pivot_size, true, true, &status);
        return static_cast<std::size_t>(target - out);
    }

    static constexpr std::int32_t pivot_size = 512;
    UConverter* code_pages_[2];
    UConverter* utf8_;
    UChar pivot_[pivot_size] = {};
};

}  // namespace

int main(int argc, char** argv)
{
    IcuConverter converter;
    return peer::run(argc, argv, "peer_icu", converter);
}
