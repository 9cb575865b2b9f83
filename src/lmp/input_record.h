// One player's input in a tic record, as data: its fields in the order
// they stand, each with its name, its width and whether it is signed. A
// layout row holds one; the game and the header's own bits resolve it
// (Heretic's look/fly and artifact after the buttons, a two-byte turn for
// long tics, an action byte for the DSDA extension).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The names of an input's fields.
enum class input_name : std::uint8_t {
    forward,   // signed: forward (+) or back (-)
    side,      // signed: right (+) or left (-)
    turn,      // signed: left (+) or right (-); one byte, or two little-endian for long tics
    buttons,   // unsigned bits: fire, use, weapon change, and the special events with 0x80
    look_fly,  // Heretic, unsigned: looking up or down, flying
    artifact,  // Heretic, unsigned: the artifact used
    other,     // a byte of a made-up or new layout's input that no name here covers
};
constexpr std::size_t input_name_count = 7;

// One field of an input: width bytes (1 or 2, little-endian), signed or not.
struct input_field {
    input_name name = input_name::other;
    std::uint8_t width = 1;
    bool is_signed = false;
};
constexpr bool operator==(const input_field& a, const input_field& b)
{
    return a.name == b.name && a.width == b.width && a.is_signed == b.is_signed;
}

constexpr int max_input_fields = 8;

// A player's input: count fields in order. With actions set, as in the
// demos after a DSDA extension, an action byte follows the fields, then as
// many bytes as its bits ask for (see dsda_extension.h).
struct input_record {
    std::array<input_field, max_input_fields> fields{};
    int count = 0;
    bool actions = false;

    // The bytes of the fields, without any action byte.
    constexpr int bytes() const
    {
        int n = 0;
        for (int i = 0; i < count; i++)
            n += fields[static_cast<std::size_t>(i)].width;
        return n;
    }
    // The bytes of an input whose action, if any, asks for nothing more:
    // the fields and the action byte.
    constexpr int least_bytes() const { return bytes() + (actions ? 1 : 0); }
    // Where a field starts in the input, -1 where the input has none.
    constexpr int offset_of(input_name name) const
    {
        int n = 0;
        for (int i = 0; i < count; i++) {
            if (fields[static_cast<std::size_t>(i)].name == name)
                return n;
            n += fields[static_cast<std::size_t>(i)].width;
        }
        return -1;
    }
    constexpr int width_of(input_name name) const
    {
        for (int i = 0; i < count; i++) {
            if (fields[static_cast<std::size_t>(i)].name == name)
                return fields[static_cast<std::size_t>(i)].width;
        }
        return 0;
    }
    constexpr bool has(input_name name) const { return offset_of(name) >= 0; }
    // Where the action byte stands in an input with actions; -1 without.
    constexpr int action_at() const { return actions ? bytes() : -1; }
    // The bytes of an input whose action asks for none more: the fields,
    // then the action byte where the input has one.
    constexpr int plain_bytes() const { return bytes() + (actions ? 1 : 0); }
};
constexpr bool operator==(const input_record& a, const input_record& b)
{
    if (a.count != b.count || a.actions != b.actions)
        return false;
    for (int i = 0; i < a.count; i++) {
        if (!(a.fields[static_cast<std::size_t>(i)] == b.fields[static_cast<std::size_t>(i)]))
            return false;
    }
    return true;
}

// Where each named field of an input stands, looked up by name at once.
struct input_places {
    std::array<signed char, input_name_count> at{};  // -1 where the input has none
    std::array<unsigned char, input_name_count> width{};
    std::array<bool, input_name_count> is_signed{};
};
constexpr input_places places_of(const input_record& input)
{
    input_places p{};
    for (std::size_t k = 0; k < input_name_count; k++)
        p.at[k] = -1;
    int at = 0;
    for (int i = 0; i < input.count; i++) {
        const input_field& f = input.fields[static_cast<std::size_t>(i)];
        const auto k = static_cast<std::size_t>(f.name);
        if (p.at[k] < 0) {
            p.at[k] = static_cast<signed char>(at);
            p.width[k] = f.width;
            p.is_signed[k] = f.is_signed;
        }
        at += f.width;
    }
    return p;
}

// The DOOM input of 4 bytes, and of 5 with long tics.
constexpr input_record doom_input = {
    {{{input_name::forward, 1, true}, {input_name::side, 1, true}, {input_name::turn, 1, true},
      {input_name::buttons, 1, false}}},
    4};
constexpr input_record doom_long_input = {
    {{{input_name::forward, 1, true}, {input_name::side, 1, true}, {input_name::turn, 2, true},
      {input_name::buttons, 1, false}}},
    4};

// The bits of the buttons field: fire, use, a weapon change and its
// weapon; with special set, an event instead, its kind in the low bits (a
// pause, or a save game and its slot); join with change clear, a player
// taking over a demo being played back.
namespace button_bits {
constexpr int attack = 0x01;
constexpr int use = 0x02;
constexpr int change = 0x04;
constexpr int weapon_mask = 0x38;
constexpr int weapon_shift = 3;
constexpr int join = 0x40;
constexpr int special = 0x80;
constexpr int special_kind = 0x03;
constexpr int pause = 0x01;
constexpr int save = 0x02;
constexpr int slot_mask = 0x1c;
constexpr int slot_shift = 2;
}  // namespace button_bits
