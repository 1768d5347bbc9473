/* Included ahead of every libarchive source on POSIX targets (not Windows, where libarchive uses the
 * system's code pages). libarchive turns member names into wide characters and back with the C
 * library's mbrtowc and wcrtomb, in the character set nl_langinfo names. The tool stays in the C
 * locale, whose ASCII refuses every byte above 7F: a Shift_JIS name in an LHA archive would fail
 * the whole archive, and a UTF-8 one would become question marks. libarchive gets this set
 * instead: UTF-8, with each byte that is not part of UTF-8 kept as a wide character of its own
 * (U+DC80..U+DCFF), so that any name comes back byte for byte and 7z's UTF-16 names come out as
 * UTF-8. Nothing outside libarchive sees it. */
#ifndef D88_LIBARCHIVE_CHARSET_H
#define D88_LIBARCHIVE_CHARSET_H

#include <langinfo.h>
#include <stddef.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

size_t d88_archive_mbrtowc(wchar_t* wide, const char* bytes, size_t count, mbstate_t* state);
size_t d88_archive_wcrtomb(char* bytes, wchar_t wide, mbstate_t* state);
char* d88_archive_nl_langinfo(nl_item item);

#ifdef __cplusplus
}
#else
#define mbrtowc d88_archive_mbrtowc
#define wcrtomb d88_archive_wcrtomb
#define nl_langinfo d88_archive_nl_langinfo
#endif

#endif
