// How the tool was started: the decision over the platform's facts, and what a start from Explorer
// changes (the folder of dropped images' files, the closing lines, the wait for a key).
#include "cli/start.h"

#include <cstdio>
#include <cstring>

#include "cli/command_line.h"
#include "cli/run.h"
#include "report/messages.h"

namespace {

bool isSeparator(char ch)
{
    return ch == '/' || ch == '\\';
}

char folded(char ch)
{
    return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch;
}

// The folder of the files a drop gives on the Desktop.
constexpr char kDesktopFolderName[] = "d88extract";

}  // namespace

ArgumentShape argumentShape(int argc, const ParsedCommandLine& command)
{
    if (argc <= 1)
        return ArgumentShape::None;
    // Every argument an image: nothing was taken as an option, its value or "--".
    if (command.kind == CommandKind::Run && command.settings.imageCount == argc - 1)
        return ArgumentShape::ImagesOnly;
    return ArgumentShape::WithOption;
}

bool startedFromExplorer(const platform::StartFacts& facts)
{
    return facts.consoleOfItsOwn && facts.parentIsExplorer && facts.standardStreamsAreConsole;
}

StartDecision decideStart(const platform::StartFacts& facts, ArgumentShape shape, bool firstImageInTemporaryFolder)
{
    if (!startedFromExplorer(facts))
        return {StartMode::Console, false};
    switch (shape) {
    case ArgumentShape::None:
        return {StartMode::Opened, false};
    case ArgumentShape::ImagesOnly:
        return {StartMode::Dropped, firstImageInTemporaryFolder};
    case ArgumentShape::WithOption:
        break;
    }
    return {StartMode::ChosenOptions, false};
}

bool isInsideFolder(const char* path, const char* folder)
{
    size_t length = std::strlen(folder);
    while (length > 0 && isSeparator(folder[length - 1]))
        --length;
    if (length == 0 && folder[0] == '\0')
        return false;
    for (size_t i = 0; i < length; ++i) {
        const bool same = isSeparator(folder[i]) ? isSeparator(path[i]) : folded(folder[i]) == folded(path[i]);
        if (!same)
            return false;
    }
    // The folder ends there, and a name follows.
    if (!isSeparator(path[length]))
        return false;
    const char* rest = path + length;
    while (isSeparator(*rest))
        ++rest;
    return *rest != '\0';
}

bool folderOf(const char* path, char* out, size_t capacity)
{
    const char* last = nullptr;
    for (const char* at = path; *at != '\0'; ++at) {
        if (isSeparator(*at))
            last = at;
    }
    if (last == nullptr)
        return false;
    size_t length = size_t(last - path);
    // "/image.d88" and "C:\image.d88" are in a root, which keeps its separator: "C:" alone would
    // name the drive's current folder.
    if (length == 0 || (length == 2 && path[1] == ':'))
        ++length;
    if (length >= capacity)
        return false;
    std::memcpy(out, path, length);
    out[length] = '\0';
    return true;
}

void gatherStartup(Startup& startup, StartupFolders& folders)
{
    startup.facts = platform::startFacts();
    startup.temporaryFolder = nullptr;
    startup.desktopFolder = nullptr;
    if (!startedFromExplorer(startup.facts))
        return;
    if (platform::temporaryFolder(folders.temporary, sizeof folders.temporary))
        startup.temporaryFolder = folders.temporary;
    if (platform::desktopFolder(folders.desktop, sizeof folders.desktop))
        startup.desktopFolder = folders.desktop;
}

StartMode prepareStart(Run& run, int argc, const ParsedCommandLine& command)
{
    const Startup& startup = run.startup;
    const ArgumentShape shape = argumentShape(argc, command);
    // In a console nothing more is asked of the system.
    if (!startedFromExplorer(startup.facts))
        return StartMode::Console;

    if (shape != ArgumentShape::ImagesOnly)
        return decideStart(startup.facts, shape, false).mode;

    // The paths Explorer passes are full ones; a shortcut's may not be.
    char image[platform::kMaxPath];
    const char* first = command.settings.images[0];
    const char* imagePath = platform::fullPath(first, image, sizeof image) ? image : first;
    const bool inTemporaryFolder =
        startup.temporaryFolder != nullptr && isInsideFolder(imagePath, startup.temporaryFolder);
    const StartDecision decision = decideStart(startup.facts, shape, inTemporaryFolder);
    if (decision.mode != StartMode::Dropped)
        return decision.mode;

    // Never whatever folder Explorer made the current one.
    const bool onDesktop = decision.toDesktop && startup.desktopFolder != nullptr &&
                           platform::joinPath(startup.desktopFolder, kDesktopFolderName, run.dropFolder, sizeof run.dropFolder);
    if (onDesktop || folderOf(imagePath, run.dropFolder, sizeof run.dropFolder) ||
        platform::fullPath(".", run.dropFolder, sizeof run.dropFolder))
        run.job.outputDirectory = run.dropFolder;
    return decision.mode;
}

void finishStart(Run& run, StartMode mode)
{
    switch (mode) {
    case StartMode::Console:
        return;
    case StartMode::Dropped:
        run.out.text("\n");
        break;
    case StartMode::Opened:
        break;  // its text ends in a blank line
    case StartMode::ChosenOptions:
        run.out.text("\n");
        break;
    }
    run.out.text(words(Message::PressAnyKeyMessage));
    run.waitsForKey = true;
}
