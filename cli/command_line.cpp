// The option table, its parser and the help text drawn from it.
#include "cli/command_line.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "job/catalogue.h"
#include "report/messages.h"
#include "report/version.h"

namespace {

// The loop stops at the end of the shorter string, and the last comparison holds only if both
// ended together: "UTF-8" matches "utf-8", but "utf" does not. The casts to unsigned char matter
// because tolower is undefined for negative values other than EOF, which a byte above 0x7F becomes
// where char is signed.
bool sameIgnoringCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    return *a == *b;
}

enum class OptionId { OutputDirectory, List, Json, Map, Encoding, Color, Help, Version };

struct Option {
    const char* longName;
    const char* valueName;  // null: the option takes no value
    Message help;           // lines after the first are indented under the first
    // Options that take no value hold Message::Count here as a filler; it is not read, since only
    // valueFromNext uses this field and it is called just for options with a valueName.
    Message needs;          // for an option with a value given none: what it needs
    OptionId id;
    char shortName;         // 0: none
};

// printHelp lists the options in this order. A new option also needs its case in Parser::apply.
constexpr Option kOptions[] = {
    {"output-dir", "DIR", Message::HelpOutputDirectory, Message::NeedsDirectory, OptionId::OutputDirectory, 'o'},
    {"list", nullptr, Message::HelpList, Message::Count, OptionId::List, 'l'},
    {"json", nullptr, Message::HelpJson, Message::Count, OptionId::Json, 'j'},
    {"map", nullptr, Message::HelpMap, Message::Count, OptionId::Map, 'm'},
    {"encoding", "ENC", Message::HelpEncoding, Message::NeedsEncoding, OptionId::Encoding, 0},
    {"color", "WHEN", Message::HelpColor, Message::NeedsColor, OptionId::Color, 0},
    {"help", nullptr, Message::HelpHelp, Message::Count, OptionId::Help, 'h'},
    {"version", nullptr, Message::HelpVersion, Message::Count, OptionId::Version, 0},
};

// The files, from the catalogue: each name after a space, between the help's words for them.
constexpr char kHelpFileName[] = " %s";

// Must equal the run of spaces that printHelp puts before continuation lines, or they fall out of
// line with the first. The widest entry, "  -o, --output-dir DIR", takes 22 columns; one of 24 or
// more would touch its help text.
constexpr int kHelpColumn = 24;

// An option error's words before and after the option or value as given.
struct Problem {
    Message before;
    Message after;
};
constexpr Problem kUnknownOption = {Message::UnknownOptionBefore, Message::UnknownOptionAfter};
constexpr Problem kUnknownEncoding = {Message::UnknownEncodingBefore, Message::UnknownEncodingAfter};
constexpr Problem kUnwantedValue = {Message::UnwantedValueBefore, Message::UnwantedValueAfter};
constexpr Problem kUnknownColor = {Message::UnknownColorBefore, Message::UnknownColorAfter};

// A choice given by one of its names, in any case: the entry of `names` whose text it is.
template <typename Choice>
struct Named {
    const char* text;
    Choice choice;
};
// Writes `choice` only on a match, so after an unknown name the setting keeps its earlier value.
// The array's length is deduced from the reference, so the name tables need no end marker.
template <typename Choice, size_t count>
bool findNamed(const Named<Choice> (&names)[count], const char* name, Choice& choice)
{
    const Named<Choice>* found = std::find_if(std::begin(names), std::end(names),
                                              [&](const Named<Choice>& known) { return sameIgnoringCase(known.text, name); });
    if (found == std::end(names))
        return false;
    choice = found->choice;
    return true;
}

// "auto", "always" or "never", with "tty", "yes" and "no" as well.
constexpr Named<ColorChoice> kColorNames[] = {{"auto", ColorChoice::Auto},  {"always", ColorChoice::Always},
                                              {"never", ColorChoice::Never}, {"yes", ColorChoice::Always},
                                              {"no", ColorChoice::Never},    {"tty", ColorChoice::Auto}};

// "auto", "shift_jis" or "utf-8", with "sjis", "cp932" and "utf8" as well.
constexpr Named<EncodingChoice> kEncodingNames[] = {
    {"auto", EncodingChoice::Auto},         {"shift_jis", EncodingChoice::ShiftJis},
    {"shift-jis", EncodingChoice::ShiftJis}, {"sjis", EncodingChoice::ShiftJis},
    {"cp932", EncodingChoice::ShiftJis},     {"utf-8", EncodingChoice::Utf8},
    {"utf8", EncodingChoice::Utf8},
};

