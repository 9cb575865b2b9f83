// --json: one JSON object per matching file, one a line, in the listing's
// order, every value the one the text report of the same demo prints. A
// folder of every kind of demo is listed both ways and compared key by key.
#include "harness.h"
#include "lib/footer_bytes.h"
#include "lib/json.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace e2e;

namespace {

// The keys are compared as a whole vector with the object's own keys, so the order counts as much
// as the names. A key added to the program must be added here at the same place, and "analysis" is
// appended by expect_agreement when that option was given.
const std::vector<std::string> demo_keys = {
    "file", "valid", "version", "complevel", "longtics", "dsda_format", "skill", "skill_name", "episode", "episode_name",
    "map", "map_name", "mode", "respawn", "fast", "nomonsters", "recorded_by", "players", "tics", "missing",
    "seconds", "duration", "footer"};
// These are compared in order like the demo's keys, once the report has shown a Footer line.
// Without that line the whole footer value must be null, and these keys are not looked at.
const std::vector<std::string> footer_keys = {"bytes", "source_port", "command_line", "features", "iwad", "files"};
// The same three keys serve a demo whose header is refused and one that cannot be opened. Only the
// text of "error" tells the two apart.
const std::vector<std::string> invalid_keys = {"file", "valid", "error"};
// "complevel" stands here as well as among the demo's own keys. The text report has one line for
// both, and expect_agreement and expect_analysis share out which of the two keys it belongs to.
const std::vector<std::string> analysis_keys = {"turbo",     "pauses",     "saves",   "joins",
                                                "actions",   "signature",  "complevel", "category"};
// The order has a second use: expect_analysis walks this list to rebuild the report's Actions
// line, so moving a name breaks that comparison too.
const std::vector<std::string> action_keys = {"jump", "save", "load", "god", "noclip"};

// One demo of the folder, and what its footer's command line names.
struct kind {
    // The name serves as the file written, as the "file" value expected with its letter case, and
    // as the key by which the expected order is sorted.
    std::string name;
    // The whole content of the file. It stays empty for the unopenable demo, whose file
    // make_unopenable has already put in place.
    std::string bytes;
    // No value means that the footer's "iwad" must be null. It has to be given by hand, because
    // the text report shows the command line as one string and does not pick the IWAD out of it.
    std::optional<std::string> iwad = std::nullopt;
    // Names expected in the footer's "files" array, in command line order and without their
    // quotes. The default asks for an empty array.
    std::vector<std::string> files = {};
};

header13 h13(int skill, int episode, int map)
{
    // The values are raw header bytes, so skill 2 is reported as 3. What is not set here keeps the
    // defaults of header13: version 1.9, single play and Green alone.
    header13 h;
    h.skill = skill;
    h.episode = episode;
    h.map = map;
    return h;
}

header13 players_of(int mode, int viewer, std::array<int, 4> players, int respawn, int fast, int nomonsters)
{
    // viewer is an index from 0 into players, so viewer 3 needs players[3] set to be a valid
    // recording player. The three flags are raw bytes, where 7 or 255 counts as Yes just as 1
    // does.
    header13 h;
    h.mode = mode;
    h.viewer = viewer;
    h.players = players;
    h.respawn = respawn;
    h.fast = fast;
    h.nomonsters = nomonsters;
    return h;
}

// A header of the layouts today's engines write, with these values.
header_boom boom_like(header_boom h, int skill, int episode, int map, std::array<int, 4> players = {1, 0, 0, 0})
{
    // h is a copy that already carries its layout's version and signature, so only the common
    // fields change here and the caller can still set flags on the result.
    h.skill = skill;
    h.episode = episode;
    h.map = map;
    h.players = players;
    return h;
}

// Every kind the listing reads, in the DOOM games. More than 32 demos, so
// that the listing works on them side by side.
std::vector<kind> doom_kinds()
{
    // Two present players make a tic of the old layout 8 bytes long. The layout has no version,
    // mode or flag bytes, so the matching JSON values are expected to be null.
    header7 old;
    old.map = 3;
    old.players = {1, 1, 0, 0};
    header7 old_e3;
    old_e3.episode = 3;
    old_e3.map = 9;
    header13 two;
    two.players = {1, 1, 0, 0};
    header13 v191;
    // Version byte 111 is the 1.91 format with long tics. A player's tic takes 5 bytes there
    // instead of 4, which is why its row builds the body with tics(20, 5) rather than with demo's
    // default.
    v191.version = 111;
    header_boom boom = boom_like(boom_header(202), 3, 2, 5);
    boom.respawn = 1;
    boom.nomonsters = 1;
    // The compatibility byte is set on a version 201 header, while the Boom demo above is version
    // 202 without it, so the complevel lines are compared for both forms.
    header_boom compat = boom_like(boom_header(201), 1, 1, 1);
    compat.compatibility = 1;
    header_boom mbf = boom_like(mbf_header(203), 4, 1, 2, {1, 1, 0, 0});
    mbf.mode = 1;
    mbf.viewer = 1;
    header_boom mbf21 = boom_like(mbf21_header(), 2, 1, 12);
    mbf21.fast = 1;
    // The first and last bytes of the signature stay, and the four letters between them are
    // replaced. The version byte alone must therefore not be enough for the demo to pass.
    header_boom bad_signature = mbf_header(203);
    bad_signature.signature = "\x1dXXXX\xe6";
    // The DSDA rows wrap this same inner MBF21 header, so they differ just in their format number,
    // records, footer and count.
    const std::string dsda_inner = bytes_of(boom_like(mbf21_header(), 4, 1, 7));
    // The command line holds a quoted name with a space and a second file behind it, then another
    // option. A reader has to keep "my map.wad" in one piece and to stop before "-skill", which
    // gives the two files its row expects.
    const std::string wad_footer = pwad({{"PORTNAME", "Engine 1.2.3"},
                                          {"CMDLINE", "-iwad doom2.wad -file \"my map.wad\" extra.deh -skill 4"}});
    // Thirty rows here and ten variants below make 40 demos. The third and fourth values of a row
    // are the IWAD and the files its footer names; a row that leaves them out expects a null and
    // an empty array if it has a footer at all. In "b-partial.lmp", 402 bytes at 4 a tic come to
    // 100.50 tics with 2 bytes missing.
    std::vector<kind> kinds = {
        {"a-1.9.lmp", demo(header13{}, 35)},
        {"b-partial.lmp", bytes_of(header13{}) + tics(1, 402) + end_marker},
        {"b-partial-two.lmp", bytes_of(two) + tics(1, 801) + end_marker},  // 100.125 tics print as 100.12
        {"b-header-only.lmp", bytes_of(header13{})},
        {"c-old.lmp", demo(old, 1500)},
        {"c-old-e3.lmp", demo(old_e3, 3)},
        {"d-1.91.lmp", bytes_of(v191) + tics(20, 5) + end_marker},
        {"e-boom.lmp", demo(boom, 40, 4)},
        {"e-boom-compat.lmp", demo(compat, 3, 4)},
        {"e-boom-e7m50.lmp", demo(boom_like(boom_header(202), 1, 7, 50), 0, 4)},
        {"e-boom-e1m40.lmp", demo(boom_like(boom_header(202), 1, 1, 40), 0, 4)},
        {"f-mbf.lmp", demo(mbf, 10, 4)},
        {"f-lxdoom.lmp", demo(boom_like(lxdoom_header(), 2, 3, 3), 5, 4)},
        {"g-mbf21.lmp", demo(mbf21, 70, 5)},
        {"g-prboom-2.5.lmp", bytes_of(boom_like(mbf_header(214), 2, 1, 1)) + tics(9, 5) + tics(1, 2) + end_marker},
        {"h-dsda.lmp", dsda_demo(2, dsda_inner, dsda_records(50, 1, 5, {0, 2, 0x24}), 50, testlib::dsda_footer),
         "freedoom2.wad"},
        {"h-dsda-bare.lmp", dsda_demo(3, dsda_inner, dsda_records(3, 1, 5, {0}), 3)},
        {"i-pwad-footer.lmp", demo(header13{}, 82) + testlib::dsda_footer, "freedoom2.wad"},
        {"i-text-footer.lmp", demo(two, 20) + testlib::woof_footer, "freedoom2.wad"},
        {"i-files-footer.lmp", demo(header13{}, 5) + wad_footer, "doom2.wad", {"my map.wad", "extra.deh"}},
        {"i-port-only-footer.lmp", demo(header13{}, 5) + pwad({{"PORTNAME", "Engine 1.2.3"}})},
        {"i-old-footer.lmp", demo(old, 7) + testlib::woof_footer, "freedoom2.wad"},
        {"j-bad-episode.lmp", demo(h13(2, 5, 1), 3)},
        {"j-bad-player.lmp", bytes({109, 2, 1, 1, 0, 0, 0, 0, 0, 1, 2, 0, 0}) + end_marker},
        {"j-bad-signature.lmp", demo(bad_signature, 0, 4)},
        {"j-bad-dsda.lmp", dsda_demo(2, dsda_inner, dsda_records(4, 1, 5, {0}), 4, "", 0, 1)},  // a count of 5
        {"j-empty.lmp", ""},
        {"j-short.lmp", bytes({3, 1, 1, 1, 0})},
        {"UPPER.LMP", demo(h13(4, 1, 1), 2)},
        {"\xCE\xA9mega.lmp", demo(header13{}, 1)},
    };
    // The names and flags of the 13-byte header, and its players.
    const std::pair<std::string, header13> variants[] = {
        {"k-s0-e1m1", h13(0, 1, 1)},   {"k-s1-e1m9", h13(1, 1, 9)},   {"k-s2-e1m10", h13(2, 1, 10)},
        {"k-s3-e2m9", h13(3, 2, 9)},   {"k-s4-e4m9", h13(4, 4, 9)},   {"k-s2-e3m4", h13(2, 3, 4)},
        {"k-s1-e1m32", h13(1, 1, 32)},
        {"l-dm-red", players_of(1, 3, {1, 0, 0, 1}, 7, 0, 0)},
        {"l-dm2-four", players_of(2, 2, {1, 1, 1, 1}, 0, 1, 255)},
        {"l-coop", players_of(0, 1, {1, 1, 0, 0}, 0, 0, 1)},
    };
    // The variants differ in their header alone. Ten tics are enough for each, since the names,
    // the flags and the players are what they are compared for.
    for (const auto& [name, h] : variants)
        kinds.push_back({name + ".lmp", demo(h, 10)});
    return kinds;
}

// The name as the text report shows it: A to Z lowered.
std::string all_lowered(std::string name)
{
    // The range is tested by hand rather than with tolower, so no locale matters and bytes above
    // 127 stay as they are. The two bytes of the Greek letter in one demo's name must come through
    // unchanged.
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name;
}

// The lines of a text report by label: the value after "label : ", empty
// for a bare label.
std::map<std::string, std::string> fields_of(const std::string& report)
{
    // A map holds one value for a label, so a label printed twice would keep its last line. That
    // suits the check at the end of expect_agreement, which wants each label claimed once.
    std::map<std::string, std::string> fields;
    for (const std::string& line : lines_of(report)) {
        // The split is at the first colon, so a value with colons of its own stays whole:
        // "Duration      : 00:01:00" gives "00:01:00".
        const std::size_t colon = line.find(':');
        std::string label = line.substr(0, colon);
        // Labels are padded to a common width before the colon. "Map           " becomes "Map",
        // the form in which take asks for it.
        label.erase(label.find_last_not_of(' ') + 1);
        // The value starts two characters past the colon. In "LMP Version   :" the colon is at 14
        // and the size is 15, so 16 is past the end and the value is empty instead of substr
        // throwing.
        fields[label] = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
    }
    return fields;
}

// "3, Hurt me plenty": the number, and the name or nothing.
std::pair<std::string, std::optional<std::string>> number_and_name(const std::string& value)
{
    // The search stops at the first comma, because names hold commas too: "2, Hey, not too rough"
    // has to give "2" and "Hey, not too rough".
    const std::size_t comma = value.find(", ");
    // A number that stands alone has no name. The caller then expects null for the "_name" key,
    // not an empty string.
    if (comma == std::string::npos)
        return {value, std::nullopt};
    return {value.substr(0, comma), value.substr(comma + 2)};
}

// A missing text stands for a JSON null, so a key whose report line is absent must still be
// present in the object. An empty string in its place would fail.
void expect_text(const json_value& v, const std::optional<std::string>& text)
{
    if (!text) {
        EXPECT_TRUE(v.is_null()) << v.text;
        return;
    }
    // This leaves the helper when the type is wrong, before the string member is read. The caller
    // goes on with its next value.
    ASSERT_EQ(v.type, json_value::kind::string);
    EXPECT_EQ(v.string, *text);
}

// A value of the report that is empty where the layout has none.
void expect_text_or_null(const json_value& v, const std::string& shown)
{
    // The report prints a bare label where the layout has no such field, and fields_of turns that
    // into an empty text. Here it becomes "no text", so JSON must say null.
    expect_text(v, shown.empty() ? std::nullopt : std::optional<std::string>(shown));
}

// A flag has three states: "Yes", "No" and a bare label, which go with true, false and null. The
// old 7-byte layout is the one that brings the third.
void expect_flag(const json_value& v, const std::string& shown)
{
    if (shown.empty()) {
        EXPECT_TRUE(v.is_null()) << v.text;
        return;
    }
    ASSERT_EQ(v.type, json_value::kind::boolean);
    EXPECT_EQ(v.boolean, shown == "Yes");
    // The comparison above would take any word but "Yes" for false. This line pins the report to
    // its two words, so a misspelled "No" does not pass unseen.
    EXPECT_TRUE(shown == "Yes" || shown == "No") << shown;
}

std::vector<std::string> strings_of(const json_value& array)
{
    // The types of the items are not checked here, and an empty array gives an empty vector. The
    // callers compare the result as a whole, so order and count matter.
    std::vector<std::string> names;
    for (const json_value& item : array.items)
        names.push_back(item.string);
    return names;
}

std::vector<std::string> split(const std::string& text, const std::string& by)
{
    // At least one part comes back, the whole text when the separator is not in it. Callers rely
    // on that when they read part 0 without a check, as with the tics line.
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find(by, from);
        // At the last part at is npos, so the length is far larger than what is left and substr
        // cuts it to the end. Text that ends with the separator yields a final empty part.
        parts.push_back(text.substr(from, at - from));
        if (at == std::string::npos)
            return parts;
        from = at + by.size();
    }
}

