/* Stands in for the system's <iconv.h> in libarchive's sources: its character-set conversions are
 * ours on every target (archive/libarchive_charset.h, included ahead of each source, declares them
 * and maps iconv_t, iconv_open, iconv and iconv_close onto them). */
#ifndef D88_LIBARCHIVE_ICONV_H
#define D88_LIBARCHIVE_ICONV_H
#include "libarchive_charset.h"
#endif
