// The character set libarchive works in on POSIX targets (see libarchive_charset.h): UTF-8 that
// keeps every other byte as a wide character of its own.
#include "libarchive_charset.h"  // beside it: also built with libarchive, outside our include path

#include <cstdint>
#include <type_traits>

#include "text/shift_jis.h"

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
    sjis::Character character = sjis::decodeUtf8(p, count);
    if (character.code == sjis::kNoCharacter || (character.code >= 0xD800 && character.code < 0xE000))
        character = {kEscapeBase + p[0], 1};
    if (wide != nullptr)
        *wide = wchar_t(character.code);
    return character.code == 0 ? 0 : size_t(character.length);
}

extern "C" size_t d88_archive_wcrtomb(char* bytes, wchar_t wide, mbstate_t*)
{
    if (bytes == nullptr)
        return 1;
    const auto code = uint32_t(std::make_unsigned_t<wchar_t>(wide));
    if (code >= kEscapeBase + 0x80 && code <= kEscapeBase + 0xFF) {
        bytes[0] = char(code - kEscapeBase);
        return 1;
    }
    if ((code >= 0xD800 && code < 0xE000) || code > 0x10FFFF)
        return size_t(-1);
    return sjis::toUtf8(code, reinterpret_cast<uint8_t*>(bytes));
}

extern "C" char* d88_archive_nl_langinfo(nl_item item)
{
    static char utf8[] = "UTF-8";
    return item == CODESET ? utf8 : nl_langinfo(item);
}
