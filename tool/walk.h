// The tool's command line and disk walk.
#pragma once

#include "tool/options.h"

// Runs the tool with its command line (see options.h): `d88extract IMAGE` walks every disk of the
// image and extracts the recognised ones into the current directory. `programName` names the tool
// in messages; null means argv[0]. Returns the exit status: 0 when every disk was walked and every
// file written in full; 1 for a usage error, an image that cannot be opened or read, a file that
// could not be read or written in full, or output that could not be written to standard output or
// error.
int runTool(int argc, char** argv, const char* programName = nullptr);

// The image's disks, what each one is and the files it would give; writes no file. Returns the
// status extraction would give. Defined in list.cpp.
int listImage(const Settings& settings);

// A message that could not reach its stream is a failed run too (for example `> /dev/full`):
// returns `status`, or 1 after saying so on standard error where that still works.
int withStreamStatus(int status);

// Reports a read error on the image, if there was one; returns whether there was.
bool reportReadError(const char* imagePath);
