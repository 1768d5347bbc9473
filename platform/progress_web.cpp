// Progress for the browser page: handed to the worker's d88Progress, when it has one.
#include <emscripten.h>

#include "platform/platform.h"

// clang-format off
EM_JS(void, d88NoteProgress, (double filesRead, double filesFound, double bytesRead, const char* name), {
    if (typeof Module.d88Progress === "function")
        Module.d88Progress(filesRead, filesFound, bytesRead, UTF8ToString(name));
});
// clang-format on

namespace platform {

void noteProgress(int64_t filesRead, int64_t filesFound, int64_t bytesRead, const char* name)
{
    d88NoteProgress(double(filesRead), double(filesFound), double(bytesRead), name);
}

}  // namespace platform
