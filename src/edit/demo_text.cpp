/*
 * Turns a loaded demo into lines of text and turns such lines back into the bytes of a demo. On
 * the way out, header_text, tic_line_writer, end_text and footer_text each make one stretch of the
 * text. The way back is demo_text_reader, which takes one line at a time, moves from the header to
 * the tics to the end without going back, and adds bytes to out_ as it goes; finish has to follow
 * the last line. In the reader an empty optional means success and a string is the error message.
 * Both directions share the field keys, the footer's parts and the layout's description of an
 * input.
 */
#include "edit/demo_text.h"

#include <algorithm>
#include <cstring>

#include "lmp/check.h"
#include "lmp/field_codec.h"
#include "lmp/input_record.h"
#include "numbers.h"

namespace {

// The keys of the named fields, in field order.
constexpr const char* field_keys[field_count] = {"version", "skill", "episode", "map", "mode",
                                                 "respawn", "fast", "nomonsters", "recording player", "players"};

// Its colon stands after the '#', so the reader does not take the line for a key and skips it as a
// comment.
constexpr const char* what_text = "# A demo as text: tavorin -fromtext builds it back (man tavorin, DEMO TEXT).\n";

constexpr char hex_digits[] = "0123456789abcdef";

// The high half comes first, and there are two digits even for a small byte: 10 gives "0a".
void put_hex(std::string& out, unsigned char b)
{
    out += hex_digits[b >> 4];
    out += hex_digits[b & 15];
}

// The digits are found from the last to the first, so they fill the buffer from its end backwards.
// 24 characters are enough: the longest number, the lowest 64-bit one, takes 20 with its sign.
void put_number(std::string& out, std::int64_t n)
{
    char text[24];
    char* end = text + sizeof text;
    char* at = end;
    const bool negative = n < 0;
    // The negation is done in the unsigned type because the lowest 64-bit number has no positive
    // counterpart, and a plain -n would overflow on it.
    std::uint64_t u = negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    // The body runs once before the test, so that 0 gives "0" and not an empty text.
    do {
        *--at = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative)
        *--at = '-';
    out.append(at, static_cast<std::size_t>(end - at));
}

// Puts a blank before each token but the first. The flag belongs to one input: the caller sets it
// to true before that input's first token and passes the same flag for the rest.
void put_token(std::string& out, bool& first, const char* name)
{
    if (!first)
        out += ' ';
    first = false;
    out += name;
}

// Name and number are joined without a blank, as in "mf50"; the reader splits them where the
// letters end.
void put_token(std::string& out, bool& first, const char* name, std::int64_t n)
{
    put_token(out, first, name);
    put_number(out, n);
}

// Two bytes are read low byte first. The signed case folds the upper half of the range down: the
// bytes ce ff make 0xffce, 65486, and then 65486 - 65536 = -50; the single byte ce is 206 - 256 =
// -50.
int value_of(const unsigned char* at, int width, bool is_signed)
{
    if (width == 2) {
        const int v = at[0] | at[1] << 8;
        return is_signed && v >= 0x8000 ? v - 0x10000 : v;
    }
    return is_signed && at[0] >= 0x80 ? at[0] - 0x100 : at[0];
}

// Names the button bits one group at a time and clears each named group from rest. What is left
// goes out as a raw byte, so that the reader, which joins all button tokens with OR, gets the same
// byte back.
void put_buttons(std::string& out, bool& first, int b)
{
    int rest = b;
    // With the special bit set, the other bits are read as pause and save with its slot; attack,
    // use and weapon are named only without it.
    if (b & button_bits::special) {
        rest &= ~button_bits::special;
        bool named = false;
        if (b & button_bits::pause) {
            put_token(out, first, "pause");
            rest &= ~button_bits::pause;
            named = true;
        }
        // The slot bits count only together with the save bit. Without it they stay in rest and go
        // out as raw.
        if (b & button_bits::save) {
            put_token(out, first, "save", (b & button_bits::slot_mask) >> button_bits::slot_shift);
            rest &= ~(button_bits::save | button_bits::slot_mask);
            named = true;
        }
        // Neither pause nor save was there to carry the special bit, so it goes back into rest;
        // otherwise no token would hold it and it would be lost.
        if (!named)
            rest |= button_bits::special;
    } else {
        if (b & button_bits::attack) {
            put_token(out, first, "a");
            rest &= ~button_bits::attack;
        }
        if (b & button_bits::use) {
            put_token(out, first, "u");
            rest &= ~button_bits::use;
        }
        // The stored weapon counts from 0 and the token from 1: a stored 2 is written "w3". Weapon
        // bits without the change bit are left for raw.
        if (b & button_bits::change) {
            put_token(out, first, "w", ((b & button_bits::weapon_mask) >> button_bits::weapon_shift) + 1);
            rest &= ~(button_bits::change | button_bits::weapon_mask);
        }
    }
    // Looked at after both cases, since the join bit is named with or without the special bit.
    if (rest & button_bits::join) {
        put_token(out, first, "join");
        rest &= ~button_bits::join;
    }
    if (rest != 0) {
        put_token(out, first, "raw");
        put_hex(out, static_cast<unsigned char>(rest));
    }
}

// One input, its bytes at in; the bytes it took.
int put_input_tokens(std::string& out, const unsigned char* in, const input_record& shape)
{
    // The bytes of the fixed fields. Where the layout has actions, the action byte follows at
    // in[size], and its value tells how many more bytes belong to it; all of them must be
    // readable.
    int size = shape.bytes();
    int extra = 0;
    if (shape.actions) {
        extra = action_extra(in[size]);
        size += 1 + extra;
    }
    // An input is idle only when all its bytes are 0, the action byte included. It gets a single
    // "-", since an input without tokens is refused on the way back.
    bool idle = true;
    for (int i = 0; i < size; i++)
        idle = idle && in[i] == 0;
    if (idle) {
        out += '-';
        return size;
    }
    bool first = true;
    const unsigned char* at = in;
    for (int i = 0; i < shape.count; i++) {
        const input_field& p = shape.fields[static_cast<std::size_t>(i)];
        switch (p.name) {
        // The sign goes into the name and the amount into the number: 50 gives "mf50" and -50
        // gives "mb50". A 0 writes nothing, as the reader starts every field at 0. Side and turn
        // work the same way.
        case input_name::forward: {
            const int v = value_of(at, p.width, true);
            if (v > 0)
                put_token(out, first, "mf", v);
            else if (v < 0)
                put_token(out, first, "mb", -v);
            break;
        }
        case input_name::side: {
            const int v = value_of(at, p.width, true);
            if (v > 0)
                put_token(out, first, "sr", v);
            else if (v < 0)
                put_token(out, first, "sl", -v);
            break;
        }
        case input_name::turn: {
            const int v = value_of(at, p.width, true);
            if (v > 0)
                put_token(out, first, "tl", v);
            else if (v < 0)
                put_token(out, first, "tr", -v);
            break;
        }
        case input_name::buttons:
            put_buttons(out, first, at[0]);
            break;
        // Two numbers share this byte, look in the low half and fly in the high half: 0x3a gives
        // "look10 fly3".
        case input_name::look_fly:
            if (at[0] & 0x0f)
                put_token(out, first, "look", at[0] & 0x0f);
            if (at[0] >> 4)
                put_token(out, first, "fly", at[0] >> 4);
            break;
        case input_name::artifact:
            if (at[0] != 0)
                put_token(out, first, "art", at[0]);
            break;
        // A field without a name of its own goes by its place in the input, counted from 1, and is
        // unsigned: the second field holding 200 gives "byte2=200".
        case input_name::other: {
            const int v = value_of(at, p.width, false);
            if (v != 0) {
                put_token(out, first, "byte", i + 1);
                out += '=';
                put_number(out, v);
            }
            break;
        }
        }
        // Fields of value 0 are stepped over as well, so each case reads at its own offset and the
        // loop ends on the action byte, if there is one.
        at += p.width;
    }
    // The action byte is in hex and its extra bytes are decimal after '=': action 0x0b with the
    // extra bytes 3 and 200 gives "act0b=3,200".
    if (shape.actions && *at != 0) {
        put_token(out, first, "act");
        put_hex(out, *at);
        for (int i = 0; i < extra; i++) {
            out += i == 0 ? '=' : ',';
            put_number(out, at[1 + i]);
        }
    }
    // The caller adds this to its pointer to reach the next player's input.
    return size;
}

// ASCII from the blank to '~', whatever the locale; tab, CR and LF are not among them.
bool printable(unsigned char c)
{
    return c >= 0x20 && c < 0x7f;
}

// Hex lines of 32 bytes each under a key.
void put_hex_lines(std::string& out, const char* key, std::string_view bytes)
{
    // The key is repeated on each line and the reader joins the lines again: 40 bytes make one
    // line of 32 and one of 8. No bytes make no line at all.
    for (std::size_t at = 0; at < bytes.size(); at += 32) {
        out += key;
        out += ':';
        for (std::size_t i = at; i < std::min(bytes.size(), at + 32); i++) {
            out += ' ';
            put_hex(out, static_cast<unsigned char>(bytes[i]));
        }
        out += '\n';
    }
}

// Bytes that read as lines of printable text: each ends in LF, the last
// one may not.
bool is_text(std::string_view bytes)
{
    // CR and tab count as not text. A CR before the LF would be lost on the way back, where the
    // reader drops it as part of the line end. Empty bytes count as text.
    for (const char c : bytes) {
        if (c != '\n' && !printable(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// Whether a piece had its LF is told by the key: "ab\ncd" gives "text: ab" and "last: cd", and
// only the first gets an LF back. The one blank after the colon is not content, so blanks that
// begin a piece survive.
void put_text_lines(std::string& out, std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            out += "last: ";
            out.append(text.substr(at));
            out += '\n';
            return;
        }
        out += "text: ";
        out.append(text.substr(at, end - at));
        out += '\n';
        at = end + 1;
    }
}

// Empty data counts as text and writes no line, so a lump of 0 bytes is its lump line alone.
void put_data(std::string& out, std::string_view data)
{
    if (is_text(data))
        put_text_lines(out, data);
    else
        put_hex_lines(out, "hex", data);
}

// Low byte first in the data, so the loop starts at the highest byte, at + 3. The caller makes
// sure that four bytes are there.
std::uint32_t le32(std::string_view bytes, std::size_t at)
{
    std::uint32_t n = 0;
    for (int i = 3; i >= 0; i--)
        n = n << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return n;
}

void put_le32(std::string& out, std::uint32_t n)
{
    for (int i = 0; i < 4; i++, n >>= 8)
        out += static_cast<char>(n & 0xff);
}

// A PWAD footer by its lumps: each lump's name and data, and the bytes
// that stand before its data (after the previous lump's); the bytes after
// the last lump, then the directory, which ends the footer.
struct pwad_lump {
    // Without the zero bytes that fill it up to 8 in the directory.
    std::string name;
    std::string data;
    std::string gap;
};
struct pwad_parts {
    std::vector<pwad_lump> lumps;
    std::string gap;
};

// Builds the bytes of a PWAD: a header of 12 bytes, each gap and lump in order, the last gap, then
// 16 bytes of directory for each lump. A single lump of 5 bytes without gaps gets offset 12 and
// size 5, the directory begins at 17 and the whole is 33 bytes long.
std::string pwad_of(const pwad_parts& parts)
{
    std::string data;
    std::string dir;
    // The offset in the finished footer, not in data: it starts after the header, which holds the
    // four letters, the count and the directory's offset.
    std::uint32_t at = 12;
    for (const pwad_lump& l : parts.lumps) {
        data += l.gap;
        at += static_cast<std::uint32_t>(l.gap.size());
        put_le32(dir, at);
        put_le32(dir, static_cast<std::uint32_t>(l.data.size()));
        std::string name = l.name;
        // A name takes 8 bytes in the directory, a shorter one filled up with zeros.
        name.resize(8, '\0');
        dir += name;
        data += l.data;
        at += static_cast<std::uint32_t>(l.data.size());
    }
    data += parts.gap;
    at += static_cast<std::uint32_t>(parts.gap.size());
    std::string out = "PWAD";
    put_le32(out, static_cast<std::uint32_t>(parts.lumps.size()));
    // After the last gap, at is where the directory begins.
    put_le32(out, at);
    return out + data + dir;
}

// The lumps of a footer that is a PWAD of lumps one after the other in
// the order of its directory, the directory last, with names a line can
// hold; nothing for any other footer.
std::optional<pwad_parts> lumps_of(std::string_view bytes)
{
    if (bytes.size() < 12 || bytes.substr(0, 4) != "PWAD")
        return std::nullopt;
    const std::uint32_t count = le32(bytes, 4);
    const std::uint32_t dir = le32(bytes, 8);
    // The directory has to fill the footer exactly from its offset to the end. Its size is divided
    // by 16 instead of the count being multiplied, as a large count would overflow 32 bits. A
    // count of 0 is refused here because the reader takes no pwad footer without lumps.
    if (count < 1 || dir < 12 || dir > bytes.size() || (bytes.size() - dir) % 16 != 0 ||
        (bytes.size() - dir) / 16 != count)
        return std::nullopt;
    pwad_parts parts;
    // The end of the lump before; the first one may begin right after the header.
    std::size_t at = 12;
    for (std::uint32_t k = 0; k < count; k++) {
        const std::size_t e = dir + 16 * static_cast<std::size_t>(k);
        const std::size_t offset = le32(bytes, e);
        const std::size_t size = le32(bytes, e + 4);
        // A lump may not begin before the last one ended, which also turns away an empty lump with
        // offset 0, as 0 < 12. The order of the tests matters: dir - offset cannot wrap once
        // offset > dir is ruled out.
        if (offset < at || offset > dir || size > dir - offset)
            return std::nullopt;
        std::string name(bytes.substr(e + 8, 8));
        // A name of full length has no zero; find then gives npos, and the smaller of the two
        // keeps all 8 characters.
        name.resize(std::min(name.find('\0'), name.size()));
        for (const char c : name) {
            // A blank or a '#' would not come back: the reader refuses a blank inside a name,
            // trims one at its ends and takes '#' for the start of a comment.
            if (!printable(static_cast<unsigned char>(c)) || c == ' ' || c == '#')
                return std::nullopt;
        }
        parts.lumps.push_back({name, std::string(bytes.substr(offset, size)), std::string(bytes.substr(at, offset - at))});
        at = offset + size;
    }
    parts.gap = std::string(bytes.substr(at, dir - at));
    // The parts do not hold everything, for example bytes after the zero that ends a name.
    // Building the footer again and comparing it finds such a case, and the footer is then written
    // in another form.
    if (pwad_of(parts) != bytes)
        return std::nullopt;
    return parts;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A tic line without its number and the blanks around it.
std::string_view tic_body(std::string_view line)
{
    // The steps are the blanks in front, the number, the blanks after it and the blanks at the
    // end: "  7 mf50 | - " gives "mf50 | -". A comment is kept, so two lines have the same body
    // only if their comments agree too.
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        at++;
    std::size_t digits = at;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
        digits++;
    // Digits are the tic's number only when a blank or the line's end follows; "12ab" is left
    // whole.
    if (digits > at && (digits == line.size() || line[digits] == ' ' || line[digits] == '\t'))
        at = digits;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        at++;
    std::size_t end = line.size();
    while (end > at && (line[end - 1] == ' ' || line[end - 1] == '\t'))
        end--;
    return line.substr(at, end - at);
}

// Without a '#', find gives npos and the whole text stays.
std::string_view without_comment(std::string_view s)
{
    return s.substr(0, s.find('#'));
}

// For error messages: a byte that does not print becomes '?', so the message stays one line of
// plain ASCII.
std::string quoted(std::string_view s)
{
    std::string q = "\"";
    for (const char c : s)
        q += printable(static_cast<unsigned char>(c)) ? c : '?';
    return q + "\"";
}

// A whole decimal number within 0 to high; -1 when it is not.
std::int64_t decimal(std::string_view s, std::int64_t high)
{
    // Ten digits at most always fit in 64 bits, so the sum below cannot overflow before it is
    // compared with high. The limit counts leading zeros too.
    if (s.empty() || s.size() > 10)
        return -1;
    std::int64_t n = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n <= high ? n : -1;
}

// A byte of one or two hex digits; -1 when it is not.
int hex_byte(std::string_view s)
{
    // One digit is enough: "f" is 15, "0f" the same and "80" is 128.
    if (s.empty() || s.size() > 2)
        return -1;
    int n = 0;
    for (const char c : s) {
        const int v = hex_value(c);
        if (v < 0)
            return -1;
        n = n * 16 + v;
    }
    return n;
}

// Bytes in hex, split by blanks; nothing when one is not a byte.
std::optional<std::string> hex_bytes(std::string_view s)
{
    // An empty text gives an empty string, which is a success and not the same as nothing. Bytes
    // are split at blanks, not at tabs: two bytes with only a tab between them are refused as one
    // word.
    std::string bytes;
    s = trim(s);
    while (!s.empty()) {
        const std::size_t end = std::min(s.find(' '), s.size());
        const int b = hex_byte(s.substr(0, end));
        if (b < 0)
            return std::nullopt;
        bytes += static_cast<char>(b);
        s = trim(s.substr(end));
    }
    return bytes;
}

// The highest value the field can hold. A mask of 0 means that the field has its whole byte.
// Otherwise bits & -bits is the lowest bit of the mask, and dividing by it moves the mask down:
// 0x18 is 24 / 8 = 3.
int field_high(const header_layout& layout, field f)
{
    const int bits = layout.bits[static_cast<std::size_t>(f)];
    if (bits == 0)
        return 255;
    return bits / (bits & -bits);
}

// The bits of a presence byte that named fields hold, not the presence.
int named_bits(const header_layout& layout, int at)
{
    // Only fields that hold part of a byte count here; one with a mask of 0 adds no bits. The bit
    // for the longer inputs is kept apart from the fields and joins in after the loop.
    int bits = 0;
    for (std::size_t f = 0; f < field_count; f++) {
        if (layout.at[f] == at && layout.bits[f] != 0)
            bits |= layout.bits[f];
    }
    if (layout.longer_inputs.at == at)
        bits |= layout.longer_inputs.mask;
    return bits;
}

// The two words that header_line takes back after "game:".
const char* game_name(game g)
{
    return g == game::heretic ? "heretic" : "doom";
}

}  // namespace

// Looks a layout up by its id among the rows that are read for the game; a row may serve both
// games or one. The first match wins, and null means that this game has no such layout.
const header_layout* layout_of_id(std::string_view id, game g)
{
    for (const header_layout& row : layouts()) {
        // Two yes-or-no answers are compared: a row for Doom alone fits when the game is Doom, and
        // a row for the other game fits when it is not.
        const bool reads = row.by.games == read_for::both || (row.by.games == read_for::doom) == (g == game::doom);
        if (reads && id == row.id)
            return &row;
    }
    return nullptr;
}

// Writes each header byte under a name where the layout has one and as plain hex where it has
// none. covered keeps track of which bytes have been told, because build_header refuses a header
// with a byte left out. What follows a '#' is for people and is cut off on reading.
std::string header_text(const text_demo& d)
{
    const header_layout& l = d.layout;
    std::string out = what_text;
    out += "game: ";
    out += game_name(l.of);
    out += "\nlayout: ";
    out += l.id;
    out += '\n';
    std::vector<bool> covered(d.header.size(), false);
    const int ext = l.extension != 0 ? extension_size(l.extension) : 0;
    if (ext != 0) {
        out += "dsda: ";
        put_number(out, l.extension);
        out += "  # the extension; its end-marker offset and tic count are written anew\n";
        // The reader makes these bytes itself with extension_start, so they get no "bytes" line. A
        // byte of the extension beyond them does, unless a name covers it.
        std::fill(covered.begin(), covered.begin() + extension_fixed_bytes, true);
    }
    // Stops before the last field, players, which has a byte for each player and its own line
    // below.
    for (std::size_t f = 0; f + 1 < field_count; f++) {
        if (l.at[f] == no_field)
            continue;
        covered[static_cast<std::size_t>(l.at[f])] = true;
        out += field_keys[f];
        out += ": ";
        const int v = field_value(l, d.header, static_cast<field>(f));
        put_number(out, v);
        if (static_cast<field>(f) == field::version && l.version.naming != version_naming::none) {
            out += "  # ";
            out += version_text(l, v);
        } else if (static_cast<field>(f) == field::viewer && v >= 0 && v < l.players.count) {
            out += "  # ";
            out += player_name(l, v);
        } else if (static_cast<field>(f) == field::skill && within(v, 0, 4)) {
            out += "  # ";
            out += names_of(l.names).skill[v];
        } else if (static_cast<field>(f) == field::mode && within(v, 0, 2)) {
            out += "  # ";
            // Mode 0 has another name when one player takes part alone; the number before it is
            // what the reader uses.
            out += v == 0 && d.players == 1 ? "Single" : names_of(l.names).mode[v];
        }
        out += '\n';
    }
    // A single bit of a byte and not a field, hence its own line with 1 or 0.
    if (l.longer_inputs.at != no_field) {
        out += "longtics: ";
        out += (static_cast<unsigned char>(d.header[static_cast<std::size_t>(l.longer_inputs.at)]) &
                l.longer_inputs.mask)
                   ? "1"
                   : "0";
        out += '\n';
    }
    // The presence bytes without the named bits in them: by name when each
    // is 0 or 1 as the player takes part or not, else by value.
    const int count = l.players.count;
    std::array<int, most_players> presence{};
    bool by_name = true;
    for (int p = 0; p < count; p++) {
        const int at = presence_offset(l, p);
        covered[static_cast<std::size_t>(at)] = true;
        // Bits that belong to a named field have their own lines. They are taken out here, since
        // the reader refuses them in a player's number.
        presence[p] = static_cast<unsigned char>(d.header[static_cast<std::size_t>(at)]) & ~named_bits(l, at);
        // Names can stand only for a byte of exactly 1 for a player who takes part and 0 for one
        // who does not. The bytes 1 0 2 0 have to be written as numbers, or the 2 would come back
        // as something else.
        by_name = by_name && presence[p] == (d.present[p] ? 1 : 0);
    }
    out += "players:";
    for (int p = 0; p < count; p++) {
        if (!by_name) {
            out += ' ';
            put_number(out, presence[p]);
        } else if (presence[p] != 0) {
            out += ' ';
            out += player_name(l, p);
        }
    }
    out += '\n';
    // The bytes no name covers, 16 a line.
    for (std::size_t at = 0; at < covered.size();) {
        // The loop header does not advance at: either this branch steps over a covered byte or the
        // inner loop below moves on, by one byte at least.
        if (covered[at]) {
            at++;
            continue;
        }
        out += "bytes ";
        put_number(out, static_cast<std::int64_t>(at));
        out += ':';
        // A run ends at 16 bytes or at the next covered byte, so the offset in the key is enough
        // to place all of it: free bytes 3 and 4 give one line "bytes 3:" with two values.
        for (int n = 0; n < 16 && at < covered.size() && !covered[at]; n++, at++) {
            out += ' ';
            put_hex(out, static_cast<unsigned char>(d.header[at]));
        }
        out += '\n';
    }
    // A comment line that heads the columns: the players who take part, in the order of the inputs
    // in each tic.
    out += "# tic";
    for (int p = 0; p < count; p++) {
        if (d.present[p]) {
            out += ' ';
            out += player_name(l, p);
        }
    }
    out += "\n";
    return out;
}

// A layout without actions has records of one size, worked out once here; with actions next asks
// size_of for each record. The number is kept as text at the end of its buffer and starts at 0,
// since next counts up first, so the first tic is 1.
tic_line_writer::tic_line_writer(const text_demo& d) : d_(d)
{
    if (!d.layout.input.actions)
        record_size_ = static_cast<std::size_t>(d.layout.input.bytes() * d.players);
    number_[sizeof number_ - 1] = '0';
    digits_ = 1;
}

// The size of one tic's record for all players. With actions it has to walk the inputs, since each
// one's action byte decides where the next begins; the whole record must be readable.
std::size_t tic_line_writer::size_of(const unsigned char* bytes) const
{
    const input_record& input = d_.layout.input;
    if (!input.actions)
        return static_cast<std::size_t>(input.bytes() * d_.players);
    std::size_t size = 0;
    for (int i = 0; i < d_.players; i++) {
        size += static_cast<std::size_t>(input.bytes());
        // size now points at this input's action byte, which is read before the sum is added.
        size += 1 + static_cast<std::size_t>(action_extra(bytes[size]));
    }
    return size;
}

// Tells whether this record equals the last one, so that its text can be used again. Before the
// first record last_record_ is empty, and the sizes already differ.
bool tic_line_writer::same_record(const unsigned char* bytes, std::size_t size) const
{
    if (size != last_record_.size())
        return false;
    // A few bytes: compared eight at a time here, quicker than a call.
    const char* last = last_record_.data();
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        // Copied and not read through a wider pointer, as neither address need be a multiple of 8.
        std::memcpy(&a, bytes + i, 8);
        std::memcpy(&b, last + i, 8);
        if (a != b)
            return false;
    }
    for (; i < size; i++) {
        if (bytes[i] != static_cast<unsigned char>(last[i]))
            return false;
    }
    return true;
}

// Prepares the line of one tic, its number in number_ and its inputs in last_body_, and returns
// the size of the record so that the caller can step to the next. The inputs are put into words
// again only when the record differs from the one before.
std::size_t tic_line_writer::next(const unsigned char* bytes)
{
    // The number, one up, in place.
    char* end = number_ + sizeof number_;
    char* at = end - 1;
    // The carry: each 9 at the end turns to 0 and the digit before it goes up by one, so 199
    // becomes 200.
    while (*at == '9') {
        *at = '0';
        at--;
    }
    // The carry went past the first digit: from 99, with two digits, at stands on the third place
    // from the end. That place still holds '\0' and becomes '1', which gives 100.
    if (at < end - digits_)
        digits_++;
    *at = *at == '\0' ? '1' : static_cast<char>(*at + 1);
    const std::size_t size = record_size_ != 0 ? record_size_ : size_of(bytes);
    if (!same_record(bytes, size)) {
        // Copied before the loop, which moves bytes on past each input.
        last_record_.assign(reinterpret_cast<const char*>(bytes), size);
        last_body_.clear();
        for (int i = 0; i < d_.players; i++) {
            // The body begins with the blank that parts it from the number; a bar stands between
            // two players.
            last_body_ += i == 0 ? " " : " | ";
            bytes += put_input_tokens(last_body_, bytes, d_.layout.input);
        }
        last_body_ += '\n';
    }
    return size;
}

// The partial lines have to stand before the end line, as the reader takes none after it.
std::string end_text(std::string_view partial, bool marker)
{
    std::string out;
    if (!partial.empty()) {
        out += "# the bytes of a partial last tic\n";
        put_hex_lines(out, "partial", partial);
    }
    out += marker ? "end: marker\n" : "end: none  # no end marker\n";
    return out;
}

// Tries the most readable form first: lumps, then text, then hex, which holds any bytes. An empty
// footer writes nothing at all, because the reader refuses a footer line with no bytes after it.
std::string footer_text(std::string_view footer)
{
    std::string out;
    if (footer.empty())
        return out;
    if (auto parts = lumps_of(footer)) {
        out += "footer: pwad\n";
        for (const pwad_lump& l : parts->lumps) {
            // The gap goes before its lump's line: the reader keeps it until the next lump line
            // takes it.
            put_hex_lines(out, "gap", l.gap);
            out += "lump: " + l.name + "\n";
            put_data(out, l.data);
        }
        put_hex_lines(out, "gap", parts->gap);
    } else if (is_text(footer)) {
        out += "footer: text\n";
        put_text_lines(out, footer);
    } else {
        out += raw_footer_start();
        put_hex_lines(out, "hex", footer);
    }
    return out;
}

// Kept apart from the bytes so that a raw footer can be written piece by piece, this line first
// and then append_hex_lines for each piece.
std::string raw_footer_start()
{
    return "footer: raw\n";
}

// A piece that is no multiple of 32 bytes ends in a shorter line, which the reader joins to the
// next like any other.
void append_hex_lines(std::string& out, std::string_view bytes)
{
    put_hex_lines(out, "hex", bytes);
}

// -1 stands for not given. A players line sets its array to 0 first, and build_header refuses a
// header without that line before it reads any of these numbers.
demo_text_reader::demo_text_reader()
{
    values_.fill(-1);
    presence_.fill(-1);
}

// Builds the message that stands for a failure. An at of 0 means the current line; build_header
// passes the line where the value at fault was given.
std::optional<std::string> demo_text_reader::fail(const std::string& what, std::int64_t at) const
{
    return "line " + std::to_string(at != 0 ? at : number_) + ": " + what + "\n";
}

// Takes one line without its LF and files it by the part the reader is in: a key goes to
// header_line or end_line, anything else is a tic. The first tic or the first key of the end
// closes the header, which is built at that moment, since nothing after it can be read without its
// layout.
std::optional<std::string> demo_text_reader::line(std::string_view text)
{
    // Counted before any test, so that a message names this line.
    number_ += 1;
    if (part_ == part::done)
        return fail("text after the end");
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    // A tic line like the one before it, as most are, makes the same record.
    const std::string_view body = tic_body(text);
    // The tic's number is left out of the comparison. The record depends on nothing but the inputs
    // and the header, which is settled by now, so the bytes made before can be added again without
    // reading the tokens.
    if (part_ == part::tics && !last_body_.empty() && body == last_body_) {
        out_ += last_record_;
        records_ += 1;
        return std::nullopt;
    }
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80 || (static_cast<unsigned char>(c) < 0x20 && c != '\t'))
            return fail("a byte that is not ASCII text");
    }
    // A key, before a colon; a tic line holds none.
    const std::string_view bare = trim(text);
    const std::size_t colon = bare.find(':');
    const std::size_t hash = bare.find('#');
    // A colon inside a comment makes no key: "w3 # a: b" is still a tic.
    if (colon != std::string_view::npos && colon < hash) {
        const std::string_view key = trim(bare.substr(0, colon));
        // A text line's content runs to the very end of the line.
        std::string_view raw = text.substr(text.find(':') + 1);
        // Only one blank is dropped. Any further ones, and a '#', belong to the content of a text
        // line; the other keys use value, which is trimmed and has no comment.
        if (!raw.empty() && raw.front() == ' ')
            raw.remove_prefix(1);
        const std::string_view value = trim(without_comment(raw));
        // These keys may follow the header directly, for a demo without any tics.
        if (part_ == part::header && (key == "partial" || key == "end" || key == "footer")) {
            if (auto failed = build_header())
                return failed;
            part_ = part::end;
        } else if (part_ == part::tics) {
            // Any key ends the tics, even one of the header, which end_line then refuses.
            part_ = part::end;
        }
        if (part_ == part::header)
            return header_line(key, value);
        return end_line(key, value, raw);
    }
    const std::string_view tic = trim(without_comment(bare));
    // Empty lines and lines with only a comment may stand in any part.
    if (tic.empty())
        return std::nullopt;
    if (part_ == part::header) {
        if (auto failed = build_header())
            return failed;
        part_ = part::tics;
    }
    if (part_ != part::tics)
        return fail("a tic after the end of the tics");
    // Cleared before the tic is read, so that an idle line or a failure leaves no old record to
    // repeat.
    last_body_.clear();
    const std::size_t start = out_.size();
    const std::int64_t before = records_;
    if (auto failed = tic_line(tic))
        return failed;
    // Kept only when the line made exactly one record with bytes in out_. An idle line puts none
    // there, even with a count of 1, as its zeros are only counted.
    if (records_ == before + 1 && out_.size() > start) {
        last_body_.assign(body.data(), body.size());
        last_record_.assign(out_, start, std::string::npos);
    }
    return std::nullopt;
}

