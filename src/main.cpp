#include "host.h"
#include "settings.h"

int main(int argc, char** argv)
{
    host_init_console();
    return tavorin_main(argc, argv);
}
