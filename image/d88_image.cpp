// D88Image: disk scan, disk selection and sector reads through one block of the image file.
#include "image/d88_image.h"

#include <climits>
#include <cstring>

#include "image/sector_run.h"
#include "platform/platform.h"

// The block and the leading bytes are left as they are: blockLength and leadingLength 0 say they
// hold nothing, and only a read fills them.
// cppcheck-suppress uninitMemberVar
D88Image::D88Image() noexcept
    : diskTotal(0), firstSector(1), lastSector(16), diskOffsets{}, diskSize(0),
      diskBase(0), trackOffsets{}, mediaCode(-1), diskNameBuf{}, blockStart(0),
      blockLength(0), position(0), headersRead(0), fileReads(0), readFailure(0), lookingAhead(false),
      lookAheadFailure(0), protectCode(0), leadingLength(0), raw2D(false)
{
}

D88Image::~D88Image()
{
    close();
}

void D88Image::close()
{
    source.close();
    diskTotal = 0;
    // No disk stays current: every track of the last one is absent now.
    std::memset(trackOffsets, 0, sizeof trackOffsets);
    diskSize = 0;
    mediaCode = -1;
    diskNameBuf[0] = '\0';
    protectCode = 0;
    raw2D = false;
}

bool D88Image::open(const char* path)
{
    close();
    if (path == nullptr)
        return true;

    readFailure = 0;
    if (!source.openFile(path))
        return false;
    raw2D = isRaw2DImage(path, source.size());
    start();
    return true;
}

bool D88Image::open(const uint8_t* const* chunks, int64_t chunkSize, int64_t size, const char* name)
{
    close();
    readFailure = 0;
    source.openMemory(chunks, chunkSize, size);
    raw2D = isRaw2DImage(name, size);
    start();
    return true;
}

void D88Image::start()
{
    blockLength = 0;
    position = 0;
    headersRead = 0;
    fileReads = 0;
    leadingLength = 0;
    if (raw2D) {
        // One disk, the whole file; the entry after it is where it ends, as the scan leaves it.
        diskTotal = 1;
        diskOffsets[0] = 0;
        diskOffsets[1] = kRaw2DSize;
        return;
    }
    scanDisks();
}

void D88Image::scanDisks()
{
    uint8_t header[kDiskHeaderSize];
    int32_t offset = 0;
    diskTotal = 0;
    while (diskTotal < kMaxDisks) {
        diskOffsets[diskTotal] = offset;
        if (!seekTo(offset))
            return;
        const int32_t got = readBytes(header, kDiskHeaderSize);
        if (offset == 0 && diskTotal == 0) {
            leadingLength = got < kLeadingBytes ? got : kLeadingBytes;
            std::memcpy(leading, header, size_t(leadingLength));
        }
        if (got != kDiskHeaderSize)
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
    if (!source.isOpen())
        return false;

    diskBase = -1;
    mediaCode = -1;
    diskSize = 0;
    diskNameBuf[0] = '\0';
    protectCode = 0;
    if (index < 0 || index >= diskTotal)
        return false;
    if (raw2D) {
        // What a D88 header would say of the disk: 2D, writable, unnamed; the track table stays
        // empty (close() cleared it), so every lookup goes to readRaw2DSector.
        diskBase = 0;
        mediaCode = kRaw2DMediaByte;
        diskSize = kRaw2DSize;
        return true;
    }

    // The header is read into the block, and with it what follows it: track 0 follows the header
    // in nearly every image, so the lookup of the boot sector, which may have to pass every record
    // of track 0, finds them there. A disk that is passed over then costs this one read.
    uint8_t header[kDiskHeaderSize];
    if (!seekTo(diskOffsets[index]))
        return false;
    if (position < blockStart || position + kDiskHeaderSize > blockStart + blockLength) {
        blockStart = position;
        blockLength = readFromFile(position, block, kDiskStartReadSize);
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
    if (!source.isOpen() || diskBase < 0 || track < 0 || track >= kTrackSlots)
        return false;
    const int32_t entry = trackOffsets[track];
    // An entry equal to the disk size passes: it names an empty track at the disk's very end.
    if (entry == 0 || entry > diskSize)
        return false;
    return seekTo(int64_t(diskBase) + entry);
}

// Called at the start of `track`, which seekToTrack found: makes the block hold the track from
// there to where the next stored track (or the disk) begins, or its first kBlockSize bytes. A walk
// along the track and its look-ahead then find every header of a track of sixteen 256-byte
// sectors in the block, and looking up one sector after another reads the track from the file
// once, not again at each sector whose walk would leave the block.
void D88Image::holdTrack(int32_t track)
{
    // The track ends where the next one starts. Nearly every image stores its tracks in order, so
    // the next slot's entry is taken for that; a wrong guess costs a read, never a result.
    const int32_t entry = trackOffsets[track];
    int32_t end = diskSize;
    if (track + 1 < kTrackSlots && trackOffsets[track + 1] > entry && trackOffsets[track + 1] < end)
        end = trackOffsets[track + 1];
    const int64_t extent = int64_t(end) - entry;  // entries are hostile: INT32_MIN is one
    const int64_t wanted = extent < kBlockSize ? extent : kBlockSize;
    const bool held = position >= blockStart && position + wanted <= blockStart + blockLength;
    // A block already read from here that holds less ends where the file does.
    if (held || position == blockStart)
        return;
    blockStart = position;
    blockLength = readFromFile(position, block, kBlockSize);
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
    const int32_t got = source.readAt(at, destination, count, error);
    ++fileReads;
    int& failure = lookingAhead ? lookAheadFailure : readFailure;
    if (error != 0 && failure == 0)
        failure = error;
    return got;
}

int32_t D88Image::readSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                             int32_t capacity, SectorMark* mark)
{
    return raw2D ? readRaw2DSector(track, c, h, r, n, buffer, capacity, mark)
                 : readD88Sector(track, c, h, r, n, buffer, capacity, mark);
}

int32_t D88Image::readD88Sector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                                int32_t capacity, SectorMark* mark)
{
    if (mark != nullptr)
        *mark = SectorMark{uint8_t(c), uint8_t(h), uint8_t(r), uint8_t(n), 0, 0, false};
    if (!seekToTrack(track))
        return 0;
    // The look for a later copy walks to the track's end: with the whole track in the block it
    // reads nothing more. A plain lookup reads only as far as its sector.
    if (mark != nullptr)
        holdTrack(track);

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
            const int64_t dataStart = position;
            const int32_t wanted = capacity < dataSize ? capacity : dataSize;
            // A sector cut short by the end of the file counts only the bytes that arrived.
            const int32_t delivered = wanted > 0 ? readBytes(buffer, wanted) : 0;
            if (mark != nullptr) {
                mark->deleted = header[kSectorDeletedOffset];
                mark->status = header[kSectorStatusOffset];
                mark->copiesDiffer = laterCopyDiffers(header, dataStart, i);
            }
            return delivered;
        }
        if (!skipForward(dataSize))
            return 0;
        // The end test uses this record's own count: records that agree end the walk there.
        if (i == sectorCount - 1)
            return 0;
    }
    return 0;
}

