// Extraction: the recognised disks of an image, cut into their files.
#pragma once

#include <cstdint>

#include "tool/best_copy.h"
#include "tool/image_name.h"

struct Run;

// Walks the disks of the image open in run.image (a file, or a member in memory) and, for each one
// carrying the program-disk or the data-disk signature, writes that disk's files into the run's
// output directory, replacing each whole (the old file stays when the new one cannot be written in
// full). With run.pendingHeading, that image's "IMAGE:" line comes before its first recognised
// disk. `recognised` says whether any disk was. When an earlier image of the run gave a file
// already, the file is built from the best copy of each sector (run.bestCopy). Returns 1 after
// reporting on the run's error stream an image that cannot be read or a file that could not be
// written, else 0. A file that could not be read in full (its gap written as zeros) is reported
// too, but counts in the status only as the run ends (run.bestCopy.anyFailed()): a later image may
// give what it lacks. Every file is still attempted; a read error on the image ends the walk.
int walkImage(Run& run, const ImageName& name, bool& recognised);

// Reads `file`'s run of sectors from the current disk into `bytes` (at least file.length), each
// sector that is not held in full as zeros, and what each lookup found into `sectors` (one per
// 256 bytes). With `pastGaps`, each sector is looked up by its own ID, so that a sector the disk
// lacks does not hide the ones after it (another image of the run may lack others); without, the
// run ends at the first sector the disk lacks, as a lone image's run is read, and the sectors
// after it are lacking. Stops at a read error of the image, leaving the rest unset.
void readFileCopy(D88Image& image, const ExtractEntry& file, uint8_t* bytes, SectorCopy* sectors, bool pastGaps);

// Makes the run's output directory, with its parents, unless there is none. False after reporting
// a directory that cannot be made or is not one.
bool makeOutputDirectory(Run& run);