// The quick way for a line still in the caller's buffer that repeats the last tic. Returns the
// characters taken, with the line end, or 0; it has then changed nothing, and the same line can go
// to line instead.
std::size_t demo_text_reader::repeated_line(const char* text, std::size_t avail)
{
    if (part_ != part::tics || last_body_.empty())
        return 0;
    // Its number and a blank, the same body, the line end.
    std::size_t at = 0;
    while (at < avail && text[at] >= '0' && text[at] <= '9')
        at++;
    const std::size_t n = last_body_.size();
    // n + 2 asks for the blank, the body and at least one character after it, so reading text[at]
    // below stays inside the buffer. With the body "mf50", the line "12 mf50" and its LF have 6
    // characters left after the number, just enough, and 8 are returned.
    if (at == 0 || avail - at < n + 2 || text[at] != ' ' || std::memcmp(text + at + 1, last_body_.data(), n) != 0)
        return 0;
    at += 1 + n;
    // A CR counts only when another character follows it in the buffer; a CR at the very end falls
    // through to the test below and gives 0.
    if (text[at] == '\r' && at + 1 < avail)
        at++;
    if (text[at] != '\n')
        return 0;
    number_ += 1;
    out_ += last_record_;
    records_ += 1;
    return at + 1;
}

// Keeps the value of one header line with the line it stood on, where 0 means not given. The lines
// may come in any order, so whatever depends on the layout is checked later in build_header. When
// a key comes again, the later value replaces the earlier one.
std::optional<std::string> demo_text_reader::header_line(std::string_view key, std::string_view value)
{
    if (key == "game") {
        game_line_ = number_;
        if (value == "doom")
            g_ = game::doom;
        else if (value == "heretic")
            g_ = game::heretic;
        else
            return fail("unknown game " + quoted(value));
        return std::nullopt;
    }
    if (key == "layout") {
        layout_line_ = number_;
        layout_id_ = std::string(value);
        return std::nullopt;
    }
    if (key == "dsda") {
        dsda_line_ = number_;
        // decimal gives -1 both for text that is no number and for one above 3, so a single test
        // covers them; 0 fails it too.
        const std::int64_t v = decimal(value, 3);
        if (v < 1)
            return fail("dsda must be 1 to 3");
        dsda_ = static_cast<int>(v);
        return std::nullopt;
    }
    if (key == "longtics") {
        longtics_line_ = number_;
        const std::int64_t v = decimal(value, 1);
        if (v < 0)
            return fail("longtics must be 0 or 1");
        longtics_ = static_cast<int>(v);
        return std::nullopt;
    }
    if (key == "players") {
        presence_line_ = number_;
        // Starts from 0 for everyone, so a second players line replaces the first instead of
        // adding to it, and fewer numbers than players leave the rest at 0.
        presence_.fill(0);
        player_names_.clear();
        // The first character decides between the two forms: a digit means a number for each
        // player, anything else means names.
        if (!value.empty() && value.front() >= '0' && value.front() <= '9') {
            std::string_view rest = value;
            for (int p = 0; p < most_players && !trim(rest).empty(); p++) {
                rest = trim(rest);
                const std::size_t end = std::min(rest.find(' '), rest.size());
                const std::int64_t v = decimal(rest.substr(0, end), 255);
                if (v < 0)
                    return fail("players: a byte 0 to 255 for each player, or the names of those present");
                presence_[p] = static_cast<int>(v);
                rest = rest.substr(end);
            }
            if (!trim(rest).empty())
                return fail("players: a byte 0 to 255 for each player, or the names of those present");
            return std::nullopt;
        }
        // The names depend on the layout, which may not be known yet, so they are looked up in
        // build_header.
        player_names_ = std::string(value);
        return std::nullopt;
    }
    // The last key, players, was dealt with above.
    for (std::size_t f = 0; f + 1 < field_count; f++) {
        if (key == field_keys[f]) {
            std::int64_t v = decimal(value, 255);
            // The recording player by number, or by name.
            for (int p = 0; p < max_players && static_cast<field>(f) == field::viewer; p++) {
                // A name is no number, so v is -1 until one matches here; for the other fields the
                // loop does not run.
                if (value == player_name(p))
                    v = p;
            }
            if (v < 0)
                return fail(std::string(field_keys[f]) + " must be a number 0 to 255");
            values_[f] = static_cast<int>(v);
            value_lines_[f] = number_;
            return std::nullopt;
        }
    }
    if (key.substr(0, 6) == "bytes ") {
        // The offset counts from the start of the file, a DSDA extension included. Its limit keeps
        // a mistyped number from making raw_ huge.
        const std::int64_t at = decimal(trim(key.substr(6)), 4096);
        const std::optional<std::string> bytes = hex_bytes(value);
        if (at < 0 || !bytes)
            return fail("bytes N: the header bytes from offset N on, in hex");
        for (std::size_t i = 0; i < bytes->size(); i++) {
            const std::size_t k = static_cast<std::size_t>(at) + i;
            if (k >= raw_.size()) {
                // The places skipped get -1, no byte given, which build_header tells apart from a
                // given 0.
                raw_.resize(k + 1, -1);
                raw_lines_.resize(k + 1, 0);
            }
            raw_[k] = static_cast<unsigned char>((*bytes)[i]);
            raw_lines_[k] = number_;
        }
        return std::nullopt;
    }
    return fail("unknown key " + quoted(key));
}

