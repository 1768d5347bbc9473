// d88extract: copies the fixed sector runs of the program disk and the data disk into raw files.
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "tool/walk.h"

namespace {

// Standard output's buffer. Without one of its own the C library allocates one from the heap at the
// first message, after a stat of the stream to size it.
char outputBuffer[4096];

// Buffers standard output as the C library would, but in outputBuffer: in full when it is redirected;
// by line on a terminal, so that progress and error lines appear there in the order they happen.
void bufferStandardOutput()
{
#ifdef _WIN32
    // The Windows C library has no line buffering (_IOLBF buffers in full): on a console its own
    // buffering stands.
    if (_isatty(_fileno(stdout)) == 0)
        std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
#else
    std::setvbuf(stdout, outputBuffer, isatty(fileno(stdout)) != 0 ? _IOLBF : _IOFBF, sizeof outputBuffer);
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    bufferStandardOutput();
    return runTool(argc, argv);
}
