/* Included ahead of every libarchive source. libarchive turns member names into wide characters and
 * back in the character set of the locale, which the tool leaves at C. On POSIX targets that is
 * ASCII, whose mbrtowc refuses every byte above 7F: a Shift_JIS name in an LHA archive would fail
 * the whole archive, and a UTF-8 one would become question marks. On Windows libarchive takes the C
 * locale for one byte a character (U+0000..U+00FF) both ways: a stored name and a name of Latin-1
 * letters (a UTF-16 name, say) become the same wide characters, and the letters came back as bytes
 * that were then read as Shift_JIS. libarchive gets one set on every target instead: UTF-8, with
 * each byte that is not part of UTF-8 kept as a wide character of its own (U+DC80..U+DCFF), so
 * that a stored name comes back byte for byte and a name it holds as characters (UTF-16, a stated
 * code page) comes out as UTF-8. On POSIX targets through its mbrtowc, wcrtomb and nl_langinfo,
 * declared in libarchive_prelude_posix.h; on Windows through the C locale's conversions of
 * archive_string.c, which our patch points at d88_archive_widen and d88_archive_narrow (and to which
 * it hands what iconv gave, in place of the system's UTF-8), declared in libarchive_prelude_windows.h.
 * CMake force-includes the prelude of the target's system ahead of every libarchive source, and it
 * includes this header, which holds what every system shares. Nothing outside libarchive sees it.
 *
 * On every target, libarchive's conversions from a character set an archive names (LHA's code-page
 * header, its "hdrcharset" option) go through iconv, which is ours, also on Windows (where
 * libarchive would ask the system's code pages, which drop what is no character): it converts to
 * UTF-8 (on Windows libarchive asks for "", the C locale's set, and then for UTF-8), from CP932 (or
 * Shift_JIS) with the table of text/; UTF-8 stays as it is; any other code page keeps the bytes as
 * stored, as a name with no stated set is kept. It never reports an invalid sequence (libarchive would fail the name, and with it the
 * archive): a name with a byte that is no CP932 character is kept whole as stored, and the tool
 * shows it as it shows any stored name (valid UTF-8, else Shift_JIS with \xNN for what is no
 * character). cmake/libarchive/iconv.h stands in for the system's <iconv.h>. */
#ifndef D88_LIBARCHIVE_CHARSET_H
#define D88_LIBARCHIVE_CHARSET_H

#include <stddef.h>
#include <stdlib.h>
/* libarchive converts a wide name back to bytes one character at a time, and leaves MB_CUR_MAX + 1
 * bytes free before each. The tool stays in the C locale, whose MB_CUR_MAX is 1, but the converters
 * libarchive gets here write up to 4 bytes a character (UTF-8): its sources see their real maximum. */
#undef MB_CUR_MAX
#define MB_CUR_MAX ((size_t)4)
#include <wchar.h>

#ifdef __cplusplus
#include <cstdint>

#include "text/shift_jis.h"

extern "C" {
#endif

typedef struct d88_iconv_converter* d88_iconv_t;
d88_iconv_t d88_iconv_open(const char* to, const char* from);
size_t d88_iconv(d88_iconv_t converter, char** in, size_t* inLeft, char** out, size_t* outLeft);
int d88_iconv_close(d88_iconv_t converter);

#ifdef __cplusplus
}

// The set libarchive works in, for each system's half: the character that begins `bytes` (`count`
// of them), UTF-8 or its first byte kept as U+DC80..U+DCFF; and a wide character's bytes (up to
// 4), or 0 when it is half of a surrogate pair, which UTF-8 cannot hold, or none.
namespace kept_utf8 {
sjis::Character decode(const uint8_t* bytes, size_t count);
size_t encode(uint32_t code, uint8_t* bytes);
}  // namespace kept_utf8
#else
#define iconv_t d88_iconv_t
#define iconv_open d88_iconv_open
#define iconv d88_iconv
#define iconv_close d88_iconv_close
#endif

#endif
