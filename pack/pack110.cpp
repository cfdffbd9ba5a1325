// pack110: interchange text on standard input, records of the 110-byte
// layout on standard output.
#include "pack/pack_records.h"

int main()
{
    return bitext::run_pack_tool("pack110", bitext::Layout110);
}
