// The tool's message texts. The Japanese words are Shift_JIS bytes: written as they are to files and
// pipes, and in the terminal's own characters on a screen (TextOut). A path in a message is written
// apart from the texts around it, as TextOut writes paths.
#pragma once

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

// Standard error: part of a file's sectors could not be read; the gaps were written as zeros. The
// file name, the bytes missing and the file's length, then the sectors (kGapsMissing after those
// not found, kGapsShort after those stored short), then the end.
constexpr char kShortReadMessage[] = "%s: %ld of %ld bytes could not be read (";
constexpr char kShortReadEnd[] = "); written as zeros\n";
constexpr char kGapsMissing[] = " missing";
constexpr char kGapsShort[] = " short";
// The same in the verdict, after "lacks ": the sectors not found, then those stored short.
constexpr char kGapsPartOf[] = "part of ";
constexpr char kGapsPartOfFurther[] = " and part of ";

// Standard error: an output file could not be created, written or closed in full.
constexpr char kWriteFailedMessage[] = "%s: cannot write: %s\n";

// Standard error, after the image path: the image could not be read (an I/O error, not its end);
// %s the system's reason. The run ends there.
constexpr char kReadFailedMessage[] = ": cannot read: %s\n";

// Standard error: standard output could not be written; %s the system's reason.
constexpr char kStandardOutputFailedMessage[] = "d88extract: standard output: %s\n";

// Standard error, after the directory's path: the output directory given with -o cannot be made
// or is not a directory; %s the reason.
constexpr char kOutputDirectoryMessage[] = ": cannot use as output directory: %s\n";

// Standard error, option errors: the program name as invoked, ": ", and the problem with the
// option as given ("unknown option '-x'"), then the usage line and this hint, in two pieces around
// the program name.
constexpr char kOptionErrorSeparator[] = ": ";
constexpr char kHelpHintStart[] = "Try '";
constexpr char kHelpHintEnd[] = " --help' for more information.\n";

// --list, standard error, after the image path: the image cannot be opened; %s the reason.
constexpr char kListOpenFailedMessage[] = ": cannot open: %s\n";

// Standard error, several images in one run: a file written from an earlier image was written
// again from a later one; the file name, then the later image's path, then the earlier one's, then
// the end.
constexpr char kReplacedByMessage[] = "%s: replaced by ";
constexpr char kAlsoGivenByMessage[] = " (also given by ";
constexpr char kAlsoGivenByEnd[] = ")\n";

// Standard error, after ARCHIVE#MEMBER or ARCHIVE: a member, or the rest of an archive, that is
// not read for its size (an image is not that large); %s says which bound. The status stays.
constexpr char kNotReadMessage[] = ": not read: %s\n";
// The bounds, as that message and the JSON listing give them.
constexpr char kMemberTooLargeReason[] = "larger than 256 MiB";
constexpr char kArchiveExhaustedReason[] = "more than 1 GiB unpacked";
// After ARCHIVE#MEMBER: a member that is a link is not read (a hard link's target is read as the
// member it is); the words ("a hard link", "a symbolic link"), then the target, then kLineEnd.
constexpr char kNotReadLinkMessage[] = ": not read: %s to ";
// After OUTER#INNER#MEMBER: an archive one level deeper than the tool reads (after ": not read: ").
constexpr char kTooDeepReason[] = "an archive inside an archive inside an archive";
// Standard error, after ARCHIVE#MEMBER: what libarchive warned of while reading the member's
// header, %s its words; the member is read all the same.
constexpr char kWarningMessage[] = ": warning: %s\n";
// The reason for ARCHIVE#MEMBER naming no member of the archive (after ": cannot open: ").
constexpr char kNoSuchMemberReason[] = "no such member";

// After a folder's path, below a folder given: a link back to a folder above it is not followed
// (not read, and no failure); a folder whose names do not fit beside those above it (cannot read).
constexpr char kFolderLoopReason[] = "a link back to a folder above it";
constexpr char kFolderTooLargeReason[] = "too many names in the folders open at once (262,144, or 4 MiB)";
// A second path, below a folder given, to a folder the walk has read already: not read again (no
// failure); after the reason, ": not read: %s as ", then the first path and the end. A folder past
// the most that one walk reads: cannot read.
constexpr char kFolderSeenReason[] = "the folder already read";
constexpr char kNotReadSeenMessage[] = ": not read: %s as ";
constexpr char kFolderTooManyReason[] = "too many folders in one walk (65,536, or 4 MiB of their paths)";
// A member the first look passed over: never said, but the JSON listing has a word for every kind.
constexpr char kPassedOverReason[] = "nothing to extract";

// Standard error, at the end of a run given a folder: the files read (an archive is one) and those
// in which a disk was recognised; the counts and "file" or "files".
constexpr char kCollectionReadMessage[] = "d88extract: %lld %s read, %lld with a recognised disk";

