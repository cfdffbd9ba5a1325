// dump170: records of the 170-byte layout on standard input, interchange text
// on standard output.
#include "dump/dump_records.h"

int main()
{
    return bitext::run_dump_tool("dump170", bitext::Layout170);
}
