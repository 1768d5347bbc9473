// Copies a C++ source whose string literals hold UTF-8 text, with every character beyond ASCII in
// those literals written as the \x escapes of its Shift_JIS (code page 932) bytes, as this build
// machine's own C library converts it: the tool's Japanese words are written in UTF-8 and compiled
// as the Shift_JIS that the rest of its texts are. Comments and all else are copied as they are. A
// character that code page 932 has not, or bytes that are not UTF-8, fail the build.
// Usage: make_shift_jis_source INPUT OUTPUT
#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool readAll(const char* path, std::string& text)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    const bool good = std::ferror(file) == 0;
    std::fclose(file);
    return good;
}

// The length of the UTF-8 character that starts with `lead`, or 0 when no character starts so.
size_t characterLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT\n", argv[0]);
        return 2;
    }
    std::string in;
    if (!readAll(argv[1], in)) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", argv[0], argv[1], std::strerror(errno));
        return 1;
    }
    iconv_t converter = iconv_open("CP932", "UTF-8");
    if (converter == iconv_t(-1)) {  // NOLINT(performance-no-int-to-ptr): iconv_open's failure value
        std::fprintf(stderr, "%s: this C library cannot convert to CP932: %s\n", argv[0], std::strerror(errno));
        return 1;
    }
    std::string out;
    bool inString = false;
    bool escapeLast = false;  // the last thing written in the literal was a \x escape
    long line = 1;
    for (size_t at = 0; at < in.size();) {
        const unsigned char c = static_cast<unsigned char>(in[at]);
        if (!inString) {
            if (c == '/' && at + 1 < in.size() && in[at + 1] == '/') {
                const size_t end = in.find('\n', at);
                const size_t stop = end == std::string::npos ? in.size() : end;
                out.append(in, at, stop - at);
                at = stop;
                continue;
            }
            if (c == '\n')
                ++line;
            if (c == '"') {
                inString = true;
                escapeLast = false;
            }
            out += char(c);
            ++at;
            continue;
        }
        if (c == '"') {
            inString = false;
            out += '"';
            ++at;
            continue;
        }
        if (c == '\n') {
            std::fprintf(stderr, "%s:%ld: a string literal does not end on its line\n", argv[1], line);
            return 1;
        }
        if (c == '\\') {  // an escape of the source's own, copied whole as far as its next character
            out.append(in, at, 2);
            at += 2;
            escapeLast = false;
            continue;
        }
        if (c < 0x80) {
            if (escapeLast && std::isxdigit(c) != 0)
                out += "\" \"";  // a hex digit would go on the escape before it
            out += char(c);
            escapeLast = false;
            ++at;
            continue;
        }
        const size_t length = characterLength(c);
        if (length == 0 || at + length > in.size()) {
            std::fprintf(stderr, "%s:%ld: bytes that are not UTF-8 in a string literal\n", argv[1], line);
            return 1;
        }
        char source[4];
        std::memcpy(source, in.data() + at, length);
        char converted[8];
        char* inPointer = source;
        char* outPointer = converted;
        size_t inLeft = length;
        size_t outLeft = sizeof converted;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == size_t(-1) || inLeft != 0) {
            std::fprintf(stderr, "%s:%ld: \"%.*s\" has no Shift_JIS (code page 932) form\n", argv[1], line, int(length),
                         source);
            return 1;
        }
        for (const char* byte = converted; byte < outPointer; ++byte) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(static_cast<unsigned char>(*byte)));
            out += escape;
        }
        escapeLast = true;
        at += length;
    }
    iconv_close(converter);
    std::FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[2], std::strerror(errno));
        return 1;
    }
    return 0;
}
