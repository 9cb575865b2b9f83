/*
 * Turns a demo's report values, or an error message, into one line of JSON text. Values come from
 * values_of and footer_values_of, and json_object appends them member by member to a single
 * string, which close ends and hands over. Nested objects and arrays are built as strings of their
 * own first and put in through raw. File names and messages pass through append_json_string, so
 * bytes outside UTF-8 still give valid JSON. The order of the calls is the order of the keys in
 * the output.
 */
#include "report/json.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "report/analysis.h"
#include "report/footer_report.h"
#include "report/report.h"

namespace {

// The length of the UTF-8 sequence that starts bytes, 0 when none does:
// no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t utf8_length(std::string_view bytes)
{
    // The first byte is read without a size check, so bytes must not be empty.
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the second byte's range
    if (lead < 0x80)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // The second byte's range does the excluding: below e0 a0 a form would be overlong, and
        // from ed a0 on it would be a surrogate. The four-byte case does the same with f0 90 and
        // f4 8f.
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    // The size is tested first, so at(1) is not read past the end of a sequence cut short.
    if (bytes.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; i++) {
        if (at(i) < 0x80 || at(i) > 0xbf)
            return 0;
    }
    return length;
}

void append_escape(std::string& out, unsigned char byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04x", byte);
    out += text;
}

// The members of an object, in the order they are added.
struct json_object {
    // The opening brace is already in place, so a size above 1 tells key that a member stands
    // before the new one.
    std::string text = "{";

    // The key, after ", " unless it is the first, quoted, then ": ": put
    // together here and added at once, since a listing adds millions.
    json_object& key(std::string_view name)
    {
        char piece[64];
        std::size_t n = 0;
        if (text.size() > 1) {
            piece[n++] = ',';
            piece[n++] = ' ';
        }
        piece[n++] = '"';
        // The 6 is the room for ", ", two quotes and ": ", so at most 58 bytes of a name fit and a
        // longer one is cut. Names are copied unescaped and must hold no quote, backslash or
        // control character.
        const std::size_t length = std::min(name.size(), sizeof piece - 6);
        std::memcpy(piece + n, name.data(), length);
        n += length;
        piece[n++] = '"';
        piece[n++] = ':';
        piece[n++] = ' ';
        text.append(piece, n);
        return *this;
    }
    json_object& string(const char* name, std::string_view value)
    {
        key(name);
        append_json_string(text, value);
        return *this;
    }
    // A text, or null where there is none.
    json_object& text_or_null(const char* name, std::string_view value)
    {
        return value.empty() ? null(name) : string(name, value);
    }
    json_object& text_or_null(const char* name, const char* value)
    {
        // Here only nullptr gives null; an empty C string is written as "", unlike in the
        // string_view overload.
        return value == nullptr ? null(name) : string(name, value);
    }
    json_object& number(const char* name, long long value)
    {
        key(name).text += std::to_string(value);
        return *this;
    }
    // A number as the report prints it.
    json_object& number(const char* name, std::string_view digits)
    {
        // The digits go in unquoted and unchecked, so they must already form a JSON number.
        key(name).text += digits;
        return *this;
    }
    json_object& boolean(const char* name, bool value)
    {
        key(name).text += value ? "true" : "false";
        return *this;
    }
    json_object& boolean_or_null(const char* name, const std::optional<bool>& value)
    {
        return value ? boolean(name, *value) : null(name);
    }
    json_object& null(const char* name)
    {
        key(name).text += "null";
        return *this;
    }
    json_object& raw(const char* name, std::string_view json)
    {
        // json must be a complete JSON value already, such as the result of close or array_of.
        key(name).text += json;
        return *this;
    }
    // The object, and the line end of JSON Lines when it is one.
    std::string close(bool line = false)
    {
        text += line ? "}\n" : "}";
        // The text is moved out, so the object must not be used after this.
        return std::move(text);
    }
};

// Elements must be pointers to C strings. The list ends at the first nullptr or at the end of the
// container, so a completely filled array needs no terminator; no names give [].
template <class Names>
std::string array_of(const Names& names)
{
    std::string text = "[";
    for (const auto& name : names) {
        if (name == nullptr)
            break;
        if (text.size() > 1)
            text += ", ";
        append_json_string(text, name);
    }
    return text + "]";
}

std::string footer_object(const footer& f)
{
    const footer_values v = footer_values_of(f);
    const named_files named = files_of(v.command_line);
    json_object o;
    o.number("bytes", v.bytes);
    if (f.kind == footer_kind::unknown) {
        // A footer of no known kind names nothing.
        for (const char* key : {"source_port", "command_line", "features", "iwad", "files"})
            o.null(key);
        return o.close();
    }
    o.text_or_null("source_port", v.source_port);
    o.text_or_null("command_line", v.command_line);
    o.text_or_null("features", v.features);
    if (named.iwad)
        o.string("iwad", *named.iwad);
    else
        o.null("iwad");
    // These pointers borrow from named.files, which must stay unchanged until array_of has copied
    // the names.
    std::vector<const char*> files;
    for (const std::string& file : named.files)
        files.push_back(file.c_str());
    files.push_back(nullptr);
    o.raw("files", array_of(files));
    return o.close();
}

}  // namespace

