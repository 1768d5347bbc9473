// D88Image: disk scan, disk selection and sector reads through one block of the image file.
#include "image/d88_image.h"

#include <climits>
#include <cstring>

#include "platform/platform.h"

D88Image::D88Image() noexcept
    : file(nullptr), diskTotal(0), firstSector(1), lastSector(16), diskOffsets{}, diskSize(0),
      diskBase(0), trackOffsets{}, mediaCode(-1), diskNameBuf{}, block{}, blockStart(0),
      blockLength(0), position(0), headersRead(0), readFailure(0), protectCode(0), imageSize(-1)
{
}

D88Image::~D88Image()
{
    close();
}

void D88Image::close()
{
    if (file != nullptr)
        std::fclose(file);
    file = nullptr;
    diskTotal = 0;
    mediaCode = -1;
}

bool D88Image::open(const char* path)
{
    close();
    if (path == nullptr)
        return true;

    readFailure = 0;
    file = platform::openRegularFile(path, imageSize);
    if (file == nullptr)
        return false;
    // The block is the buffer: a stream buffer of the C library's own would only copy the bytes
    // once more, and would be allocated from the heap.
    std::setvbuf(file, nullptr, _IONBF, 0);
    blockLength = 0;
    position = 0;
    headersRead = 0;
    scanDisks();
    return true;
}

void D88Image::scanDisks()
{
    uint8_t header[kDiskHeaderSize];
    int32_t offset = 0;
    diskTotal = 0;
    while (diskTotal < kMaxDisks) {
        diskOffsets[diskTotal] = offset;
        if (!seekTo(offset) || readBytes(header, kDiskHeaderSize) != kDiskHeaderSize)
            return;
        diskTotal += 1;
        // A size of 0 finds the same header again, up to the disk limit. A size that would carry
        // the next disk before the file's start or past the signed 32-bit range ends the scan.
        const int64_t next = int64_t(offset) + readLe32(header + kDiskSizeOffset);
        if (next < 0 || next > INT32_MAX) {
            if (diskTotal < kMaxDisks)
                diskOffsets[diskTotal] = -1;
            return;
        }
        offset = int32_t(next);
    }
}

bool D88Image::selectDisk(int32_t index)
{
    if (file == nullptr)
        return false;

    diskBase = -1;
    mediaCode = -1;
    diskSize = 0;
    diskNameBuf[0] = '\0';
    protectCode = 0;
    if (index < 0 || index >= diskTotal)
        return false;

    // The header is read into the block, and with it what follows it: track 0 follows the header
    // in nearly every image, so the lookup of the boot sector, which may have to pass every record
    // of track 0, finds them there. A disk that is passed over then costs this one read.
    uint8_t header[kDiskHeaderSize];
    if (!seekTo(diskOffsets[index]))
        return false;
    if (position < blockStart || position + kDiskHeaderSize > blockStart + blockLength) {
        blockStart = position;
        blockLength = readFromFile(position, block, kBlockSize);
        if (blockLength < kDiskHeaderSize)
            return false;
    }
    if (readBytes(header, kDiskHeaderSize) != kDiskHeaderSize)
        return false;

    const uint8_t* entry = header + kTrackTableOffset;
    for (int32_t k = 0; k < kTrackSlots; ++k, entry += 4)
        trackOffsets[k] = readLe32(entry);
    diskBase = diskOffsets[index];
    mediaCode = header[kMediaTypeOffset];
    protectCode = header[kWriteProtectOffset];
    diskSize = readLe32(header + kDiskSizeOffset);
    int32_t length = 0;
    while (length < kDiskNameLength && header[kDiskNameOffset + length] != 0)
        ++length;
    std::memcpy(diskNameBuf, header + kDiskNameOffset, size_t(length));
    std::memset(diskNameBuf + length, 0, sizeof diskNameBuf - size_t(length));
    return true;
}

void D88Image::setSectorRange(int32_t first, int32_t last)
{
    firstSector = first;
    lastSector = last;
}

bool D88Image::seekToTrack(int32_t track)
{
    if (file == nullptr || diskBase < 0 || track < 0 || track >= kTrackSlots)
        return false;
    const int32_t entry = trackOffsets[track];
    // An entry equal to the disk size passes: it names an empty track at the disk's very end.
    if (entry == 0 || entry > diskSize)
        return false;
    return seekTo(int64_t(diskBase) + entry);
}

