// The entry point: reads the command line and hands each image to extraction or the listing.
#include "tool/tool.h"

#include <cstdio>

#include "platform/platform.h"
#include "tool/command_line.h"
#include "tool/extraction.h"
#include "tool/inputs.h"
#include "tool/json_writer.h"
#include "tool/listing.h"
#include "tool/messages.h"
#include "tool/report.h"
#include "tool/start.h"

namespace {

void printUsage(TextOut& err, const char* program)
{
    err.text(kUsageStart);
    err.path(program);
    err.text(kUsageEnd);
}

// With several images, each argument that is not an archive is headed by a line naming it; an
// archive's members are headed as they are walked.
void headImage(Run& run, const Settings& settings, const ImageName& name)
{
    if (settings.imageCount > 1 && name.member == nullptr) {
        run.out.path(name.path);
        run.out.text(kImageHeadingEnd);
    }
}

// A file that carries an archive's signature but did not read as one was read as a D88 image; when
// no disk of it was recognised either, what failed in the archive is what the user needs to hear.
int reportArchiveFallback(Run& run, const Inputs& inputs, bool recognised)
{
    if (inputs.archiveFailure == nullptr || recognised)
        return 0;
    reportImageProblem(run, ImageName{inputs.name.path, inputs.archiveFailureMember, ArchiveFormat::None}, "read",
                       inputs.archiveFailure);
    return 1;
}

// The events of the inputs that are neither an image nor an open failure, in the listing's and
// extraction's words alike; returns their status.
int reportEvent(Run& run, const Inputs& inputs)
{
    switch (inputs.kind) {
    case Inputs::Kind::NoSuchMember:
        reportImageProblem(run, inputs.name, "open", kNoSuchMemberReason);
        return 1;
    case Inputs::Kind::MemberFailed:
    case Inputs::Kind::ArchiveBroken:
        reportImageProblem(run, inputs.name, "read", inputs.reason);
        return 1;
    case Inputs::Kind::MemberTooLarge:
        reportImageProblem(run, inputs.name, "notRead", kMemberTooLargeReason);
        return 0;
    case Inputs::Kind::ArchiveExhausted:
        reportImageProblem(run, inputs.name, "notRead", kArchiveExhaustedReason);
        return 0;
    case Inputs::Kind::Image:
    case Inputs::Kind::OpenFailed:
        break;
    }
    return 0;
}

int extractImages(Run& run, const Settings& settings)
{
    // With several images the output directory is made once, before the first image is read; with
    // one, once it has opened (or its archive has given a member).
    bool directoryMade = settings.imageCount > 1;
    if (directoryMade && !makeOutputDirectory(run))
        return 1;
    int status = 0;
    Inputs inputs(run, settings);
    while (inputs.next()) {
        const ImageName& name = inputs.name;
        if (inputs.kind == Inputs::Kind::OpenFailed) {
            headImage(run, settings, name);
            run.err.text(kOpenFailedMessage);
            status = 1;
            continue;
        }
        if (!directoryMade && (inputs.kind == Inputs::Kind::Image || inputs.firstOfArchive)) {
            if (!makeOutputDirectory(run))
                return 1;
            directoryMade = true;
        }
        if (inputs.kind != Inputs::Kind::Image) {
            status |= reportEvent(run, inputs);
            continue;
        }
        headImage(run, settings, name);
        // A member is announced only once one of its disks is recognised.
        run.pendingHeading = name.member != nullptr ? &name : nullptr;
        bool recognised = false;
        run.lookPastGaps = settings.imageCount > 1 || name.member != nullptr;
        status |= walkImage(run, name, recognised);
        run.pendingHeading = nullptr;
        status |= reportArchiveFallback(run, inputs, recognised);
    }
    // What the user got: a file that lacks bytes in every image that gave it.
    return status | (run.bestCopyUsed && run.bestCopy.anyFailed() ? 1 : 0);
}

int listImages(Run& run, const Settings& settings)
{
    int status = 0;
    Inputs inputs(run, settings);
    ImageSurvey& survey = run.survey;
    JsonWriter json(run.out);
    if (settings.json)
        beginJsonListing(json);
    while (inputs.next()) {
        const ImageName& name = inputs.name;
        ++run.imageNumber;  // the image's element in the JSON listing's "images", counted from 1
        switch (inputs.kind) {
        case Inputs::Kind::Image:
            run.lookPastGaps = settings.imageCount > 1 || name.member != nullptr;
            surveyImage(run, name, survey);
            surveyArchiveFailure(survey, inputs.archiveFailureFormat, inputs.archiveFailure,
                                 inputs.archiveFailureMember);
            break;
        case Inputs::Kind::OpenFailed:
            surveyOpenFailure(name, inputs.error, survey);
            break;
        case Inputs::Kind::NoSuchMember:
            surveyProblem(name, "open", kNoSuchMemberReason, -1, survey);
            break;
        case Inputs::Kind::MemberFailed:
        case Inputs::Kind::ArchiveBroken:
            surveyProblem(name, "read", inputs.reason, -1, survey);
            break;
        case Inputs::Kind::MemberTooLarge:
            surveyProblem(name, "notRead", kMemberTooLargeReason, inputs.size, survey);
            break;
        case Inputs::Kind::ArchiveExhausted:
            surveyProblem(name, "notRead", kArchiveExhaustedReason, -1, survey);
            break;
        }
        status |= surveyStatus(survey);
        if (settings.json) {
            reportSurveyErrors(run, survey);
            writeJsonImage(json, survey);
        } else {
            // Every member has its line; an archive's own problems are told on standard error alone.
            const bool archiveEvent =
                inputs.kind == Inputs::Kind::ArchiveBroken || inputs.kind == Inputs::Kind::ArchiveExhausted;
            if (name.member != nullptr && inputs.kind != Inputs::Kind::NoSuchMember && !archiveEvent) {
                printImageName(run.out, name);
                run.out.text(kImageHeadingEnd);
            } else if (!archiveEvent) {
                headImage(run, settings, name);
            }
            printListing(run, survey);
        }
        if (inputs.kind == Inputs::Kind::Image)
            status |= reportArchiveFallback(run, inputs, survey.recognised > 0);
    }
    // What the user would get: a file that lacks bytes in every image that gives it.
    status |= run.bestCopyUsed && run.bestCopy.anyFailed() ? 1 : 0;
    if (settings.json) {
        endJsonListing(json, run.bestCopy, status);
    } else {
        printSeveralListing(run);
    }
    return status;
}

}  // namespace

