// The JSON listing's strings and the files a footer's command line names.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/footer_report.h"
#include "report/json.h"

TEST(json_string, utf8_as_it_stands_every_other_byte_escaped)
{
    struct row {
        std::string bytes, json;
    };
    // The NUL row needs its explicit length of 1, since a string built from the bare literal would
    // be empty. A broken sequence is escaped byte by byte and costs nothing after it: E2 82 x
    // gives two escapes and then a plain x.
    const row rows[] = {
        {"demo.lmp", "\"demo.lmp\""},
        {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
        {"\n\r\t\x01\x1f\x7f", "\"\\n\\r\\t\\u0001\\u001f\x7f\""},
        {std::string("\0", 1), "\"\\u0000\""},
        // two, three and four bytes, at the edges of each form
        {"\xC2\x80\xDF\xBF", "\"\xC2\x80\xDF\xBF\""},
        {"\xE0\xA0\x80\xED\x9F\xBF\xEF\xBF\xBF", "\"\xE0\xA0\x80\xED\x9F\xBF\xEF\xBF\xBF\""},
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "\"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\""},
        // not UTF-8: a lone continuation, overlong forms, a surrogate,
        // beyond U+10FFFF, a sequence cut short, bytes no sequence starts with
        {"caf\xE9.lmp", "\"caf\\u00e9.lmp\""},
        {"\x80", "\"\\u0080\""},
        {"\xC0\xAF\xC1\xBF", "\"\\u00c0\\u00af\\u00c1\\u00bf\""},
        {"\xE0\x80\x80", "\"\\u00e0\\u0080\\u0080\""},
        {"\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\""},
        {"\xF4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},
        {"\xE2\x82", "\"\\u00e2\\u0082\""},
        {"\xE2\x82x", "\"\\u00e2\\u0082x\""},
        {"\xF5\xFF", "\"\\u00f5\\u00ff\""},
        {"\xCE\xA9\xCE", "\"\xCE\xA9\\u00ce\""},
    };
    for (const row& r : rows) {
        std::string out;
        append_json_string(out, r.bytes);
        EXPECT_EQ(out, r.json);
    }
}

TEST(files_of, iwad_and_files_of_a_command_line)
{
    struct row {
        std::string line;
        // Holds nullopt when no name was found, which is distinct from an empty name.
        std::optional<std::string> iwad;
        std::vector<std::string> files;
    };
    // The first -iwad wins, whereas the names of repeated -file options add up in order. Options
    // match as whole words in either case, and quotes keep the spaces in a name. In "-iwad -file
    // a.wad" the next option is not taken as the missing name and still does its own work.
    const row rows[] = {
        {"-iwad \"freedoom2.wad\" -complevel 2", "freedoom2.wad", {}},
        {"-iwad doom2.wad -file a.wad b.deh -skill 4", "doom2.wad", {"a.wad", "b.deh"}},
        {"-file \"my map.wad\"  \"x y.wad\" -iwad \"my iwad.wad\"", "my iwad.wad", {"my map.wad", "x y.wad"}},
        {"-IWAD doom.wad -File a.wad", "doom.wad", {"a.wad"}},
        {"-file a.wad -warp 1 -file b.wad", std::nullopt, {"a.wad", "b.wad"}},
        {"-iwad a.wad -iwad b.wad", "a.wad", {}},
        {"-iwad", std::nullopt, {}},
        {"-iwad -file a.wad", std::nullopt, {"a.wad"}},
        {"-file", std::nullopt, {}},
        {"", std::nullopt, {}},
        {"-complevel 9 -fast", std::nullopt, {}},
        {"-iwadx a.wad -files b.wad", std::nullopt, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        const named_files named = files_of(r.line);
        EXPECT_EQ(named.iwad, r.iwad);
        EXPECT_EQ(named.files, r.files);
    }
}
