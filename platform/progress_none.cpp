// Progress for a host: none outside the browser page, where the terminal's line is the tool's own.
#include "platform/platform.h"

namespace platform {

void noteProgress(int64_t, int64_t, int64_t, const char*) {}

}  // namespace platform