// The analysis object against the report's analysis lines, each taken
// from the report by take.
template <class Take>
void expect_analysis(const json_value& a, Take& take)
{
    // The keys are settled first because every later line looks one of them up. take removes each
    // line it returns, so the caller can find report lines that nobody asked for.
    ASSERT_EQ(a.keys(), analysis_keys);
    // value() throws when the report has no such line, which fails the test. For lines that may be
    // absent the optional is kept and compared with null.
    expect_flag(a["turbo"], take("Turbo").value());
    for (const char* key : {"pauses", "saves", "joins"}) {
        std::string label = key;
        // The label is the key with a capital first letter, "pauses" becoming "Pauses".
        // Subtracting and adding letter codes works because the keys are plain lower-case ASCII.
        label[0] = static_cast<char>(label[0] - 'a' + 'A');
        EXPECT_EQ(a[key].type, json_value::kind::number);
        // The number is compared as it is written in the JSON, not as a parsed value, so a
        // difference in notation such as 2 against 2.0 is caught.
        EXPECT_EQ(a[key].text, take(label).value()) << key;
    }
    const std::optional<std::string> actions = take("Actions");
    EXPECT_EQ(a["actions"].is_null(), !actions);
    if (actions) {
        ASSERT_EQ(a["actions"].keys(), action_keys);
        // The line is rebuilt from the object in the form "2 jump, 0 save, 1 load", with a comma
        // before every entry but the first. One comparison then covers the counts, the words and
        // their order.
        std::string want;
        for (const std::string& key : action_keys)
            want += (want.empty() ? "" : ", ") + a["actions"][key].text + " " + key;
        EXPECT_EQ(*actions, want);
    }
    expect_text(a["signature"], take("Signature"));
    // The line is taken only if the analysis has a level of its own. When this value is null, a
    // -complevel line belongs to the demo's header, and expect_agreement has already taken it.
    const std::optional<std::string> complevel = a["complevel"].is_null() ? std::nullopt : take("-complevel");
    EXPECT_EQ(a["complevel"].is_null() ? std::optional<std::string>() : a["complevel"].text, complevel);
    expect_text(a["category"], take("Category"));
}