// Takes a length because the name may run on into "=value": for "--color=never" it compares 5
// characters. Checking the table name's length as well rules out abbreviations such as "--col".
// Case matters here, unlike in the values.
const Option* findLong(const char* name, size_t length)
{
    const Option* found = std::find_if(std::begin(kOptions), std::end(kOptions), [&](const Option& option) {
        return std::strlen(option.longName) == length && std::strncmp(option.longName, name, length) == 0;
    });
    return found != std::end(kOptions) ? found : nullptr;
}

const Option* findShort(char name)
{
    const Option* found = std::find_if(std::begin(kOptions), std::end(kOptions),
                                       [&](const Option& option) { return option.shortName != 0 && option.shortName == name; });
    return found != std::end(kOptions) ? found : nullptr;
}

// Gathers the state of one pass over argv. Help and version are only noted as flags, so that the
// result's kind can be settled after the whole line is read, whatever the order of the options.
struct Parser {
    ParsedCommandLine result;
    int positionals = 0;
    bool help = false;
    bool version = false;

    void fail(const Problem& problem, const char* option)
    {
        if (result.kind == CommandKind::OptionError)
            return;  // the first problem is the one reported
        result.kind = CommandKind::OptionError;
        result.problemBefore = words(problem.before);
        result.option = option;
        result.problemAfter = words(problem.after);
    }

    // `value` is null for options without a valueName, so only the cases of options that have one
    // may read it. A repeated option overwrites the earlier setting, so the last one given wins.
    void apply(const Option& option, const char* value)
    {
        switch (option.id) {
        case OptionId::OutputDirectory:
            result.settings.outputDirectory = value;
            break;
        case OptionId::List:
            result.settings.list = true;
            break;
        case OptionId::Json:
            result.settings.json = true;
            // JSON output and the map are forms of the listing, so each turns it on without
            // needing --list too.
            result.settings.list = true;
            break;
        case OptionId::Map:
            result.settings.map = true;
            result.settings.list = true;
            break;
        case OptionId::Color:
            // The problem names the value as given, not the option it belongs to.
            if (!findNamed(kColorNames, value, result.settings.color))
                fail(kUnknownColor, value);
            break;
        case OptionId::Encoding:
            if (!findNamed(kEncodingNames, value, result.settings.encoding))
                fail(kUnknownEncoding, value);
            break;
        case OptionId::Help:
            help = true;
            break;
        case OptionId::Version:
            version = true;
            break;
        }
    }

    // Moves the image argument to the front of argv: every slot up to `at` has been read already.
    void positional(char** argv, int at)
    {
        // The target slot is never past `at`, as each earlier image used up a slot of its own.
        // With "-l a.d88 -o out b.d88", a.d88 moves from slot 2 to 1 and b.d88 from 5 to 2, in
        // order. Only pointers in argv are overwritten, so an option value already taken from it
        // still points to its text.
        argv[1 + positionals++] = argv[at];
    }

    // "--name", "--name=value" or "--name value"; returns the arguments it used up.
    int longOption(char** argv, int at, int argc)
    {
        const char* text = argv[at] + 2;
        const char* equals = std::strchr(text, '=');
        const Option* option = findLong(text, equals != nullptr ? size_t(equals - text) : std::strlen(text));
        if (option == nullptr) {
            fail(kUnknownOption, argv[at]);
            return 1;
        }
        if (option->valueName == nullptr) {
            if (equals != nullptr) {
                fail(kUnwantedValue, argv[at]);
            } else {
                apply(*option, nullptr);
            }
            return 1;
        }
        if (equals != nullptr) {
            // Nothing after the equals sign still counts as a value: "--output-dir=" passes an
            // empty string.
            apply(*option, equals + 1);
            return 1;
        }
        return valueFromNext(*option, argv, at, argc);
    }

