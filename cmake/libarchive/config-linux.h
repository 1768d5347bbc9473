/* libarchive's configuration for glibc on Linux (native builds: release, sanitizers, fuzzing).
 * Written for the reading side that cmake/libraries.cmake compiles, in place of what libarchive's
 * own configure would find: the C library's headers and functions, zlib and liblzma (ours), and
 * nothing else: iconv is ours (archive/libarchive_charset.h); no crypto library, no xml, bzip2, zstd
 * or lz4, no system ACLs or extended attributes. archive_platform.h includes it (HAVE_CONFIG_H). */
#ifndef D88_LIBARCHIVE_CONFIG_H
#define D88_LIBARCHIVE_CONFIG_H
/* What libarchive's own configure marks its config.h with. */
#define __LIBARCHIVE_CONFIG_H_INCLUDED 1

#ifndef _GNU_SOURCE
#define _GNU_SOURCE 1
#endif

/* Headers */
#define HAVE_CTYPE_H 1
#define HAVE_ERRNO_H 1
#define HAVE_FCNTL_H 1
#define HAVE_INTTYPES_H 1
#define HAVE_LANGINFO_H 1
#define HAVE_LIMITS_H 1
#define HAVE_LOCALE_H 1
#define HAVE_SIGNAL_H 1
#define HAVE_STDARG_H 1
#define HAVE_STDINT_H 1
#define HAVE_STDLIB_H 1
#define HAVE_STRING_H 1
#define HAVE_STRINGS_H 1
#define HAVE_SYS_CDEFS_H 1
#define HAVE_SYS_IOCTL_H 1
#define HAVE_SYS_PARAM_H 1
#define HAVE_SYS_STAT_H 1
#define HAVE_SYS_TIME_H 1
#define HAVE_SYS_TYPES_H 1
#define HAVE_TIME_H 1
#define HAVE_UNISTD_H 1
#define HAVE_WCHAR_H 1
#define HAVE_WCTYPE_H 1

/* Types and limits */
#define HAVE_INTMAX_T 1
#define HAVE_UINTMAX_T 1
#define HAVE_LONG_LONG_INT 1
#define HAVE_UNSIGNED_LONG_LONG 1
#define HAVE_UNSIGNED_LONG_LONG_INT 1
#define HAVE_WCHAR_T 1
#define HAVE_DECL_INT32_MAX 1
#define HAVE_DECL_INT32_MIN 1
#define HAVE_DECL_INT64_MAX 1
#define HAVE_DECL_INT64_MIN 1
#define HAVE_DECL_INTMAX_MAX 1
#define HAVE_DECL_INTMAX_MIN 1
#define HAVE_DECL_SIZE_MAX 1
#define HAVE_DECL_SSIZE_MAX 1
#define HAVE_DECL_UINT32_MAX 1
#define HAVE_DECL_UINT64_MAX 1
#define HAVE_DECL_UINTMAX_MAX 1
#define SIZEOF_INT 4
#define SIZEOF_LONG 8
#define SIZEOF_WCHAR_T 4
#define HAVE_EILSEQ 1

/* Functions of the C library */
#define HAVE_ARC4RANDOM_BUF 1 /* glibc 2.36 */
#define HAVE_FCNTL 1
#define HAVE_FSTAT 1
#define HAVE_GMTIME_R 1
#define HAVE_LOCALTIME_R 1
#define HAVE_MBRTOWC 1
#define HAVE_MEMMOVE 1
#define HAVE_MEMSET 1
#define HAVE_MKSTEMP 1
#define HAVE_NL_LANGINFO 1
#define HAVE_SETLOCALE 1
#define HAVE_STRCHR 1
#define HAVE_STRDUP 1
#define HAVE_STRERROR 1
#define HAVE_STRRCHR 1
#define HAVE_TIMEGM 1
#define HAVE_TZSET 1
#define HAVE_VPRINTF 1
#define HAVE_WCRTOMB 1
#define HAVE_WCSCMP 1
#define HAVE_WCSCPY 1
#define HAVE_WCSLEN 1
#define HAVE_WCTOMB 1
#define HAVE_WMEMCMP 1
#define HAVE_WMEMCPY 1
#define HAVE_WMEMMOVE 1
#define HAVE_STRUCT_TM_TM_GMTOFF 1

/* The libraries linked: zlib and liblzma, both built beside it */
#define HAVE_ZLIB_H 1
#define HAVE_LIBZ 1
#define HAVE_LZMA_H 1
#define HAVE_LIBLZMA 1

/* iconv: ours, for names in a character set an archive states (archive/libarchive_charset.h maps
 * the calls; cmake/libarchive/iconv.h stands in for the system's header) */
#define HAVE_ICONV 1
#define HAVE_ICONV_H 1
#define ICONV_CONST

#endif
