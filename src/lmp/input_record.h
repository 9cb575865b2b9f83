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
};

// The DOOM input of 4 bytes, and of 5 with long tics.
constexpr input_record doom_input = {
    {{{input_name::forward, 1, true}, {input_name::side, 1, true}, {input_name::turn, 1, true},
      {input_name::buttons, 1, false}}},
    4};
constexpr input_record doom_long_input = {
    {{{input_name::forward, 1, true}, {input_name::side, 1, true}, {input_name::turn, 2, true},
      {input_name::buttons, 1, false}}},
    4};