    // "-l", "-lo DIR", "-oDIR"; returns the arguments it used up.
    int shortOptions(char** argv, int at, int argc)
    {
        // Letters are applied from left to right until one takes a value, which ends the group.
        // "-lo DIR" sets the listing, then takes DIR from the next argument; "-ol" instead means
        // the output directory "l".
        for (const char* letter = argv[at] + 1; *letter != '\0'; ++letter) {
            const Option* option = findShort(*letter);
            if (option == nullptr) {
                // Letters before the unknown one have already been applied; the rest are skipped,
                // and the whole group is reported.
                fail(kUnknownOption, argv[at]);
                return 1;
            }
            if (option->valueName == nullptr) {
                apply(*option, nullptr);
                continue;
            }
            if (letter[1] != '\0') {
                apply(*option, letter + 1);
                return 1;
            }
            return valueFromNext(*option, argv, at, argc);
        }
        return 1;
    }

    // The value of the option at `at` is the next argument; returns the arguments used up.
    int valueFromNext(const Option& option, char** argv, int at, int argc)
    {
        if (at + 1 >= argc) {
            fail({Message::NeedsValueBefore, option.needs}, argv[at]);
            return 1;
        }
        // The next argument is taken as it stands, even if it starts with a dash: "-o -l" names a
        // directory "-l". Returning 2 keeps the main loop from reading it again.
        apply(option, argv[at + 1]);
        return 2;
    }
};

}  // namespace

// Reorders argv in place: the images end up from argv[1] on, and the slots after them hold
// leftovers. Parsing goes on after a problem, but the first one decides the result.
ParsedCommandLine parseCommandLine(int argc, char** argv)
{
    Parser parser;
    bool optionsEnded = false;
    for (int at = 1; at < argc;) {
        if (argv[at] == nullptr)
            argv[at] = const_cast<char*>("");
        const char* argument = argv[at];
        // A lone "-" and an empty argument count as images, as does everything after "--", so an
        // image whose name starts with a dash can be given there.
        if (optionsEnded || argument[0] != '-' || argument[1] == '\0') {
            parser.positional(argv, at);
            ++at;
        } else if (std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
            ++at;
        } else if (argument[1] == '-') {
            at += parser.longOption(argv, at, argc);
        } else {
            at += parser.shortOptions(argv, at, argc);
        }
    }

    ParsedCommandLine& result = parser.result;
    // An option error outranks help and version, and returns before the images are set.
    if (result.kind == CommandKind::OptionError)
        return result;
    // Help outranks version, and both are accepted without an image.
    if (parser.help) {
        result.kind = CommandKind::Help;
    } else if (parser.version) {
        result.kind = CommandKind::Version;
    } else {
        result.kind = parser.positionals >= 1 ? CommandKind::Run : CommandKind::WrongCount;
    }
    result.settings.images = argv + 1;
    result.settings.imageCount = parser.positionals;
    return result;
}

void printHelp(TextOut& out)
{
    out.text(words(Message::HelpIntroduction));
    for (const Option& option : kOptions) {
        char names[64];
        if (option.shortName != 0) {
            std::snprintf(names, sizeof names, "  -%c, --%s%s%s", option.shortName, option.longName,
                          option.valueName != nullptr ? " " : "", option.valueName != nullptr ? option.valueName : "");
        } else {
            std::snprintf(names, sizeof names, "      --%s%s%s", option.longName, option.valueName != nullptr ? "=" : "",
                          option.valueName != nullptr ? option.valueName : "");
        }
        out.print("%-*s", kHelpColumn, names);
        const char* help = words(option.help);
        // Prints the text line by line, indenting all but the first. Stepping over the newline
        // means that one at the very end adds no blank line.
        for (const char* line = help; *line != '\0';) {
            const char* end = std::strchr(line, '\n');
            const int length = end != nullptr ? int(end - line) : int(std::strlen(line));
            out.print("%s%.*s\n", line == help ? "" : "                        ", length, line);
            line += length + (end != nullptr ? 1 : 0);
        }
    }
    out.text(words(Message::HelpEndOfOptions));
    out.text(words(Message::HelpFilesStart));
    for (const ExtractEntry& file : filesOf(DiskKind::Program))
        out.print(kHelpFileName, file.name);
    out.text(words(Message::HelpProgramFilesEnd));
    for (const ExtractEntry& file : filesOf(DiskKind::Data))
        out.print(kHelpFileName, file.name);
    out.text(words(Message::HelpDataFilesEnd));
    out.text(words(Message::HelpStatus));
}

void printVersion(TextOut& out)
{
    out.print("%s %s\n%s\n", kToolName, kToolVersion, kToolLicence);
}
