// The tool's entry point: the command line, then the job with the words of extraction or of the
// listing.
#pragma once

#include "cli/run.h"

// Runs the tool with its command line (see command_line.h) in `run`, which it restarts first:
// `d88extract IMAGE...` walks every disk of each image in turn and extracts the recognised ones
// into the current directory (or -o DIR). Messages go to the run's streams. `programName` names the
// tool in messages; null means argv[0]. Returns the exit status: 0 when every image was walked and
// every file written in full; 1 for a usage error, an image that cannot be opened or read, a file
// that could not be read or written in full, or output that could not be written to the run's
// streams.
int runTool(Run& run, int argc, char** argv, const char* programName = nullptr);

// The same with the process's own run: the standard streams, and the image and buffers in static
// storage (the browser page calls it once per run).
int runTool(int argc, char** argv, const char* programName = nullptr);