// Puts the header together from the values kept by header_line. It works out the layout, fills the
// bytes from the raw, player and field lines, insists that each byte was given, then reads the
// result back as a demo's header and checks it. Only then are demo_ and record_bytes_ set and the
// header added to out_.
std::optional<std::string> demo_text_reader::build_header()
{
    if (layout_line_ == 0)
        return fail("the header must come first, with its layout");
    const header_layout* row = layout_of_id(layout_id_, g_);
    if (row == nullptr)
        return fail("unknown layout " + quoted(layout_id_) + " for " + game_name(g_), layout_line_);
    const int ext = dsda_ != 0 ? extension_size(dsda_) : 0;
    const std::size_t largest = static_cast<std::size_t>(largest_header(layouts()));

    // The row that byte 0, the signature and any count of options make.
    std::string probe(largest, '\0');
    // The layout is recognised from the header behind the extension, while raw offsets count from
    // the file's start, so each moves down by ext: the raw byte at ext is byte 0 of the probe.
    for (std::size_t k = static_cast<std::size_t>(ext); k < std::min(raw_.size(), largest + ext); k++) {
        if (raw_[k] >= 0)
            probe[k - static_cast<std::size_t>(ext)] = static_cast<char>(raw_[k]);
    }
    const int version = values_[static_cast<std::size_t>(field::version)];
    // The version usually has its own line and is then no raw byte, so it is put in here; one not
    // given counts as 0 and is reported further down.
    if (row->has(field::version))
        probe[static_cast<std::size_t>(row->offset(field::version))] = static_cast<char>(std::max(version, 0));
    header_layout layout = recognise(probe, g_);
    // The layout line is a claim that the bytes must bear out. When they make another layout, the
    // message points at the version line if there is one.
    if (std::string_view(layout.id) != row->id) {
        const std::int64_t at = value_lines_[static_cast<std::size_t>(field::version)];
        return fail("this header makes a " + quoted(layout.id) + " demo, not " + quoted(row->id),
                    at != 0 ? at : layout_line_);
    }
    const dsda_extension e{dsda_, ext, 0, 0};
    // The same fields with their offsets moved behind the extension, to match h, which begins with
    // it.
    header_layout whole = ext != 0 ? after_extension(layout, e) : layout;
    const std::size_t size = static_cast<std::size_t>(whole.size());

    std::string h(size, '\0');
    // Marks the bytes that some line or the extension has set. The check further down needs all of
    // them, so no byte becomes 0 unnoticed.
    std::vector<bool> given(size, false);
    if (ext != 0) {
        const std::string start = extension_start(dsda_);
        h.replace(0, start.size(), start);
        std::fill(given.begin(), given.begin() + extension_fixed_bytes, true);
    }
    // The bytes that names cover take no raw byte.
    std::vector<bool> named(size, false);
    for (std::size_t f = 0; f < field_count; f++) {
        if (whole.at[f] != no_field)
            named[static_cast<std::size_t>(whole.at[f])] = true;
    }
    for (int p = 0; p < whole.players.count; p++)
        named[static_cast<std::size_t>(presence_offset(whole, p))] = true;
    for (std::size_t k = 0; k < raw_.size(); k++) {
        if (raw_[k] < 0)
            continue;
        // At this point given marks only the fixed bytes of the extension. A raw byte may not lie
        // beyond the header, nor on those bytes, nor on one that a name covers.
        if (k >= size || given[k] || named[k])
            return fail("header byte " + std::to_string(k) + " is no byte of its own in a " + quoted(row->id) +
                            " header of " + std::to_string(size) + " bytes",
                        raw_lines_[k]);
        h[k] = static_cast<char>(raw_[k]);
        given[k] = true;
    }
    if (presence_line_ == 0)
        return fail("the header has no players");
    // Players by name: a 1 for each one named.
    for (std::string_view rest = player_names_; !(rest = trim(rest)).empty();) {
        // A blank or a comma ends a name. A comma must follow its name directly, since only one
        // that touches it is removed below.
        const std::size_t end = std::min(std::min(rest.find(' '), rest.find(',')), rest.size());
        const std::string_view name = rest.substr(0, end);
        int found = -1;
        for (int p = 0; p < whole.players.count; p++) {
            if (name == player_name(whole, p))
                found = p;
        }
        if (found < 0)
            return fail("unknown player " + quoted(name), presence_line_);
        presence_[found] = 1;
        rest = rest.substr(end);
        if (!rest.empty() && rest.front() == ',')
            rest.remove_prefix(1);
    }
    for (int p = 0; p < whole.players.count; p++) {
        const int at = presence_offset(whole, p);
        // The bits left for the player's own number. If a named field holds the bit 64, high is
        // 191: the number 1 passes and 65 is refused.
        const int high = 255 & ~named_bits(whole, at);
        if ((presence_[p] & ~high) != 0)
            return fail("player " + std::string(player_name(whole, p)) + "'s byte " + std::to_string(presence_[p]) +
                            " holds bits of other fields",
                        presence_line_);
        // This sets the whole byte, so it has to come before the fields and longtics, which may
        // put their bits into the same byte.
        h[static_cast<std::size_t>(at)] = static_cast<char>(presence_[p]);
        given[static_cast<std::size_t>(at)] = true;
    }
    for (std::size_t f = 0; f + 1 < field_count; f++) {
        if (whole.at[f] == no_field) {
            // A value that the layout has no place for is an error and is not dropped silently;
            // the reverse, a field without a line, fails just below.
            if (value_lines_[f] != 0)
                return fail("a " + quoted(row->id) + " header has no " + field_keys[f], value_lines_[f]);
            continue;
        }
        if (value_lines_[f] == 0)
            return fail("the header has no " + std::string(field_keys[f]));
        const int high = field_high(whole, static_cast<field>(f));
        if (values_[f] > high)
            return fail(std::string(field_keys[f]) + " must be 0 to " + std::to_string(high), value_lines_[f]);
        set_field(whole, h, static_cast<field>(f), values_[f]);
        given[static_cast<std::size_t>(whole.at[f])] = true;
    }
    if (whole.longer_inputs.at != no_field) {
        if (longtics_ != 0)
            h[static_cast<std::size_t>(whole.longer_inputs.at)] |= static_cast<char>(whole.longer_inputs.mask);
    } else if (longtics_line_ != 0) {
        return fail("a " + quoted(row->id) + " header has no longtics", longtics_line_);
    }
    for (std::size_t k = 0; k < size; k++) {
        if (!given[k])
            return fail("the header has no byte " + std::to_string(k) + " (bytes " + std::to_string(k) + ":)");
    }

    // The same row again, its inputs as the whole header says, and its
    // checks.
    const std::string_view inner = std::string_view(h).substr(static_cast<std::size_t>(ext));
    // The probe held only the raw bytes and the version. The full header can tell more, so the
    // layout found now, with its inputs, is the one that is kept.
    layout = recognise(inner, g_);
    if (std::string_view(layout.id) != row->id || layout.size() != static_cast<int>(inner.size()))
        return fail("this header makes a " + quoted(layout.id) + " demo, not " + quoted(row->id), layout_line_);
    if (std::optional<std::string> refused = check_header(inner, layout)) {
        // The line of the byte the message names.
        std::int64_t at = 0;
        const std::size_t o = refused->find("ffset ");
        // Leaving out the first letter finds the word with a capital or a small o. The number
        // after it counts from behind the extension, so ext is added to compare it with the
        // offsets in whole.
        if (o != std::string::npos) {
            const std::size_t k = static_cast<std::size_t>(std::atoi(refused->c_str() + o + 6) + ext);
            for (std::size_t f = 0; f < field_count && at == 0; f++) {
                // The last field is players, whose line is kept in presence_line_ and not among
                // the values.
                if (whole.at[f] == static_cast<int>(k))
                    at = f + 1 == field_count ? presence_line_ : value_lines_[f];
            }
            for (int p = 0; p < whole.players.count && at == 0; p++) {
                if (presence_offset(whole, p) == static_cast<int>(k))
                    at = presence_line_;
            }
            if (at == 0 && k < raw_lines_.size())
                at = raw_lines_[k];
        }
        std::string message = *refused;
        // The last character goes because fail ends the message with its own line end.
        message.pop_back();
        return fail(message, at != 0 ? at : layout_line_);
    }
    demo_.layout = ext != 0 ? after_extension(layout, e) : layout;
    demo_.header = h;
    demo_.players = 0;
    for (int p = 0; p < demo_.layout.players.count; p++) {
        // Who takes part is read from the finished bytes, not from the players line, so the count
        // of inputs in a tic follows the header itself.
        demo_.present[p] = player_present(demo_.layout, h, p);
        demo_.players += demo_.present[p] ? 1 : 0;
    }
    // 0 marks a demo with the extension. tic_line, put_input and end_line all test for it: the
    // idle size is then worked out apart, the end marker matters only at the start of a tic, and a
    // partial tic is refused.
    record_bytes_ = ext != 0 ? 0 : demo_.layout.input.bytes() * demo_.players;
    // The header leaves at once. With an extension its final numbers are not known yet; emit_end
    // makes a corrected copy.
    out_ += h;
    return std::nullopt;
}

