// The command line: its options in one table, read by the parser and by the help text alike.
#pragma once

#include "report/text_out.h"

// Whether the map and the warnings are coloured: on a terminal or console unless NO_COLOR is set
// (Auto), or whatever the streams are.
enum class ColorChoice { Auto, Always, Never };

// What a run is asked to do, from the command line; nothing below the entry point looks at argv.
struct Settings {
    char** images = nullptr;  // the image arguments, in the order given
    int imageCount = 0;
    const char* outputDirectory = nullptr;  // null: the current directory
    bool list = false;
    bool json = false;  // the listing as JSON; implies list
    bool map = false;   // a map of every disk after its listing; implies list
    ColorChoice color = ColorChoice::Auto;
    EncodingChoice encoding = EncodingChoice::Auto;  // how the messages are written
};

enum class CommandKind {
    Run,            // settings hold one image or more
    Help,           // -h, --help
    Version,        // --version
    WrongCount,     // no image
    OptionError,    // an unknown option, or one without its value: `problem` says which
};

struct ParsedCommandLine {
    CommandKind kind = CommandKind::WrongCount;
    Settings settings;
    // For OptionError: the message is problemBefore + the option as given + problemAfter.
    const char* problemBefore = nullptr;
    const char* option = nullptr;
    const char* problemAfter = nullptr;
};

// Options may come before, between or after the images; "--" ends them; a lone "-" is an image path.
// Short options may be grouped ("-lo DIR") and take their value attached ("-oDIR"); long ones take
// it after "=" or as the next argument. The image arguments are moved to the front of argv, after
// argv[0], in the order given (as getopt does), and `settings.images` points there.
ParsedCommandLine parseCommandLine(int argc, char** argv);

// The help text, built from the option table.
void printHelp(TextOut& out);

// "d88extract 1.1.0" and the licence line.
void printVersion(TextOut& out);
