// D88Image's reads of a raw 2D image: its sectors lie where their track and R say, with no records.
// Apart from the D88 reads, which never call them.
#include "image/d88_image.h"
#include "image/sector_run.h"

int32_t D88Image::readRaw2DSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                                   int32_t length, RunMarks* marks)
{
    return readSectorRun<Format::Raw2D>(track, c, h, r, n, buffer, length, marks);
}

// Sector (c, h, r, n) of `track` of a raw 2D image: present when its ID is one the track holds, C
// and H of the track index, R 1..16 and N 1, as on the same disk stored as a D88 image; read
// through the block, which then holds the next few tracks too. The format stores no marks.
int32_t D88Image::readRaw2DSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                                  int32_t capacity, SectorMark* mark)
{
    if (mark != nullptr)
        *mark = SectorMark{uint8_t(c), uint8_t(h), uint8_t(r), uint8_t(n), 0, 0, false};
    // The disk is current once selected: close() and a failed selectDisk leave no size.
    if (!source.isOpen() || diskSize != kRaw2DSize || track < 0 || track >= kRaw2DTracks)
        return 0;
    if (c != track / 2 || h != track % 2 || r < 1 || r > kRaw2DSectorsPerTrack || n != kRaw2DSizeCode)
        return 0;
    const int64_t at = (int64_t(track) * kRaw2DSectorsPerTrack + (r - 1)) * kRaw2DSectorSize;
    const int32_t wanted = capacity < kRaw2DSectorSize ? capacity : kRaw2DSectorSize;
    if (wanted <= 0 || !seekTo(at))
        return 0;
    // A file cut short since the open delivers what is there.
    return readBytes(buffer, wanted);
}

// The IDs of a raw 2D image's track: C and H of the track index, R 1..16, N 1.
int32_t D88Image::readRaw2DTrackIds(int32_t track, uint8_t* buffer, int32_t capacity) const
{
    // The disk is current once selected: close() and a failed selectDisk leave no size.
    if (!source.isOpen() || diskSize != kRaw2DSize || track < 0 || track >= kRaw2DTracks)
        return 0;
    int32_t result = 0;
    for (int32_t r = 1; r <= kRaw2DSectorsPerTrack && capacity - result >= 4; ++r) {
        buffer[result] = uint8_t(track / 2);
        buffer[result + 1] = uint8_t(track % 2);
        buffer[result + 2] = uint8_t(r);
        buffer[result + 3] = uint8_t(kRaw2DSizeCode);
        result += 4;
    }
    return result;
}