// Reads one tic, or a run of idle ones. Each input goes straight into out_, so a line that fails
// at its second input has already added the first: an error has to end the reading.
std::optional<std::string> demo_text_reader::tic_line(std::string_view text)
{
    // The tic's number is for people: its place counts.
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        digits++;
    if (digits > 0 && (digits == text.size() || text[digits] == ' ' || text[digits] == '\t'))
        text = trim(text.substr(digits));
    if (text.empty())
        return fail("a tic without inputs");
    if (text.substr(0, 5) == "idle " || text.substr(0, 5) == "idle\t") {
        const std::int64_t count = decimal(trim(text.substr(5)), 2147483647);
        if (count < 1)
            return fail("idle: a count of idle tics, 1 or more");
        // Without a fixed record size an idle input takes the least an input can have.
        const std::size_t idle = record_bytes_ != 0
                                     ? static_cast<std::size_t>(record_bytes_)
                                     : static_cast<std::size_t>(demo_.players * demo_.layout.input.least_bytes());
        // The bytes made so far and the new ones together may not pass 2147483647. The product is
        // taken in 64 bits, where a count of that size cannot overflow it.
        if (static_cast<std::int64_t>(idle) * count > 2147483647 - made())
            return fail("too many idle tics for a demo");
        // The zeros are only counted, so a large count takes no memory in out_.
        zeros_ += static_cast<std::int64_t>(idle) * count;
        records_ += count;
        return std::nullopt;
    }
    int inputs = 0;
    std::size_t at = 0;
    while (true) {
        const std::size_t bar = std::min(text.find('|', at), text.size());
        // Tested before the input is read, so one too many is reported as such. A bar at the end
        // of the line leads to a further, empty input and fails as well.
        if (inputs == demo_.players)
            return fail(std::to_string(demo_.players) + (demo_.players == 1 ? " player" : " players") +
                        " take part, and this tic has more inputs");
        if (auto failed = put_input(text.substr(at, bar - at), inputs == 0))
            return failed;
        inputs += 1;
        if (bar == text.size())
            break;
        at = bar + 1;
    }
    if (inputs != demo_.players)
        return fail(std::to_string(demo_.players) + " players take part, and this tic has " + std::to_string(inputs) +
                    (inputs == 1 ? " input" : " inputs"));
    records_ += 1;
    return std::nullopt;
}

