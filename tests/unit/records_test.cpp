// Tic records of varying length: the length of one record by its action
// bytes, the walk over many, the places it keeps and the offsets it gives
// back; and the extension before such a demo's header.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lmp/dsda_extension.h"
#include "lmp/tic_records.h"
#include "scratch.h"

namespace {

using unit::memory_reader;

// One player's part of a record: an input of input bytes, the action and
// the bytes it asks for.
std::string part(int input, unsigned char action)
{
    const int extra = ((action & 0x02) ? 1 : 0) + ((action & 0x04) ? 1 : 0) + ((action & 0x20) ? 2 : 0);
    return std::string(static_cast<std::size_t>(input), '\x11') + static_cast<char>(action) +
           std::string(static_cast<std::size_t>(extra), '\x22');
}

int length_of(const std::string& record, record_shape shape)
{
    return record_length(reinterpret_cast<const unsigned char*>(record.data()), record.size(), shape);
}

}  // namespace

TEST(record_length, adds_the_bytes_each_action_bit_asks_for)
{
    struct row {
        unsigned char action;
        int input;
        int length;
    };
    const row rows[] = {
        {0x00, 4, 5}, {0x01, 4, 5}, {0x02, 4, 6}, {0x04, 4, 6}, {0x06, 4, 7}, {0x20, 4, 7}, {0x26, 4, 9},
        {0xff, 4, 9}, {0xd9, 4, 5}, {0x00, 5, 6}, {0x26, 5, 10}, {0x26, 7, 12},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.action));
        EXPECT_EQ(length_of(part(r.input, r.action), {1, r.input}), r.length);
    }
    // Several players: each has its own action.
    const std::string three = part(5, 0x02) + part(5, 0) + part(5, 0x24);
    EXPECT_EQ(length_of(three, {3, 5}), 7 + 6 + 9);
    // A record that runs past the bytes there is none.
    for (std::size_t cut = 0; cut < three.size(); cut++)
        EXPECT_EQ(length_of(three.substr(0, cut), {3, 5}), 0) << cut;
}

TEST(varying_records, walk_once_then_give_the_offset_of_any_record)
{
    // More records than two spans, after a 20-byte header: actions that
    // ask for more bytes often, and now and then among long idle runs.
    const auto often = [](int i) -> unsigned char { return i % 3 == 0 ? 0x20 : i % 7 == 0 ? 0x06 : 0; };
    const auto seldom = [](int i) -> unsigned char { return i % 1001 == 0 ? 0x20 : i % 7777 == 0 ? 0x06 : 0; };
    for (const auto& action_of : {std::function<unsigned char(int)>(often), std::function<unsigned char(int)>(seldom)}) {
        for (const int players : {1, 3}) {
            SCOPED_TRACE(players);
            const int count = 2 * static_cast<int>(varying_records::span_records) + 123;
            std::string bytes(20, '\0');
            std::vector<std::int64_t> offsets;
            for (int i = 0; i < count; i++) {
                offsets.push_back(static_cast<std::int64_t>(bytes.size()));
                for (int p = 0; p < players; p++)
                    bytes += part(5, p == players - 1 ? action_of(i) : 0);
            }
            const auto stop = static_cast<std::int64_t>(bytes.size());
            bytes += "\x80";
            varying_records records(memory_reader(bytes), {players, 5}, 20);
            ASSERT_TRUE(records.walk(stop));
            EXPECT_EQ(records.count(), count);
            for (const int n : {0, 1, 2, 7, 8, 9, 65535, 65536, 65537, 131072, 131073, count - 1})
                EXPECT_EQ(records.offset_of(n), offsets[static_cast<std::size_t>(n)]) << n;
            EXPECT_EQ(records.offset_of(count), stop);

            // They end before or after the place the walk must reach: no.
            varying_records early(memory_reader(bytes), {players, 5}, 20);
            EXPECT_FALSE(early.walk(stop - 1));
            varying_records late(memory_reader(bytes), {players, 5}, 20);
            EXPECT_FALSE(late.walk(stop + 1));
            const std::string cut = bytes.substr(0, static_cast<std::size_t>(stop) - 3);
            varying_records short_file(memory_reader(cut), {players, 5}, 20);
            EXPECT_FALSE(short_file.walk(stop));
            EXPECT_EQ(short_file.read_error(), 0);
        }
    }
}

TEST(tic_records, records_of_varying_length_count_whole_and_end_at_their_marker)
{
    std::string bytes(17, '\0');
    for (int i = 0; i < 10; i++)
        bytes += part(4, i == 4 ? 0x02 : 0);
    const auto marker_at = static_cast<std::int64_t>(bytes.size());
    bytes += "\x80";
    auto walked = std::make_shared<varying_records>(memory_reader(bytes), record_shape{1, 4}, 17);
    ASSERT_TRUE(walked->walk(marker_at));
    const tic_records tics(17, 10, 5, marker_at, walked);
    EXPECT_EQ(tics.count(), 10);
    EXPECT_EQ(tics.missing(), 0);
    EXPECT_EQ(tics.offset_of(0), 17);
    EXPECT_EQ(tics.offset_of(5), 17 + 5 * 5 + 1);
    EXPECT_EQ(tics.offset_of(10), marker_at);
    EXPECT_EQ(tics.offset_of(11), marker_at + 1);
    EXPECT_EQ(tics.end(), marker_at + 1);
    EXPECT_TRUE(tics.ends_with_marker());
    // Out keeps every byte before the end marker, the marker and a footer.
    EXPECT_EQ(tics.largest_wait(100), static_cast<double>((2147483646 - marker_at - 100) / 5));
}

TEST(dsda_extension, is_read_and_rewritten_big_endian)
{
    std::string bytes("\xff\x1d" "DSDA\xe6\x02\x00\x01\x02\x03\x00\x00\x10\x00\x00", 17);
    const std::optional<dsda_extension> e = read_extension(bytes);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->version, 2);
    EXPECT_EQ(e->size, 17);
    EXPECT_EQ(e->marker_at, 0x010203);
    EXPECT_EQ(e->count, 0x1000);
    rewrite_extension(bytes, 0x7f000080, 0x12345678);
    EXPECT_EQ(bytes, std::string("\xff\x1d" "DSDA\xe6\x02\x7f\x00\x00\x80\x12\x34\x56\x78\x00", 17));
    // Sizes by version; no extension without the signature or with another
    // version.
    for (const int v : {1, 3}) {
        bytes[7] = static_cast<char>(v);
        EXPECT_EQ(read_extension(bytes)->size, 15 + v);
    }
    for (const int v : {0, 4, 255}) {
        bytes[7] = static_cast<char>(v);
        EXPECT_FALSE(read_extension(bytes)) << v;
    }
    bytes[7] = 2;
    bytes[3] = 's';
    EXPECT_FALSE(read_extension(bytes));
}
