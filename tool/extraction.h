// Extraction: the recognised disks of an image, cut into their files.
#pragma once

struct Run;

// Opens the image at `imagePath` in `run`, walks its disks and, for each one carrying the
// program-disk or the data-disk signature, writes that disk's files into the run's output
// directory, replacing each whole (the old file stays when the new one cannot be written in full).
// `imageArgument` is the image's place on the command line; `outputDirectoryMade` says whether the
// output directory has been made already, otherwise it is made once the image has opened.
// Returns 0 when every file was read and written in full, 1 after reporting on the run's error
// stream an image that cannot be opened or read, a file that could not be read in full (its gap
// written as zeros) or could not be written, or an output directory that cannot be used. Every
// file is still attempted; a read error on the image ends the walk.
int extractImage(Run& run, const char* imagePath, bool outputDirectoryMade);

// Makes the run's output directory, with its parents, unless there is none. False after reporting
// a directory that cannot be made or is not one.
bool makeOutputDirectory(Run& run);
