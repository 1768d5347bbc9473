// d88extract: copies the fixed sector runs of the program disk and the data disk into raw files.
#include "platform/platform.h"
#include "cli/tool.h"

namespace {

// Standard output's buffer. Without one of its own the C library allocates one from the heap at the
// first message, after a stat of the stream to size it.
char outputBuffer[4096];

}  // namespace

int main(int argc, char** argv)
{
    const platform::CommandLine line = platform::commandLine(argc, argv);
    platform::bufferStandardOutput(outputBuffer, sizeof outputBuffer);
    platform::ignoreBrokenPipes();
    return runTool(line.count, line.arguments, line.programName);
}
