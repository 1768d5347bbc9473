// The JSON writer.
#include "tool/json_writer.h"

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
    if (lead >= 0xC2 && lead <= 0xDF) {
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
        return 0;
    }
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (size_t k = 2; k < length; ++k) {
        if (p[k] < 0x80 || p[k] > 0xBF)
            return 0;
    }
    return length;
}

}  // namespace

void JsonWriter::beforeValue()
{
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (depth > 0 && depth <= kMaxDepth) {
        if (!first[depth - 1])
            std::fputs(", ", out);
        first[depth - 1] = false;
    }
}

void JsonWriter::open(char bracket)
{
    beforeValue();
    std::fputc(bracket, out);
    if (depth < kMaxDepth)
        first[depth] = true;
    ++depth;
}

void JsonWriter::close(char bracket)
{
    if (depth > 0)
        --depth;
    std::fputc(bracket, out);
    if (depth == 0)
        std::fputc('\n', out);  // the document ends with a newline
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
    string(name);
    std::fputs(": ", out);
    afterKey = true;
}

void JsonWriter::string(const char* text)
{
    string(text, std::strlen(text));
}

void JsonWriter::string(const char* text, size_t length)
{
    beforeValue();
    std::fputc('"', out);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* const end = p + length;
    while (p < end) {
        const unsigned byte = *p;
        if (byte == '"' || byte == '\\') {
            std::fputc('\\', out);
            std::fputc(int(byte), out);
            ++p;
        } else if (byte < 0x20) {
            switch (byte) {
            case '\b': std::fputs("\\b", out); break;
            case '\f': std::fputs("\\f", out); break;
            case '\n': std::fputs("\\n", out); break;
            case '\r': std::fputs("\\r", out); break;
            case '\t': std::fputs("\\t", out); break;
            default: std::fprintf(out, "\\u%04X", byte); break;
            }
            ++p;
        } else if (byte == 0x7F) {
            std::fputs("\\u007F", out);
            ++p;
        } else {
            const size_t sequence = utf8SequenceLength(p, size_t(end - p));
            if (sequence == 0) {
                std::fputs("\xEF\xBF\xBD", out);  // U+FFFD REPLACEMENT CHARACTER
                ++p;
            } else {
                std::fwrite(p, 1, sequence, out);
                p += sequence;
            }
        }
    }
    std::fputc('"', out);
}

void JsonWriter::number(int64_t value)
{
    beforeValue();
    std::fprintf(out, "%lld", static_cast<long long>(value));
}

void JsonWriter::boolean(bool value)
{
    beforeValue();
    std::fputs(value ? "true" : "false", out);
}

void JsonWriter::null()
{
    beforeValue();
    std::fputs("null", out);
}