// Standard error, the last line of an extraction (on a terminal, or from more than one image),
// after kVerdictStart, or after the closing count of a folder and kVerdictAfterCount: what came of
// the run. First the files written ("%ld %s written", then kVerdictTo and the directory) and how
// many are complete; then, each after "; ", what is still wrong and what several dumps gave.
constexpr char kVerdictStart[] = "d88extract: ";
constexpr char kVerdictAfterCount[] = "; ";
constexpr char kVerdictWritten[] = "%ld %s written";
constexpr char kVerdictTo[] = " to ";
constexpr char kVerdictAllComplete[] = ", all complete";
constexpr char kVerdictOneComplete[] = ", complete";
constexpr char kVerdictSomeComplete[] = ", %ld complete";
constexpr char kVerdictNothingFound[] = "no disk of the game found; nothing written";
constexpr char kVerdictNothingWritten[] = "nothing written";
// A file that lacks sectors: its name and kVerdictLacks, the sectors, then one of the two ends. More
// than two such files are counted, and named.
constexpr char kVerdictLacks[] = "; %s lacks ";
constexpr char kVerdictLacksEnd[] = " (written as zeros)";
constexpr char kVerdictLacksEveryEnd[] = " in every dump (written as zeros)";
constexpr char kVerdictManyLack[] = "; %ld files lack sectors (written as zeros): ";
constexpr char kVerdictMarked[] = "; %ld %s marked sectors (written as stored)";
constexpr char kVerdictNotWritten[] = "; %ld %s could not be written";
constexpr char kVerdictUnread[] = "; %ld %s could not be read";
constexpr char kVerdictDiffers[] = "; %ld %s two different disks (the later image's kept)";
// A file built from several dumps: its name, the dumps, and the sectors that came from the dumps
// other than the one that gave most, with that dump's name when it is one. More than two such
// files are counted.
constexpr char kVerdictFrom[] = "; %s from %ld dumps (%ld %s from ";
constexpr char kVerdictFromOthers[] = "; %s from %ld dumps (%ld %s from %ld others)";
constexpr char kVerdictFromEnd[] = ")";
constexpr char kVerdictManyFrom[] = "; %ld files from several dumps (%ld %s from the others)";
constexpr char kVerdictSame[] = "; %ld %s unchanged by later dumps";
// --list on a terminal, the same line's beginning: the images and the disks recognised (unless a
// folder's closing count began it), then the files extraction would write.
constexpr char kListClosingImages[] = "%ld %s listed, %ld %s recognised";
constexpr char kListClosingFiles[] = "%ld %s would be written";
constexpr char kListNothingFound[] = "no disk of the game found";
// A run given one image that gave nothing: its name, then what it is.
constexpr char kVerdictCannotOpen[] = "cannot open ";
constexpr char kVerdictCannotOpenEnd[] = ": %s";
constexpr char kVerdictNoDisk[] = " holds no disk (it is shorter than a 688-byte disk header); nothing written";
constexpr char kVerdictNotD88[] = " is not a D88 image; nothing written";
constexpr char kVerdictNeither[] = " holds neither disk of the game; nothing written";

// Standard error, a run given a folder on a terminal, once it has taken a second: the line that is
// rewritten as each file is read: the files read, those with a recognised disk, the bytes; the
// file being read follows.
constexpr char kProgressLine[] = "%lld files read, %lld found, %lld MB: ";

// Standard output, several images in one run, after the path of the image whose messages follow.
constexpr char kImageHeadingEnd[] = ":\n";

// Standard error, after a file's other lines: sectors of the file that the image itself marks as
// read badly (a CRC error, a missing mark, deleted data, two differing copies). The file name, the
// count and "sector" or "sectors"; the sectors follow, then kMarkedSectorsEnd. No failure: the
// bytes are the best the dump holds.
constexpr char kMarkedSectorsMessage[] = "%s: %ld %s marked in the image: ";
constexpr char kMarkedSectorsEnd[] = "; written as stored\n";

// --list, the lines of a disk and its files: a disk of a D88 image (its index, offset and size,
// then its media, kListFieldSeparator, its write protection, kListDiskName and its name) or of a raw
// 2D image (index and size, then its media), then what it is, and the end; a file's line (its
// name and length, complete or with the bytes that could not be read); the image's last line.
constexpr char kListDisk[] = "disk %ld: offset %ld, %ld bytes, media ";
constexpr char kListRawDisk[] = "disk %ld: raw 2D image, %ld bytes, media ";
constexpr char kListMediaByte[] = "0x%02X";
constexpr char kListFieldSeparator[] = ", ";
constexpr char kListWritable[] = "writable";
constexpr char kListWriteProtected[] = "write-protected";
constexpr char kListWriteProtectByte[] = "write-protect 0x%02X";
constexpr char kListDiskName[] = ", name ";
constexpr char kListProgramDisk[] = ": program disk";
constexpr char kListDataDisk[] = ": data disk";
constexpr char kListNeitherDisk[] = ": neither";
constexpr char kListFileIndent[] = "  ";
constexpr char kListFileComplete[] = ": %ld bytes, complete";
constexpr char kListFileShort[] = ": %ld bytes, %ld bytes could not be read (";
constexpr char kListFileShortEnd[] = ")";
constexpr char kListDisksFound[] = "%ld disk%s found, %ld recognised\n";
constexpr char kListNoDisk[] = "no disk found: the file is shorter than a 688-byte disk header\n";
// --map, after an image's listing: each disk's map, headed by its index, with the legend; the two
// lines of cylinder numbers over each band of 40, then a row per head and R (and each head's rows
// of what else its tracks hold), 10 columns before the cells. After a file's line, its first and
// last sector. At the end, the best copy of the files several images give, with the key.
constexpr char kMapHeading[] = "map of disk %ld:\n";
constexpr char kMapLegend[] = "  . good  d deleted  B marked  s short  X missing  + other ID, or a copy\n";
constexpr char kMapCylinderTens[] = "  cyl.    %s\n";
constexpr char kMapCylinderUnits[] = "          %s\n";
constexpr char kMapRow[] = "  H%u R%-3u ";
constexpr char kMapExtraRow[] = "  H%u +%-3u ";
constexpr char kMapFileSpan[] = ", C%u H%u R%u to C%u H%u R%u";
constexpr char kMapFileSector[] = ", C%u H%u R%u";
constexpr char kMapBestHeading[] = "the files several images give, each sector by the image it comes from:\n";
constexpr char kMapKey[] = "  %c  ";
constexpr char kMapBestProgram[] = "the program disk's files:\n";
constexpr char kMapBestData[] = "the data disk's files:\n";

