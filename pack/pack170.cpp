// pack170: interchange text on standard input, records of the 170-byte
// layout on standard output.
#include "pack/pack_records.h"
#include "streams/tool_options.h"

int main(int argc, char** argv)
{
    int status = 0;
    if (bitext::answer_tool_option(bitext::pack170_help, argc, argv, status))
        return status;
    return bitext::run_pack_tool("pack170", bitext::Layout170);
}
