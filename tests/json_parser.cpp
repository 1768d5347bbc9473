// The strict JSON parser of the tests.
#include "tests/json_parser.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Parses a document by recursive descent in one forward pass, building the value tree as it goes.
// A single cursor is shared by the parsing methods: each starts on the first byte of its construct
// and leaves the cursor just past it. The first failure is recorded with its byte position, and
// false then travels up through the callers without further parsing. Numbers stay as text until a
// caller asks for an integer. Arrays and objects recurse with a depth one higher, so this limit
// bounds the stack: depths 0 to 64 pass, which allows 65 nested empty arrays but not 66.
constexpr int kMaxDepth = 64;

class Parser {
public:
    // Keeps a reference, so the document must outlive the parser.
    explicit Parser(const std::string& document) : doc(document) {}

    bool parseDocument(JsonValue& value)
    {
        skipWhitespace();
        if (!parseValue(value, 0))
            return false;
        skipWhitespace();
        // Whitespace was skipped first, so a byte left here belongs to something else: "1 2" fails
        // at byte 2.
        return at == doc.size() || fail("text after the value");
    }

    std::string error;

private:
    const std::string& doc;
    // Index of the next unread byte; it equals doc.size() at the end of the input.
    size_t at = 0;

    bool fail(const std::string& what)
    {
        // Only the first failure is kept. The result is always false, which lets callers write
        // "return fail(...)".
        if (error.empty())
            error = what + " at byte " + std::to_string(at);
        return false;
    }

    // The cast keeps bytes from 0x80 up positive; with a signed char, 0xFF would look like the -1
    // that means the end.
    int peek() const { return at < doc.size() ? static_cast<unsigned char>(doc[at]) : -1; }

    void skipWhitespace()
    {
        while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')
            ++at;
    }

    bool literal(const char* word)
    {
        // The cursor stops on the first byte that differs, so "trux" fails at byte 3. What follows
        // the word is left to the caller: in "truex" the x is refused there.
        for (const char* p = word; *p != 0; ++p, ++at)
            if (peek() != *p)
                return fail(std::string("not the literal ") + word);
        return true;
    }

    bool parseValue(JsonValue& value, int depth)
    {
        if (depth > kMaxDepth)
            return fail("nested too deeply");
        // Clears what the caller passed in, and supplies the defaults that the 'f' and 'n' cases
        // rely on: boolean false and kind Null.
        value = JsonValue();
        switch (peek()) {
        case '{':
            value.kind = JsonValue::Kind::Object;
            return parseObject(value, depth);
        case '[':
            value.kind = JsonValue::Kind::Array;
            return parseArray(value, depth);
        case '"':
            value.kind = JsonValue::Kind::String;
            return parseString(value.text);
        case 't':
            value.kind = JsonValue::Kind::Boolean;
            value.boolean = true;
            return literal("true");
        case 'f':
            value.kind = JsonValue::Kind::Boolean;
            return literal("false");
        case 'n':
            return literal("null");
        // Whatever starts no other value lands here, the end of the input included, so an empty
        // document reports "a digit expected at byte 0".
        default:
            value.kind = JsonValue::Kind::Number;
            return parseNumber(value.text);
        }
    }

    bool parseObject(JsonValue& value, int depth)
    {
        ++at;  // {
        skipWhitespace();
        // The empty object is accepted only here, before the loop. After a comma the loop demands
        // a name, so {"a":1,} fails at byte 7.
        if (peek() == '}') {
            ++at;
            return true;
        }
        for (;;) {
            skipWhitespace();
            if (peek() != '"')
                return fail("a member name must be a string");
            std::string name;
            if (!parseString(name))
                return false;
            if (value.find(name) != nullptr)
                return fail("the name \"" + name + "\" twice in one object");
            skipWhitespace();
            if (peek() != ':')
                return fail("':' expected");
            ++at;
            skipWhitespace();
            // The member is added first and its value parsed in place. The reference from back()
            // stays valid because the nested call grows only the new value's own vectors. After a
            // failure the unfinished member remains in the tree.
            value.members.emplace_back(name, JsonValue());
            if (!parseValue(value.members.back().second, depth + 1))
                return false;
            skipWhitespace();
            if (peek() == '}') {
                ++at;
                return true;
            }
            if (peek() != ',')
                return fail("',' or '}' expected");
            ++at;
        }
    }

    bool parseArray(JsonValue& value, int depth)
    {
        ++at;  // [
        skipWhitespace();
        // As with objects, only an empty array may close here; in [1,] the bracket after the comma
        // is taken for a number and refused.
        if (peek() == ']') {
            ++at;
            return true;
        }
        for (;;) {
            skipWhitespace();
            value.items.emplace_back();
            if (!parseValue(value.items.back(), depth + 1))
                return false;
            skipWhitespace();
            if (peek() == ']') {
                ++at;
                return true;
            }
            if (peek() != ',')
                return fail("',' or ']' expected");
            ++at;
        }
    }

    bool digits()
    {
        if (peek() < '0' || peek() > '9')
            return fail("a digit expected");
        while (peek() >= '0' && peek() <= '9')
            ++at;
        return true;
    }