// Positions are signed 32-bit in the format: one outside 0..INT32_MAX is a failed seek, never a
// read from wherever the file happened to be.
bool D88Image::seekTo(int64_t target)
{
    if (target < 0 || target > INT32_MAX)
        return false;
    position = target;
    return true;
}

bool D88Image::skipForward(int32_t count)
{
    return seekTo(position + count);
}

// Copies `count` bytes from `position` on and advances past them. Returns the bytes delivered,
// fewer than `count` only where the file ends.
int32_t D88Image::readBytes(uint8_t* destination, int32_t count)
{
    int32_t done = 0;
    while (done < count) {
        const int64_t inBlock = position - blockStart;
        if (inBlock >= 0 && inBlock < blockLength) {
            const int32_t available = blockLength - int32_t(inBlock);
            const int32_t take = count - done < available ? count - done : available;
            std::memcpy(destination + done, block + inBlock, size_t(take));
            done += take;
            position += take;
            continue;
        }
        if (count - done >= kDirectReadSize) {
            const int32_t got = readFromFile(position, destination + done, count - done);
            done += got;
            position += got;
            break;
        }
        blockStart = position;
        blockLength = readFromFile(position, block, kBlockSize);
        if (blockLength == 0)
            break;
    }
    return done;
}

int32_t D88Image::readFromFile(int64_t at, uint8_t* destination, int32_t count)
{
    if (at > INT32_MAX)
        return 0;
    // A short read is the end of the file, or an error, which is not the end of the image.
    int error = 0;
    const int32_t got = platform::readAt(file, at, destination, count, error);
    if (error != 0 && readFailure == 0)
        readFailure = error;
    return got;
}

int32_t D88Image::readSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                             int32_t capacity)
{
    if (!seekToTrack(track))
        return 0;

    uint8_t header[kSectorHeaderSize];
    for (int32_t i = 0; i < kMaxSectorRecords; ++i) {
        if (readBytes(header, kSectorHeaderSize) != kSectorHeaderSize)
            return 0;
        ++headersRead;
        const int32_t sectorCount = readLe16(header + kSectorCountOffset);
        const int32_t dataSize = readLe16(header + kSectorDataSizeOffset);
        if (sectorCount == 0)
            return 0;
        if (header[kSectorCylinderOffset] == c && header[kSectorHeadOffset] == h &&
            header[kSectorNumberOffset] == r && header[kSectorSizeCodeOffset] == n) {
            const int32_t wanted = capacity < dataSize ? capacity : dataSize;
            if (wanted <= 0)
                return 0;
            // A sector cut short by the end of the file counts only the bytes that arrived.
            return readBytes(buffer, wanted);
        }
        if (!skipForward(dataSize))
            return 0;
        // The end test uses this record's own count: records that agree end the walk there.
        if (i == sectorCount - 1)
            return 0;
    }
    return 0;
}

int32_t D88Image::readSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                              int32_t length)
{
    // 128 << n must stay a positive 32-bit value.
    if (n < 0 || n > 23)
        return 0;
    int32_t total = 0;
    int32_t chunk = 128 << n;
    while (total < length) {
        if (chunk > length - total)
            chunk = length - total;
        if (readSector(track, c, h, r, n, buffer + total, chunk) < chunk)
            return total;
        total += chunk;
        if (r == lastSector) {
            track += 1;
            if (h == 0) {
                h = 1;
            } else {
                h = 0;
                c += 1;
            }
            r = firstSector;
        } else {
            r += 1;
        }
    }
    return total;
}

int32_t D88Image::readTrackIds(int32_t track, uint8_t* buffer, int32_t capacity)
{
    if (!seekToTrack(track))
        return 0;

    uint8_t header[kSectorHeaderSize];
    int32_t result = 0;
    for (int32_t i = 0; i < kMaxSectorRecords && capacity - result >= 4; ++i) {
        if (readBytes(header, kSectorHeaderSize) != kSectorHeaderSize)
            break;
        ++headersRead;
        std::memcpy(buffer + result, header, 4);
        result += 4;
        if (!skipForward(readLe16(header + kSectorDataSizeOffset)))
            break;
        // A count of 0 never ends the listing: it runs on until the capacity or the file ends.
        if (i == readLe16(header + kSectorCountOffset) - 1)
            break;
    }
    return result;
}
