// The footer after the end marker: every byte after the first one, the two
// layouts the engines write and their near misses, and the report lines.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/footer_bytes.h"
#include "lmp/demo.h"
#include "lmp/footer.h"
#include "lmp/record_reader.h"
#include "report/footer_report.h"

namespace {

const std::string marker = "\x80";
// The length has to be given, because the bytes include NULs and a string built from the bare
// literal would end at the first one. The same goes for the 7-byte header below.
const std::string header13("\x6d\x03\x01\x01\x00\x00\x00\x00\x00\x01\x00\x00\x00", 13);
const std::string header7("\x02\x01\x03\x01\x00\x00\x00", 7);

using testlib::le32;
using testlib::pwad;
using testlib::pwad_entry;

const std::string& dsda_footer = testlib::dsda_footer;
const std::string& woof_footer = testlib::woof_footer;

// count tic records of size bytes, none of them holding 128.
std::string tics(int count, int size)
{
    std::string s;
    // The remainder by 128 is at most 127, so a record made here cannot be taken for the end
    // marker. The largest use, 400,000 records of 4 bytes, takes i * 7 to about 11 million, well
    // inside an int.
    for (int i = 0; i < count * size; i++)
        s.push_back(static_cast<char>(i * 7 % 128));
    return s;
}

// When found is false the other fields hold fixed fillers: -1, unknown and 0. Otherwise end is the
// marker's offset from the start of the file, and size counts the bytes after the marker without
// the marker itself.
struct search_result {
    bool found;  // an end marker with bytes after it
    std::int64_t end;
    footer_kind kind;
    std::int64_t size;
};

// The footer of a file the way the loader finds it: after the first end
// marker where an input of step bytes starts (6: Heretic's).
search_result search(const std::string& file, int header_size, int step)
{
    const auto size = static_cast<std::int64_t>(file.size());
    const std::string header = file.substr(0, static_cast<std::size_t>(header_size));
    const header_layout layout = recognise(header, step == 6 ? game::heretic : game::doom);
    // Makes sure that the header was recognised with the record size the row is about; with
    // another step the marker could be found, or missed, for the wrong reason.
    EXPECT_EQ(layout.input.bytes(), step);
    const demo d = decode_header(header, layout);
    const file_reader read = [&file](void* data, std::size_t count, std::int64_t offset) -> std::int64_t {
        // The offset is tested first because the subtraction is unsigned: past the end it would
        // wrap to a huge count and memcpy would read beyond the string. A read near the end gives
        // what is left, so 10 bytes asked for 4 before the end give 4, and a read at or past the
        // end gives 0.
        const std::size_t n = offset < static_cast<std::int64_t>(file.size())
                                  ? std::min(count, file.size() - static_cast<std::size_t>(offset))
                                  : 0;
        std::memcpy(data, file.data() + offset, n);
        return static_cast<std::int64_t>(n);
    };
    record_reader records(layout, d.present, header_size, size, read);
    const records_end& e = records.skip_to_end();
    // A marker that is the last byte counts as no footer. With 13 header bytes and 40 of tics the
    // marker is at 53 in a file of 54 bytes, and 53 + 1 >= 54.
    if (!e.marker || e.marker_at + 1 >= size)
        return {false, -1, footer_kind::unknown, 0};
    // The size passed is the file's less everything up to and including the marker. For the Woof
    // row the marker is at 13 + 4 * 82 = 341 in a file of 412 bytes, which leaves 70.
    const footer f = footer_after(file.substr(static_cast<std::size_t>(e.marker_at + 1)), size - e.marker_at - 1);
    EXPECT_EQ(f.size, size - e.marker_at - 1);
    return {true, e.marker_at, f.kind, f.size};
}

}  // namespace

