// Reporting helpers shared by extraction and the listing.
#include "tool/report.h"

#include <cerrno>
#include <cstdio>

#include "platform/platform.h"
#include "tool/messages.h"
#include "tool/run.h"

int withStreamStatus(Run& run, int status)
{
    errno = 0;
    const bool outFailed = std::fflush(run.out) != 0 || std::ferror(run.out) != 0;
    if (outFailed)
        std::fprintf(run.err, kStandardOutputFailedMessage, platform::errorText(errno != 0 ? errno : EIO));
    const bool errFailed = std::fflush(run.err) != 0 || std::ferror(run.err) != 0;
    return outFailed || errFailed ? 1 : status;
}

bool reportReadError(Run& run, const char* imagePath)
{
    const int error = run.image.readError();
    if (error != 0)
        std::fprintf(run.err, kReadFailedMessage, platform::displayName(imagePath), platform::errorText(error));
    return error != 0;
}

const char* openFailureReason(int error)
{
    return error != 0 ? platform::errorText(error) : "not a regular file";
}

void reportListOpenFailure(Run& run, const char* imagePath, int error)
{
    std::fprintf(run.err, kListOpenFailedMessage, platform::displayName(imagePath), openFailureReason(error));
}
