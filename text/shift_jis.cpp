// Shift_JIS (code page 932) one character at a time.
#include "text/shift_jis.h"

namespace sjis {

namespace {

constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kLastTrail = 0xFC;
constexpr unsigned kTrails = kLastTrail - kFirstTrail + 1;

// Made at build time: one row per lead byte, 0x81-0x9F then 0xE0-0xFC.
constexpr uint16_t kTable[][kTrails] = {
#include "text/cp932_table.inc"
};
constexpr int kLeadCount = 0x9F - 0x81 + 1 + 0xFC - 0xE0 + 1;
static_assert(sizeof kTable / sizeof kTable[0] == kLeadCount, "one row per lead byte");

bool isHalfWidthKatakana(unsigned byte)
{
    return byte >= 0xA1 && byte <= 0xDF;
}

bool isPrivateUse(uint32_t code)
{
    return code >= 0xE000 && code <= 0xF8FF;
}

}  // namespace

bool isLead(unsigned byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool isTrail(unsigned byte)
{
    return byte >= kFirstTrail && byte <= kLastTrail && byte != 0x7F;
}

void escapeByte(uint8_t byte, char out[4])
{
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    out[0] = '\\';
    out[1] = 'x';
    out[2] = kHexDigits[byte >> 4];
    out[3] = kHexDigits[byte & 0x0F];
}

Character decode(const uint8_t* bytes, size_t available)
{
    const unsigned byte = bytes[0];
    if (byte < 0x80)
        return {byte, 1};
    if (isHalfWidthKatakana(byte))
        return {0xFF61 + (byte - 0xA1), 1};
    if (!isLead(byte) || available < 2 || !isTrail(bytes[1]))
        return {kNoCharacter, 1};
    const unsigned row = byte <= 0x9F ? byte - 0x81 : byte - 0xE0 + (0x9F - 0x81 + 1);
    const uint32_t code = kTable[row][bytes[1] - kFirstTrail];
    return {code == 0 || isPrivateUse(code) ? kNoCharacter : code, 2};
}

size_t toEucJp(const uint8_t* bytes, int length, uint8_t* out)
{
    const unsigned lead = bytes[0];
    if (length == 1) {
        if (lead < 0x80) {
            out[0] = uint8_t(lead);
            return 1;
        }
        if (!isHalfWidthKatakana(lead))
            return 0;
        out[0] = 0x8E;
        out[1] = uint8_t(lead);
        return 2;
    }
    if (decode(bytes, 2).code == kNoCharacter)
        return 0;
    // Each lead byte holds two JIS rows: the trail bytes 40-9E (skipping 7F) the odd one, 9F-FC
    // the even one.
    const unsigned trail = bytes[1];
    int row = int(lead <= 0x9F ? lead - 0x81 : lead - 0xC1) * 2 + 1;
    int cell = 0;
    if (trail >= 0x9F) {
        ++row;
        cell = int(trail) - 0x9E;
    } else {
        cell = int(trail) - 0x40 + 1 - (trail > 0x7F ? 1 : 0);
    }
    // JIS X 0208 fills rows 1-8 and 16-84; code page 932 adds its own characters in row 13,
    // rows 89-92 and beyond 94, which EUC-JP does not have.
    if (row < 1 || (row > 8 && row < 16) || row > 84)
        return 0;
    out[0] = uint8_t(0xA0 + row);
    out[1] = uint8_t(0xA0 + cell);
    return 2;
}

size_t toUtf8(uint32_t code, uint8_t* out)
{
    if (code < 0x80) {
        out[0] = uint8_t(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = uint8_t(0xC0 | code >> 6);
        out[1] = uint8_t(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = uint8_t(0xE0 | code >> 12);
        out[1] = uint8_t(0x80 | ((code >> 6) & 0x3F));
        out[2] = uint8_t(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = uint8_t(0xF0 | code >> 18);
    out[1] = uint8_t(0x80 | ((code >> 12) & 0x3F));
    out[2] = uint8_t(0x80 | ((code >> 6) & 0x3F));
    out[3] = uint8_t(0x80 | (code & 0x3F));
    return 4;
}

size_t toUtf16(uint32_t code, char16_t* out)
{
    if (code < 0x10000) {
        out[0] = char16_t(code);
        return 1;
    }
    out[0] = char16_t(0xD800 + ((code - 0x10000) >> 10));
    out[1] = char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
    return 2;
}

Character decodeUtf8(const uint8_t* bytes, size_t available)
{
    uint32_t code = bytes[0];
    size_t more = 0;
    uint32_t least = 0;
    if (code < 0x80)
        return {code, 1};
    if (code >= 0xC2 && code < 0xE0) {
        more = 1;
        least = 0x80;
        code &= 0x1F;
    } else if (code >= 0xE0 && code < 0xF0) {
        more = 2;
        least = 0x800;
        code &= 0x0F;
    } else if (code >= 0xF0 && code < 0xF5) {
        more = 3;
        least = 0x10000;
        code &= 0x07;
    } else {
        return {kNoCharacter, 1};
    }
    if (available <= more)
        return {kNoCharacter, 1};
    for (size_t k = 1; k <= more; ++k) {
        if ((bytes[k] & 0xC0) != 0x80)
            return {kNoCharacter, 1};
        code = code << 6 | (bytes[k] & 0x3Fu);
    }
    // Windows keeps names in UTF-16 that may hold a lone surrogate; the platform writes one as
    // the three bytes of its code, and it is read back as such.
    if (code < least || code > 0x10FFFF)
        return {kNoCharacter, 1};
    return {code, int(more + 1)};
}

}  // namespace sjis