TEST(footer_after_marker, finds_the_footers_engines_write)
{
    struct row {
        const char* what;
        std::string file;
        int header_size;
        int step;
        std::int64_t end;
        footer_kind kind;
    };
    const std::string lf_and_cr = "Crispy 5.0\r\n\t-iwad doom2.wad \r\n-warp 1\r\n";
    // Seven characters, 65,528 spaces and a line end make exactly 65,536 bytes, the longest text
    // still taken as a footer. One more space makes the near miss further down.
    const std::string longest_text = "-iwad x" + std::string(65536 - 8, ' ') + "\n";
    // The expected end is the header plus whole records: five of 4 bytes after 13 give 33, and
    // seven of Heretic's 6 bytes give 55. The largest PWAD takes 28 off its lump for the 12-byte
    // header and one 16-byte directory entry. In the row with 128 inside earlier records, those
    // bytes are at positions 1 to 3 of a record and do not count. In the last row one stands first
    // in a record, at offset 13, and ends the tics there.
    const row rows[] = {
        {"dsda-doom", header13 + tics(123, 4) + marker + dsda_footer, 13, 4, 13 + 4 * 123, footer_kind::pwad},
        {"woof", header13 + tics(82, 4) + marker + woof_footer, 13, 4, 13 + 4 * 82, footer_kind::text},
        {"tabs and CR in text", header13 + tics(5, 4) + marker + lf_and_cr, 13, 4, 33, footer_kind::text},
        {"no tics", header13 + marker + woof_footer, 13, 4, 13, footer_kind::text},
        {"old header", header7 + tics(6, 4) + marker + dsda_footer, 7, 4, 31, footer_kind::pwad},
        {"end marker at an odd 4-byte record", header13 + tics(3, 4) + marker + woof_footer, 13, 4, 25,
         footer_kind::text},
        {"Heretic records", header13 + tics(7, 6) + marker + woof_footer, 13, 6, 55, footer_kind::text},
        {"Heretic, PWAD", header13 + tics(7, 6) + marker + dsda_footer, 13, 6, 55, footer_kind::pwad},
        {"bytes after the directory", header13 + tics(3, 4) + marker + dsda_footer + "\n", 13, 4, 25,
         footer_kind::pwad},
        {"empty lump at offset 0", header13 + marker + pwad({{"X", ""}}), 13, 4, 13, footer_kind::pwad},
        {"lump ending at the directory", header13 + marker + pwad({{"PORTNAME", "a"}, {"B", "bc"}}), 13, 4, 13,
         footer_kind::pwad},
        {"footer of 65,536 bytes", header13 + tics(2, 4) + marker + longest_text, 13, 4, 21, footer_kind::text},
        {"PWAD of 65,536 bytes", header13 + marker + pwad({{"CMDLINE", std::string(65536 - 28, 'x')}}), 13, 4, 13,
         footer_kind::pwad},
        // Tic bytes of 128 where no input starts end nothing.
        {"128 inside earlier records", header13 + "\1\x80\2\x80" + tics(2, 4) + std::string("\0\x80\x80\x80", 4) + marker + dsda_footer,
         13, 4, 13 + 16, footer_kind::pwad},
        // The tics end at the first end marker where an input starts: what
        // follows it is the footer, of no known kind where it is none.
        {"128 starting an earlier record", header13 + "\x80\1\2\3" + marker + woof_footer, 13, 4, 13,
         footer_kind::unknown},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const search_result s = search(r.file, r.header_size, r.step);
        ASSERT_TRUE(s.found);
        EXPECT_EQ(s.end, r.end);
        EXPECT_EQ(s.kind, r.kind);
        // Worked out from the row alone, so a footer that lost or gained a byte on the way through
        // search shows here.
        EXPECT_EQ(s.size, static_cast<std::int64_t>(r.file.size()) - r.end - 1);
    }
}

// The first end marker wins, even when the footer after it holds another
// end marker and footer.
TEST(footer_after_marker, smallest_end_marker_wins)
{
    const std::string inner = "PWAD" + le32(1) + le32(12) + pwad_entry(0, 0, "X");  // 28 bytes
    // The outer directory offset of 28 skips 12 header bytes, "abc", the marker and the inner
    // header's 12 bytes, and so lands on the inner entry. That one entry serves both PWADs, which
    // makes the outer one valid although a second marker and footer lie inside it. Its total is 12
    // + 3 + 1 + 28 = 44.
    const std::string outer = "PWAD" + le32(1) + le32(28) + "abc" + marker + inner;
    ASSERT_EQ(outer.size(), 44u);
    const std::string file = header13 + tics(4, 4) + marker + outer;
    const search_result s = search(file, 13, 4);
    ASSERT_TRUE(s.found);
    // 13 header bytes and four records of 4 put the first marker at 29. The inner one would be at
    // 29 + 1 + 15 = 45.
    EXPECT_EQ(s.end, 29);
    EXPECT_EQ(s.size, 44);
    // Before a footer of no known kind, the first still ends the tics.
    const search_result unknown = search(header13 + tics(4, 4) + marker + "abc" + marker + inner, 13, 4);
    ASSERT_TRUE(unknown.found);
    EXPECT_EQ(unknown.end, 29);
    EXPECT_EQ(unknown.kind, footer_kind::unknown);
    // "abc", the second marker and the inner 28 bytes: all that follows the first marker counts,
    // even when its kind is not known.
    EXPECT_EQ(unknown.size, 32);
}

