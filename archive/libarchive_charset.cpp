// The character sets libarchive works in (see libarchive_charset.h): on every target UTF-8 that
// keeps every other byte as a wide character of its own, and names in a stated code page
// converted by the table of text/, or kept. Each system's half is in libarchive_charset_posix.cpp
// or libarchive_charset_windows.cpp.
#include "archive/libarchive_charset.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "text/shift_jis.h"

namespace {

// Bytes that are not part of UTF-8 become U+DC80..U+DCFF, which no UTF-8 text holds.
constexpr uint32_t kEscapeBase = 0xDC00;

// One name of a character set, compared without case, '-' and '_'.
bool sameName(const char* given, const char* known)
{
    for (;;) {
        while (*given == '-' || *given == '_')
            ++given;
        while (*known == '-' || *known == '_')
            ++known;
        const char a = *given >= 'a' && *given <= 'z' ? char(*given - 'a' + 'A') : *given;
        if (a != *known)
            return false;
        if (a == '\0')
            return true;
        ++given;
        ++known;
    }
}

}  // namespace

sjis::Character kept_utf8::decode(const uint8_t* bytes, size_t count)
{
    const sjis::Character character = sjis::decodeUtf8(bytes, count);
    if (character.code == sjis::kNoCharacter || (character.code >= 0xD800 && character.code < 0xE000))
        return {kEscapeBase + bytes[0], 1};
    return character;
}

size_t kept_utf8::encode(uint32_t code, uint8_t* bytes)
{
    if (code >= kEscapeBase + 0x80 && code <= kEscapeBase + 0xFF) {
        bytes[0] = uint8_t(code - kEscapeBase);
        return 1;
    }
    if ((code >= 0xD800 && code < 0xE000) || code > 0x10FFFF)
        return 0;
    return sjis::toUtf8(code, bytes);
}

// The converters: nothing is allocated, each is one of these three.
struct d88_iconv_converter {
    enum Kind { ShiftJis, Utf8, Stored } kind;  // cppcheck-suppress unusedStructMember
};

namespace {

d88_iconv_converter shiftJisToUtf8{d88_iconv_converter::ShiftJis};
d88_iconv_converter utf8AsItIs{d88_iconv_converter::Utf8};
d88_iconv_converter storedBytes{d88_iconv_converter::Stored};

// Every character of `bytes` is one of CP932.
bool isShiftJis(const uint8_t* bytes, size_t length)
{
    for (size_t at = 0; at < length;) {
        const sjis::Character character = sjis::decode(bytes + at, length - at);
        if (character.code == sjis::kNoCharacter)
            return false;
        at += size_t(character.length);
    }
    return true;
}

}  // namespace

extern "C" d88_iconv_t d88_iconv_open(const char* to, const char* from)
{
    if (to == nullptr || from == nullptr || (!sameName(to, "UTF8") && *to != '\0')) {
        errno = EINVAL;
        return reinterpret_cast<d88_iconv_t>(intptr_t(-1));  // NOLINT(performance-no-int-to-ptr): iconv's failure value
    }
    static const char* const shiftJisNames[] = {"CP932", "SJIS", "SHIFTJIS", "MSKANJI", "WINDOWS31J"};
    if (std::any_of(std::begin(shiftJisNames), std::end(shiftJisNames), [from](const char* name) { return sameName(from, name); }))
        return &shiftJisToUtf8;
    return sameName(from, "UTF8") ? &utf8AsItIs : &storedBytes;
}

extern "C" size_t d88_iconv(d88_iconv_t converter, char** in, size_t* inLeft, char** out, size_t* outLeft)
{
    if (in == nullptr || *in == nullptr || inLeft == nullptr)
        return 0;  // no state to reset or flush
    auto* bytes = reinterpret_cast<const uint8_t*>(*in);
    // The name is converted only when all of it is CP932: one that is not is kept whole, never
    // half converted.
    if (converter->kind == d88_iconv_converter::ShiftJis && isShiftJis(bytes, *inLeft)) {
        while (*inLeft > 0) {
            const sjis::Character character = sjis::decode(bytes, *inLeft);
            uint8_t encoded[4];
            const size_t count = sjis::toUtf8(character.code, encoded);
            if (count > *outLeft) {
                errno = E2BIG;
                return size_t(-1);
            }
            std::memcpy(*out, encoded, count);
            *out += count;
            *outLeft -= count;
            bytes += character.length;
            *in += character.length;
            *inLeft -= size_t(character.length);
        }
        return 0;
    }
    const size_t count = *inLeft < *outLeft ? *inLeft : *outLeft;
    std::memcpy(*out, *in, count);
    *out += count;
    *outLeft -= count;
    *in += count;
    *inLeft -= count;
    if (*inLeft > 0) {
        errno = E2BIG;
        return size_t(-1);
    }
    return 0;
}

extern "C" int d88_iconv_close(d88_iconv_t)
{
    return 0;
}
