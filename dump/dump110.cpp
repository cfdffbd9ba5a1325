// dump110: records of the 110-byte layout on standard input, interchange text
// on standard output.
#include "dump/dump_records.h"
#include "streams/tool_options.h"

int main(int argc, char** argv)
{
    return bitext::run_tool(bitext::dump110_help, bitext::dump_records, argc, argv);
}
