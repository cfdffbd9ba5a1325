// pack170: interchange text on standard input, records of the 170-byte
// layout on standard output.
#include "pack/pack_records.h"

int main()
{
    return bitext::run_pack_tool("pack170", bitext::Layout170);
}