// Collects the tokens of one input by field and then writes the fields in the layout's order, so
// the order of the tokens does not matter. Fields without a token stay 0. first_of_record says
// whether this input begins its tic.
std::optional<std::string> demo_text_reader::put_input(std::string_view tokens, bool first_of_record)
{
    const input_record& shape = demo_.layout.input;
    std::array<int, 8> values{};
    std::array<bool, 8> set{};
    int buttons = 0;
    int action = -1;
    std::string action_bytes;
    tokens = trim(tokens);
    if (tokens.empty())
        return fail("an input without tokens (- for an idle one)");
    // The place of the named field in the input, or -1 when this layout has none; a token for it
    // is then unknown.
    const auto part_index = [&shape](input_name name) {
        for (int i = 0; i < shape.count; i++) {
            if (shape.fields[static_cast<std::size_t>(i)].name == name)
                return i;
        }
        return -1;
    };
    if (tokens != "-") {
        while (!tokens.empty()) {
            std::size_t end = 0;
            while (end < tokens.size() && tokens[end] != ' ' && tokens[end] != '\t')
                end++;
            const std::string_view token = tokens.substr(0, end);
            tokens = trim(tokens.substr(end));
            // The name: its letters, but for raw and act, whose bytes are hex.
            std::size_t letters = 0;
            while (letters < token.size() && token[letters] >= 'a' && token[letters] <= 'z')
                letters++;
            // By letters alone "rawff" would be one name of five letters with nothing after it.
            if (token.substr(0, 3) == "raw" || token.substr(0, 3) == "act")
                letters = 3;
            const std::string_view name = token.substr(0, letters);
            const std::string_view arg = token.substr(letters);
            const auto unknown = [&]() { return fail("unknown token " + quoted(token)); };
            // A movement: its part and its sign.
            input_name part = input_name::other;
            // Stays 0 when the token is no movement, and the tests further down then take over.
            int sign = 0;
            if (name == "mf" || name == "mb")
                part = input_name::forward, sign = name == "mf" ? 1 : -1;
            else if (name == "sr" || name == "sl")
                part = input_name::side, sign = name == "sr" ? 1 : -1;
            else if (name == "tl" || name == "tr")
                part = input_name::turn, sign = name == "tl" ? 1 : -1;
            if (sign != 0) {
                const int i = part_index(part);
                if (i < 0)
                    return unknown();
                const int width = shape.fields[static_cast<std::size_t>(i)].width;
                // The negative side reaches one further: in one byte mf goes to 127 and mb to 128,
                // in two bytes to 32767 and 32768.
                const std::int64_t high = (width == 2 ? 32767 : 127) + (sign < 0 ? 1 : 0);
                const std::int64_t n = decimal(arg, high);
                if (n < 0)
                    return fail(quoted(token) + ": " + std::string(name) + " takes 0 to " + std::to_string(high));
                // Two opposite names share one field, so "mf10 mb5" is refused just like "mf10
                // mf5".
                if (set[static_cast<std::size_t>(i)])
                    return fail(quoted(token) + ": this input moves that way twice");
                set[static_cast<std::size_t>(i)] = true;
                values[static_cast<std::size_t>(i)] = static_cast<int>(sign * n);
                continue;
            }
            if (name == "a" && arg.empty()) {
                buttons |= button_bits::attack;
            } else if (name == "u" && arg.empty()) {
                buttons |= button_bits::use;
            } else if (name == "w") {
                const std::int64_t n = decimal(arg, 8);
                if (n < 1)
                    return fail(quoted(token) + ": w takes a weapon 1 to 8");
                buttons |= button_bits::change | static_cast<int>(n - 1) << button_bits::weapon_shift;
            } else if (name == "join" && arg.empty()) {
                buttons |= button_bits::join;
            } else if (name == "pause" && arg.empty()) {
                buttons |= button_bits::special | button_bits::pause;
            } else if (name == "save") {
                const std::int64_t n = decimal(arg, 7);
                if (n < 0)
                    return fail(quoted(token) + ": save takes a slot 0 to 7");
                buttons |= button_bits::special | button_bits::save | static_cast<int>(n) << button_bits::slot_shift;
            } else if (name == "raw") {
                // The byte is joined with the bits of the other button tokens and does not replace
                // them.
                const int b = hex_byte(arg);
                if (b < 0)
                    return fail(quoted(token) + ": raw takes a byte in hex");
                buttons |= b;
            } else if ((name == "look" || name == "fly" || name == "art") && part_index(input_name::look_fly) >= 0) {
                const bool art = name == "art";
                const std::int64_t n = decimal(arg, art ? 255 : 15);
                if (n < 0)
                    return fail(quoted(token) + ": " + std::string(name) + " takes 0 to " + (art ? "255" : "15"));
                const int i = part_index(art ? input_name::artifact : input_name::look_fly);
                if (i < 0)
                    return unknown();
                // look and fly go into the two halves of one value, hence the OR: look10 and fly3
                // make 10 + 48 = 58, which is 0x3a.
                values[static_cast<std::size_t>(i)] |= static_cast<int>(art ? n : name == "fly" ? n << 4 : n);
            } else if (name == "act" && shape.actions) {
                const std::size_t eq = std::min(arg.find('='), arg.size());
                const int a = hex_byte(arg.substr(0, eq));
                // action is -1 until the first act token, so a second one fails here.
                if (a < 0 || action >= 0)
                    return fail(quoted(token) + ": act takes one action byte in hex");
                action = a;
                std::string_view list = eq < arg.size() ? arg.substr(eq + 1) : std::string_view();
                while (!list.empty()) {
                    const std::size_t comma = std::min(list.find(','), list.size());
                    const std::int64_t b = decimal(list.substr(0, comma), 255);
                    if (b < 0)
                        return fail(quoted(token) + ": the action's bytes are numbers 0 to 255");
                    action_bytes += static_cast<char>(b);
                    list = comma < list.size() ? list.substr(comma + 1) : std::string_view();
                }
                const int extra = action_extra(static_cast<unsigned char>(a));
                // Whoever reads the demo takes the number of extra bytes from the action byte
                // alone; one too many or too few would shift everything after it.
                if (static_cast<int>(action_bytes.size()) != extra)
                    return fail(quoted(token) + ": action " + std::string(arg.substr(0, eq)) + " takes " +
                                std::to_string(extra) + (extra == 1 ? " byte" : " bytes"));
            } else if (name == "byte") {
                const std::size_t eq = std::min(arg.find('='), arg.size());
                const std::int64_t k = decimal(arg.substr(0, eq), shape.count);
                // Only a field without a name of its own can be set by its place; the place counts
                // from 1.
                if (k < 1 || shape.fields[static_cast<std::size_t>(k - 1)].name != input_name::other)
                    return unknown();
                const int width = shape.fields[static_cast<std::size_t>(k - 1)].width;
                const std::int64_t b = eq < arg.size() ? decimal(arg.substr(eq + 1), width == 2 ? 65535 : 255) : -1;
                if (b < 0)
                    return unknown();
                values[static_cast<std::size_t>(k - 1)] = static_cast<int>(b);
            } else {
                return unknown();
            }
        }
    }
    const std::size_t start = out_.size();
    for (int i = 0; i < shape.count; i++) {
        const input_field& p = shape.fields[static_cast<std::size_t>(i)];
        const int v = p.name == input_name::buttons ? buttons : values[static_cast<std::size_t>(i)];
        // Masking gives the byte of a negative number too: -50 becomes ce, and ff follows as the
        // high byte in a field of two.
        out_ += static_cast<char>(v & 0xff);
        if (p.width == 2)
            out_ += static_cast<char>((v >> 8) & 0xff);
    }
    // A byte 128 where an input starts would end the demo there.
    const bool boundary = record_bytes_ != 0 || first_of_record;
    // With records of a fixed size the start of every input counts, not only that of the tic. In a
    // forward field at the start, -128 & 0xff is 0x80, the marker itself.
    if (boundary && static_cast<unsigned char>(out_[start]) == end_marker)
        return fail("mb128 here would read as the end marker");
    if (shape.actions) {
        out_ += static_cast<char>(action < 0 ? 0 : action);
        out_ += action_bytes;
    }
    return std::nullopt;
}

