// What the POSIX and the Windows implementations of platform.h (posix.cpp, windows.cpp) share,
// defined in common.cpp, and what each of the platform's files gives the others. For platform/
// only: callers use platform.h.
#pragma once

#include <cstddef>

namespace platform {

// How many names replaceFile tries for a temporary before it gives up.
constexpr int kTemporaryAttempts = 100;

// Writes the name of temporary number `attempt` for `path` into `out`:
// `path` + ".d88extract-<processId>.tmp", or ".d88extract-<processId>-<attempt>.tmp" after the
// first. False when it does not fit in `capacity` bytes.
bool temporaryName(char* out, size_t capacity, const char* path, long processId, int attempt);

// The language the browser page shows (page_web.cpp): 1 Japanese, 0 English, -1 none (outside the
// page, page_none.cpp).
int pageLanguage();
// The user's interface language when no variable of the environment says one: true for Japanese
// (Windows: GetUserDefaultUILanguage; elsewhere never).
bool interfaceJapanese();

}  // namespace platform
