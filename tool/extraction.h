// Extraction: the recognised disks of an image, cut into their files.
#pragma once

#include "tool/image_name.h"

struct Run;

// Walks the disks of the image open in run.image (a file, or a member in memory) and, for each one
// carrying the program-disk or the data-disk signature, writes that disk's files into the run's
// output directory, replacing each whole (the old file stays when the new one cannot be written in
// full). With run.pendingHeading, that image's "IMAGE:" line comes before its first recognised
// disk. `recognised` says whether any disk was. Returns 0 when every file was read and written in
// full, 1 after reporting on the run's error stream an image that cannot be read, a file that
// could not be read in full (its gap written as zeros) or could not be written. Every file is
// still attempted; a read error on the image ends the walk.
int walkImage(Run& run, const ImageName& name, bool& recognised);

// Makes the run's output directory, with its parents, unless there is none. False after reporting
// a directory that cannot be made or is not one.
bool makeOutputDirectory(Run& run);
