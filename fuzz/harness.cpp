// Shared pieces of the fuzz targets: the in-memory image file and the failure report.
#include "fuzz/harness.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// A broken check prints its message, flushes it and aborts without returning; the memory file
// fails through the same route. Its path leads to an open descriptor, so the path works only while
// the object lives.
void invariantBroken(const char* target, const std::string& what)
{
    std::fprintf(stderr, "\n%s: invariant broken: %s\n", target, what.c_str());
    std::fflush(stderr);
    std::abort();
}

MemoryFile::MemoryFile(const uint8_t* data, size_t size) : descriptor(memfd_create("d88fuzz", MFD_CLOEXEC))
{
    if (descriptor < 0)
        invariantBroken("harness", "memfd_create failed");
    // write may take fewer bytes than asked, so the loop resumes at done.
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = write(descriptor, data + done, size - done);
        if (wrote <= 0)
            invariantBroken("harness", "cannot fill the in-memory image file");
        done += size_t(wrote);
    }
    filePath = "/proc/self/fd/" + std::to_string(descriptor);
}

MemoryFile::~MemoryFile()
{
    close(descriptor);
}
