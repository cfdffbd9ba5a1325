// pack110: interchange text on standard input, records of the 110-byte
// layout on standard output.
#include "pack/pack_records.h"
#include "streams/tool_options.h"

int main(int argc, char** argv)
{
    return bitext::run_tool(bitext::pack110_help, bitext::pack_records, argc, argv);
}
