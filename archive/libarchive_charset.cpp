// The character set libarchive works in on POSIX targets (see libarchive_charset.h): UTF-8 that
// keeps every other byte as a wide character of its own.
#include "libarchive_charset.h"  // beside it: also built with libarchive, outside our include path

#include <cstdint>

namespace {

// Bytes that are not part of UTF-8 become U+DC80..U+DCFF, which no UTF-8 text holds.
constexpr uint32_t kEscapeBase = 0xDC00;

}  // namespace

extern "C" size_t d88_archive_mbrtowc(wchar_t* wide, const char* bytes, size_t count, mbstate_t*)
{
    if (bytes == nullptr)
        return 0;
    if (count == 0)
        return size_t(-2);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    uint32_t code = p[0];
    size_t length = 1;
    uint32_t least = 0;
    if (code >= 0xC2 && code < 0xE0) {
        length = 2;
        least = 0x80;
        code &= 0x1F;
    } else if (code >= 0xE0 && code < 0xF0) {
        length = 3;
        least = 0x800;
        code &= 0x0F;
    } else if (code >= 0xF0 && code < 0xF5) {
        length = 4;
        least = 0x10000;
        code &= 0x07;
    } else if (code >= 0x80) {
        length = 0;  // not the start of a character
    }
    bool valid = length > 0 && count >= length;
    for (size_t k = 1; valid && k < length; ++k) {
        valid = (p[k] & 0xC0) == 0x80;
        code = code << 6 | (p[k] & 0x3Fu);
    }
    valid = valid && code >= least && code <= 0x10FFFF && (code < 0xD800 || code >= 0xE000);
    if (!valid) {
        code = kEscapeBase + p[0];
        length = 1;
    }
    if (wide != nullptr)
        *wide = wchar_t(code);
    return code == 0 ? 0 : length;
}

extern "C" size_t d88_archive_wcrtomb(char* bytes, wchar_t wide, mbstate_t*)
{
    if (bytes == nullptr)
        return 1;
    const auto code = uint32_t(wide);
    auto* out = reinterpret_cast<unsigned char*>(bytes);
    if (code >= kEscapeBase + 0x80 && code <= kEscapeBase + 0xFF) {
        out[0] = uint8_t(code - kEscapeBase);
        return 1;
    }
    if (code < 0x80) {
        out[0] = uint8_t(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = uint8_t(0xC0 | code >> 6);
        out[1] = uint8_t(0x80 | (code & 0x3F));
        return 2;
    }
    if ((code >= 0xD800 && code < 0xE000) || code > 0x10FFFF)
        return size_t(-1);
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

extern "C" char* d88_archive_nl_langinfo(nl_item item)
{
    static char utf8[] = "UTF-8";
    return item == CODESET ? utf8 : nl_langinfo(item);
}
