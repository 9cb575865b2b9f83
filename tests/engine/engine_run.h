// Runs of the game engines for the engine tests: finding an engine and the
// game data, running it headless (recording with an interrupt, or playing
// a demo as a timedemo) and reading what it printed. POSIX only.
#pragma once

#include <string>
#include <vector>

namespace engines {

// What one run of the engine showed.
struct engine_run {
    int code = -1;
    int tics = -1;              // from "Timed N gametics ...", -1 without that line
    std::string compatibility;  // the text after "Compatibility: "
    std::string output;         // standard output and error, for failure messages
};

// The engine named by $<variable>, else program in $PATH or /usr/games
// (where Debian puts it); empty when there is none.
std::string find_program(const char* variable, const char* program);
// dsda-doom ($DSDA_DOOM).
std::string find_engine();

// $DOOMWADDIR, else the folder of Debian's freedoom package.
std::string wad_folder();

// The rest of the first line that holds label, after label, without
// trailing blanks and carriage returns; empty when no line holds it.
std::string text_after(const std::string& output, const std::string& label);

// Run an engine headless in folder home: no window, no sound, HOME there
// so that no user configuration takes part. With interrupt_after > 0 the
// run is interrupted (SIGINT) after that many seconds, the way a player
// ends a recording; any run that hangs is ended after two minutes.
engine_run run_engine(std::vector<std::string> words, const std::string& home, unsigned interrupt_after = 0);

// Play demo as a timedemo, with the given IWAD or, when iwad is empty,
// with the one the engine finds by itself.
engine_run play(const std::string& engine, const std::string& iwad, const std::string& demo,
                const std::string& home);

// The count of the report's "Game Tics" line; -1 without that line.
double game_tics(const std::string& report);

// True when TAVORIN_ENGINE_REQUIRED is set (for CI, where all must be
// there): a missing engine or missing game data then fails a test instead
// of skipping it.
bool engine_required();

}  // namespace engines
