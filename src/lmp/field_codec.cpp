// Header and input fields read and written by the row.
#include "lmp/field_codec.h"

namespace {

// Reads and writes header fields and player inputs by position, as a layout or an input record
// describes them. Header fields go through an offset and a bit mask, so several can share a byte;
// a field that is absent or beyond the header's end reads as -1 and is not written. Presence bytes
// follow the same pattern, with a step between players. Input fields have no stored offsets: their
// position is the sum of the widths before them.
int byte_at(std::string_view bytes, int at)
{
    return static_cast<unsigned char>(bytes[static_cast<std::size_t>(at)]);
}

// The bits of a field's byte, and the lowest of them: the value's unit.
int bits_of(const header_layout& layout, field f)
{
    const int bits = layout.bits[static_cast<std::size_t>(f)];
    // A mask of 0 in the layout stands for the whole byte, which also keeps unit_of from returning
    // 0 as a divisor.
    return bits != 0 ? bits : 0xff;
}

int unit_of(int bits)
{
    // Isolates the lowest set bit: 0x38 gives 8.
    return bits & -bits;
}

}  // namespace

int field_value(const header_layout& layout, std::string_view header, field f)
{
    const int at = layout.offset(f);
    if (at == no_field || static_cast<std::size_t>(at) >= header.size())
        return -1;
    const int bits = bits_of(layout, f);
    // Dividing by the unit shifts the value down: byte 0x2b under mask 0x38 is 0x28, and 40 / 8 is
    // 5.
    return (byte_at(header, at) & bits) / unit_of(bits);
}

int set_field(const header_layout& layout, std::string& header, field f, int value)
{
    const int at = layout.offset(f);
    if (at == no_field || static_cast<std::size_t>(at) >= header.size())
        return -1;
    const int bits = bits_of(layout, f);
    // The other bits of the byte may belong to other fields, so they survive. A value too big for
    // the mask is cut: 9 under 0x38 is 72, of which 8 remains, and reads back as 1.
    const int kept = byte_at(header, at) & ~bits;
    header[static_cast<std::size_t>(at)] = static_cast<char>(kept | (value * unit_of(bits) & bits));
    return at;
}

int presence_offset(const header_layout& layout, int p)
{
    const int first = layout.offset(field::players);
    if (first == no_field || p < 0 || p >= layout.players.count)
        return no_field;
    return first + p * layout.players.step;
}

int presence_byte(const header_layout& layout, std::string_view header, int p)
{
    const int at = presence_offset(layout, p);
    if (at == no_field || static_cast<std::size_t>(at) >= header.size())
        return -1;
    return byte_at(header, at);
}

bool player_present(const header_layout& layout, std::string_view header, int p)
{
    const int value = presence_byte(layout, header, p);
    // The first player's byte can carry shared bits, so any value above 0 counts there; the others
    // need exactly 1. The -1 of a missing byte fails both tests.
    return p == 0 && layout.shared_presence != 0 ? value > 0 : value == 1;
}

bool presence_valid(const header_layout& layout, int p, int value)
{
    const int allowed = 1 | (p == 0 ? layout.shared_presence : 0);
    // With shared bits 0x20, player 0 may have 0x21 but not 0x41. The sign test refuses the -1
    // that presence_byte returns.
    return value >= 0 && (value & ~allowed) == 0;
}

void set_presence(const header_layout& layout, std::string& header, int p, int value)
{
    const int at = presence_offset(layout, p);
    // The value is stored unchecked; presence_valid is the separate test for it.
    if (at != no_field && static_cast<std::size_t>(at) < header.size())
        header[static_cast<std::size_t>(at)] = static_cast<char>(value);
}

const char* player_name(const header_layout& layout, int p)
{
    if (layout.players.names != nullptr)
        return layout.players.names[p];
    const value_names& names = names_of(layout.names);
    return p >= 0 && p < names.players ? names.player[p] : "";
}

std::string version_text(const header_layout& layout, int version_byte)
{
    switch (layout.version.naming) {
    case version_naming::none:
        return std::string();
    case version_naming::digit:
        // With a digit_base of 100, byte 109 gives 1.9.
        return "1." + std::to_string(version_digit_of(layout, version_byte));
    case version_naming::fixed:
        return layout.version.text;
    }
    return std::string();
}

int version_byte_of(const header_layout& layout, int digit)
{
    return layout.version.digit_base + digit;
}

int version_digit_of(const header_layout& layout, int version_byte)
{
    return version_byte - layout.version.digit_base;
}

int complevel_of(const header_layout& layout, std::string_view header)
{
    const complevel_rule& rule = layout.complevel;
    // A nonzero byte at compat_at overrides the level; a header too short to hold it falls back to
    // rule.level.
    if (rule.compat_at >= 0 && static_cast<std::size_t>(rule.compat_at) < header.size() &&
        byte_at(header, rule.compat_at) != 0)
        return rule.compat_level;
    return rule.level;
}

int input_value(const unsigned char* bytes, const input_record& input, input_name name)
{
    int at = 0;
    for (int i = 0; i < input.count; i++) {
        const input_field& f = input.fields[static_cast<std::size_t>(i)];
        if (f.name == name) {
            int value = 0;
            // The low byte stands first, so the loop starts from the last: 0x34 0x12 gives 0x1234.
            for (int b = f.width - 1; b >= 0; b--)
                value = value << 8 | bytes[at + b];
            // The sign bit's worth: 128 for one byte, so 0xff becomes 255 - 256 = -1.
            const int top = 1 << (8 * f.width - 1);
            return f.is_signed && value >= top ? value - 2 * top : value;
        }
        at += f.width;
    }
    return 0;
}

void set_input_value(unsigned char* bytes, const input_record& input, input_name name, int value)
{
    int at = 0;
    for (int i = 0; i < input.count; i++) {
        const input_field& f = input.fields[static_cast<std::size_t>(i)];
        if (f.name == name) {
            // Unsigned, so that a negative value shifts as two's complement: -2 in one byte is
            // stored as 0xfe. Higher bits are dropped.
            auto bits = static_cast<unsigned>(value);
            for (int b = 0; b < f.width; b++, bits >>= 8)
                bytes[at + b] = static_cast<unsigned char>(bits & 0xff);
            return;
        }
        at += f.width;
    }
}
