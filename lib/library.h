// What the files of the library (include/bitext/bitext.h) share.
#ifndef BITEXT_LIB_LIBRARY_H
#define BITEXT_LIB_LIBRARY_H

#include <cstddef>
#include <cstring>
#include <new>

#include "bitext/bitext.h"

namespace bitext {

// Runs `work`, giving its status, and BITEXT_ERROR_MEMORY for any exception
// it lets out (no exception crosses the library's boundary; the only one the
// code beneath can throw is the failure to allocate a table).
template <typename Work>
bitext_status guarded(Work work) noexcept
{
    try {
        return work();
    } catch (...) {
        return BITEXT_ERROR_MEMORY;
    }
}

// An output into a buffer of the caller's: written while it fits, counted
// always, so that the caller learns the room it needs.
struct CountedOutput {
    unsigned char* bytes;
    std::size_t capacity;
    std::size_t size = 0;

    void put(const unsigned char* from, std::size_t count)
    {
        if (count > 0 && size <= capacity && capacity - size >= count)
            std::memcpy(bytes + size, from, count);
        size += count;
    }
    bool fits() const { return size <= capacity; }
};

}  // namespace bitext

#endif
