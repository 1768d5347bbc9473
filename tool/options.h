// The command line: its options in one table, read by the parser and by the help text alike.
#pragma once

// What a run is asked to do, from the command line; nothing below the entry point looks at argv.
struct Settings {
    const char* imagePath = nullptr;
    const char* outputDirectory = nullptr;  // null: the current directory
    bool list = false;
};

enum class CommandKind {
    Run,            // settings hold exactly one image
    Help,           // -h, --help
    Version,        // --version
    WrongCount,     // no image, or more than one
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

// Options may come before or after the image; "--" ends them; a lone "-" is an image path.
// Short options may be grouped ("-lo DIR") and take their value attached ("-oDIR"); long ones take
// it after "=" or as the next argument.
ParsedCommandLine parseCommandLine(int argc, char** argv);

// The help text, built from the option table.
void printHelp();

// "d88extract 1.0.0" and the licence line.
void printVersion();