// Adds a line to the text footer or to the last lump. A "last:" line has no LF and leaves the text
// open, after which no further text line fits. In a pwad footer end_line has made sure that there
// is a lump.
std::optional<std::string> demo_text_reader::add_text(std::string_view content, bool line_end)
{
    std::string& into = footer_ == footer_form::pwad ? lumps_.back().data : footer_bytes_;
    bool& open = footer_ == footer_form::pwad ? lumps_.back().open_line : open_line_;
    if (open)
        return fail("a footer line after its last:");
    into.append(content.data(), content.size());
    if (line_end)
        into += '\n';
    open = !line_end;
    return held_footer(content.size() + 1);
}

std::optional<std::string> demo_text_reader::add_hex(std::string_view value)
{
    const std::optional<std::string> bytes = hex_bytes(value);
    if (!bytes)
        return fail("hex: bytes in hex");
    if (footer_ == footer_form::raw) {
        // A raw footer goes out as it is read.
        footer_held_ += bytes->size();
        out_ += *bytes;
        return std::nullopt;
    }
    // Only a pwad footer with at least one lump gets here, as end_line has refused the other
    // cases.
    std::string& into = lumps_.back().data;
    into += *bytes;
    return held_footer(bytes->size());
}

// Handles the keys after the tics. The keys for content need a footer line before them, while
// partial, end and footer itself are taken only as long as no footer has begun. value is trimmed
// and has no comment; raw is the rest of the line as it stands, for text lines.
std::optional<std::string> demo_text_reader::end_line(std::string_view key, std::string_view value,
                                                      std::string_view raw)
{
    if (key == "text" || key == "last") {
        if (footer_ == footer_form::raw || footer_ == footer_form::none ||
            (footer_ == footer_form::pwad && lumps_.empty()))
            return fail(std::string(key) + ": a line of a text footer or of a lump");
        return add_text(raw, key == "text");
    }
    if (key == "hex") {
        if (footer_ == footer_form::text || footer_ == footer_form::none ||
            (footer_ == footer_form::pwad && lumps_.empty()))
            return fail("hex: bytes of a raw footer or of a lump");
        return add_hex(value);
    }
    if (key == "gap") {
        const std::optional<std::string> bytes = hex_bytes(value);
        if (footer_ != footer_form::pwad || !bytes)
            return fail("gap: bytes in hex between the lumps of a pwad footer");
        // Held until the next lump line takes it; what is left at the end stands before the
        // directory.
        gap_ += *bytes;
        return held_footer(bytes->size());
    }
    if (key == "lump") {
        if (footer_ != footer_form::pwad)
            return fail("lump: a lump of a pwad footer");
        if (value.size() > 8 || value.find(' ') != std::string_view::npos)
            return fail("lump: a name of 8 characters at most");
        // The lump starts without data and with no open line, and takes over the gap before it.
        lumps_.push_back({std::string(value), std::string(), false, gap_});
        gap_.clear();
        return std::nullopt;
    }
    if (footer_ != footer_form::none)
        return fail("unknown key " + quoted(key) + " in the footer");
    if (key == "partial") {
        if (end_line_ != 0)
            return fail("partial: the bytes of a partial tic come before end:");
        const std::optional<std::string> bytes = hex_bytes(value);
        if (!bytes)
            return fail("partial: bytes in hex");
        partial_ += *bytes;
        if (record_bytes_ == 0)
            return fail("a DSDA demo has no partial tic");
        // As many bytes as a whole tic would be a tic and belong on a tic line. The lines add up,
        // so the sum is tested after each one.
        if (partial_.size() >= static_cast<std::size_t>(record_bytes_))
            return fail("partial: fewer bytes than a whole tic's " + std::to_string(record_bytes_));
        const std::size_t input = static_cast<std::size_t>(demo_.layout.input.bytes());
        // The same rule as for whole tics: no input may begin with the marker's byte, here for
        // each input that has at least begun.
        for (std::size_t i = 0; i < partial_.size(); i += input) {
            if (static_cast<unsigned char>(partial_[i]) == end_marker)
                return fail("partial: an input that starts with 80 would read as the end marker");
        }
        return std::nullopt;
    }
    if (key == "end") {
        if (end_line_ != 0)
            return fail("end: given twice");
        end_line_ = number_;
        if (value == "marker")
            marker_ = true;
        else if (value == "none")
            marker_ = false;
        else
            return fail("end: marker or none");
        if (!marker_ && record_bytes_ == 0)
            return fail("a DSDA demo ends with its end marker");
        return std::nullopt;
    }
    if (key == "footer") {
        if (!marker_)
            return fail("a footer needs the end marker before it");
        footer_line_ = number_;
        // The partial tic and the end marker have to be in out_ before the footer, as the bytes of
        // a raw footer follow there directly.
        emit_end();
        if (value == "pwad")
            footer_ = footer_form::pwad;
        else if (value == "text")
            footer_ = footer_form::text;
        else if (value == "raw")
            footer_ = footer_form::raw;
        else
            return fail("footer: pwad, text or raw");
        return std::nullopt;
    }
    return fail("unknown key " + quoted(key));
}

