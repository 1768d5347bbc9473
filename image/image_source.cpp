// The reader's source of bytes: a file or memory.
#include "image/image_source.h"

#include <cstring>

#include "platform/platform.h"

bool ImageSource::openFile(const char* path)
{
    close();
    file = platform::openRegularFile(path, length);
    if (file == nullptr)
        return false;
    // The reader's block is the buffer: a stream buffer of the C library's own would only copy the
    // bytes once more, and would be allocated from the heap.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return true;
}

void ImageSource::openMemory(const uint8_t* const* chunks, int64_t chunkSize, int64_t size)
{
    close();
    memory = chunks;
    pieceSize = chunkSize;
    length = size;
}

void ImageSource::close()
{
    if (file != nullptr)
        std::fclose(file);
    file = nullptr;
    memory = nullptr;
    length = -1;
}

int32_t ImageSource::readMemory(int64_t at, uint8_t* destination, int32_t count, int& error)
{
    error = 0;
    if (at < 0 || at >= length || count <= 0 || pieceSize <= 0)
        return 0;
    const int64_t end = length - at < count ? length : at + count;
    for (int64_t from = at; from < end;) {
        const int64_t offset = from % pieceSize;
        const int64_t take = pieceSize - offset < end - from ? pieceSize - offset : end - from;
        std::memcpy(destination + (from - at), memory[from / pieceSize] + offset, size_t(take));
        from += take;
    }
    return int32_t(end - at);
}
