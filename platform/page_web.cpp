// What the browser page gives the tool and takes from it: the progress, handed to the worker's
// d88Progress when it has one, and the language the page shows, which its tool speaks too.
#include <emscripten.h>

#include "platform/common.h"
#include "platform/platform.h"

// clang-format off
EM_JS(void, d88NoteProgress, (double filesRead, double filesFound, double bytesRead, const char* name), {
    if (typeof Module.d88Progress === "function")
        Module.d88Progress(filesRead, filesFound, bytesRead, UTF8ToString(name));
});
EM_JS(int, d88PageLanguage, (), {
    if (typeof Module.d88Language !== "string")
        return -1;
    return Module.d88Language.toLowerCase().startsWith("ja") ? 1 : 0;
});
// clang-format on

namespace platform {

void noteProgress(int64_t filesRead, int64_t filesFound, int64_t bytesRead, const char* name)
{
    d88NoteProgress(double(filesRead), double(filesFound), double(bytesRead), name);
}

int pageLanguage()
{
    return d88PageLanguage();
}

}  // namespace platform