// Bytes after the end marker that look almost like a footer are one of no
// known kind; where no end marker starts an input, there is none at all.
TEST(footer_after_marker, near_misses_have_no_footer)
{
    struct row {
        const char* what;
        std::string footer;      // the bytes after the end marker
        int step = 4;
        std::string before = tics(10, 4);  // the tic bytes before the end marker
    };
    // A sound entry by itself, with its lump inside the 12 header bytes, so the rows that use it
    // are wrong in their header values and not in the entry.
    const std::string e = pwad_entry(0, 1, "CMDLINE");
    // Some rows are built so that a check of the directory's end alone would let them through. A
    // count of -1 with the directory at 44 ends at 44 - 16 = 28, just the size of the footer, and
    // three entries from -20 end at -20 + 48 = 28 as well. An offset of 11 ends exactly at the
    // last byte, 11 + 16 = 27, but overlaps the header. The last rows have a sound footer and a
    // marker out of step: 42 tic bytes leave 2 over in records of 4, and 40 leave 4 over in
    // records of 6.
    const row rows[] = {
        {"no footer", ""},
        {"directory past the end", dsda_footer.substr(0, 189)},
        {"lump past the directory", "PWAD" + le32(1) + le32(13) + "x" + pwad_entry(0, 14, "A")},
        {"lump starting past the directory", "PWAD" + le32(1) + le32(13) + "x" + pwad_entry(14, 0, "A")},
        {"lump count 0", "PWAD" + le32(0) + le32(12)},
        {"lump count -1", "PWAD" + le32(-1) + le32(44) + e},
        {"directory offset 11", "PWAD" + le32(1) + le32(11) + std::string(7, '\0') + "A" + std::string(7, '\0')},
        {"directory offset -20", "PWAD" + le32(3) + le32(-20) + e},
        {"lump offset -1", "PWAD" + le32(1) + le32(12) + pwad_entry(-1, 1, "A")},
        {"lump size -1", "PWAD" + le32(1) + le32(13) + "x" + pwad_entry(12, -1, "A")},
        {"shorter than a PWAD header", "PWAD" + le32(1)},
        {"IWAD", "IWAD" + le32(1) + le32(12) + pwad_entry(0, 0, "A")},
        // 16 x 0x10000001 is 16 in 32 bits, and 0x7FFFFFFF + 0x7FFFFFFF is -2.
        {"lump count of 2^28 + 1", "PWAD" + le32(0x10000001) + le32(12) + pwad_entry(0, 0, "A")},
        {"lump offset and size of 2^31 - 1", "PWAD" + le32(1) + le32(12) + pwad_entry(0x7FFFFFFF, 0x7FFFFFFF, "A")},
        {"directory offset of 2^31 - 1", "PWAD" + le32(1) + le32(0x7FFFFFFF) + e},
        {"directory offset of -2^31", "PWAD" + le32(1) + le32(-0x80000000LL) + e},
        {"text without -iwad", "Woof 10.5.1\n-file x.wad\n"},
        {"text with -IWAD", "Woof 10.5.1\n-IWAD x.wad\n"},
        {"text with an escape byte", "Woof 10.5.1\n-iwad x.wad\x1b[2J\n"},
        {"text with a NUL", std::string("Woof 10.5.1\n-iwad x.wad\0\n", 25)},
        {"text with a byte above 126", "Woof 10.5.1\n-iwad x.wad\x7f\n"},
        {"text without a final line end", "Woof 10.5.1\n-iwad x.wad"},
        {"text ending in CR", "Woof 10.5.1\n-iwad x.wad\r"},
        {"text holding the end marker", "Woof\n" + marker + "-iwad x.wad\n"},
        {"text over 65,536 bytes", "-iwad x" + std::string(65536 - 7, ' ') + "\n"},
        {"PWAD over 65,536 bytes", pwad({{"CMDLINE", std::string(65536 - 27, 'x')}})},
        {"end marker two bytes into a record", woof_footer, 4, tics(10, 4) + "\1\2"},
        {"end marker one byte into a record", dsda_footer, 4, tics(10, 4) + "\1"},
        {"end marker at a 4-byte step, not a Heretic record start", woof_footer, 6, tics(1, 4)},
        {"end marker inside a Heretic record", dsda_footer, 6, tics(10, 4)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string file = header13 + r.before + marker + r.footer;
        const search_result found = search(file, 13, r.step);
        // Two results are right here. Rows with an empty footer or a marker out of step may give
        // none at all, while rows with a damaged footer give one of unknown kind. A text or PWAD
        // kind is what fails.
        EXPECT_TRUE(!found.found || found.kind == footer_kind::unknown);
    }
}

// An end marker far after the start, and a footer after it.
TEST(footer_after_marker, is_found_after_many_records)
{
    // The marker comes after 1,600,000 tic bytes, at offset 1,600,013, so the reader has to keep
    // in step with the records all that way.
    const std::string file = header13 + tics(400000, 4) + marker + woof_footer;
    const search_result s = search(file, 13, 4);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.end, 13 + 4 * 400000);
    EXPECT_EQ(s.kind, footer_kind::text);
}

