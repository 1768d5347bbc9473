// The entry point: reads the command line and joins the job to the words of what was asked for.
#include "cli/tool.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "cli/command_line.h"
#include "cli/start.h"
#include "platform/platform.h"
#include "report/extraction_text.h"
#include "report/listing.h"
#include "report/messages.h"
#include "report/report.h"

namespace {

bool noColorSet()
{
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && *value != '\0';
}

void printUsage(TextOut& err, const char* program)
{
    err.text(kUsageStart);
    err.name(program, NameSource::Given);
    err.text(kUsageEnd);
}

// A listing's words, apart: their objects never sit in the frame of an extraction.
__attribute__((noinline)) int listAsText(Run& run, const Settings& settings, bool several)
{
    TextListing listing(run.out, run.err, several, settings.map);
    return listImages(run.job, settings.images, settings.imageCount, listing);
}

__attribute__((noinline)) int listAsJson(Run& run, const Settings& settings)
{
    JsonListing listing(run.out, run.err, settings.map);
    return listImages(run.job, settings.images, settings.imageCount, listing);
}

// The job with the words the settings ask for.
int runImages(Run& run, const Settings& settings, StartMode mode)
{
    const bool several = settings.imageCount > 1;
    if (settings.json) {
        return listAsJson(run, settings);
    }
    if (settings.list) {
        return listAsText(run, settings, several);
    }
    // Dropped on the program, the window's last lines are the verdict's.
    ExtractionText lines(run.out, run.err, several, mode == StartMode::Dropped);
    return extractImages(run.job, settings.images, settings.imageCount, lines);
}

}  // namespace

int runTool(Run& run, int argc, char** argv, const char* programName)
{
    run.restart();
    const char* program = programName != nullptr ? programName : argc > 0 && argv[0] != nullptr ? argv[0] : nullptr;
    if (program == nullptr)
        program = "d88extract";

    // The tool's own words in the language the user reads, from the option errors on.
    setLanguage(platform::readsJapanese() ? Language::Japanese : Language::English);
    const ParsedCommandLine command = parseCommandLine(argc, argv);
    // Each stream's encoding, chosen once, before anything is written.
    const EncodingChoice encoding = command.settings.encoding;
    // Colour on a terminal or console unless NO_COLOR is set and not empty; --color=always wins,
    // and a file or a pipe gets it only then.
    const ColorChoice color = command.settings.color;
    for (TextOut* stream : {&run.out, &run.err}) {
        const platform::StreamKind kind = platform::streamKind(stream->stream());
        const bool onScreen = kind != platform::StreamKind::Other;
        stream->reset(stream->stream(), chooseEncoding(encoding, kind), onScreen);
        if (color == ColorChoice::Always || (color == ColorChoice::Auto && onScreen && !noColorSet()))
            stream->setColour(platform::enableColour(stream->stream()));
    }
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
        run.err.name(program, NameSource::Given);
        run.err.text(kOptionErrorSeparator);
        run.err.text(command.problemBefore);
        run.err.name(command.option, NameSource::Given);
        run.err.text(command.problemAfter);
        run.err.text("\n");
        printUsage(run.err, program);
        run.err.text(words(Message::HelpHintStart));
        run.err.name(program, NameSource::Given);
        run.err.text(words(Message::HelpHintEnd));
        status = 1;
        break;
    case CommandKind::WrongCount:
        // Double-clicked: what the tool is for, in place of a usage line that nobody asked for.
        if (mode == StartMode::Opened) {
            run.out.text(words(Message::OpenedText));
            break;
        }
        printUsage(run.err, program);
        // A person at a terminal learns where the rest is; a script reads the line as it always was.
        if (run.err.onScreen()) {
            run.err.text(words(Message::HelpHintStart));
            run.err.name(program, NameSource::Given);
            run.err.text(words(Message::HelpHintEnd));
        }
        status = 1;
        break;
    case CommandKind::Run:
        // A drop has no -o: its folder is set already.
        if (mode != StartMode::Dropped)
            run.job.outputDirectory = command.settings.outputDirectory;
        status = runImages(run, command.settings, mode);
        break;
    }
    finishStart(run, mode);
    return withStreamStatus(run.out, run.err, status);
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