void Run::restart()
{
    image.close();
    archive.close();
    outputDirectory = nullptr;
    imageNumber = 0;
    if (bestCopyUsed)
        bestCopy.clear();
    bestCopyUsed = false;
    fileWritten = false;
    lookPastGaps = false;
    pendingHeading = nullptr;
    waitsForKey = false;
}

int runTool(Run& run, int argc, char** argv, const char* programName)
{
    run.restart();
    const char* program = programName != nullptr ? programName : argc > 0 && argv[0] != nullptr ? argv[0] : nullptr;
    if (program == nullptr)
        program = "d88extract";

    const ParsedCommandLine command = parseCommandLine(argc, argv);
    // Each stream's encoding, chosen once, before anything is written.
    const EncodingChoice encoding = command.settings.encoding;
    run.out.reset(run.out.stream(), chooseEncoding(encoding, run.out.stream()));
    run.err.reset(run.err.stream(), chooseEncoding(encoding, run.err.stream()));
    // From Explorer the window closes when the tool ends: it says where the files went, and waits.
    const StartMode mode = prepareStart(run, argc, command);
    int status = 0;
    switch (command.kind) {
    case CommandKind::Help:
        printHelp(run.out);
        break;
    case CommandKind::Version:
        printVersion(run.out);
        break;
    case CommandKind::OptionError:
        run.err.path(program);
        run.err.text(kOptionErrorSeparator);
        run.err.text(command.problemBefore);
        run.err.path(command.option);
        run.err.text(command.problemAfter);
        run.err.text("\n");
        printUsage(run.err, program);
        run.err.text(kHelpHintStart);
        run.err.path(program);
        run.err.text(kHelpHintEnd);
        status = 1;
        break;
    case CommandKind::WrongCount:
        // Double-clicked: what the tool is for, in place of a usage line that nobody asked for.
        if (mode == StartMode::Opened) {
            run.out.text(kOpenedText);
            break;
        }
        printUsage(run.err, program);
        status = 1;
        break;
    case CommandKind::Run:
        // A drop has no -o: its folder is set already.
        if (mode != StartMode::Dropped)
            run.outputDirectory = command.settings.outputDirectory;
        status = command.settings.list ? listImages(run, command.settings) : extractImages(run, command.settings);
        break;
    }
    finishStart(run, mode, status);
    return withStreamStatus(run, status);
}

namespace {
// The process's one run, in static storage: no allocation, and the page's repeated calls each start
// it afresh. Made before main rather than at the first call, which would need a guard and with it
// the C++ runtime's exception support.
Run processRun(stdout, stderr);
}  // namespace

int runTool(int argc, char** argv, const char* programName)
{
    processRun.setStreams(stdout, stderr);
    gatherStartup(processRun.startup, processRun.startupFolders);
    const int status = runTool(processRun, argc, argv, programName);
    if (processRun.waitsForKey)
        platform::waitForKey();
    return status;
}
