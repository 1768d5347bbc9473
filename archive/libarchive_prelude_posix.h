/* Included ahead of every libarchive source on POSIX targets (CMake chooses it): libarchive's
 * mbrtowc, wcrtomb and nl_langinfo are ours, in the set libarchive_charset.h describes. */
#ifndef D88_LIBARCHIVE_PRELUDE_POSIX_H
#define D88_LIBARCHIVE_PRELUDE_POSIX_H

#include <langinfo.h>

#include "libarchive_charset.h"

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
