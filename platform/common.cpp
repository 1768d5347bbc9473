// What the POSIX and the Windows implementations of platform.h share.
#include "platform/common.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace platform {

namespace {

// Follows the whole path, so the temporary lies in the target's own directory and renaming it
// stays within one directory.
constexpr char kTemporarySuffix[] = ".d88extract-";

}  // namespace

bool temporaryName(char* out, size_t capacity, const char* path, long processId, int attempt)
{
    const int length = attempt == 0
                           ? std::snprintf(out, capacity, "%s%s%ld.tmp", path, kTemporarySuffix, processId)
                           : std::snprintf(out, capacity, "%s%s%ld-%d.tmp", path, kTemporarySuffix, processId, attempt);
    // snprintf returns the untruncated length without the NUL, so a length equal to `capacity`
    // already means a cut name.
    return length > 0 && size_t(length) < capacity;
}

const char* errorText(int error)
{
    // The text may be overwritten by the next strerror call.
    return std::strerror(error);
}

}  // namespace platform
