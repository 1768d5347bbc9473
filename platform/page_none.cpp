// What the browser page gives the tool and takes from it: nothing outside the page, where the
// terminal's progress line is the tool's own and the language is the user's settings'.
#include "platform/common.h"
#include "platform/platform.h"

namespace platform {

void noteProgress(int64_t, int64_t, int64_t, const char*) {}

int pageLanguage()
{
    return -1;
}

}  // namespace platform
