/*
 * Parses one JSON value by recursive descent and gives access to the result. parse_json starts a
 * reader at offset 0, and value looks at the next character to choose a branch, calling itself for
 * array items and object members. The methods share the offset at, which moves forward only past
 * text they have accepted or are reading, so fail can report where parsing stood. Numbers are kept
 * as text and not converted.
 */
#include "lib/json.h"

#include <stdexcept>

namespace testlib {

namespace {

// s is a reference, so the text must outlive the reader; at never passes s.size().
struct reader {
    const std::string& s;
    std::size_t at = 0;

    [[noreturn]] void fail(const char* what) const
    {
        throw std::runtime_error(std::string(what) + " at offset " + std::to_string(at) + " of " + s);
    }
    void blanks()
    {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r'))
            at++;
    }
    // Skips blanks but does not consume the character it returns. '\0' stands for the end of the
    // text and starts no JSON token, so callers need no separate end check.
    char peek()
    {
        blanks();
        return at < s.size() ? s[at] : '\0';
    }
    void expect(char c)
    {
        if (peek() != c)
            fail("unexpected character");
        at++;
    }
    // Moves at only on a match, so a caller can try one word after another. It skips no blanks,
    // which matters inside strings.
    bool word(const char* w)
    {
        const std::string text(w);
        // compare clips the range at the end of s, so a text that stops short is a mismatch and
        // not a read past the end.
        if (s.compare(at, text.size(), text) != 0)
            return false;
        at += text.size();
        return true;
    }

    // Appends code point c as one to four bytes, six bits in each byte after the first. 0x20AC
    // takes the third branch and gives E2 82 AC.
    static void put_utf8(std::string& out, unsigned long c)
    {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xe0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }

    unsigned long hex4()
    {
        if (at + 4 > s.size())
            fail("short \\u escape");
        const unsigned long c = std::stoul(s.substr(at, 4), nullptr, 16);
        at += 4;
        return c;
    }

    // at must already be on the opening quote, as it is after peek; blanks before it would
    // otherwise end up in text.
    json_value string_value()
    {
        json_value v;
        v.type = json_value::kind::string;
        const std::size_t start = at;
        expect('"');
        while (true) {
            if (at >= s.size())
                fail("unterminated string");
            // Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is
            // signed, and the control character test would reject them.
            const auto c = static_cast<unsigned char>(s[at++]);
            if (c == '"')
                break;
            if (c < 0x20)
                fail("control character in a string");
            if (c != '\\') {
                v.string += static_cast<char>(c);
                continue;
            }
            if (at >= s.size())
                fail("unterminated escape");
            const char e = s[at++];
            switch (e) {
            case '"': case '\\': case '/': v.string += e; break;
            case 'b': v.string += '\b'; break;
            case 'f': v.string += '\f'; break;
            case 'n': v.string += '\n'; break;
            case 'r': v.string += '\r'; break;
            case 't': v.string += '\t'; break;
            case 'u': {
                unsigned long code = hex4();
                if (code >= 0xd800 && code <= 0xdbff && word("\\u")) {
                    const unsigned long low = hex4();
                    code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                }
                put_utf8(v.string, code);
                break;
            }
            default: fail("unknown escape");
            }
        }
        // at is now past the closing quote, so text includes both quotes.
        v.text = s.substr(start, at - start);
        return v;
    }

    json_value number_value()
    {
        json_value v;
        v.type = json_value::kind::number;
        const std::size_t start = at;
        if (s[at] == '-')
            at++;
        // Requires at least one digit, which makes "-", "1." and "1e" errors.
        const auto digits = [&] {
            const std::size_t from = at;
            while (at < s.size() && s[at] >= '0' && s[at] <= '9')
                at++;
            if (at == from)
                fail("digits expected");
        };
        // A leading zero stands alone: "012" ends after "0", and the caller then fails on the "12"
        // left over.
        if (at < s.size() && s[at] == '0')
            at++;
        else
            digits();
        if (at < s.size() && s[at] == '.') {
            at++;
            digits();
        }
        if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
            at++;
            if (at < s.size() && (s[at] == '+' || s[at] == '-'))
                at++;
            digits();
        }
        v.text = s.substr(start, at - start);
        return v;
    }

    json_value value()
    {
        const char c = peek();
        json_value v;
        if (c == '{') {
            v.type = json_value::kind::object;
            at++;
            if (peek() == '}') {
                at++;
                return v;
            }
            while (true) {
                // Also reached after a comma, so a trailing comma as in {"a":1,} fails here.
                if (peek() != '"')
                    fail("key expected");
                std::string key = string_value().string;
                expect(':');
                // Repeated keys are all kept, in the order read.
                v.members.emplace_back(std::move(key), value());
                if (peek() == ',') {
                    at++;
                    continue;
                }
                expect('}');
                return v;
            }
        }
        if (c == '[') {
            v.type = json_value::kind::array;
            at++;
            if (peek() == ']') {
                at++;
                return v;
            }
            while (true) {
                // After a comma another value must follow; for "[1,]" the nested call meets ']'
                // and fails.
                v.items.push_back(value());
                if (peek() == ',') {
                    at++;
                    continue;
                }
                expect(']');
                return v;
            }
        }
        if (c == '"')
            return string_value();
        if (c == '-' || (c >= '0' && c <= '9'))
            return number_value();
        if (word("true")) {
            v.type = json_value::kind::boolean;
            v.boolean = true;
            return v;
        }
        if (word("false")) {
            v.type = json_value::kind::boolean;
            return v;
        }
        // v still has its default type, which is null.
        if (word("null"))
            return v;
        fail("value expected");
    }
};

}  // namespace

const json_value& json_value::operator[](const std::string& key) const
{
    // A linear search that returns the first member when a key is repeated. The reference points
    // into this value and lasts no longer than its members do.
    for (const auto& member : members) {
        if (member.first == key)
            return member.second;
    }
    throw std::out_of_range("no key " + key);
}

std::vector<std::string> json_value::keys() const
{
    std::vector<std::string> names;
    for (const auto& member : members)
        names.push_back(member.first);
    return names;
}

json_value parse_json(const std::string& text)
{
    reader r{text};
    json_value v = r.value();
    // Trailing blanks must be skipped before the end check, or a final line end would count as
    // extra text.
    r.blanks();
    if (r.at != text.size())
        r.fail("text after the value");
    return v;
}

}  // namespace testlib
