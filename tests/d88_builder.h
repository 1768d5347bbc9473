// Builds D88 images in memory for tests: disks, tracks and sector records, every field settable.
//
//   Disk disk = Disk::standard2D(1);            // 40 cylinders, 2 heads, R 1..16 of 256 bytes
//   disk.track(42).remove(7);                   // the fault a test is about
//   disk.track(1).sector(3).truncateTo(128);
//   Bytes image = Image{}.add(disk).bytes();
//
// Standard sector data says where it came from: byte 0 is the disk's tag, byte 1 the track index,
// byte 2 R, and the rest a pattern of all three, so a wrong read shows in the first bytes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<uint8_t>;

Bytes sectorData(int tag, int track, int r, size_t size);

// The sector after (track, r) on the tool's disks: R 1..16 on each track, then R 1 of the next
// track index (the other head, or head 0 of the next cylinder).
inline void stepToNextSector(int& track, int& r)
{
    if (r == 16) {
        ++track;
        r = 1;
    } else {
        ++r;
    }
}

// `length` bytes of a run of 256-byte sectors from (track, r) on, as a standard disk tagged `tag`
// stores them: what the tool writes for a file of an undamaged disk.
Bytes standardRun(int tag, int track, int r, int length);

struct Sector {
    uint8_t c = 0, h = 0, r = 1, n = 1;
    int32_t count = 16;                            // the record's number-of-sectors field
    uint8_t density = 0, deleted = 0, status = 0;  // header bytes 6, 7 and 8
    std::optional<int32_t> dataSizeField;          // stored data size; the data's length unless set
    Bytes data;

    Sector& truncateTo(size_t size);
    Sector& setDataSizeField(int32_t size);
    Sector& setCount(int32_t sectors);
    Sector& setStatus(uint8_t value);
    Sector& setDeleted(uint8_t value);
};

struct Track {
    std::vector<Sector> sectors;  // in stored order

    Sector& sector(int r);  // the first record with this R
    Track& remove(int r);   // removes the first record with this R
    Track& add(const Sector& sector);  // stored last, even with the ID of an earlier record
    Track& setCount(int32_t sectors);  // every record's count field
    Track& reorder(const std::vector<int>& rs);  // stores the records in this R order
};

// `count` sector records that match no ID the tool asks for (C 0xEE) and never end a walk along a
// track (each claims 65535 sectors and holds no data): the stuff of amplification tests.
std::vector<Sector> endlessRecords(int count);

struct Disk {
    std::string name;  // up to 17 bytes are stored
    uint8_t media = 0;
    std::map<int, Track> tracks;               // present tracks by index
    std::vector<int> storeOrder;               // order the tracks are stored in; by index unless set
    std::map<int, int32_t> trackOffsetField;   // table entries that override the computed ones
    std::optional<int32_t> sizeField;          // disk size field; the real size unless set
    Bytes trailer;                             // bytes stored after the last track

    // 40 cylinders x 2 heads x R 1..16, N 1, 256 bytes each, data from sectorData(tag, ...).
    static Disk standard2D(int tag = 0, int cylinders = 40);
    static Disk blank();  // a header and no tracks

    Track& track(int index);
    // Writes `text` (17 bytes) into bytes 1..17 of the boot sector (track 0, R 1).
    Disk& signature(const char* text);
    Bytes bytes() const;
    // The disk as a raw 2D image (327,680 bytes, no header): the data of sectors R 1..16 of tracks
    // 0..79 in that order, each the first record of its track with ID (track / 2, track % 2, R, 1).
    // Throws when a track or sector is missing or a sector does not hold 256 bytes: a raw image
    // cannot store that disk.
    Bytes raw2D() const;
};

constexpr char kProgramSignature[] = "BaseBall     Sys ";
constexpr char kDataSignature[] = "BaseBall DataSys ";

Disk programDisk(int tag = 1);
Disk dataDisk(int tag = 2);

struct Image {
    Bytes content;

    Image& add(const Disk& disk);
    Image& append(const Bytes& raw);
    Bytes bytes() const { return content; }
};

void putLe16(uint8_t* p, int32_t value);
void putLe32(uint8_t* p, int32_t value);
void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

// Sectors given as {C, H, R}, in order, as the tool names them: ranges along a track, "C21 H0
// R1-R16, C21 H1 R1-R2".
std::string sectorRanges(const std::vector<std::array<int64_t, 3>>& sectors);

}  // namespace fixture