    bool parseNumber(std::string& text)
    {
        const size_t start = at;
        if (peek() == '-')
            ++at;
        // A zero must stand alone before the fraction or exponent: "0", "-0" and "0.5" pass, "012"
        // fails at byte 1.
        if (peek() == '0') {
            ++at;
            if (peek() >= '0' && peek() <= '9')
                return fail("a leading zero");
        } else if (!digits()) {
            return false;
        }
        if (peek() == '.') {
            ++at;
            if (!digits())
                return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at;
            if (peek() == '+' || peek() == '-')
                ++at;
            if (!digits())
                return false;
        }
        // Keeps the exact spelling, so no precision is lost, but 1 and 1.0 compare as different
        // values.
        text = doc.substr(start, at - start);
        return true;
    }

    bool hex4(unsigned& unit)
    {
        unit = 0;
        for (int k = 0; k < 4; ++k, ++at) {
            const int ch = peek();
            // Each digit shifts the earlier ones up by four bits: 20AC grows as 0x2, 0x20, 0x20A,
            // 0x20AC.
            unit <<= 4;
            if (ch >= '0' && ch <= '9') {
                unit |= unsigned(ch - '0');
            } else if (ch >= 'a' && ch <= 'f') {
                unit |= unsigned(ch - 'a' + 10);
            } else if (ch >= 'A' && ch <= 'F') {
                unit |= unsigned(ch - 'A' + 10);
            } else {
                return fail("four hex digits expected after \\u");
            }
        }
        return true;
    }

    static void appendUtf8(std::string& out, unsigned code)
    {
        // Expects a code up to 0x10FFFF that is no surrogate, which escape() ensures. For example
        // 0x20AC takes the three-byte branch and gives E2 82 AC.
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }

    bool escape(std::string& out)
    {
        ++at;  // the backslash
        const int ch = peek();
        ++at;
        switch (ch) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: --at; return fail("an unknown escape");
        }
        unsigned unit = 0;
        if (!hex4(unit))
            return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return fail("a low surrogate without a high one");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            unsigned low = 0;
            if (peek() != '\\' || at + 1 >= doc.size() || doc[at + 1] != 'u')
                return fail("a high surrogate without a low one");
            at += 2;
            if (!hex4(low))
                return false;
            if (low < 0xDC00 || low > 0xDFFF)
                return fail("a high surrogate without a low one");
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, unit);
        return true;
    }

    // One UTF-8 character: no overlong forms, no surrogates, nothing above U+10FFFF.
    bool utf8Character(std::string& out)
    {
        // parseString() has already handled the end of the input, so peek() is a real byte here
        // and not -1.
        const unsigned lead = unsigned(peek());
        size_t length = 0;
        // These bounds apply to the second byte only, where certain lead bytes narrow the range;
        // later bytes take 80 to BF. After ED, for example, A0 would begin a surrogate, so the
        // limit is 9F.
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return fail("not UTF-8");
        }
        for (size_t k = 1; k < length; ++k) {
            // A character cut off by the end of the document reads as 0 here, which is below
            // either lower bound and so fails.
            const unsigned next = at + k < doc.size() ? static_cast<unsigned char>(doc[at + k]) : 0;
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return fail("not UTF-8");
        }
        // The cursor moves only after every byte has passed, so an error names the position of the
        // lead byte.
        out.append(doc, at, length);
        at += length;
        return true;
    }

    bool parseString(std::string& out)
    {
        // Text is appended to out without clearing it, so callers pass an empty string.
        ++at;  // "
        for (;;) {
            const int ch = peek();
            if (ch < 0)
                return fail("an unterminated string");
            if (ch == '"') {
                ++at;
                return true;
            }
            if (ch < 0x20)
                return fail("a control character in a string");
            if (ch == '\\' ? !escape(out) : !utf8Character(out))
                return false;
        }
    }
};

}  // namespace

const JsonValue* JsonValue::find(const std::string& name) const
{
    // The pointer returned leads into members and is valid only until that vector changes.
    for (const auto& member : members)
        if (member.first == name)
            return &member.second;
    return nullptr;
}

std::vector<std::string> JsonValue::keys() const
{
    std::vector<std::string> names;
    for (const auto& member : members)
        names.push_back(member.first);
    return names;
}

bool JsonValue::integer(int64_t& value) const
{
    // Goes by spelling, not by value: 1e3 and 1.0 are refused although they are whole numbers.
    if (kind != Kind::Number || text.find_first_of(".eE") != std::string::npos)
        return false;
    // strtoll reports overflow through errno but does not reset it on success, so an old error
    // would otherwise be taken for one of this call.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != 0)
        return false;
    value = parsed;
    return true;
}

bool JsonValue::operator==(const JsonValue& other) const
{
    // Member order counts, so two objects with the same members in another order are unequal.
    return kind == other.kind && boolean == other.boolean && text == other.text && items == other.items &&
           members == other.members;
}

bool parseJson(const std::string& document, JsonValue& value, std::string& error)
{
    Parser parser(document);
    const bool parsed = parser.parseDocument(value);
    // Copied on success too, which empties an error left from an earlier call. After a failure,
    // value may hold the part parsed so far.
    error = parser.error;
    return parsed;
}
