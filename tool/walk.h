// The tool's command line and disk walk.
#pragma once

// Runs the tool as `d88extract IMAGE`: walks every disk of the image and extracts the recognised
// ones into the current directory. Returns the exit status: 0 when every disk was walked and every
// file written in full, 1 for a usage error, an image that cannot be opened, a file that could not
// be read or written in full, or output that could not be written to standard output or error.
int runTool(int argc, char** argv);
