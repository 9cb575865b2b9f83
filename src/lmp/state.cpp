// Program-wide state: the command-line settings and the loaded demo.
#include <cstring>

#include "lmp.h"
#include "report.h"
#include "settings.h"

std::string in_lmp;
std::string out_lmp;
int tic_size = 4;
double version = 0;
int option = 0;
int multi = 0;
int display_only = 0;

unsigned char header[13];
int header_size = new_header_size;
int act_player = 0;
char active[26];
int tic_bytes = 0;
std::int64_t filesize = 0;
double tick = 0;
int missing = 0;
file_status statbuf;
file_time times[2];

char lmp_length[duration_size];

// Gives each variable above its starting value again. One added there needs a line here too, or
// its value survives the reset.
void reset_state()
{
    in_lmp.clear();
    out_lmp.clear();
    tic_size = 4;
    version = 0;
    option = 0;
    multi = 0;
    display_only = 0;

    std::memset(header, 0, sizeof header);
    header_size = new_header_size;
    act_player = 0;
    // Only the first byte is cleared: that makes the text empty, and the bytes after it keep their
    // old contents.
    active[0] = '\0';
    tic_bytes = 0;
    filesize = 0;
    tick = 0;
    missing = 0;
    statbuf = file_status{};
    times[0] = times[1] = file_time{};
    lmp_length[0] = '\0';
}
