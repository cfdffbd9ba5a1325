// The peers' framing alone: the texts copied where the other peers convert
// them, so that its time is what a peer spends around its conversions.
//
//   peer_copy dump|pack SIZE < input > output
#include <cstddef>
#include <cstring>

#include "bench/peer_framing.h"

namespace {

struct CopyingConverter {
    static std::size_t decode(
        unsigned /*code_page*/, const char* text, std::size_t length, char* out, std::size_t room)
    {
        const std::size_t size = length < room ? length : room;
        std::memcpy(out, text, size);
        return size;
    }

    static std::size_t encode(
        unsigned /*code_page*/, const char* utf8, std::size_t length, char* field, std::size_t room)
    {
        const std::size_t size = length < room ? length : room;
        std::memcpy(field, utf8, size);
        return size;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    CopyingConverter converter;
    return peer::run(argc, argv, "peer_copy", converter);
}
