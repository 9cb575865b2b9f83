// The program's entry.
#include "host/host.h"
#include "program.h"

int main(int argc, char** argv)
{
    host_start();
    return tavorin_main(argc, argv);
}
