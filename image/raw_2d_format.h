// Raw 2D image layout: one double-sided double-density disk with no header and no sector records.
//
// The file is the sector data alone, 327,680 bytes: 80 tracks in the order C0 H0, C0 H1, C1 H0, ...
// (track index 2C + H), each of 16 sectors R 1..16 of 256 bytes (N 1), in R order:
//
//   byte offset of sector (C, H, R) = ((2C + H) x 16 + R - 1) x 256
//
// Nothing in the bytes says what they are: a file is taken for a raw 2D image by its name (ending in
// .2d, any case) and its exact size. It stores no disk name, media byte, write-protect flag or
// sector status: the disk reads as media 2D, writable, unnamed, and every sector as read cleanly.
#pragma once

#include <cstdint>
#include <cstring>

constexpr int32_t kRaw2DTracks = 80;
constexpr int32_t kRaw2DSectorsPerTrack = 16;
constexpr int32_t kRaw2DSizeCode = 1;
constexpr int32_t kRaw2DSectorSize = 128 << kRaw2DSizeCode;
constexpr int32_t kRaw2DTrackSize = kRaw2DSectorsPerTrack * kRaw2DSectorSize;
constexpr int32_t kRaw2DSize = kRaw2DTracks * kRaw2DTrackSize;  // 327,680
constexpr int32_t kRaw2DMediaByte = 0x00;  // the D88 media byte of a 2D disk

// True when a file or member of this name and size is a raw 2D image: the name ends in ".2d" in
// any case, and the size is exactly kRaw2DSize. A null name is no raw 2D image.
inline bool isRaw2DImage(const char* name, int64_t size)
{
    if (name == nullptr || size != kRaw2DSize)
        return false;
    const size_t length = std::strlen(name);
    if (length < 3)
        return false;
    const char* suffix = name + length - 3;
    return suffix[0] == '.' && suffix[1] == '2' && (suffix[2] == 'd' || suffix[2] == 'D');
}
