// Entry logic: reads the command line, opens the image and hands each disk to the extraction.
#include "tool/walk.h"

#include <cerrno>
#include <cstdio>

#include "platform/platform.h"
#include "tool/extract.h"
#include "tool/messages.h"

// Turns the command line into an exit status. runTool() answers help, version and usage errors
// itself and passes a real run to listImage() or extractImage(). Extraction opens the shared
// diskImage, prepares the output directory, then selects each disk before calling extractDisk(),
// which takes no arguments and so depends on that order. Paths here end in withStreamStatus(), so
// a lost message also changes the result.
D88Image diskImage;

namespace {

int extractImage(const Settings& settings)
{
    if (!diskImage.open(settings.imagePath)) {
        std::fputs(kOpenFailedMessage, stderr);
        return withStreamStatus(1);
    }
    // A null directory means none was asked for: nothing is created, and the null is passed on
    // below.
    if (settings.outputDirectory != nullptr) {
        const int error = platform::makeDirectories(settings.outputDirectory);
        if (error != 0) {
            std::fprintf(stderr, kOutputDirectoryMessage, platform::displayName(settings.outputDirectory),
                         platform::errorText(error));
            return withStreamStatus(1);
        }
    }
    setOutputDirectory(settings.outputDirectory);

    // A read error ends the walk: nothing read after it could be trusted, and no file is written
    // from it. Files written before it were read without one and stay.
    const int32_t count = diskImage.diskCount();
    diskImage.setSectorRange(1, 16);
    bool complete = true;
    for (int32_t i = 0; i < count && diskImage.readError() == 0; ++i) {
        diskImage.selectDisk(i);
        // Selecting a disk can itself raise the read error, so it is tested again before
        // extracting. The &= keeps one incomplete disk from stopping the later ones, yet the
        // status still becomes 1.
        if (diskImage.readError() == 0)
            complete &= extractDisk();
    }
    // Placed after the loop so that an error that kept the loop from running at all is reported
    // too.
    if (reportReadError(settings.imagePath))
        complete = false;
    return withStreamStatus(complete ? 0 : 1);
}

}  // namespace

int withStreamStatus(int status)
{
    // Cleared so that a stale value is not reported: if the flush succeeds but ferror() remembers
    // an earlier failure, errno stays 0 and EIO is used.
    errno = 0;
    const bool outFailed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (outFailed)
        std::fprintf(stderr, kStandardOutputFailedMessage, platform::errorText(errno != 0 ? errno : EIO));
    // Checked last, so a failure to write the message above counts as well.
    const bool errFailed = std::fflush(stderr) != 0 || std::ferror(stderr) != 0;
    return outFailed || errFailed ? 1 : status;
}

bool reportReadError(const char* imagePath)
{
    const int error = diskImage.readError();
    if (error != 0)
        std::fprintf(stderr, kReadFailedMessage, platform::displayName(imagePath), platform::errorText(error));
    return error != 0;
}

int runTool(int argc, char** argv, const char* programName)
{
    const char* program = programName != nullptr ? programName : argc > 0 && argv[0] != nullptr ? argv[0] : nullptr;
    if (program == nullptr)
        program = "d88extract";

    const ParsedCommandLine command = parseCommandLine(argc, argv);
    switch (command.kind) {
    case CommandKind::Help:
        printHelp();
        return withStreamStatus(0);
    case CommandKind::Version:
        printVersion();
        return withStreamStatus(0);
    case CommandKind::OptionError:
        std::fprintf(stderr, kOptionErrorMessage, program, command.problemBefore,
                     platform::displayName(command.option), command.problemAfter);
        std::fprintf(stderr, kUsageMessage, program);
        std::fprintf(stderr, kHelpHint, program);
        return withStreamStatus(1);
    case CommandKind::WrongCount:
        std::fprintf(stderr, kUsageMessage, program);
        return withStreamStatus(1);
    case CommandKind::Run:
        break;
    }
    return command.settings.list ? listImage(command.settings) : extractImage(command.settings);
}