TEST(footer_report, shows_what_the_footer_names)
{
    struct row {
        const char* what;
        std::string footer;
        footer_kind kind;
        std::string lines;
    };
    // The bytes go to read_footer without a marker, and the row names the kind. In a text the
    // first line that is not blank is the source port and the others are joined by spaces as the
    // command line, so a single line is a source port even when it holds -iwad. A tab is shown as
    // '?', also at the end of a line. Lumps are found by name, and FEATURES gives its first line
    // with text where the other two join theirs. Sizes count the whole PWAD: two entries and 11
    // bytes of data are 12 + 32 + 11 = 55.
    const row rows[] = {
        {"dsda-doom", dsda_footer, footer_kind::pwad,
         "Footer        : 190 bytes\n"
         "Source port   : dsda-doom 0.25.6\n"
         "Command line  : -iwad \"freedoom2.wad\" -complevel 2\n"
         "Features      : Tachyeres pteneres\n"},
        {"woof", woof_footer, footer_kind::text,
         "Footer        : 70 bytes\n"
         "Source port   : Woof 10.5.1\n"
         "Command line  : -iwad \"freedoom2.wad\" -complevel vanilla -gameversion 1.9\n"},
        {"text lines trimmed, joined, empty ones left out",
         "\r\n  Crispy Doom 5.0  \r\n\r\n   \n -iwad doom2.wad\t\r\n-warp 1  \n\n", footer_kind::text,
         "Footer        : 59 bytes\n"
         "Source port   : Crispy Doom 5.0\n"
         "Command line  : -iwad doom2.wad? -warp 1\n"},
        {"text of one line", "-iwad doom.wad\n", footer_kind::text,
         "Footer        : 15 bytes\n"
         "Source port   : -iwad doom.wad\n"},
        {"lumps in another order, lines of each joined", pwad({{"CMDLINE", "-iwad\r\ndoom.wad\n-fast"},
                                                               {"FEATURES", "\n\n  Pacifist  \nsecond"},
                                                               {"PORTNAME", " Port \n 1.0 "}}),
         footer_kind::pwad,
         "Footer        : 114 bytes\n"
         "Source port   : Port 1.0\n"
         "Command line  : -iwad doom.wad -fast\n"
         "Features      : Pacifist\n"},
        {"first entry of a name counts", pwad({{"PORTNAME", "first"}, {"PORTNAME", "second"}}), footer_kind::pwad,
         "Footer        : 55 bytes\n"
         "Source port   : first\n"},
        {"empty, blank and NUL-led lumps shown as nothing",
         pwad({{"PORTNAME", ""}, {"CMDLINE", " \r\n \n"}, {"FEATURES", std::string("\0abc", 4)}}),
         footer_kind::pwad, "Footer        : 69 bytes\n"},
        {"text up to the first NUL", pwad({{"PORTNAME", std::string("Port\0 junk", 10)}}), footer_kind::pwad,
         "Footer        : 38 bytes\n"
         "Source port   : Port\n"},
        {"control bytes and bytes above 126 as '?'",
         pwad({{"PORTNAME", "\x1b[31mred\x7f\xff\x80"}, {"CMDLINE", "a\tb\x01"}}), footer_kind::pwad,
         "Footer        : 59 bytes\n"
         "Source port   : ?[31mred???\n"
         "Command line  : a?b?\n"},
        {"names compared in full", pwad({{"PORTNAM", "x"}, {"CMDLINES", "y"}, {"portname", "z"}}),
         footer_kind::pwad, "Footer        : 63 bytes\n"},
        {"other lumps alone", pwad({{"X", "-iwad doom.wad"}}), footer_kind::pwad, "Footer        : 42 bytes\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The whole report is compared, so a line shown for an empty or unknown lump fails as
        // surely as a missing one.
        EXPECT_EQ(footer_report(read_footer(r.footer, r.kind)), r.lines);
    }
}
