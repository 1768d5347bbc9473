/* Included ahead of every libarchive source on Windows (CMake chooses it): windows.h as libarchive
 * includes it (archive_windows.h, with the version the build defines), and before libarchive's
 * sources; IsValidCodePage, which would hand a code page an archive states to the system's
 * converter, is ours; and the C locale's conversions of archive_string.c, which our patch points
 * here, are in the set libarchive_charset.h describes. */
#ifndef D88_LIBARCHIVE_PRELUDE_WINDOWS_H
#define D88_LIBARCHIVE_PRELUDE_WINDOWS_H

#ifndef NOCRYPT
#define NOCRYPT
#endif
#include <windows.h>

#include "libarchive_charset.h"

#ifdef __cplusplus
extern "C" {
#endif

/* No code page is the system's to convert: each goes through d88_iconv (UTF-16 names, which
 * libarchive converts on its own, excepted). */
int d88_archive_is_valid_code_page(unsigned codePage);
/* The C locale's set in UTF-16: the bytes of up to `count` (to a 0 byte) into wide characters, at
 * most one for each byte; and up to `count` wide characters (to a 0) into bytes, at most 3 for
 * each, where half of a surrogate pair alone becomes '?' and sets *failed (and errno, EILSEQ).
 * Each returns how many it wrote. */
size_t d88_archive_widen(wchar_t* wide, const char* bytes, size_t count);
size_t d88_archive_narrow(char* bytes, const wchar_t* wide, size_t count, int* failed);

#ifdef __cplusplus
}
#else
#define IsValidCodePage(codePage) d88_archive_is_valid_code_page(codePage)
#endif

#endif
