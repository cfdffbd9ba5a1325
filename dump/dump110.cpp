// dump110: records of the 110-byte layout on standard input, interchange text
// on standard output.
#include "dump/dump_records.h"
#include "streams/tool_options.h"

int main(int argc, char** argv)
{
    int status = 0;
    if (bitext::answer_tool_option(bitext::dump110_help, argc, argv, status))
        return status;
    return bitext::run_dump_tool("dump110", bitext::Layout110);
}
