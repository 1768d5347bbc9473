// d88extract: copies the fixed sector runs of the program disk and the data disk into raw files.
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define D88_ISATTY _isatty
#define D88_FILENO _fileno
#else
#include <unistd.h>
#define D88_ISATTY isatty
#define D88_FILENO fileno
#endif

#include "tool/walk.h"

namespace {

// Standard output's buffer. Without one of its own the C library allocates one from the heap at the
// first message (and stats the stream to size it); a run prints a few hundred bytes at most.
char outputBuffer[4096];

}  // namespace

int main(int argc, char** argv)
{
    // The buffering the C library would choose: by line on a terminal, so that progress and errors
    // appear in order there, and in full otherwise.
    std::setvbuf(stdout, outputBuffer, D88_ISATTY(D88_FILENO(stdout)) ? _IOLBF : _IOFBF, sizeof outputBuffer);
    return runTool(argc, argv);
}
