/* The memory of reading an archive: libarchive, zlib and liblzma (compiled with this header
 * included ahead of each source, so that their malloc, calloc, realloc, free and strdup are these)
 * and the member buffer of ArchiveReader all allocate through one counter with one budget. A
 * member at its bound of 256 MiB, a dictionary as large, and 16 MiB for the rest: a request that
 * would take more than that in all is refused (as the system refuses memory it lacks), however
 * small the file that asks, and the reader says why its member failed. */
#ifndef D88_ARCHIVE_MEMORY_H
#define D88_ARCHIVE_MEMORY_H

#include <stddef.h>

#ifdef __cplusplus
#include <cstdint>
extern "C" {
#endif

void* d88_archive_malloc(size_t size);
void* d88_archive_calloc(size_t count, size_t size);
void* d88_archive_realloc(void* block, size_t size);
void d88_archive_free(void* block);
char* d88_archive_strdup(const char* text);

#ifdef __cplusplus
}

namespace archive_memory {

constexpr int64_t kBudget = (int64_t(256) + 256 + 16) << 20;
// A request was refused since forget() (each member starts with forget()).
bool refused();
void forget();

}  // namespace archive_memory
#else
/* The C library's own declarations come first, as the system declares them (on Windows with the
 * version libarchive's configuration asks for, which the build defines for the three libraries):
 * the names below would otherwise rename them. libarchive's Windows header maps strdup onto the C
 * runtime's _strdup, whose copies our free could not release: _strdup is ours too (no other
 * system has it). */
#include <malloc.h>
#include <stdlib.h>
#include <string.h>
#define _strdup d88_archive_strdup
#define malloc d88_archive_malloc
#define calloc d88_archive_calloc
#define realloc d88_archive_realloc
#define free d88_archive_free
#define strdup d88_archive_strdup
#endif

#endif