void append_json_string(std::string& out, std::string_view bytes)
{
    out += '"';
    std::size_t plain = 0;  // where the bytes start that go out as they stand
    const auto flush = [&](std::size_t to) { out.append(bytes.data() + plain, to - plain); };
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            i += 1;
            continue;
        }
        // Length 1 is a control character, quote or backslash, and 0 is a byte that starts no
        // valid sequence. Both are escaped below, one byte at a time, and the scan resumes at the
        // very next byte.
        const std::size_t length = c < 0x80 ? 1 : utf8_length(bytes.substr(i));
        if (length > 1) {
            i += length;
            continue;
        }
        flush(i);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            append_escape(out, c);  // a control character, or a byte outside UTF-8
        }
        i += 1;
        plain = i;
    }
    flush(bytes.size());
    out += '"';
}

namespace {

std::string analysis_object(const analysis_values& a)
{
    json_object o;
    const input_counts& in = a.inputs;
    o.boolean("turbo", in.turbo);
    o.number("pauses", in.pauses);
    o.number("saves", in.saves);
    o.number("joins", in.joins);
    // Null sets a demo without these actions apart from one whose counts are all zero.
    if (a.dsda) {
        json_object actions;
        // The names are matched to in.actions by index, so both must keep the same order, and a
        // new action needs its name here.
        const char* const names[action_count] = {"jump", "save", "load", "god", "noclip"};
        for (std::size_t i = 0; i < action_count; i++)
            actions.number(names[i], in.actions[i]);
        o.raw("actions", actions.close());
    } else {
        o.null("actions");
    }
    if (a.signature)
        o.string("signature", *a.signature ? "Valid" : "Invalid");
    else
        o.null("signature");
    // Level 0 is a real value here and is printed as 0, unlike in json_demo, where 0 means none.
    if (a.complevel)
        o.number("complevel", *a.complevel);
    else
        o.null("complevel");
    o.text_or_null("category", a.other ? "Other" : nullptr);
    return o.close();
}

}  // namespace

std::string json_demo(std::string_view file, const demo& d, const analysis_values* analysis)
{
    const report_values v = values_of(d);
    json_object o;
    // Reserved up front to spare the string repeated growth while the members are added.
    o.text.reserve(768);
    o.string("file", file);
    o.boolean("valid", true);
    o.text_or_null("version", v.version);
    if (v.complevel != 0)
        o.number("complevel", v.complevel);
    else
        o.null("complevel");
    o.boolean("longtics", v.long_tics);
    if (v.dsda_format != 0)
        o.number("dsda_format", v.dsda_format);
    else
        o.null("dsda_format");
    o.number("skill", v.skill);
    o.text_or_null("skill_name", v.skill_name);
    o.number("episode", v.episode);
    o.text_or_null("episode_name", v.episode_name);
    o.number("map", v.map);
    o.text_or_null("map_name", v.map_name);
    o.text_or_null("mode", v.mode);
    o.boolean_or_null("respawn", v.respawn);
    o.boolean_or_null("fast", v.fast);
    o.boolean_or_null("nomonsters", v.nomonsters);
    o.text_or_null("recorded_by", v.recorded_by);
    o.raw("players", array_of(v.players));
    // Passed as text so that the number keeps the decimals the report prints.
    o.number("tics", std::string_view(v.tics));
    o.number("missing", v.missing);
    o.number("seconds", static_cast<long long>(v.seconds));
    o.string("duration", v.duration);
    if (d.after)
        o.raw("footer", footer_object(*d.after));
    else
        o.null("footer");
    // Without an analysis the key is left out altogether, not set to null.
    if (analysis != nullptr)
        o.raw("analysis", analysis_object(*analysis));
    return o.close(true);
}

// Starts with the same two keys as json_demo, so a reader can test valid before looking for the
// others.
std::string json_invalid(std::string_view file, std::string_view error)
{
    json_object o;
    o.string("file", file);
    o.boolean("valid", false);
    o.string("error", error);
    return o.close(true);
}
