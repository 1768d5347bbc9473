// The counting allocator of the archive libraries and the member buffer (see archive_memory.h).
#include "archive/archive_memory.h"

#include <cstdlib>
#include <cstring>

namespace {

// Each block carries its size in a header of this many bytes (keeping the alignment malloc gives).
constexpr size_t kHeader = 16;

// Sum of size + kHeader over the live blocks: finish() adds a block's share, free and realloc take
// it off again.
int64_t allocated = 0;
bool refusedSince = false;

// Room for `size` more bytes within the budget (the header counted), else false, remembered.
bool admit(size_t size)
{
    // The first test keeps a huge size from wrapping in size + kHeader: SIZE_MAX + 16 would come
    // out as 15 and be admitted.
    if (size > size_t(archive_memory::kBudget) || allocated + int64_t(size + kHeader) > archive_memory::kBudget) {
        refusedSince = true;
        return false;
    }
    return true;
}

size_t sizeOf(const void* block)
{
    size_t size = 0;
    std::memcpy(&size, static_cast<const unsigned char*>(block) - kHeader, sizeof size);
    return size;
}

void* finish(void* base, size_t size)
{
    // When the system itself has no memory, nothing is counted and refusedSince stays as it was.
    if (base == nullptr)
        return nullptr;
    std::memcpy(base, &size, sizeof size);
    allocated += int64_t(size + kHeader);
    return static_cast<unsigned char*>(base) + kHeader;
}

}  // namespace

namespace archive_memory {

bool refused()
{
    return refusedSince;
}

void forget()
{
    refusedSince = false;
}

}  // namespace archive_memory

extern "C" void* d88_archive_malloc(size_t size)
{
    if (!admit(size))
        return nullptr;
    return finish(std::malloc(size + kHeader), size);
}

extern "C" void* d88_archive_calloc(size_t count, size_t size)
{
    // Dividing avoids overflow in count * size: with 1 MiB elements the quotient is 528, so a
    // count of 529 is refused.
    if (size != 0 && count > size_t(archive_memory::kBudget) / size) {
        refusedSince = true;
        return nullptr;
    }
    if (!admit(count * size))
        return nullptr;
    return finish(std::calloc(1, count * size + kHeader), count * size);
}

extern "C" void* d88_archive_realloc(void* block, size_t size)
{
    if (block == nullptr)
        return d88_archive_malloc(size);
    const size_t old = sizeOf(block);
    if (size > old && !admit(size - old))
        return nullptr;
    void* base = std::realloc(static_cast<unsigned char*>(block) - kHeader, size + kHeader);
    // The old block is still valid and still counted, since `allocated` changes only after
    // success.
    if (base == nullptr)
        return nullptr;
    // finish() counts the whole block anew, so the old share comes off first: growing 100 to 150
    // gives -116 + 166 = +50.
    allocated -= int64_t(old + kHeader);
    return finish(base, size);
}

extern "C" void d88_archive_free(void* block)
{
    if (block == nullptr)
        return;
    // The size is read from the header before the block is released.
    allocated -= int64_t(sizeOf(block) + kHeader);
    std::free(static_cast<unsigned char*>(block) - kHeader);
}

extern "C" char* d88_archive_strdup(const char* text)
{
    const size_t length = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(d88_archive_malloc(length));
    if (copy != nullptr)
        std::memcpy(copy, text, length);
    return copy;
}
