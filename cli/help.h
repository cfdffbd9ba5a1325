// What a tool says of itself: --help, its usage and the editing rules of
// its layout, and --version, its version and conversion backend.
#ifndef BITEXT_CLI_HELP_H
#define BITEXT_CLI_HELP_H

#include "cli/tools.h"
#include "streams/byte_streams.h"

namespace bitext {

void put_help(const Tool& tool, ByteOutput& output);
void put_version(const Tool& tool, ByteOutput& output);

}  // namespace bitext

#endif
