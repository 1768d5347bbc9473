// Finding sectors by ID, runs across heads and cylinders, and listing a track's IDs.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

#include "image/d88_image.h"
#include "tests/d88_builder.h"
#include "tests/process.h"

using fixture::Bytes;
using fixture::Disk;
using fixture::Image;
using fixture::Sector;
using fixture::sectorData;

namespace {

constexpr uint8_t kUntouched = 0xEE;

// An image written to a scratch file, opened, with disk `disk` current and sectors 1..16.
struct OpenImage {
    ScratchDir dir;
    D88Image image;

    explicit OpenImage(const Bytes& bytes, int32_t disk = 0)
    {
        fixture::writeFile(dir.aside("image.d88"), bytes);
        EXPECT_TRUE(image.open(dir.aside("image.d88").c_str()));
        image.setSectorRange(1, 16);
        EXPECT_TRUE(image.selectDisk(disk));
    }
};

Bytes run(Disk disk, const std::vector<std::pair<int, int>>& trackAndR)
{
    Bytes out;
    for (const auto& [track, r] : trackAndR) {
        const Bytes& data = disk.track(track).sector(r).data;
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

std::vector<std::pair<int, int>> sectors(int track, int firstR, int lastR)
{
    std::vector<std::pair<int, int>> list;
    for (int r = firstR; r <= lastR; ++r)
        list.emplace_back(track, r);
    return list;
}

std::vector<std::pair<int, int>> operator+(std::vector<std::pair<int, int>> a, const std::vector<std::pair<int, int>>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes firstBytes(const uint8_t* buffer, size_t count)
{
    return Bytes(buffer, buffer + count);
}

}  // namespace

TEST(ReadSector, FindsSectorsStoredOutOfOrderAndHonoursCapacity)
{
    Disk disk = Disk::standard2D(3, 2);
    disk.track(1).reorder({1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3, 16, 13, 10, 7, 4});
    OpenImage open(disk.bytes());
    uint8_t buffer[512];
    for (int r = 1; r <= 16; ++r) {
        SCOPED_TRACE(r);
        std::memset(buffer, kUntouched, sizeof buffer);
        ASSERT_EQ(open.image.readSector(1, 0, 1, r, 1, buffer, 512), 256);
        EXPECT_EQ(firstBytes(buffer, 256), sectorData(3, 1, r, 256));
        EXPECT_EQ(buffer[256], kUntouched);
    }
    std::memset(buffer, kUntouched, sizeof buffer);
    EXPECT_EQ(open.image.readSector(1, 0, 1, 5, 1, buffer, 100), 100);
    EXPECT_EQ(firstBytes(buffer, 100), sectorData(3, 1, 5, 100));
    EXPECT_EQ(buffer[100], kUntouched);
    // The whole ID must match: C, H and N too.
    EXPECT_EQ(open.image.readSector(1, 0, 0, 5, 1, buffer, 512), 0);
    EXPECT_EQ(open.image.readSector(1, 1, 1, 5, 1, buffer, 512), 0);
    EXPECT_EQ(open.image.readSector(1, 0, 1, 5, 2, buffer, 512), 0);
    EXPECT_EQ(open.image.readSector(1, 0, 1, 17, 1, buffer, 512), 0);
}

TEST(ReadSector, TrackRecordsThatBendTheRules)
{
    struct Case {
        const char* name;
        void (*shape)(Disk&);
        int32_t r;
        int32_t expected;     // bytes delivered
        Bytes expectedData;   // their content, when not the standard sector
    };
    const Case cases[] = {
        {"sector stored after the last counted record",
         [](Disk& d) { d.track(2).setCount(3); }, 4, 0, {}},
        {"the first of two records with the same ID wins",
         [](Disk& d) {
             Sector copy = d.track(2).sector(6);
             copy.data = Bytes(256, 0x66);
             d.track(2).sectors.insert(d.track(2).sectors.begin(), copy);
         },
         6, 256, Bytes(256, 0x66)},
        {"a sector count of 0 ends the walk",
         [](Disk& d) { d.track(2).sector(1).setCount(0); }, 2, 0, {}},
        {"the data size, not 128 << N, leads to the next header",
         [](Disk& d) { d.track(2).sector(1).data.resize(1000, 0x11); }, 2, 256, sectorData(7, 2, 2, 256)},
        {"a short sector delivers what it holds",
         [](Disk& d) { d.track(2).sector(3).truncateTo(128); }, 3, 128, Bytes(sectorData(7, 2, 3, 128))},
        {"an empty sector delivers nothing", [](Disk& d) { d.track(2).sector(3).truncateTo(0); }, 3, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Disk disk = Disk::standard2D(7, 2);
        c.shape(disk);
        OpenImage open(disk.bytes());
        uint8_t buffer[300];
        std::memset(buffer, kUntouched, sizeof buffer);
        ASSERT_EQ(open.image.readSector(2, 1, 0, c.r, 1, buffer, 300), c.expected);
        if (c.expected > 0) {
            EXPECT_EQ(firstBytes(buffer, size_t(c.expected)), c.expectedData);
        }
        EXPECT_EQ(buffer[c.expected], kUntouched);
    }
}

TEST(ReadSector, AbsentTracksReadNothing)
{
    Disk disk = Disk::standard2D(1, 2);
    disk.trackOffsetField[1] = 0;
    const int32_t size = int32_t(disk.bytes().size());
    disk.trackOffsetField[2] = size + 1;
    disk.trackOffsetField[3] = -16;
    OpenImage open(disk.bytes());
    uint8_t buffer[256];
    std::memset(buffer, kUntouched, sizeof buffer);
    struct Case {
        const char* name;
        int32_t track, c, h;
    };
    for (const Case& c : {Case{"entry 0", 1, 0, 1}, Case{"entry past the disk size", 2, 1, 0},
                          Case{"entry before the disk", 3, 1, 1}, Case{"index 164", 164, 82, 0},
                          Case{"index -1", -1, 0, 0}, Case{"index INT32_MIN", INT32_MIN, 0, 0}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(open.image.readSector(c.track, c.c, c.h, 1, 1, buffer, 256), 0);
        EXPECT_EQ(open.image.readTrackIds(c.track, buffer, 256), 0);
        EXPECT_EQ(buffer[0], kUntouched);
    }
    EXPECT_EQ(open.image.readSector(0, 0, 0, 1, 1, buffer, 256), 256);
}

TEST(ReadSector, TrackPositionPastTheSigned32BitRangeIsAbsent)
{
    // Disk 1 starts at 688; its size field admits an entry whose sum with that base overflows.
    Disk second = Disk::standard2D(2, 1);
    second.sizeField = INT32_MAX;
    second.trackOffsetField[1] = INT32_MAX - 100;
    OpenImage open(Image{}.add(Disk::blank()).add(second).bytes(), 1);
    uint8_t buffer[256];
    EXPECT_EQ(open.image.readSector(1, 0, 1, 1, 1, buffer, 256), 0);
    EXPECT_EQ(open.image.readTrackIds(1, buffer, 256), 0);
    EXPECT_EQ(open.image.readSector(0, 0, 0, 1, 1, buffer, 256), 256);
}

TEST(ReadSector, TrackEntryEqualToTheDiskSizeIsAccepted)
{
    // The entry points at the next disk's header, whose first bytes are its name.
    Disk first = Disk::blank();
    first.trackOffsetField[0] = 688;
    Disk second = Disk::blank();
    second.name = std::string("ABCD\x01", 5);  // bytes 4..5 read as a sector count of 1
    OpenImage open(Image{}.add(first).add(second).bytes());
    uint8_t ids[8];
    ASSERT_EQ(open.image.readTrackIds(0, ids, 8), 4);
    EXPECT_EQ(Bytes(ids, ids + 4), (Bytes{'A', 'B', 'C', 'D'}));
}

TEST(ReadSector, ImageEndingInsideTheSectorCountsOnlyDeliveredBytes)
{
    Disk disk = Disk::standard2D(5, 1);
    Bytes bytes = disk.bytes();
    bytes.resize(bytes.size() - 56);  // track 1, R 16 keeps 200 of its 256 bytes
    OpenImage open(bytes);
    uint8_t buffer[256];
    std::memset(buffer, kUntouched, sizeof buffer);
    EXPECT_EQ(open.image.readSector(1, 0, 1, 16, 1, buffer, 256), 200);
    EXPECT_EQ(firstBytes(buffer, 200), Bytes(sectorData(5, 1, 16, 200)));
    EXPECT_EQ(buffer[200], kUntouched);

    std::vector<uint8_t> runBuffer(4096, kUntouched);
    EXPECT_EQ(open.image.readSectors(1, 0, 1, 1, 1, runBuffer.data(), 4096), 15 * 256);
}

TEST(ReadSectors, RunsAcrossHeadsAndCylinders)
{
    Disk disk = Disk::standard2D(9);
    OpenImage open(disk.bytes());
    struct Case {
        const char* name;
        int32_t track, c, h, r, length;
        std::vector<std::pair<int, int>> expected;
        int32_t expectedLength;
    };
    const Case cases[] = {
        {"head 0 to head 1 of the same cylinder", 42, 21, 0, 1, 8192, sectors(42, 1, 16) + sectors(43, 1, 16), 8192},
        {"head 1 to head 0 of the next cylinder", 43, 21, 1, 9, 4096, sectors(43, 9, 16) + sectors(44, 1, 8), 4096},
        {"one sector and 44 bytes", 1, 0, 1, 1, 300, sectors(1, 1, 2), 300},
        {"length 0", 2, 1, 0, 1, 0, {}, 0},
        {"negative length", 2, 1, 0, 1, -5, {}, 0},
        {"past the last track on the disk", 79, 39, 1, 15, 1024, sectors(79, 15, 16), 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> buffer(9000, kUntouched);
        ASSERT_EQ(open.image.readSectors(c.track, c.c, c.h, c.r, 1, buffer.data(), c.length), c.expectedLength);
        Bytes expected = run(disk, c.expected);
        expected.resize(size_t(c.expectedLength));
        EXPECT_EQ(firstBytes(buffer.data(), expected.size()), expected);
        EXPECT_EQ(buffer[expected.size()], kUntouched);
    }
}

TEST(ReadSectors, SizeCodeOutsideTheRangeReadsNothing)
{
    Disk disk = Disk::standard2D(1, 1);
    disk.track(0).sector(1).n = 24;
    disk.track(0).sector(2).n = 255;
    OpenImage open(disk.bytes());
    uint8_t buffer[256];
    for (int32_t n : {24, 255, -1, INT32_MAX}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(open.image.readSectors(0, 0, 0, 1, n, buffer, 256), 0);
    }
    // readSector itself accepts any N as part of the ID.
    EXPECT_EQ(open.image.readSector(0, 0, 0, 1, 24, buffer, 256), 256);
}

TEST(ReadSectors, StopsAtTheFailingStepAndCountsOnlyWholeSteps)
{
    struct Case {
        const char* name;
        void (*shape)(Disk&);
        int32_t expected;   // bytes counted
        size_t untouchedFrom;  // the buffer is as it was from here on
    };
    const Case cases[] = {
        {"a missing sector", [](Disk& d) { d.track(42).remove(5); }, 4 * 256, 4 * 256},
        {"a short sector: its bytes land but do not count", [](Disk& d) { d.track(42).sector(5).truncateTo(128); },
         4 * 256, 4 * 256 + 128},
        {"a missing track on the second head", [](Disk& d) { d.tracks.erase(43); }, 16 * 256, 16 * 256},
        {"a longer sector contributes one chunk", [](Disk& d) { d.track(42).sector(16).data.resize(512, 0x55); },
         8192, 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Disk disk = Disk::standard2D(4);
        c.shape(disk);
        OpenImage open(disk.bytes());
        std::vector<uint8_t> buffer(9000, kUntouched);
        ASSERT_EQ(open.image.readSectors(42, 21, 0, 1, 1, buffer.data(), 8192), c.expected);
        Bytes expected = run(Disk::standard2D(4), sectors(42, 1, 16) + sectors(43, 1, 16));
        expected.resize(size_t(c.expected));
        EXPECT_EQ(firstBytes(buffer.data(), size_t(c.expected)), expected);
        for (size_t k = c.untouchedFrom; k < buffer.size(); ++k)
            ASSERT_EQ(buffer[k], kUntouched) << "byte " << k;
    }
}

TEST(ReadSectors, SectorRangeDecidesWhereATrackEnds)
{
    Disk disk = Disk::standard2D(2, 2);
    OpenImage open(disk.bytes());
    open.image.setSectorRange(3, 8);
    std::vector<uint8_t> buffer(1024);
    ASSERT_EQ(open.image.readSectors(0, 0, 0, 7, 1, buffer.data(), 1024), 1024);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), run(disk, sectors(0, 7, 8) + sectors(1, 3, 4)));
}

TEST(ReadTrackIds, ListsStoredOrderWithinCapacity)
{
    Disk disk = Disk::standard2D(1, 2);
    disk.track(1).reorder({1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3, 16, 13, 10, 7, 4});
    disk.track(2).sectors.resize(3);
    disk.track(2).setCount(0);  // no end test: lists on into track 3
    OpenImage open(disk.bytes());

    uint8_t ids[128];
    std::memset(ids, kUntouched, sizeof ids);
    ASSERT_EQ(open.image.readTrackIds(1, ids, 128), 64);
    const int order[] = {1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3, 16, 13, 10, 7, 4};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Bytes(ids + 4 * i, ids + 4 * i + 4), (Bytes{0, 1, uint8_t(order[i]), 1})) << i;
    EXPECT_EQ(ids[64], kUntouched);

    std::memset(ids, kUntouched, sizeof ids);
    EXPECT_EQ(open.image.readTrackIds(1, ids, 6), 4);
    EXPECT_EQ(ids[4], kUntouched);
    EXPECT_EQ(open.image.readTrackIds(1, ids, 3), 0);

    ASSERT_EQ(open.image.readTrackIds(2, ids, 20), 20);
    EXPECT_EQ(Bytes(ids + 12, ids + 20), (Bytes{1, 1, 1, 1, 1, 1, 2, 1}));
}
