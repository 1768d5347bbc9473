// Where the reader's bytes come from: a file, read in place where it lies, or bytes already in
// memory (an archive's member, unpacked whole). The reader asks for bytes at an offset and does not
// know which it has; a file costs no more than reading it directly.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/platform.h"

class ImageSource {
public:
    ImageSource() noexcept = default;
    ~ImageSource() { close(); }
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;

    // The file at `path`, when it is a regular file; false otherwise, with the reason in errno (as
    // platform::openRegularFile gives it).
    bool openFile(const char* path);
    // `size` bytes in memory, in pieces of `chunkSize` bytes (the last may be shorter): piece k
    // holds bytes k * chunkSize on. They stay valid and unchanged until close().
    void openMemory(const uint8_t* const* chunks, int64_t chunkSize, int64_t size);
    void close();

    bool isOpen() const { return file != nullptr || memory != nullptr; }
    // Bytes in the source, or -1 when none is open or the system could not tell.
    int64_t size() const { return isOpen() ? length : -1; }

    // Up to `count` bytes from byte `at` on into `destination`. Returns the bytes read, fewer only
    // at the end or when a read failed, whose errno value is then in `error` (0 otherwise).
    // A file's read is the platform's, called straight from the reader.
    int32_t readAt(int64_t at, uint8_t* destination, int32_t count, int& error)
    {
        if (memory == nullptr)
            return platform::readAt(file, at, destination, count, error);
        return readMemory(at, destination, count, error);
    }

private:
    int32_t readMemory(int64_t at, uint8_t* destination, int32_t count, int& error);

    std::FILE* file = nullptr;
    const uint8_t* const* memory = nullptr;
    int64_t pieceSize = 0;
    int64_t length = -1;
};
