// Writes the Shift_JIS (code page 932) to Unicode table that text/shift_jis.cpp includes, as this
// build machine's own C library converts each two-byte code: run at build time, never committed.
// Usage: make_cp932_table OUTPUT
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The Unicode character of the two bytes `lead` `trail`, or 0 when they are not one.
uint32_t convert(iconv_t converter, unsigned lead, unsigned trail)
{
    char in[2] = {char(lead), char(trail)};
    unsigned char out[16];
    char* inPointer = in;
    char* outPointer = reinterpret_cast<char*>(out);
    size_t inLeft = sizeof in;
    size_t outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    const size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    if (result == size_t(-1) || inLeft != 0 || sizeof out - outLeft != 4)
        return 0;  // not a character, or more than one
    return uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16 | uint32_t(out[3]) << 24;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    iconv_t converter = iconv_open("UTF-32LE", "CP932");
    if (converter == iconv_t(-1)) {  // NOLINT(performance-no-int-to-ptr): iconv_open's failure value
        std::fprintf(stderr, "%s: this C library cannot convert CP932: %s\n", argv[0], std::strerror(errno));
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], std::strerror(errno));
        return 1;
    }
    std::fputs("// Made at build time by text/make_cp932_table.cpp from the C library's CP932 converter.\n"
               "// One row per lead byte (0x81-0x9F, then 0xE0-0xFC), one entry per trail byte 0x40-0xFC;\n"
               "// 0 where the two bytes are no character.\n",
               out);
    int defined = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead >= 0xA0 && lead < 0xE0)
            continue;
        std::fputs("{", out);
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const uint32_t code = convert(converter, lead, trail);
            if (code > 0xFFFF) {
                std::fprintf(stderr, "%s: %02X %02X converts outside the 16-bit plane\n", argv[0], lead, trail);
                return 1;
            }
            defined += code != 0 ? 1 : 0;
            std::fprintf(out, "0x%04X,%s", unsigned(code), (trail - 0x40) % 12 == 11 ? "\n" : "");
        }
        std::fputs("},\n", out);
    }
    iconv_close(converter);
    // Code page 932 has 7,915 characters in two bytes, and the C library adds its user-defined area.
    if (defined < 7000) {
        std::fprintf(stderr, "%s: only %d characters converted: not the CP932 this tool expects\n", argv[0], defined);
        return 1;
    }
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], std::strerror(errno));
        return 1;
    }
    return 0;
}
