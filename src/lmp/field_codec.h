// The field codec: the values of a header's fields and of a player's
// input, read and written by the row's description of them.
#pragma once

#include <string>
#include <string_view>

#include "lmp/layout.h"

// The value of a field in a header of the layout; -1 where it has none.
int field_value(const header_layout& layout, std::string_view header, field f);
// Set a field of a header of the layout; its offset, or -1 where it has none.
int set_field(const header_layout& layout, std::string& header, field f, int value);

// Where player p's presence byte stands; no_field where p is beyond the
// layout's players.
int presence_offset(const header_layout& layout, int p);
// The presence byte of player p, 0 to the layout's players - 1, and
// whether it says the player takes part; set_presence writes it.
// presence_valid: whether the byte is one that the layout allows: 0 or 1,
// and for player 1 with the layout's shared bits too.
int presence_byte(const header_layout& layout, std::string_view header, int p);
bool player_present(const header_layout& layout, std::string_view header, int p);
bool presence_valid(const header_layout& layout, int p, int value);
void set_presence(const header_layout& layout, std::string& header, int p, int value);
// The name of player p: the layout's own, else its game's.
const char* player_name(const header_layout& layout, int p);

// The version text of a header, empty for a layout without a version.
std::string version_text(const header_layout& layout, int version_byte);
// The version byte that writes a version digit, and the digit a byte
// writes, by the layout's encoding.
int version_byte_of(const header_layout& layout, int digit);
int version_digit_of(const header_layout& layout, int version_byte);

// The -complevel of a header of the layout; 0 for none.
int complevel_of(const header_layout& layout, std::string_view header);

// The value of a field of an input that starts at bytes: a signed field
// from -128 to 127 (two bytes, little-endian, -32768 to 32767), an
// unsigned one from 0 to 255 (0 to 65535); 0 where the input has none.
int input_value(const unsigned char* bytes, const input_record& input, input_name name);
// Write a value into that field, where the input has it.
void set_input_value(unsigned char* bytes, const input_record& input, input_name name, int value);
