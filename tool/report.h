// The reporting helpers that extraction and the listing share: the run's final status, a read
// error on the image, and the words for what a file's sectors were like.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class TextOut;
struct ImageName;
struct Run;
struct RunMarks;
struct SectorMark;

// A message that could not reach its stream is a failed run too (for example `> /dev/full`):
// returns `status`, or 1 after saying so on the run's error stream where that still works.
int withStreamStatus(Run& run, int status);

// Reports the read error `error` (an errno value) on the image at `imagePath`, if there was one
// (not 0); returns whether there was.
bool reportReadError(Run& run, const ImageName& image, int error);

// Reports that the image at `imagePath` cannot be opened, with the reason that open left in errno
// (0: the path names something that is not a regular file), in the listing's words.
void reportListOpenFailure(Run& run, const ImageName& image, int error);

// Reports a member or an archive that was not read, in the words of `kind` ("open": cannot open,
// "read": cannot read, "notRead": not read) and `reason`.
void reportImageProblem(Run& run, const ImageName& image, const char* kind, const char* reason);

// The listing's reason for an image that cannot be opened: the system's text for `error`, or
// "not a regular file" when open gave none.
const char* openFailureReason(int error);

// What the image says of one sector, in words: "data CRC error", "deleted data", "stored twice,
// copies differ", "status 0xNN", several joined with ", ". Returns the length written into `text`
// (always NUL-terminated; 64 bytes hold every combination).
size_t describeMark(const SectorMark& mark, char* text, size_t capacity);

// "C3 H0 R5 (data CRC error); C3 H0 R6 (deleted data)": the marked sectors of a run in reading
// order.
void printMarkedSectors(TextOut& out, const RunMarks& marks);

// "C21 H0 R5, C21 H0 R6": the IDs of a run's sectors, in order.
void printSectorIds(TextOut& out, const RunMarks& sectors);
