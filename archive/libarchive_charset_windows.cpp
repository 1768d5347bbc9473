// libarchive's character conversions on Windows (libarchive_prelude_windows.h).
#include "archive/libarchive_prelude_windows.h"

#include <cerrno>
#include <cstdint>

// Converts strings to UTF-16 and back through kept_utf8, splitting and joining surrogate pairs
// here. Both directions stop at count or at a 0 and write no terminator, so the caller needs the
// returned length.
extern "C" int d88_archive_is_valid_code_page(unsigned)
{
    return 0;
}

extern "C" size_t d88_archive_widen(wchar_t* wide, const char* bytes, size_t count)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes);
    size_t used = 0;
    for (size_t at = 0; at < count && p[at] != 0;) {
        const sjis::Character character = kept_utf8::decode(p + at, count - at);
        if (character.code >= 0x10000) {
            // U+1F600 leaves F600 after the subtraction, which gives D83D and then DE00.
            wide[used++] = wchar_t(0xD800 + ((character.code - 0x10000) >> 10));
            wide[used++] = wchar_t(0xDC00 + ((character.code - 0x10000) & 0x3FF));
        } else {
            wide[used++] = wchar_t(character.code);
        }
        at += size_t(character.length);
    }
    return used;
}

extern "C" size_t d88_archive_narrow(char* bytes, const wchar_t* wide, size_t count, int* failed)
{
    auto* p = reinterpret_cast<uint8_t*>(bytes);
    size_t used = 0;
    for (size_t at = 0; at < count && wide[at] != 0; ++at) {
        uint32_t code = uint16_t(wide[at]);
        // 0 after the last unit, so nothing past count is read and a high half there stays
        // unpaired.
        const uint32_t next = at + 1 < count ? uint16_t(wide[at + 1]) : 0;
        if (code >= 0xD800 && code < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
            ++at;
        }
        const size_t length = kept_utf8::encode(code, p + used);
        if (length == 0) {
            // Counted here, as the length added below is 0. *failed is never cleared, so the
            // caller must zero it first.
            p[used++] = '?';
            *failed = 1;
            errno = EILSEQ;
        }
        used += length;
    }
    return used;
}
