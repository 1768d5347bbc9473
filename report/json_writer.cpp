// The JSON writer.
#include "report/json_writer.h"

#include <cstdio>
#include <cstring>

namespace {

// The length of the valid UTF-8 sequence at `p` (at most `left` bytes), or 0 when it is not one:
// no overlong forms, no surrogates, nothing above U+10FFFF.
size_t utf8SequenceLength(const unsigned char* p, size_t left)
{
    const unsigned lead = p[0];
    size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead < 0x80)
        return 1;
    // C0 and C1 fall through to the final branch: as two-byte leads they could only encode values
    // below 0x80, which have a one-byte form.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Only the second byte's range depends on the lead. After E0 it starts at A0, since E0 9F
        // BF would be U+07FF, which fits in two bytes; after ED it stops at 9F, since ED A0 80
        // would be the surrogate U+D800.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test comes first, so a sequence cut off by the end of the text is refused before
    // p[1] is read.
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (size_t k = 2; k < length; ++k) {
        if (p[k] < 0x80 || p[k] > 0xBF)
            return 0;
    }
    return length;
}

}  // namespace

void JsonWriter::put(const char* text)
{
    out.utf8(text, std::strlen(text));
}

void JsonWriter::beforeValue()
{
    // The comma belongs before the key, so the value after it only clears the flag. For {"a": 1,
    // "b": 2}, the key "a" clears first[0], 1 returns here, and the key "b" writes the comma.
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (depth > 0 && depth <= kMaxDepth) {
        if (!first[depth - 1])
            put(", ");
        first[depth - 1] = false;
    }
}

void JsonWriter::open(char bracket)
{
    // Runs before depth changes, because the bracket is itself a value of the enclosing container
    // and takes its comma there.
    beforeValue();
    out.utf8(char(bracket));
    if (depth < kMaxDepth)
        first[depth] = true;
    ++depth;
}

void JsonWriter::close(char bracket)
{
    if (depth > 0)
        --depth;
    out.utf8(char(bracket));
    if (depth == 0)
        out.utf8('\n');  // the document ends with a newline
}

void JsonWriter::beginObject()
{
    open('{');
}

void JsonWriter::endObject()
{
    close('}');
}

void JsonWriter::beginArray()
{
    open('[');
}

void JsonWriter::endArray()
{
    close(']');
}

void JsonWriter::key(const char* name)
{
    // The name goes through string() for its quotes, its escapes and the comma between members.
    // afterKey is set only afterwards, or the name itself would use it up.
    string(name);
    put(": ");
    afterKey = true;
}

void JsonWriter::string(const char* text)
{
    string(text, std::strlen(text));
}

void JsonWriter::string(const char* text, size_t length)
{
    beforeValue();
    out.utf8('"');
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* const end = p + length;
    while (p < end) {
        const unsigned byte = *p;
        if (byte == '"' || byte == '\\') {
            out.utf8('\\');
            out.utf8(char(byte));
            ++p;
        } else if (byte < 0x20) {
            switch (byte) {
            case '\b': put("\\b"); break;
            case '\f': put("\\f"); break;
            case '\n': put("\\n"); break;
            case '\r': put("\\r"); break;
            case '\t': put("\\t"); break;
            default: {
                // Backslash, u, four hex digits and the NUL take 7 bytes.
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
                put(escaped);
                break;
            }
            }
            ++p;
        } else if (byte == 0x7F) {
            put("\\u007F");
            ++p;
        } else {
            const size_t sequence = utf8SequenceLength(p, size_t(end - p));
            if (sequence == 0) {
                put("\xEF\xBF\xBD");  // U+FFFD REPLACEMENT CHARACTER
                // Skips one byte, not the length the lead promised, so valid text after a broken
                // sequence survives: E3 81 41 gives two U+FFFD and then "A".
                ++p;
            } else {
                out.utf8(reinterpret_cast<const char*>(p), sequence);
                p += sequence;
            }
        }
    }
    out.utf8('"');
}

void JsonWriter::number(int64_t value)
{
    beforeValue();
    // The longest value, -9223372036854775808, takes 20 characters and the NUL.
    char digits[24];
    std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    put(digits);
}

void JsonWriter::boolean(bool value)
{
    beforeValue();
    put(value ? "true" : "false");
}

void JsonWriter::null()
{
    beforeValue();
    put("null");
}