// One JSON object against the text report of the same file, with
// -analysis or without.
void expect_agreement(const json_value& o, const kind& k, const std::string& text, bool analysed)
{
    // The trace puts the name and the whole text report beside any failure below, which is needed
    // to tell the many demos of one test apart.
    SCOPED_TRACE(k.name + ":\n" + text);
    ASSERT_EQ(o.type, json_value::kind::object);
    EXPECT_EQ(o["file"].string, k.name);
    const std::vector<std::string> lines = lines_of(text);
    // The two checks that follow read the last line, which an empty report does not have.
    ASSERT_FALSE(lines.empty());
    const std::string shown = all_lowered(k.name);
    // The report's message has the name in lower case, while "file" in the JSON keeps the letter
    // case of the folder. The expected text is therefore built from the lowered name.
    if (lines.back() == "Cannot open LMP file - \"" + shown + "\"") {
        EXPECT_EQ(o.keys(), invalid_keys);
        EXPECT_FALSE(o["valid"].boolean);
        EXPECT_EQ(o["error"].string, "Cannot open LMP file");
        return;
    }
    // A refused demo prints its reason and then this closing line. Exactly two lines are required,
    // and the first, without its line end, must be the "error" value.
    if (lines.back() == "Not a valid LMP file - \"" + shown + "\"") {
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(o.keys(), invalid_keys);
        EXPECT_FALSE(o["valid"].boolean);
        EXPECT_EQ(o["error"].string, lines[0]);
        return;
    }
    // This map is used up as the values are compared. What is left at the end is what the text
    // report says and the JSON does not.
    std::map<std::string, std::string> f = fields_of(text);
    // The lambda holds f by reference and erases what it returns, so a second take of the same
    // label finds nothing. The order of the calls matters just for -complevel, which two keys can
    // claim.
    const auto take = [&f](const std::string& label) -> std::optional<std::string> {
        const auto at = f.find(label);
        if (at == f.end())
            return std::nullopt;
        std::string value = at->second;
        f.erase(at);
        return value;
    };
    std::vector<std::string> keys = demo_keys;
    if (analysed)
        keys.push_back("analysis");
    // The whole list is compared, so a missing, extra or misplaced key stops the check here,
    // before the lookups that depend on it.
    ASSERT_EQ(o.keys(), keys);
    EXPECT_EQ(take("LMP file"), shown);
    ASSERT_EQ(o["valid"].type, json_value::kind::boolean);
    EXPECT_TRUE(o["valid"].boolean);
    expect_text_or_null(o["version"], take("LMP Version").value());
    // With -analysis, a 1.x demo's -complevel line is the analysis's.
    const bool analysed_level = analysed && !o["analysis"]["complevel"].is_null();
    const std::optional<std::string> complevel = analysed_level ? std::nullopt : take("-complevel");
    EXPECT_EQ(o["complevel"].is_null(), !complevel);
    if (complevel) {
        EXPECT_EQ(o["complevel"].text, *complevel);
    }
    // The report has a -longtics line only for demos with long tics, and it says "Yes". JSON has
    // the key for every valid demo, so no line must mean false.
    const std::optional<std::string> long_tics = take("-longtics");
    EXPECT_EQ(o["longtics"].boolean, long_tics.has_value());
    if (long_tics) {
        EXPECT_EQ(*long_tics, "Yes");
    }
    for (const auto& [label, key] : {std::pair<std::string, std::string>{"Skill Level", "skill"},
                                     {"Episode", "episode"}, {"Map", "map"}}) {
        // One report line feeds two keys: "Map           : 9, Warrens" must give "map" as the
        // number 9 and "map_name" as the string. Without a name the second is null.
        const auto [number, name] = number_and_name(take(label).value());
        EXPECT_EQ(o[key].type, json_value::kind::number) << key;
        EXPECT_EQ(o[key].text, number) << key;
        expect_text(o[key + "_name"], name);
    }
    expect_text_or_null(o["mode"], take("Play Mode").value());
    expect_flag(o["respawn"], take("-respawn").value());
    expect_flag(o["fast"], take("-fast").value());
    expect_flag(o["nomonsters"], take("-nomonsters").value());
    expect_text_or_null(o["recorded_by"], take("Recorded by").value());
    EXPECT_EQ(strings_of(o["players"]), split(take("Active Player").value(), ", "));
    // "100.12 <- file missing 7 byte(s)." splits into "100.12" and "7 byte(s).", and the first
    // word of the second part is the count. A whole number of tics has no second part, and
    // "missing" must then be 0.
    const std::vector<std::string> tics_line = split(take("Game Tics").value(), " <- file missing ");
    EXPECT_EQ(o["tics"].type, json_value::kind::number);
    EXPECT_EQ(o["tics"].text, tics_line[0]);
    EXPECT_EQ(o["missing"].text, tics_line.size() == 2 ? split(tics_line[1], " ")[0] : "0");
    const std::string duration = take("Duration").value();
    EXPECT_EQ(o["duration"].string, duration);
    const std::vector<std::string> hms = split(duration, ":");
    ASSERT_EQ(hms.size(), 3u);
    // The seconds are worked out again from the printed duration: 01:00:01 gives 3600 + 0 + 1 =
    // 3601. The hours can have more than two digits, so the parts are read as long long.
    EXPECT_EQ(o["seconds"].text,
              std::to_string(std::stoll(hms[0]) * 3600 + std::stoll(hms[1]) * 60 + std::stoll(hms[2])));
    const std::optional<std::string> footer = take("Footer");
    const json_value& j = o["footer"];
    if (!footer) {
        EXPECT_TRUE(j.is_null()) << j.text;
    } else {
        ASSERT_EQ(j.keys(), footer_keys);
        // The report's unit is added to the JSON number, so 34 is compared as "34 bytes" with the
        // Footer line.
        EXPECT_EQ(j["bytes"].text + " bytes", *footer);
        expect_text(j["source_port"], take("Source port"));
        expect_text(j["command_line"], take("Command line"));
        expect_text(j["features"], take("Features"));
        // These two expectations come from the row of the demo, not from the report, which shows
        // the command line unparsed.
        expect_text(j["iwad"], k.iwad);
        EXPECT_EQ(strings_of(j["files"]), k.files);
    }
    const std::optional<std::string> dsda = take("DSDA format");
    EXPECT_EQ(o["dsda_format"].is_null(), !dsda);
    if (dsda) {
        EXPECT_EQ(o["dsda_format"].text, *dsda);
    }
    if (analysed)
        expect_analysis(o["analysis"], take);
    // Every take has removed its line by now, so a line that was added to the text report without
    // a JSON key fails here by its label. The message is built only on failure, when the map has a
    // first entry.
    EXPECT_TRUE(f.empty()) << "report lines the JSON object lacks: " << f.begin()->first;
}

