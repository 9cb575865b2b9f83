// What a demo's inputs and footer say beyond its header: turbo, pauses,
// saves, joins, DSDA actions, the footer's signature, the -complevel of a
// 1.x demo and the category where it is certain. Every value comes from
// the file alone, from the tics before the end marker; nothing is played.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "lmp/demo.h"
#include "lmp/footer.h"
#include "lmp/md5.h"

// The rules of one input.
// A forward or side move beyond this, either way, is turbo: no key or
// mouse of the unmodified game makes one.
constexpr int turbo_limit = 50;
bool is_turbo(int forward, int side);

// What a buttons byte with its special bit set asks for: a pause, a save
// (in a slot), or, without that bit, a join.
enum class button_event { none, pause, save, join };
button_event event_of(int buttons);
int save_slot(int buttons);

// The DSDA action bits that the analysis counts, lowest first.
enum class action { jump, save, load, god, noclip };
constexpr std::size_t action_count = 5;

// The counts of every input added.
struct input_counts {
    bool turbo = false;
    std::int64_t pauses = 0;
    std::int64_t saves = 0;
    std::int64_t joins = 0;
    std::array<std::int64_t, action_count> actions{};
};

// Where the fields that the analysis reads stand in one input; -1 for a
// field the input lacks, which reads as 0.
struct input_columns {
    int stride = 0;  // the bytes of one input, its action byte included where it has one
    int forward_at = 0;
    int side_at = 0;
    int buttons_at = 0;
    int action_at = -1;  // the DSDA action byte, where every action asks for no more bytes
};

class input_tally {
public:
    // Inputs of columns, players of them to a record.
    input_tally(const input_columns& columns, int players);

    // One input, and the action byte that follows it in DSDA records.
    void add(int forward, int side, int buttons);
    void add_action(int action_byte);
    // Whole records of the fixed size, one after another.
    void add_records(const unsigned char* bytes, std::size_t records);

    const input_counts& counts() const { return counts_; }

private:
    void add_exactly(const unsigned char* bytes, std::size_t records);

    input_columns columns_;
    std::size_t record_bytes_;
    std::size_t period_;                // bytes after which the masks repeat: a multiple of the record and of 64
    std::vector<unsigned char> moves_;  // 0xff under a forward or side byte, until turbo is found
    std::vector<unsigned char> buttons_;  // the bits that may make an event, under a buttons byte
    input_counts counts_;
};

// The signed line of a FEATURES lump, its second: "0x", the feature
// number in hex, "-", the 32 lowercase hex digits of the demo's MD5, then
// nothing or NUL bytes. Nothing when the line is not of that form.
struct signed_features {
    std::uint64_t number = 0;
    std::string digest;
};
std::optional<signed_features> signed_line(std::string_view features);

// Valid when the MD5 of the demo's bytes, up to and including its end
// marker, then the feature number as 8 bytes, least significant first,
// is the digest. demo_digest holds those bytes already, the number not yet.
bool signature_valid(const signed_features& line, md5 demo_digest);

// What the footer's command line asks for that the analysis reads.
struct command_line_facts {
    std::optional<int> complevel;  // the number after -complevel
    std::optional<std::string> iwad;
    bool solo_net = false;
    bool coop_spawns = false;
};
command_line_facts facts_of(std::string_view command_line);

// Other, when no play can make the demo anything else: turbo, a DSDA
// extension, -solo-net or -coop_spawns, a skill other than 4 and 5 (as
// printed, 1 to 5), skill 5 with -nomonsters, skill 4 with -respawn or
// -fast.
struct category_facts {
    bool turbo = false;
    bool dsda = false;
    bool solo_net = false;
    bool coop_spawns = false;
    int skill = 4;
    bool nomonsters = false;
    bool respawn = false;
    bool fast = false;
};
bool category_other(const category_facts& f);

// The analysis of a demo, line by line; nothing where the text has no line.
struct analysis_values {
    input_counts inputs;
    bool dsda = false;                    // the actions line
    std::optional<bool> signature;        // Valid or Invalid
    std::optional<int> complevel;
    bool other = false;                   // Category: Other
};

// Read the tics of a loaded demo from its open file and analyse them; a
// failed read gives its system error. end_known: loaded with
// load_scope::whole; else, loaded with load_scope::header and of records
// of one size, the demo learns here where its tics end and its footer,
// from the same walk (end_tics).
outcome<analysis_values> analyse(demo& d, const host_file& file, bool end_known);

// The lines of the text report.
std::string analysis_lines(const analysis_values& a);
