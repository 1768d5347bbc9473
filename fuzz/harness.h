// The fuzz targets as plain functions, so that libFuzzer's entry points and the replay runner
// (which needs no libFuzzer) drive the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Opens `data` as an image file and drives every reader operation over it, comparing each result
// with a model of the format and holding every read to its bounds. Aborts on a broken invariant.
int fuzzReader(const uint8_t* data, size_t size);

// Runs the whole tool in-process on `data` as the image, in a private scratch directory, and checks
// the run's invariants (tests/tool_invariants.h). Aborts on a broken invariant.
int fuzzTool(const uint8_t* data, size_t size);

// The whole-tool target over archives: runs the tool on `data` once, with the tool target's checks,
// and lists it as one JSON document, which must parse and agree with the run's status.
// Returns -1, which keeps the input out of libFuzzer's corpus, for an input without an archive's
// signature.
int fuzzArchive(const uint8_t* data, size_t size);

// Reports a broken invariant on the process's real standard error and aborts, so that libFuzzer
// keeps the input and the replay runner fails.
[[noreturn]] void invariantBroken(const char* target, const std::string& what);

// An in-memory file (memfd) holding `data`, reachable by a path: a real, regular, seekable file.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::string& path() const { return filePath; }

private:
    int descriptor;
    std::string filePath;
};