// The fixture runs the program twice over the same files, once for all of them as JSON and then
// for each by itself as text. The text report serves as the expected result, so a test needs no
// JSON written out by hand.
class json_listing : public temp_dir_test {
protected:
    // Every kind written here, listed with --json and pattern, then each
    // listed alone as text: the objects in the names' byte order, and each
    // as its report says.
    void expect_listing_agrees(const std::vector<kind>& kinds, const std::vector<std::string>& options)
    {
        // The options come first and are used again for each text run. Both outputs have to be
        // made under the same options, or tic counts and analysis lines would differ.
        std::vector<std::string> args = options;
        args.insert(args.end(), {"--json", "*.lmp"});
        const run_result r = tavorin(args);
        EXPECT_EQ(r.code, 0) << ran(r);
        // The system's reason for each file that cannot be opened, on
        // standard error (added on purpose); nothing else.
        std::string reasons;
        // The unopenable demo is known by its fixed name. A test that adds one under another name
        // would see its reason on standard error as unexpected output.
        for (const kind& k : kinds) {
            if (k.name == "j-unopenable.lmp")
                reasons += k.name + ": " + std::strerror(EACCES) + "\n";
        }
        // The wording of the system's reason is not that of strerror on Windows, so only the
        // number of lines is compared there.
        if (on_windows())
            EXPECT_EQ(lines_of(r.err).size(), lines_of(reasons).size()) << r.err;
        else
            EXPECT_EQ(r.err, reasons);
        ASSERT_TRUE(r.out.empty() || r.out.back() == '\n');
        const std::vector<std::string> lines = lines_of(r.out);
        // The order is sorted here rather than taken from the rows. std::string compares bytes as
        // unsigned, so "UPPER.LMP" comes before "a-1.9.lmp" and the name that begins with byte CE
        // comes last.
        std::vector<kind> sorted = kinds;
        std::sort(sorted.begin(), sorted.end(), [](const kind& a, const kind& b) { return a.name < b.name; });
        // Objects and demos are paired by index below, so a lost or doubled line has to stop the
        // check here.
        ASSERT_EQ(lines.size(), sorted.size()) << r.out;
        for (std::size_t i = 0; i < sorted.size(); i++) {
            std::vector<std::string> alone = options;
            alone.push_back(sorted[i].name);
            const run_result text = tavorin(alone);
            EXPECT_EQ(text.code, 0) << ran(text);
            const bool analysed = std::find(options.begin(), options.end(), "-analysis") != options.end();
            expect_agreement(parse_json(lines[i]), sorted[i], text.out, analysed);
        }
    }
};

