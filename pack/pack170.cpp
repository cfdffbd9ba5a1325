// pack170: interchange text on standard input, records of the 170-byte
// layout on standard output.
#include "pack/pack_records.h"
#include "streams/tool_options.h"

int main(int argc, char** argv)
{
    return bitext::run_tool(bitext::pack170_help, bitext::pack_records, argc, argv);
}
