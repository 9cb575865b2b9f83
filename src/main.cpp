// The program's entry.
#include "host/host.h"
#include "program.h"

int main(int argc, char** argv)
{
    host_start();
    start_up s;
    // Filled in before the call, as tavorin_main takes s as const.
    s.utf8_console = host_console_utf8();
    return tavorin_main(argc, argv, s);
}
