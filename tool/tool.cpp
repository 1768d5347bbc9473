// The entry point: reads the command line and hands each image to extraction or the listing.
#include "tool/tool.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "platform/platform.h"
#include "tool/command_line.h"
#include "tool/extraction.h"
#include "tool/json_writer.h"
#include "tool/listing.h"
#include "tool/messages.h"
#include "tool/report.h"

namespace {

void printUsage(TextOut& err, const char* program)
{
    err.text(kUsageStart);
    err.path(program);
    err.text(kUsageEnd);
}

// With several images, each image's messages follow a line naming it.
void headImage(Run& run, const Settings& settings, int index)
{
    if (settings.imageCount > 1) {
        run.out.path(settings.images[index]);
        run.out.text(kImageHeadingEnd);
    }
}

int extractImages(Run& run, const Settings& settings)
{
    // With several images the output directory is made once, before the first image is read.
    const bool several = settings.imageCount > 1;
    if (several && !makeOutputDirectory(run))
        return 1;
    int status = 0;
    for (int i = 0; i < settings.imageCount; ++i) {
        headImage(run, settings, i);
        if (extractImage(run, settings.images[i], several) != 0)
            status = 1;
    }
    return status;
}

int listImages(Run& run, const Settings& settings)
{
    int status = 0;
    if (!settings.json) {
        for (int i = 0; i < settings.imageCount; ++i) {
            headImage(run, settings, i);
            surveyImage(run, settings.images[i], run.survey);
            printListing(run, run.survey);
            status |= surveyStatus(run.survey);
        }
        return status;
    }
    JsonWriter json(run.out);
    beginJsonListing(json);
    for (int i = 0; i < settings.imageCount; ++i) {
        surveyImage(run, settings.images[i], run.survey);
        reportSurveyErrors(run, run.survey);
        writeJsonImage(json, run.survey);
        status |= surveyStatus(run.survey);
    }
    endJsonListing(json, status);
    return status;
}

}  // namespace

void Run::restart()
{
    image.close();
    outputDirectory = nullptr;
    std::fill(std::begin(writtenBy), std::end(writtenBy), nullptr);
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
    switch (command.kind) {
    case CommandKind::Help:
        printHelp(run.out);
        return withStreamStatus(run, 0);
    case CommandKind::Version:
        printVersion(run.out);
        return withStreamStatus(run, 0);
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
        return withStreamStatus(run, 1);
    case CommandKind::WrongCount:
        printUsage(run.err, program);
        return withStreamStatus(run, 1);
    case CommandKind::Run:
        break;
    }
    run.outputDirectory = command.settings.outputDirectory;
    const int status = command.settings.list ? listImages(run, command.settings) : extractImages(run, command.settings);
    return withStreamStatus(run, status);
}

int runTool(int argc, char** argv, const char* programName)
{
    // The process's one run, in static storage: no allocation, and the page's repeated calls each
    // start it afresh.
    static Run processRun(stdout, stderr);
    processRun.setStreams(stdout, stderr);
    return runTool(processRun, argc, argv, programName);
}
