// D88 floppy-disk image layout: sizes, field offsets and the little-endian field readers.
//
// An image file is a plain concatenation of disks. Each disk starts with a 688-byte header:
//
//   offset  size     field
//        0    17     disk name, NUL-padded (byte 16 is a terminator)
//       17     9     reserved
//       26     1     write-protect flag
//       27     1     media type
//       28     4     disk size in bytes, header included (the next disk starts right after)
//       32   164x4   track offset table: offset of each track from the start of the disk, 0 = absent
//
// A track is a run of sector records, each a 16-byte sector header followed by its data:
//
//   offset  size     field
//        0     1     C: cylinder
//        1     1     H: head
//        2     1     R: sector number
//        3     1     N: size code, nominal data size 128 << N
//        4     2     number of sectors in this track
//        6     1     density
//        7     1     deleted-data mark (0x10 when the sector carries one)
//        8     1     status: the floppy controller's result when the sector was read; 0 a clean read,
//                    0xA0 ID CRC error, 0xB0 data CRC error, 0xE0/0xF0 missing mark, 0x10 deleted data
//        9     5     reserved
//       14     2     data size: the number of data bytes that follow this header
#pragma once

#include <cstdint>

constexpr int32_t kDiskHeaderSize = 688;
constexpr int32_t kSectorHeaderSize = 16;
constexpr int32_t kTrackSlots = 164;
constexpr int32_t kMaxDisks = 64;

// Disk header fields.
constexpr int32_t kDiskNameOffset = 0;
constexpr int32_t kDiskNameLength = 16;  // byte 16 of the field is a terminator, never copied
constexpr int32_t kWriteProtectOffset = 26;
constexpr int32_t kMediaTypeOffset = 27;
constexpr int32_t kDiskSizeOffset = 28;
constexpr int32_t kTrackTableOffset = 32;

// Sector header fields.
constexpr int32_t kSectorCylinderOffset = 0;
constexpr int32_t kSectorHeadOffset = 1;
constexpr int32_t kSectorNumberOffset = 2;
constexpr int32_t kSectorSizeCodeOffset = 3;
constexpr int32_t kSectorCountOffset = 4;
constexpr int32_t kSectorDeletedOffset = 7;  // non-zero: the sector carries a deleted-data mark
constexpr int32_t kSectorStatusOffset = 8;   // the controller's result for the sector; 0 is a clean read
constexpr int32_t kSectorDataSizeOffset = 14;

// The media type byte (disk header offset 27) of the disks the format names.
constexpr uint8_t kMedia2D = 0x00;
constexpr uint8_t kMedia2DD = 0x10;
constexpr uint8_t kMedia2HD = 0x20;
// Whether a media byte is one a D88 image's disk carries.
constexpr bool isD88Media(int32_t media)
{
    return media == kMedia2D || media == kMedia2DD || media == kMedia2HD;
}
// The write-protect byte (offset 26).
constexpr uint8_t kWritable = 0x00;
constexpr uint8_t kWriteProtected = 0x10;
// The sector status byte's high four bits (offset 8), as floppy controllers report them and dumping
// tools store them; 0 is a clean read.
constexpr uint8_t kStatusKind = 0xF0;
constexpr uint8_t kStatusDeletedData = 0x10;
constexpr uint8_t kStatusIdCrcError = 0xA0;
constexpr uint8_t kStatusDataCrcError = 0xB0;
constexpr uint8_t kStatusNoAddressMark = 0xE0;
constexpr uint8_t kStatusNoDataMark = 0xF0;

// No real track holds more than a few dozen sector records. A walk along a track stops after this
// many, so that records which disagree on the track's sector count cannot send every lookup
// through the rest of the file.
constexpr int32_t kMaxSectorRecords = 256;

// Reads a little-endian 16-bit field byte by byte: independent of host byte order and alignment.
constexpr int32_t readLe16(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8);
}

// Reads a little-endian 32-bit field as a signed value (00 00 00 80 is INT32_MIN).
constexpr int32_t readLe32(const uint8_t* p)
{
    // Widen before shifting: p[3] << 24 on a plain int is a signed overflow.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