TEST_F(json_listing, every_kind_of_demo_agrees_with_its_text_report)
{
    std::vector<kind> kinds = doom_kinds();
    // The files are written before the unopenable one is made. That one joins the list only
    // afterwards, so this loop does not write over it.
    for (const kind& k : kinds)
        write_file(path(k.name), k.bytes);
    // An empty answer means success. Otherwise it is the reason why no such file could be made,
    // and the test goes on without that demo instead of being skipped.
    const std::string cannot = make_unopenable(path("j-unopenable.lmp"), demo(header13{}, 1));
    if (cannot.empty())
        kinds.push_back({"j-unopenable.lmp", ""});
    else
        std::printf("(no unopenable demo: %s)\n", cannot.c_str());
    // This guards the purpose of the list: rows taken out later must not bring the folder under
    // the size at which the demos are worked on side by side.
    ASSERT_GE(kinds.size(), 32u);
    expect_listing_agrees(kinds, {});
    expect_listing_agrees(kinds, {"-analysis"});
}

// Heretic's old demos with their names and flag bits, long tics among
// them, beside a 13-byte demo of 6-byte inputs, which keeps DOOM's names.
TEST_F(json_listing, heretic_demos_agree_with_their_text_report)
{
    // Episode 5 is outside what the DOOM games accept, as the row with a bad episode shows. Here
    // it is listed with -heretic, where the names come from another game.
    header7 e5;
    e5.episode = 5;
    e5.map = 9;
    e5.skill = 4;
    header7 flags;
    flags.episode = 4;
    flags.players = {0x33, 1, 0, 0};
    // The copy differs in its first player byte alone, 0x40 in place of 0x33. The test asks that
    // JSON and text agree about it, whatever the verdict is.
    header7 bad = flags;
    bad.players[0] = 0x40;
    // In "flags.lmp" a tic is 14 bytes, so the 3 bytes after ten whole tics leave 11 missing and
    // about 10.21 tics. In the others the 6 is the size of one player's input.
    const std::vector<kind> kinds = {
        {"e1.lmp", demo(header7{}, 35, 6)},
        {"e5.lmp", demo(e5, 10, 6)},
        {"flags.lmp", bytes_of(flags) + tics(10, 2 * 7) + tics(1, 3) + end_marker},  // two players of 7 bytes
        {"new.lmp", demo(header13{}, 35, 6) + testlib::dsda_footer, "freedoom2.wad"},
        {"bad.lmp", demo(bad, 3, 6)},
    };
    for (const kind& k : kinds)
        write_file(path(k.name), k.bytes);
    expect_listing_agrees(kinds, {"-heretic"});
    expect_listing_agrees(kinds, {"-heretic", "-analysis"});
}

