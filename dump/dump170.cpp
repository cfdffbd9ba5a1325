// dump170: records of the 170-byte layout on standard input, interchange text
// on standard output.
#include "dump/dump_records.h"
#include "streams/tool_options.h"

int main(int argc, char** argv)
{
    return bitext::run_tool(bitext::dump170_help, bitext::dump_records, argc, argv);
}
