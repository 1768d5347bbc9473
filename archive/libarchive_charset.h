/* Included ahead of every libarchive source. On POSIX targets libarchive turns member names into wide characters and back with the C
 * library's mbrtowc and wcrtomb, in the character set nl_langinfo names. The tool stays in the C
 * locale, whose ASCII refuses every byte above 7F: a Shift_JIS name in an LHA archive would fail
 * the whole archive, and a UTF-8 one would become question marks. libarchive gets this set
 * instead: UTF-8, with each byte that is not part of UTF-8 kept as a wide character of its own
 * (U+DC80..U+DCFF), so that any name comes back byte for byte and 7z's UTF-16 names come out as
 * UTF-8. Nothing outside libarchive sees it.
 *
 * On every target, libarchive's conversions from a character set an archive names (LHA's code-page
 * header, its "hdrcharset" option) go through iconv, which is ours: d88_iconv_open takes "UTF-8"
 * as the set to convert to, and from CP932 (or Shift_JIS) converts with the table of text/; from
 * UTF-8 or any other code page it keeps the bytes as they are, as a name with no stated set is
 * kept. It never reports an invalid sequence (libarchive would fail the name, and with it the
 * archive): a name with a byte that is no CP932 character is kept whole as stored, and the tool
 * shows it as it shows any stored name (valid UTF-8, else Shift_JIS with \xNN for what is no
 * character). cmake/libarchive/iconv.h stands in for the system's <iconv.h>. */
#ifndef D88_LIBARCHIVE_CHARSET_H
#define D88_LIBARCHIVE_CHARSET_H

#include <stddef.h>
#ifndef _WIN32
#include <langinfo.h>
#endif
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct d88_iconv_converter* d88_iconv_t;
d88_iconv_t d88_iconv_open(const char* to, const char* from);
size_t d88_iconv(d88_iconv_t converter, char** in, size_t* inLeft, char** out, size_t* outLeft);
int d88_iconv_close(d88_iconv_t converter);

#ifndef _WIN32
size_t d88_archive_mbrtowc(wchar_t* wide, const char* bytes, size_t count, mbstate_t* state);
size_t d88_archive_wcrtomb(char* bytes, wchar_t wide, mbstate_t* state);
char* d88_archive_nl_langinfo(nl_item item);
#endif

#ifdef __cplusplus
}
#else
#define iconv_t d88_iconv_t
#define iconv_open d88_iconv_open
#define iconv d88_iconv
#define iconv_close d88_iconv_close
#ifndef _WIN32
#define mbrtowc d88_archive_mbrtowc
#define wcrtomb d88_archive_wcrtomb
#define nl_langinfo d88_archive_nl_langinfo
#endif
#endif

#endif
