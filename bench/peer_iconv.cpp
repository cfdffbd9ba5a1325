// A peer on iconv(3): dump and pack with the C library's converters for
// code pages 932 and 949 (glibc's CP932 and CP949), opened once.
//
//   peer_iconv dump|pack SIZE < input > output
//
// A byte sequence the converter rejects while decoding gives U+FFFD and the
// conversion goes on after its first byte; a character it cannot encode
// gives '?'. A text that does not fit its field is cut after the last
// character that fits.
#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "bench/peer_framing.h"

namespace {

iconv_t open_converter(const char* to, const char* from)
{
    iconv_t converter = iconv_open(to, from);
    if (converter ==
        reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr): iconv's own failure value
        (void)std::fprintf(stderr, "peer_iconv: no conversion from %s to %s\n", from, to);
        std::exit(1);
    }
    return converter;
}

// The length of the UTF-8 character that starts with `lead`, at least 1.
std::size_t utf8_length(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

class IconvConverter {
public:
    IconvConverter()
        : decoders_{open_converter("UTF-8", "CP932"), open_converter("UTF-8", "CP949")}
        , encoders_{open_converter("CP932", "UTF-8"), open_converter("CP949", "UTF-8")}
    {
    }
    ~IconvConverter()
    {
        for (iconv_t converter : {decoders_[0], decoders_[1], encoders_[0], encoders_[1]})
            (void)iconv_close(converter);
    }
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;

    std::size_t decode(unsigned code_page, const char* text, std::size_t length, char* out, std::size_t room)
    {
        return convert(decoders_[index(code_page)], text, length, out, room, true);
    }

    std::size_t encode(
        unsigned code_page, const char* utf8, std::size_t length, char* field, std::size_t room)
    {
        return convert(encoders_[index(code_page)], utf8, length, field, room, false);
    }

private:
    // The converters of code pages 932 and 949, in that order.
    static std::size_t index(unsigned code_page) { return code_page == 932 ? 0 : 1; }

    static std::size_t convert(
        iconv_t converter, const char* text, std::size_t length, char* out, std::size_t room, bool decoding)
    {
        // iconv(3) takes its input as char**; it does not write through it.
        char* in = const_cast<char*>(text);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
        std::size_t in_left = length;
        char* to = out;
        std::size_t to_left = room;
        bool failed = false;
        while (in_left > 0) {
            if (iconv(converter, &in, &in_left, &to, &to_left) != static_cast<std::size_t>(-1))
                break;
            failed = true;
            if (errno == E2BIG)
                break;
            // EILSEQ, or EINVAL for a character cut short by the text's end.
            const char* replacement = decoding ? "\xEF\xBF\xBD" : "?";
            const std::size_t replacement_size = decoding ? 3 : 1;
            if (to_left < replacement_size)
                break;
            for (std::size_t i = 0; i < replacement_size; ++i)
                *to++ = replacement[i];
            to_left -= replacement_size;
            std::size_t skipped = decoding ? 1 : utf8_length(static_cast<unsigned char>(*in));
            skipped = skipped < in_left ? skipped : in_left;
            in += skipped;
            in_left -= skipped;
        }
        if (failed)
            (void)iconv(converter, nullptr, nullptr, nullptr, nullptr);
        return static_cast<std::size_t>(to - out);
    }

    iconv_t decoders_[2];
    iconv_t encoders_[2];
};

}  // namespace

int main(int argc, char** argv)
{
    IconvConverter converter;
    return peer::run(argc, argv, "peer_iconv", converter);
}
