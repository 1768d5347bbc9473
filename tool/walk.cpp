// Entry logic: checks the command line, opens the image and hands each disk to the extraction.
#include "tool/walk.h"

#include <cstdio>

#include "tool/extract.h"
#include "tool/messages.h"

D88Image diskImage;

namespace {

// A message that could not reach its stream is a failed run too (for example `> /dev/full`).
int withStreamStatus(int status)
{
    const bool outFailed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    const bool errFailed = std::fflush(stderr) != 0 || std::ferror(stderr) != 0;
    return outFailed || errFailed ? 1 : status;
}

}  // namespace

int runTool(int argc, char** argv)
{
    if (argc != 2) {
        const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "d88extract";
        std::fprintf(stderr, kUsageMessage, program);
        return withStreamStatus(1);
    }
    if (!diskImage.open(argv[1])) {
        std::fputs(kOpenFailedMessage, stderr);
        return withStreamStatus(1);
    }

    const int32_t count = diskImage.diskCount();
    diskImage.setSectorRange(1, 16);
    bool complete = true;
    for (int32_t i = 0; i < count; ++i) {
        diskImage.selectDisk(i);
        complete &= extractDisk();
    }
    return withStreamStatus(complete ? 0 : 1);
}