// Walks on from record `index` of a track, whose header is `header` and whose data starts at
// `dataStart`, as readSector's walk would have gone on had the record not matched, and looks for
// a later record with the same ID whose data size differs, or whose data, stored whole, differs.
// Weak or re-read sectors are stored so: the dump read the sector more than once, with other results.
bool D88Image::laterCopyDiffers(const uint8_t* header, int64_t dataStart, int32_t index)
{
    const int32_t dataSize = readLe16(header + kSectorDataSizeOffset);
    if (index == readLe16(header + kSectorCountOffset) - 1)
        return false;
    lookingAhead = true;
    lookAheadFailure = 0;
    bool differs = false;
    int64_t next = dataStart + dataSize;
    uint8_t later[kSectorHeaderSize];
    for (int32_t i = index + 1; i < kMaxSectorRecords && !differs; ++i) {
        // Straight from the block where the header lies in it, as it does on a held track.
        const uint8_t* laterHeader = next >= blockStart && next + kSectorHeaderSize <= blockStart + blockLength
                                         ? block + (next - blockStart)
                                         : nullptr;
        if (laterHeader == nullptr) {
            if (!seekTo(next) || readBytes(later, kSectorHeaderSize) != kSectorHeaderSize)
                break;
            laterHeader = later;
        }
        ++headersRead;
        const int32_t sectorCount = readLe16(laterHeader + kSectorCountOffset);
        const int32_t laterSize = readLe16(laterHeader + kSectorDataSizeOffset);
        if (sectorCount == 0)
            break;
        if (std::memcmp(laterHeader, header, 4) == 0) {
            if (laterSize != dataSize) {
                differs = true;
            } else {
                const int32_t compared = compareData(dataStart, next + kSectorHeaderSize, dataSize);
                if (compared < 0)
                    break;
                differs = compared > 0;
            }
        }
        next += kSectorHeaderSize + laterSize;
        if (i == sectorCount - 1)
            break;
    }
    lookingAhead = false;
    return differs && lookAheadFailure == 0;
}

// Compares `size` bytes of the file at `first` with as many at `second`: 0 when they are the same,
// 1 when they differ, -1 when the image does not hold them all.
int32_t D88Image::compareData(int64_t first, int64_t second, int32_t size)
{
    uint8_t one[kCompareChunk];
    uint8_t other[kCompareChunk];
    for (int32_t done = 0; done < size;) {
        const int32_t take = size - done < kCompareChunk ? size - done : kCompareChunk;
        if (!seekTo(first + done) || readBytes(one, take) != take || !seekTo(second + done) ||
            readBytes(other, take) != take)
            return -1;
        done += take;
        if (std::memcmp(one, other, size_t(take)) != 0) {
            // Differing bytes count only in a copy that is stored whole: its last byte is there.
            if (done < size && (!seekTo(second + size - 1) || readBytes(other, 1) != 1))
                return -1;
            return 1;
        }
    }
    return 0;
}

int32_t D88Image::readSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                              int32_t length, RunMarks* marks)
{
    // The format is looked at once a run, not once a sector: each has its own copy of the loop, and
    // a D88 image's is the one here.
    if (raw2D)
        return readRaw2DSectors(track, c, h, r, n, buffer, length, marks);
    return readSectorRun<Format::D88>(track, c, h, r, n, buffer, length, marks);
}

int32_t D88Image::readTrackIds(int32_t track, uint8_t* buffer, int32_t capacity)
{
    if (!seekToTrack(track))
        return raw2D ? readRaw2DTrackIds(track, buffer, capacity) : 0;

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
