// How the tool was started, and what it does differently when that was from Explorer (images
// dropped on the program, or the program double-clicked, in a console window of its own that
// closes when it ends): the decision, over facts the platform gathers, then the folder the files go
// to, the closing lines and the wait for a key.
#pragma once

#include <cstddef>

#include "platform/platform.h"

struct ParsedCommandLine;
struct Run;

// What the command line holds, as far as the start matters.
enum class ArgumentShape {
    None,        // no argument at all: the program was opened (double-clicked)
    ImagesOnly,  // images and no option: files dropped on the program
    WithOption,  // an option the user chose (in a shortcut's command line, say), "--" included
};

// `argc` counts argv[0]; `command` is what parseCommandLine made of the arguments.
ArgumentShape argumentShape(int argc, const ParsedCommandLine& command);

enum class StartMode {
    Console,        // a console, a script, a pipe: the run as always, no word more, no wait
    Dropped,        // images dropped on it: their folder, the closing lines, a wait for a key
    Opened,         // double-clicked: what the tool does and how to use it, a wait for a key
    ChosenOptions,  // options given: the run as in a console, then a wait for a key
};

struct StartDecision {
    StartMode mode = StartMode::Console;
    // For Dropped: the files go to the folder d88extract on the Desktop, not the first image's
    // folder, which is the temporary folder's (Windows removes what Explorer unpacks there).
    bool toDesktop = false;
};

// Started from Explorer: a console of its own, Explorer as the parent, and standard input and
// output that console. Any fact missing (a console shared with a shell, another parent, a
// redirection) is a start like any other.
bool startedFromExplorer(const platform::StartFacts& facts);

// The one answer for each case. `firstImageInTemporaryFolder` is looked at for a drop alone.
StartDecision decideStart(const platform::StartFacts& facts, ArgumentShape shape, bool firstImageInTemporaryFolder);

// Whether `path` names something inside `folder` (below it at any depth, not the folder itself).
// Both are full paths; '/' and '\' are one separator and letters match whatever their case, as
// Windows compares names.
bool isInsideFolder(const char* path, const char* folder);

// The folder part of the full path `path` into `out`: everything before its last separator, with
// the separator kept for a root ("C:\", "/"). False when `path` has no separator or it does not fit.
bool folderOf(const char* path, char* out, size_t capacity);

// How the process was started (all false: as in a console) and the folders that images dropped on
// it may go to (null: not known). The process's run gets them from the platform (gatherStartup);
// a test gives its own.
struct Startup {
    platform::StartFacts facts;
    const char* temporaryFolder = nullptr;
    const char* desktopFolder = nullptr;
};

// Where the folders of a Startup are kept: the process's run holds one.
struct StartupFolders {
    char temporary[platform::kMaxPath];
    char desktop[platform::kMaxPath];
};

// The platform's facts into `startup`; the folders are looked up only when started from Explorer,
// into `folders`, which `startup` then points into.
void gatherStartup(Startup& startup, StartupFolders& folders);

// Decides how the run goes, once its command line is parsed; for a drop, sets the run's output
// directory to the folder the files go to (run.dropFolder).
StartMode prepareStart(Run& run, int argc, const ParsedCommandLine& command);

// The run's last words for `mode`: for a drop, whose verdict has said what came of it and where
// the files are, a blank line; then, from Explorer, the line that asks for a key, with
// run.waitsForKey set for whoever ends the process.
void finishStart(Run& run, StartMode mode);
