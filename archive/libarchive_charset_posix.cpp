// libarchive's character conversions on POSIX targets (libarchive_prelude_posix.h).
#include "archive/libarchive_prelude_posix.h"

#include <cerrno>
#include <cstdint>
#include <type_traits>

// Converts one character per call through kept_utf8 rather than by the locale's rules. The
// mbstate_t goes unused, so no part of a character carries over between calls.
extern "C" size_t d88_archive_mbrtowc(wchar_t* wide, const char* bytes, size_t count, mbstate_t*)
{
    if (bytes == nullptr)
        return 0;
    if (count == 0)
        return size_t(-2);
    const sjis::Character character = kept_utf8::decode(reinterpret_cast<const uint8_t*>(bytes), count);
    if (wide != nullptr)
        *wide = wchar_t(character.code);
    // A null character gives 0 instead of its length, as mbrtowc's callers expect at a string's
    // end.
    return character.code == 0 ? 0 : size_t(character.length);
}

extern "C" size_t d88_archive_wcrtomb(char* bytes, wchar_t wide, mbstate_t*)
{
    if (bytes == nullptr)
        return 1;
    // Without the unsigned step, a negative wchar_t of 16 bits would sign-extend.
    const size_t length = kept_utf8::encode(uint32_t(std::make_unsigned_t<wchar_t>(wide)), reinterpret_cast<uint8_t*>(bytes));
    if (length == 0) {
        errno = EILSEQ;  // libarchive then writes '?' and goes on
        return size_t(-1);
    }
    return length;
}

extern "C" char* d88_archive_nl_langinfo(nl_item item)
{
    static char utf8[] = "UTF-8";
    return item == CODESET ? utf8 : nl_langinfo(item);
}
