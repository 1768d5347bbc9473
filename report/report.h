// The words that extraction and the listing share: an image's name, what kept an image or a member
// from being read, the words for what a file's sectors were like, and the run's final status.
#pragma once

#include "report/messages.h"

#include <cstddef>
#include <cstdint>

#include "job/inputs.h"

class TextOut;
struct ImageName;
struct FileGaps;
struct RunMarks;
struct SectorMark;

// A message that could not reach its stream is a failed run too (for example `> /dev/full`):
// returns `status`, or 1 after saying so on `err` where that still works.
int withStreamStatus(TextOut& out, TextOut& err, int status);

// Says that a read error (`error`, an errno value) ended the image, if there was one (not 0).
void reportReadError(TextOut& err, const ImageName& image, int error);

// Says that the image cannot be opened, with the reason that open left in errno (0: the path names
// something that is not a regular file), in the listing's words.
void reportListOpenFailure(TextOut& err, const ImageName& image, int error);

// Says why a member, or the rest of an archive, was not read, or what libarchive warned of: the
// event `kind` of the inputs, with the archive's `reason` where it gave one (MemberFailed,
// ArchiveBroken, ArchiveDamaged, MemberWarned, MemberNotFile, MemberPiece), and a link's `target`.
void reportInputProblem(TextOut& err, const ImageName& image, Inputs::Kind kind, const char* reason,
                        const char* target = nullptr);

// Says what failed in a file (or a member) that carried an archive's signature but did not read as one.
void reportArchiveFailure(TextOut& err, const ImageName& image, const char* reason);

// The JSON listing's words for such an event: its kind ("open": cannot open, "read": cannot read,
// "notRead": not read on purpose, "warning": libarchive's warning) and its reason, in `language`
// (the JSON listing's are English; a reason from libarchive is as it gave it).
const char* problemKindName(Inputs::Kind kind);
const char* problemReason(Inputs::Kind kind, const char* reason, Language language);
// A reason the archive reader gave in the tool's own English words ("a symbolic link"), in
// `language`; any other reason as it is.
const char* ownReason(const char* reason, Language language);

// The reason for an image that cannot be opened, in `language`: the system's text for `error`, or
// "not a regular file" when open gave none.
const char* openFailureReason(int error, Language language);

// The media byte's name ("2D", "2DD", "2HD"), or null for any other byte.
const char* mediaName(int32_t media);

// What the image says of one sector, in words: "data CRC error", "deleted data", "stored twice,
// copies differ", "status 0xNN", several joined with ", ". Returns the length written into `text`
// (always NUL-terminated; 160 bytes hold every combination in every language), in `language`.
size_t describeMark(const SectorMark& mark, char* text, size_t capacity, Language language);

// "C3 H0 R5 (data CRC error); C3 H0 R6 (deleted data)": the marked sectors of a run in reading
// order.
void printMarkedSectors(TextOut& out, const RunMarks& marks);

// "C21 H0 R5, C21 H0 R6": the IDs of a run's sectors, in order.
void printSectorIds(TextOut& out, const RunMarks& sectors);
// "C21 H0 R1-R4, C21 H1 R9": the IDs of `count` sectors, in order, as ranges along a track; the
// first after `separator`.
void printSectorRanges(TextOut& out, const SectorMark* const* sectors, int32_t count, const char* separator = "");
// "C21 H0 R6-R7 missing, C21 H1 R3 short": a file's gaps, those not found, then those stored short;
// `bare`, as what a file lacks: "C21 H0 R6-R7 and part of C21 H1 R3".
void printGaps(TextOut& out, const FileGaps& gaps, bool bare = false);