// Names as the folder holds them, with their letter case, after the
// pattern's folder; a byte outside UTF-8 as \u00XX, UTF-8 as it stands.
TEST_F(json_listing, file_is_the_path_as_opened)
{
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    write_file(path("sub/Demo.LMP"), demo(header13{}, 1));
    write_file(path("sub/\xCE\xA9.lmp"), demo(header13{}, 1));
    // want holds the names after the JSON is decoded and raw the same values as they stand in the
    // output, quotes included. The two lists must keep the same order.
    std::vector<std::string> want = {"sub/Demo.LMP", "sub/\xCE\xA9.lmp"};
    std::vector<std::string> raw = {"\"sub/Demo.LMP\"", "\"sub/\xCE\xA9.lmp\""};
    if (!on_windows()) {  // no Windows name holds bytes outside UTF-8
        write_file(path("sub/caf\xE9\x80.lmp"), demo(header13{}, 1));
        want.insert(want.begin() + 1, "sub/caf\xC3\xA9\xC2\x80.lmp");
        raw.insert(raw.begin() + 1, "\"sub/caf\\u00e9\\u0080.lmp\"");
    }
    const run_result r = tavorin({"--json", "sub/*.lmp"});
    EXPECT_EQ(r.code, 0) << ran(r);
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), want.size()) << r.out;
    for (std::size_t i = 0; i < lines.size(); i++) {
        const json_value o = parse_json(lines[i]);
        // The decoded value shows that the name can be read back, and the raw text below shows how
        // it was escaped. A letter escaped without need would pass the first check and fail the
        // second.
        EXPECT_EQ(o["file"].string, want[i]);
        EXPECT_EQ(o["file"].text, raw[i]);
    }
}

