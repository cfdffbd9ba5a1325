// What the files of the library (include/bitext/bitext.h) share.
#ifndef BITEXT_LIB_LIBRARY_H
#define BITEXT_LIB_LIBRARY_H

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

}  // namespace bitext

#endif
