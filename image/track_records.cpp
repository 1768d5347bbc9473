// The sector records of a track as stored, for the listing's map of a disk: apart from the reader's
// lookups, which a plain run uses, and placed with the code such a run never calls.
#include <cstring>

#include "image/d88_format.h"
#include "image/d88_image.h"
#include "image/raw_2d_format.h"

namespace {

int32_t le16(const uint8_t* bytes)
{
    return int32_t(bytes[0]) | (int32_t(bytes[1]) << 8);
}

}  // namespace

bool D88Image::holdsTrack(int32_t track) const
{
    if (!source.isOpen() || track < 0)
        return false;
    if (raw2D)
        return diskSize == kRaw2DSize && track < kRaw2DTracks;
    if (diskBase < 0 || track >= kTrackSlots)
        return false;
    const int32_t entry = trackOffsets[track];
    return entry != 0 && entry <= diskSize;
}

int32_t D88Image::readTrackRecords(int32_t track, TrackRecord* records, int32_t capacity)
{
    if (!holdsTrack(track))
        return 0;
    if (capacity > kMaxSectorRecords)
        capacity = kMaxSectorRecords;
    if (raw2D) {
        int32_t count = 0;
        for (int32_t r = 1; r <= kRaw2DSectorsPerTrack && count < capacity; ++r) {
            records[count++] = TrackRecord{uint8_t(track / 2), uint8_t(track % 2), uint8_t(r), uint8_t(kRaw2DSizeCode),
                                           0, 0, false, kRaw2DSectorSize, kRaw2DSectorSize};
        }
        return count;
    }
    if (!seekToTrack(track))
        return 0;
    holdTrack(track);
    // Each record's header and where its data starts, for the look for a later copy that differs.
    uint8_t headers[kMaxSectorRecords][kSectorHeaderSize];
    int64_t dataStarts[kMaxSectorRecords];
    int32_t count = 0;
    while (count < capacity) {
        uint8_t* header = headers[count];
        if (readBytes(header, kSectorHeaderSize) != kSectorHeaderSize)
            break;
        ++headersRead;
        const int32_t sectorCount = le16(header + kSectorCountOffset);
        const int32_t dataSize = le16(header + kSectorDataSizeOffset);
        if (sectorCount == 0)
            break;
        dataStarts[count] = position;
        const int64_t left = source.size() - position;
        TrackRecord& record = records[count];
        record = TrackRecord{header[kSectorCylinderOffset], header[kSectorHeadOffset], header[kSectorNumberOffset],
                             header[kSectorSizeCodeOffset], header[kSectorDeletedOffset], header[kSectorStatusOffset],
                             false, dataSize, int32_t(left < 0 ? 0 : left < dataSize ? left : dataSize)};
        const bool last = count == sectorCount - 1;
        ++count;
        if (last || !skipForward(dataSize))
            break;
    }
    // A record whose ID comes again later in the track: does that copy differ?
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t j = i + 1; j < count; ++j) {
            if (std::memcmp(headers[i], headers[j], 4) == 0) {
                records[i].copiesDiffer = laterCopyDiffers(headers[i], dataStarts[i], i);
                break;
            }
        }
    }
    return count;
}