// Nothing matched: one object for the pattern, exit code 1, and nothing
// else on standard output. Exit codes are the listing's.
TEST_F(json_listing, exit_codes_and_the_pattern_that_matches_nothing)
{
    struct row {
        std::vector<std::string> args;
        std::string out;
        int code;
    };
    // The first row shows that .lmp is added to a bare name in JSON as well, and the second that a
    // pattern with an extension is left alone. The third demo is found but refused, which still
    // ends with 0; the quotes inside its message must be escaped.
    const std::vector<row> rows = {
        {{"--json", "nothing"}, "{\"file\": \"nothing.lmp\", \"valid\": false, \"error\": \"File not found\"}\n", 1},
        {{"-heretic", "sub/*.x", "--json"},
         "{\"file\": \"sub/*.x\", \"valid\": false, \"error\": \"File not found\"}\n", 1},
        {{"--json", "bad"}, "{\"file\": \"bad.lmp\", \"valid\": false, \"error\": \"Invalid episode, offset 2 - \\\"5\\\"\"}\n",
         0},
    };
    // Episode 5 makes this header invalid, with the fault at offset 2. The file is there for all
    // rows, but only the last names it.
    write_file(path("bad.lmp"), demo(h13(2, 5, 1), 1));
    for (const row& c : rows) {
        SCOPED_TRACE(joined(c.args));
        const run_result r = tavorin(c.args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.code, c.code);
    }
}

