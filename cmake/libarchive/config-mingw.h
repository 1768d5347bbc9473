/* libarchive's configuration for Windows, cross-compiled with MinGW-w64 (64-bit).
 * Written for the reading side that cmake/libraries.cmake compiles, in place of what libarchive's
 * own configure would find: the C library's headers and functions, zlib and liblzma (ours), and
 * nothing else: iconv is ours (archive/libarchive_charset.h); no crypto library, no xml, bzip2, zstd
 * or lz4, no system ACLs or extended attributes. archive_platform.h includes it (HAVE_CONFIG_H). */
#ifndef D88_LIBARCHIVE_CONFIG_H
#define D88_LIBARCHIVE_CONFIG_H
/* What libarchive's own configure marks its config.h with. */
#define __LIBARCHIVE_CONFIG_H_INCLUDED 1

/* Headers */
#define HAVE_DIRECT_H 1
#define HAVE_IO_H 1
#define HAVE_SYS_UTIME_H 1
#define HAVE_WINCRYPT_H 1
#define HAVE_WINDOWS_H 1
#define HAVE_CTYPE_H 1
#define HAVE_ERRNO_H 1
#define HAVE_FCNTL_H 1
#define HAVE_INTTYPES_H 1
#define HAVE_LIMITS_H 1
#define HAVE_LOCALE_H 1
#define HAVE_STDARG_H 1
#define HAVE_STDINT_H 1
#define HAVE_STDLIB_H 1
#define HAVE_STRING_H 1
#define HAVE_SYS_STAT_H 1
#define HAVE_SYS_TIME_H 1
#define HAVE_SYS_TYPES_H 1
#define HAVE_TIME_H 1
#define HAVE_UNISTD_H 1
#define HAVE_WCHAR_H 1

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
#define SIZEOF_LONG 4
#define SIZEOF_WCHAR_T 2
#define HAVE_EILSEQ 1
/* What MinGW-w64's sys/types.h lacks, as libarchive's own configure defines it for Windows */
#define gid_t short
#define id_t short
#define uid_t short
/* The Windows API of Windows 7 and later */
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#ifndef WINVER
#define WINVER 0x0601
#endif

/* Functions of the C library (MinGW-w64's msvcrt) */
#define HAVE__CTIME64_S 1
#define HAVE__FSEEKI64 1
#define HAVE__GET_TIMEZONE 1
#define HAVE__MKGMTIME64 1
#define HAVE_FSTAT 1
#define HAVE_MBRTOWC 1
#define HAVE_MEMMOVE 1
#define HAVE_MEMSET 1
#define HAVE_SETLOCALE 1
#define HAVE_STRCHR 1
#define HAVE_STRDUP 1
#define HAVE_STRERROR 1
#define HAVE_STRRCHR 1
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
