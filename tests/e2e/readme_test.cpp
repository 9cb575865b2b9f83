// The examples of README.md, each run as written in its own copy of the
// examples folder: a README example that names a demo the folder lacks, or
// that the program no longer takes, fails here.
#include "harness.h"
#include "lib/json.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace e2e;
namespace fs = std::filesystem;

namespace {

struct example {
    int line;                        // in README.md
    std::string text;                // as written
    std::vector<std::string> args;   // what the program gets
};

// The words of a POSIX shell line: blanks separate them, single quotes
// keep a pattern whole.
std::vector<std::string> shell_words(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, quoted = false;
    for (char c : line) {
        if (c == '\'') {
            quoted = !quoted;
            in_word = true;
        } else if (c == ' ' && !quoted) {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word)
        words.push_back(word);
    return words;
}

// Every run of the program in README.md's code blocks: the lines of the
// `sh` blocks that start with `tavorin`, up to a comment or a pipe (a
// word ~/name is name in the example's folder), and the
// lines of the other blocks that start with a path to tavorin.exe (given
// to the program as typed at a Windows prompt, patterns unquoted). The
// usage text's block holds no such line.
std::vector<example> readme_examples()
{
    std::ifstream in(TAVORIN_README);
    std::vector<example> found;
    std::string line;
    bool in_block = false, sh = false;
    for (int number = 1; std::getline(in, line); number++) {
        if (line.compare(0, 3, "```") == 0) {
            in_block = !in_block;
            sh = in_block && line == "```sh";
            continue;
        }
        if (!in_block)
            continue;
        const std::string command = line.substr(0, line.find_first_of("#|"));
        std::vector<std::string> words = shell_words(command);
        if (words.empty())
            continue;
        const std::string& program = words.front();
        const std::string exe = "\\tavorin.exe";
        const bool windows_line = !sh && program.size() > exe.size() &&
                                  program.compare(program.size() - exe.size(), exe.size(), exe) == 0;
        if ((sh && program == "tavorin") || windows_line) {
            words.erase(words.begin());
            found.push_back({number, line, words});
        }
    }
    return found;
}

// The lines README.md shows as what its jq example over '*.lmp' prints:
// the block that follows the `sh` block of those jq commands.
std::vector<std::string> jq_example_output()
{
    std::ifstream in(TAVORIN_README);
    std::vector<std::string> shown;
    std::string line;
    enum { before, in_commands, between, in_output } at = before;
    while (std::getline(in, line)) {
        const bool fence = line.compare(0, 3, "```") == 0;
        if (at == before && line.rfind("tavorin --json '*.lmp' | jq -r 'select(.valid) |", 0) == 0)
            at = in_commands;
        else if (at == in_commands && fence)
            at = between;
        else if (at == between && fence)
            at = in_output;
        else if (at == in_output && fence)
            break;
        else if (at == in_output)
            shown.push_back(line);
    }
    return shown;
}

class readme : public temp_dir_test {};

void copy_examples(const std::string& folder)
{
    fs::create_directories(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(TAVORIN_EXAMPLES_DIR))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), folder + "/" + entry.path().filename().string());
}

// What the jq example prints, worked out from the JSON of the examples: for
// each valid demo its file, version ("1.0-1.2" for none), duration and the
// footer's source port when it has a footer; then each invalid one with
// its error. So every bundled demo is in it, as the program sees it.
TEST_F(readme, the_jq_example_shows_every_bundled_demo_as_its_json_gives_it)
{
    copy_examples(path("copy"));
    const run_result r = run({"--json", "*.lmp"}, path("copy"));
    ASSERT_EQ(r.code, 0) << ran(r);
    std::vector<std::string> valid, invalid;
    for (const std::string& text : lines_of(r.out)) {
        const json_value v = parse_json(text);
        if (!v["valid"].boolean) {
            invalid.push_back(v["file"].string + ": " + v["error"].string);
            continue;
        }
        std::string shown = v["file"].string + ", " + (v["version"].is_null() ? "1.0-1.2" : v["version"].string) +
                            ", " + v["duration"].string;
        if (!v["footer"].is_null())
            shown += ", " + v["footer"]["source_port"].string;
        valid.push_back(shown);
    }
    valid.insert(valid.end(), invalid.begin(), invalid.end());
    EXPECT_EQ(jq_example_output(), valid);
}

TEST_F(readme, every_example_runs_as_written_in_a_copy_of_the_examples)
{
    const std::vector<example> examples = readme_examples();
    ASSERT_FALSE(examples.empty()) << "no example found in " << TAVORIN_README;
    int n = 0;
    for (const example& ex : examples) {
        SCOPED_TRACE("README.md line " + std::to_string(ex.line) + ": " + ex.text);
        const std::string folder = path("copy" + std::to_string(++n));
        copy_examples(folder);
        // The copy, where the example runs, is also the home folder:
        // ~/demos is ./demos, a second copy in it.
        std::vector<std::string> args = ex.args;
        for (std::string& word : args) {
            if (word.rfind("~/", 0) == 0) {
                word = "." + word.substr(1);
                copy_examples(folder + "/" + word);
            }
        }
        const run_result r = run(args, folder);
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out, "");
    }
}

}  // namespace