// --json lists and does nothing else: with an edit or a file-to-file job
// it is a command-line error, and nothing is written.
TEST_F(json_listing, with_another_job_is_a_command_line_error)
{
    // The content is kept so that each row can show that the input was not changed, even by
    // options that would edit the demo in place.
    const std::string in = demo(header13{}, 10);
    write_file(path("in.lmp"), in);
    // --json stands before, between and after the words of the jobs. The last row gives -chop
    // without its arguments, and the refusal of --json must still be the message shown.
    const std::vector<std::vector<std::string>> rows = {
        {"--json", "-ver", "1.6", "in"},  {"-ver", "1.6", "--json", "in"}, {"in", "-viewer", "--json"},
        {"--json", "-viewer", "2", "in"}, {"--json", "-cut", "1", "2", "in", "out"},
        {"--json", "-chop", "1", "in", "out"}, {"--json", "/wait", "1", "in", "out"},
        {"--json", "-convert", "in", "out"}, {"--json", "-chop"},
    };
    for (const std::vector<std::string>& args : rows) {
        SCOPED_TRACE(joined(args));
        const run_result r = tavorin(args);
        EXPECT_EQ(r.out, "--json lists demos only.\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(read_file(path("in.lmp")), in);
        EXPECT_FALSE(file_exists(path("out.lmp")));
    }
    // Changed on purpose: after a job's own words it is refused, as every
    // word there is, where it used to be ignored.
    const run_result r = tavorin({"-chop", "1", "in", "out", "--json"});
    EXPECT_EQ(r.code, 1) << ran(r);
    EXPECT_EQ(r.out, "Unexpected argument - \"--json\"\n");
    EXPECT_FALSE(file_exists(path("out.lmp")));
}

// The manual page's JSON OUTPUT section names every key the program
// writes, in bold.
TEST_F(json_listing, the_manual_page_describes_every_key)
{
    // The footer and -analysis together bring out both nested objects. The empty second file is
    // refused and so adds the "error" key.
    write_file(path("a.lmp"), demo(header13{}, 1) + testlib::dsda_footer);
    write_file(path("b.lmp"), "");
    const std::vector<std::string> lines = lines_of(tavorin({"-analysis", "--json", "*.lmp"}).out);
    ASSERT_EQ(lines.size(), 2u);
    std::vector<std::string> keys = parse_json(lines[0]).keys();
    for (const char* object : {"footer", "analysis"}) {
        for (const std::string& key : parse_json(lines[0])[object].keys())
            keys.push_back(key);
    }
    // The keys inside "actions" are taken from the list above, so the test does not depend on this
    // demo having that object.
    keys.insert(keys.end(), action_keys.begin(), action_keys.end());
    for (const std::string& key : parse_json(lines[1]).keys())
        keys.push_back(key);

    // The words of the section's bold lines (.B and .BR), quotes and
    // commas dropped.
    std::ifstream man(TAVORIN_MANPAGE);
    std::vector<std::string> bold;
    std::string line;
    // True between the heading of the section and the next .SH line, whichever that is. Bold words
    // elsewhere in the manual therefore do not count as a description.
    bool in_section = false;
    while (std::getline(man, line)) {
        if (line.rfind(".SH ", 0) == 0) {
            in_section = line == ".SH JSON OUTPUT";
            continue;
        }
        // The space after the macro is part of the match, so a line with another macro such as .BI
        // is passed over.
        if (!in_section || (line.rfind(".B ", 0) != 0 && line.rfind(".BR ", 0) != 0))
            continue;
        // Everything after the macro name is split at spaces, so for .BR the roman words are
        // collected with the bold ones. Two spaces in a row give an empty word, which matches no
        // key.
        for (std::string word : split(line.substr(line.find(' ') + 1), " ")) {
            word.erase(std::remove_if(word.begin(), word.end(), [](char c) { return c == '"' || c == ','; }),
                       word.end());
            bold.push_back(word);
        }
    }
    // With no bold word at all, the page was not found or its section was renamed. One message
    // saying so replaces a failure for every key.
    ASSERT_FALSE(bold.empty()) << "no JSON OUTPUT section in " << TAVORIN_MANPAGE;
    for (const std::string& key : keys)
        EXPECT_NE(std::find(bold.begin(), bold.end(), key), bold.end()) << key;
}

}  // namespace
