// The Windows API, for the few files that call it: windows.h without its
// rarely used parts and without its min and max macros, which would
// otherwise break std::min and std::max in whatever includes it after.
// Include it only where _WIN32 is defined.
#ifndef BITEXT_PLATFORM_WINDOWS_API_H
#define BITEXT_PLATFORM_WINDOWS_API_H

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#endif
