// dump110: records of the 110-byte layout on standard input, interchange text
// on standard output.
#include "dump/dump_records.h"

int main()
{
    return bitext::run_dump_tool("dump110", bitext::Layout110);
}
