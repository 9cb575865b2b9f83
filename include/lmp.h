// The LMP demo format, the loaded-demo state and the loader.
#pragma once

#include <cstdint>
#include <cstdio>

#include "host.h"

constexpr int new_header_size = 13;  // versions 1.4 to 1.9
constexpr int old_header_size = 7;   // versions 1.0 to 1.2
constexpr unsigned char end_marker = 128;
constexpr int max_tic_bytes = 24;    // four players of six bytes

// Value-name tables.
extern const char* const skill[5];
extern const char* const mode[3];
extern const char* const choice[2];
extern const char* const player[4];
extern const char* const episode[5];
extern const char* const lev[36];
extern const char* const lev2[32];

// The loaded demo: filled by init_info, one demo at a time.
extern unsigned char header[13];
extern int header_size;
extern int act_player;
extern char active[26];
extern int tic_bytes;
extern std::int64_t filesize;
extern double tick;
extern int missing;
extern file_status statbuf;
extern file_time times[2];  // access, modification

// Inclusive range test.
int within(int value, int low, int high);

// After the message of a rejected demo: 2 in batch mode, where the caller
// skips the file; in single-file mode the program ends with exit code 2.
int reject();

// Header validation of the loaded header: 0 when it passes; otherwise the
// message of the first failed test is printed and 2 is returned in batch
// mode, while single-file mode ends the program with exit code 2.
int check();
int check12();

// Read and validate the header of a demo open at its start and derive the
// counts. 0 when loaded, 2 when rejected in batch mode.
int init_info(std::FILE* stream, const char* name);
