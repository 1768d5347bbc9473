// The tool's message texts. The Japanese words are Shift_JIS bytes: written as they are to files and
// pipes, and in the terminal's own characters on a screen (TextOut). A path in a message is written
// apart from the texts around it, as TextOut writes paths.
//
// The fixed lines below (the usage line, the open failure, the two recognition lines, "cutting ...")
// and the punctuation around IDs and names are the same in every language. Every other line is the
// tool's own words, in the language the user reads: `words(Message::...)`, from one table per
// language (messages_en.inc, and messages_ja.inc, written in UTF-8 and made Shift_JIS at build
// time), each message with the same printf conversions in each.
#pragma once

#include <cstddef>
#include <cstdint>

enum class Language : uint8_t { English, Japanese };

enum class Message : uint16_t {
#define D88_MESSAGE(id, text) id,
#include "report/messages_en.inc"
#undef D88_MESSAGE
    Count
};

// The language of the run's own words, decided once at start-up (English until then).
void setLanguage(Language language);
Language runLanguage();

// A message in the run's language, or in `language` (the JSON listing's words are English always).
// A message the language's table lacks is the English one.
const char* words(Message message);
const char* words(Message message, Language language);
// The text of `message` in `language`'s own table, or null when it lacks it (for the tests).
const char* tableWords(Message message, Language language);
constexpr size_t kMessageCount = size_t(Message::Count);

// `one` for a count of one, `many` (the next message) otherwise: "sector", "sectors".
inline const char* plural(long count, Message one)
{
    return words(count == 1 ? one : Message(uint16_t(one) + 1));
}

// On a colour terminal, the SGR colours of the tool's own lines: errors, warnings, a run that went
// well, and back. The fixed lines are never coloured.
constexpr char kColourError[] = "31";
constexpr char kColourWarning[] = "33";
constexpr char kColourGood[] = "32";
constexpr char kColourEnd[] = "0";

// Standard error, wrong argument count: this, the program name as invoked, and the end.
constexpr char kUsageStart[] = "Usage: ";
constexpr char kUsageEnd[] = " [d88file]\n";

// Standard error: "the file cannot be opened".
constexpr char kOpenFailedMessage[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5\x82\xAB\x82\xDC"
    "\x82\xB9\x82\xF1.\n";

// Standard output: "Program Disk recognised" and "Data Disk recognised".
constexpr char kProgramDiskMessage[] =
    "Program Disk \x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";
constexpr char kDataDiskMessage[] = "Data Disk \x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";

// Standard output, before each output file is written; %s is the file name.
constexpr char kCuttingMessage[] = "cutting ... %s\n";

// Standard error, option errors: the program name as invoked, ": ", and the problem with the
// option as given ("unknown option '-x'"), then the usage line and this hint, in two pieces around
// the program name.
constexpr char kOptionErrorSeparator[] = ": ";

// Standard error, the last line of an extraction (on a terminal, or from more than one image),
// after kVerdictStart, or after the closing count of a folder and kVerdictAfterCount: what came of
// the run. First the files written ("%ld %s written", then kVerdictTo and the directory) and how
// many are complete; then, each after "; ", what is still wrong and what several dumps gave.
constexpr char kVerdictStart[] = "d88extract: ";

// Standard output, several images in one run, after the path of the image whose messages follow.
constexpr char kImageHeadingEnd[] = ":\n";

constexpr char kListMediaByte[] = "0x%02X";
constexpr char kListFileIndent[] = "  ";
constexpr char kMapCylinderUnits[] = "          %s\n";
constexpr char kMapRow[] = "  H%u R%-3u ";
constexpr char kMapExtraRow[] = "  H%u +%-3u ";
constexpr char kMapKey[] = "  %c  ";

// A sector's ID (after the separator, none before the first), the end of a range of them along a
// track ("C21 H0 R1-R4"), and a marked sector with what its mark says.
constexpr char kSectorIdFormat[] = "%sC%u H%u R%u";
constexpr char kSectorRangeEnd[] = "-R%u";
constexpr char kMarkedSectorFormat[] = "%sC%u H%u R%u (%s)";

constexpr char kTakenSectorsStart[] = " (";
constexpr char kTakenSectorsEnd[] = ")";
constexpr char kSectorListSeparator[] = ", ";
constexpr char kLineEnd[] = "\n";