// A sector's ID (after the separator, none before the first), the end of a range of them along a
// track ("C21 H0 R1-R4"), and a marked sector with what its mark says.
constexpr char kSectorIdFormat[] = "%sC%u H%u R%u";
constexpr char kSectorRangeEnd[] = "-R%u";
constexpr char kMarkedSectorFormat[] = "%sC%u H%u R%u (%s)";

// --list, the end of a file's line: the count and "sector" or "sectors"; the sectors follow.
constexpr char kListMarkedSectors[] = ", %ld %s marked: ";

// Standard error, several images giving one file that are reads of one disk: in place of the
// later image's marked-sector line and of the replaced-by line, one line saying which sectors came
// from earlier images and which no image holds well. The file name, the count and "sector" or
// "sectors", then the first earlier image and its sectors; each further image as "; %ld from ";
// then what stays marked and what is missing, if anything, and the end. When nothing was taken,
// the line starts as the replaced-by line does.
constexpr char kTakenFromMessage[] = "%s: %ld %s taken from ";
constexpr char kTakenFromFurther[] = "; %ld from ";
constexpr char kTakenSectorsStart[] = " (";
constexpr char kTakenSectorsEnd[] = ")";
constexpr char kSectorListSeparator[] = ", ";
constexpr char kMarkedInEveryDump[] = "; marked in every dump: ";
constexpr char kMissingInEveryDump[] = "; missing in every dump: ";
constexpr char kAlsoGivenByClose[] = ")";
constexpr char kLineEnd[] = "\n";

// Standard error, in place of the replaced-by line: two images hold sectors of a file unmarked in
// both with other bytes, so they are not reads of one disk and nothing is mixed. The file name,
// the later image, the images the file came from so far (joined by kSectorListSeparator), the
// count and "sector" or "sectors", the later image again, and the end.
constexpr char kDiffersStart[] = "%s: ";
constexpr char kDiffersFrom[] = " differs from ";
constexpr char kDiffersIn[] = " in %ld %s that both hold unmarked; ";
constexpr char kDiffersKept[] = "'s file is kept\n";

// --list, after the images: the files several images give, where their sectors would come from.
constexpr char kListSeveralHeading[] = "files that several images give:\n";
constexpr char kListKeptWhole[] = "    kept whole from ";
constexpr char kListKeptWholeEnd[] = ": it differs from the copy before in %ld %s that both hold unmarked\n";
constexpr char kListFromStart[] = "    %ld %s from ";
constexpr char kListFromDisk[] = ", disk %ld: ";
constexpr char kListMarkedInEveryDump[] = "    marked in every dump: ";
constexpr char kListMissingInEveryDump[] = "    missing in every dump: ";

// Started from Explorer, standard output. Images dropped on the program: after the run's own
// lines and its verdict, a blank line, then kPressAnyKeyMessage.
// Started from Explorer with no argument (double-clicked), in place of the usage line.
constexpr char kOpenedText[] =
    "d88extract copies the files of the game's program disk and data disk out of\n"
    "D88 floppy-disk images: eleven raw files, OP, VOICE, MUS100P and so on.\n"
    "\n"
    "To use it, drop images, or the archives that hold them (.zip, .lzh, .rar, .7z,\n"
    ".tar, .gz), or a folder of them, on d88extract.exe: a window like this one\n"
    "shows what was found, and the files go into the folder of the first image.\n"
    "\n"
    "d88extract.html, beside d88extract.exe, does the same in the browser: open it\n"
    "with a double-click and choose or drop the images there.\n"
    "\n"
    "In Command Prompt, d88extract --help shows the options.\n"
    "\n";

// Started from Explorer, the last line: the window closes when the program ends.
constexpr char kPressAnyKeyMessage[] = "Press any key to close this window.\n";