// Counts the bytes of a footer that stays in memory until finish. A raw footer does not come
// through here, so this limit does not bind it.
std::optional<std::string> demo_text_reader::held_footer(std::size_t more)
{
    footer_held_ += more;
    if (footer_held_ > largest_held_footer)
        return fail("a footer by lumps or lines holds 1 MiB at most; a larger one is raw");
    return std::nullopt;
}

// Ends the demo proper: the partial tic, then the marker. Both the footer line and finish call it,
// and the flag lets only the first call write.
void demo_text_reader::emit_end()
{
    if (end_emitted_)
        return;
    end_emitted_ = true;
    out_ += partial_;
    if (!marker_)
        return;
    if (demo_.layout.extension != 0) {
        // The header has already gone to out_ with unfinished numbers, so the corrected one is a
        // separate copy. made() is asked before the marker is added and so gives the marker's own
        // offset.
        rewritten_ = demo_.header;
        rewrite_extension(rewritten_, made(), records_);
    }
    out_ += static_cast<char>(end_marker);
}

// Closes the text after its last line: builds the header if no tic or end key did, writes the
// marker if no footer line did, and adds a footer that was held. A second call does nothing.
std::optional<std::string> demo_text_reader::finish()
{
    // An error found only now is reported on the line after the last.
    number_ += 1;
    if (part_ == part::done)
        return std::nullopt;
    if (part_ == part::header) {
        if (layout_line_ == 0)
            return fail("no header: a demo text begins with its header");
        if (auto failed = build_header())
            return failed;
    }
    part_ = part::done;
    emit_end();
    if (footer_ == footer_form::pwad) {
        if (lumps_.empty())
            return fail("a pwad footer without lumps", footer_line_);
        pwad_parts parts;
        for (const lump& l : lumps_)
            parts.lumps.push_back({l.name, l.data, l.gap});
        parts.gap = gap_;
        // Lumps can go out only when all are known, because the count and the directory's offset
        // stand at the start of the footer.
        out_ += pwad_of(parts);
    } else if (footer_ == footer_form::text) {
        out_ += footer_bytes_;
    }
    // The text form would have written a footer line only for bytes that exist, so a footer line
    // with nothing after it is an error.
    if ((footer_ == footer_form::text || footer_ == footer_form::raw) && footer_held_ == 0)
        return fail("an empty footer", footer_line_);
    return std::nullopt;
}
