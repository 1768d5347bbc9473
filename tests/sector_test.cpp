// Finding sectors by ID, runs across heads and cylinders, listing a track's IDs, and the marks
// that the image stores with the sectors a read delivers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image/d88_image.h"
#include "tests/d88_builder.h"
#include "tests/inspector.h"
#include "tests/process.h"

using fixture::Bytes;
using fixture::Disk;
using fixture::Image;
using fixture::Sector;
using fixture::sectorData;

namespace {

// Builds disks in memory, bends single records or table entries, and checks what D88Image delivers
// for them. A test shapes a Disk, hands its bytes to OpenImage, which writes, opens and selects
// it, and then reads by track and sector ID. Expected data is cut from the same builder disks, so
// a wrong offset shows up as wrong bytes. Buffers are mostly filled with kUntouched first, and the
// byte after the delivered data must still hold it, which catches writes past the reported length.
// The later tests add SectorMark and RunMarks and require the data to stay the same with them.
constexpr uint8_t kUntouched = 0xEE;

// An image written to a scratch file, opened, with disk `disk` current and sectors 1..16.
struct OpenImage {
    // Declared before `image`, so it is destroyed after it: the directory with the file is removed
    // once the image object is gone.
    ScratchDir dir;
    D88Image image;

    explicit OpenImage(const Bytes& bytes, int32_t disk = 0)
    {
        fixture::writeFile(dir.aside("image.d88"), bytes);
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // can't do. A failed open therefore shows up here and again in the reads that follow.
        EXPECT_TRUE(image.open(dir.aside("image.d88").c_str()));
        image.setSectorRange(1, 16);
        EXPECT_TRUE(image.selectDisk(disk));
    }
};

// The bytes a run should deliver, joined in the order of the pairs. The disk is taken by value, so
// looking up its tracks can't alter the caller's copy.
Bytes run(Disk disk, const std::vector<std::pair<int, int>>& trackAndR)
{
    Bytes out;
    for (const auto& [track, r] : trackAndR) {
        const Bytes& data = disk.track(track).sector(r).data;
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

// Both ends are included: sectors(43, 9, 16) is eight pairs, or 2048 bytes of 256-byte sectors.
std::vector<std::pair<int, int>> sectors(int track, int firstR, int lastR)
{
    std::vector<std::pair<int, int>> list;
    for (int r = firstR; r <= lastR; ++r)
        list.emplace_back(track, r);
    return list;
}

// Lets a case write a run over two tracks as a sum: sectors(43, 9, 16) + sectors(44, 1, 8) is 16
// sectors, the 4096 bytes that case asks for.
std::vector<std::pair<int, int>> operator+(std::vector<std::pair<int, int>> a, const std::vector<std::pair<int, int>>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The caller must keep `count` within the buffer; nothing is checked here.
Bytes firstBytes(const uint8_t* buffer, size_t count)
{
    return Bytes(buffer, buffer + count);
}

}  // namespace

TEST(ReadSector, FindsSectorsStoredOutOfOrderAndHonoursCapacity)
{
    Disk disk = Disk::standard2D(3, 2);
    // The records are stored interleaved, so R says nothing about position: R 2 is the sixth
    // record. A lookup has to compare IDs instead of counting records.
    disk.track(1).reorder({1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3, 16, 13, 10, 7, 4});
    OpenImage open(disk.bytes());
    uint8_t buffer[512];
    for (int r = 1; r <= 16; ++r) {
        SCOPED_TRACE(r);
        std::memset(buffer, kUntouched, sizeof buffer);
        // Room for two sectors is offered, but a lookup delivers one sector and leaves the byte
        // after it alone.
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
    // All cases read from track 2, whose sectors have C 1 and H 0. The walk stops after as many
    // records as the count field says, so R 4 is out of reach with a count of 3, and a count of 0
    // in the first record hides R 2. It steps by the stored data size: with 1000 bytes in R 1, a
    // step of 128 << 1 = 256 would land inside that data and miss R 2.
    const Case cases[] = {
        {"sector stored after the last counted record",
         [](Disk& d) { d.track(2).setCount(3); }, 4, 0, {}},
        {"the first of two records with the same ID wins",
         [](Disk& d) {
             // The copy goes in front of the original with data of its own, so the bytes tell
             // which of the two was taken.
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
        // For cases that deliver nothing this is the first byte of the buffer, so it also proves
        // that a failed lookup writes nothing.
        EXPECT_EQ(buffer[c.expected], kUntouched);
    }
}

TEST(ReadSector, AbsentTracksReadNothing)
{
    Disk disk = Disk::standard2D(1, 2);
    disk.trackOffsetField[1] = 0;
    const int32_t size = int32_t(disk.bytes().size());
    // One past the limit: an entry equal to the disk size is still accepted, as
    // TrackEntryEqualToTheDiskSizeIsAccepted shows.
    disk.trackOffsetField[2] = size + 1;
    disk.trackOffsetField[3] = -16;
    OpenImage open(disk.bytes());
    uint8_t buffer[256];
    std::memset(buffer, kUntouched, sizeof buffer);
    struct Case {
        const char* name;
        int32_t track, c, h;
    };
    // The track table has 164 entries, so index 164 is the first one past it. C and H are those
    // that belong to each track index, halved and its remainder, where the index is not negative;
    // a refusal then comes from the table entry or index and not from a wrong ID.
    for (const Case& c : {Case{"entry 0", 1, 0, 1}, Case{"entry past the disk size", 2, 1, 0},
                          Case{"entry before the disk", 3, 1, 1}, Case{"index 164", 164, 82, 0},
                          Case{"index -1", -1, 0, 0}, Case{"index INT32_MIN", INT32_MIN, 0, 0}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(open.image.readSector(c.track, c.c, c.h, 1, 1, buffer, 256), 0);
        EXPECT_EQ(open.image.readTrackIds(c.track, buffer, 256), 0);
        EXPECT_EQ(buffer[0], kUntouched);
    }
    // Bad entries spoil their own tracks only: track 0 of the same disk still reads in full.
    EXPECT_EQ(open.image.readSector(0, 0, 0, 1, 1, buffer, 256), 256);
}

TEST(ReadSector, TrackPositionPastTheSigned32BitRangeIsAbsent)
{
    // Disk 1 starts at 688; its size field admits an entry whose sum with that base overflows.
    Disk second = Disk::standard2D(2, 1);
    // The entry must not exceed the disk size, so the size field is raised to the maximum to let
    // it through that test. Then 688 + (INT32_MAX - 100) is 588 past INT32_MAX, and the sum itself
    // has to be refused.
    second.sizeField = INT32_MAX;
    second.trackOffsetField[1] = INT32_MAX - 100;
    OpenImage open(Image{}.add(Disk::blank()).add(second).bytes(), 1);
    uint8_t buffer[256];
    EXPECT_EQ(open.image.readSector(1, 0, 1, 1, 1, buffer, 256), 0);
    EXPECT_EQ(open.image.readTrackIds(1, buffer, 256), 0);
    // The size field claims far more than the file holds, yet this does not stop a track that is
    // really there.
    EXPECT_EQ(open.image.readSector(0, 0, 0, 1, 1, buffer, 256), 256);
}

TEST(ReadSector, TrackEntryEqualToTheDiskSizeIsAccepted)
{
    // The entry points at the next disk's header, whose first bytes are its name.
    Disk first = Disk::blank();
    // A blank disk is 688 bytes long, so this entry equals its size and points at the first byte
    // of the disk behind it.
    first.trackOffsetField[0] = 688;
    Disk second = Disk::blank();
    second.name = std::string("ABCD\x01", 5);  // bytes 4..5 read as a sector count of 1
    OpenImage open(Image{}.add(first).add(second).bytes());
    uint8_t ids[8];
    // The buffer has room for two IDs. One comes back, because the count of 1 read from the name
    // ends the list.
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
    // A single sector delivers what the file still has, here 256 - 56 = 200 bytes.
    EXPECT_EQ(open.image.readSector(1, 0, 1, 16, 1, buffer, 256), 200);
    EXPECT_EQ(firstBytes(buffer, 200), Bytes(sectorData(5, 1, 16, 200)));
    EXPECT_EQ(buffer[200], kUntouched);

    std::vector<uint8_t> runBuffer(4096, kUntouched);
    // The same cut sector adds nothing to a run: 15 whole sectors count, 3840 bytes, and not 4040.
    // A caller can thus take a count below the requested length as the end of the whole sectors.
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
    // A run goes from R 16 of head 0 to R 1 of head 1, and from head 1 to head 0 of the next
    // cylinder. The last sector may be used in part: 300 bytes are 256 from R 1 and 44 from R 2.
    // On track 79 two sectors are left, so 512 of the 1024 bytes come back.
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
        // Whole sectors were joined above, so the part that the requested length cuts off is
        // dropped, such as 512 down to 300 bytes.
        expected.resize(size_t(c.expectedLength));
        EXPECT_EQ(firstBytes(buffer.data(), expected.size()), expected);
        EXPECT_EQ(buffer[expected.size()], kUntouched);
    }
}

TEST(ReadSectors, SizeCodeOutsideTheRangeReadsNothing)
{
    Disk disk = Disk::standard2D(1, 1);
    // Sectors with N 24 and 255 really exist, so for these two a result of 0 comes from the range
    // check and not from a failed lookup. 128 << 24 is 2^31, which an int32_t can't hold as a step
    // length.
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
    // A step is one sector of 128 << N bytes, here 256. A missing R 5 ends the run after four
    // steps, 1024 bytes. A short R 5 ends it at the same count, but its 128 bytes are already in
    // the buffer, which is untouched only from 1152 on. A sector of 512 bytes under N 1 gives its
    // first 256, so the next sector still lands where it should.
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
        // The expected bytes come from an unshaped disk with the same number, so removed or
        // changed sectors can't bend the expectation too.
        Bytes expected = run(Disk::standard2D(4), sectors(42, 1, 16) + sectors(43, 1, 16));
        expected.resize(size_t(c.expected));
        EXPECT_EQ(firstBytes(buffer.data(), size_t(c.expected)), expected);
        // Starts at `untouchedFrom` and not at the count, since a short sector leaves uncounted
        // bytes between the two. Those bytes are compared by neither check.
        for (size_t k = c.untouchedFrom; k < buffer.size(); ++k)
            ASSERT_EQ(buffer[k], kUntouched) << "byte " << k;
    }
}

TEST(ReadSectors, SectorRangeDecidesWhereATrackEnds)
{
    Disk disk = Disk::standard2D(2, 2);
    OpenImage open(disk.bytes());
    // Replaces the range 1..16 that OpenImage has set. The tracks still hold all 16 sectors, so
    // the step from R 8 to R 3 of the next track follows from the range, not from what is stored.
    open.image.setSectorRange(3, 8);
    std::vector<uint8_t> buffer(1024);
    ASSERT_EQ(open.image.readSectors(0, 0, 0, 7, 1, buffer.data(), 1024), 1024);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), run(disk, sectors(0, 7, 8) + sectors(1, 3, 4)));
}

TEST(ReadTrackIds, ListsStoredOrderWithinCapacity)
{
    Disk disk = Disk::standard2D(1, 2);
    disk.track(1).reorder({1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3, 16, 13, 10, 7, 4});
    // Three records and no usable count: the list below can leave this track only because nothing
    // tells it where to stop.
    disk.track(2).sectors.resize(3);
    disk.track(2).setCount(0);  // no end test: lists on into track 3
    OpenImage open(disk.bytes());

    uint8_t ids[128];
    std::memset(ids, kUntouched, sizeof ids);
    // Sixteen IDs of four bytes, C, H, R and N, make 64 bytes, half of the capacity. The count
    // field ends the list.
    ASSERT_EQ(open.image.readTrackIds(1, ids, 128), 64);
    const int order[] = {1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3, 16, 13, 10, 7, 4};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Bytes(ids + 4 * i, ids + 4 * i + 4), (Bytes{0, 1, uint8_t(order[i]), 1})) << i;
    EXPECT_EQ(ids[64], kUntouched);

    std::memset(ids, kUntouched, sizeof ids);
    // IDs are not split: a capacity of 6 holds one and leaves bytes 4 and 5 alone, and a capacity
    // of 3 holds none.
    EXPECT_EQ(open.image.readTrackIds(1, ids, 6), 4);
    EXPECT_EQ(ids[4], kUntouched);
    EXPECT_EQ(open.image.readTrackIds(1, ids, 3), 0);

    // Room for five IDs: the three of track 2, then R 1 and R 2 of track 3. With a count of 0 the
    // capacity ends the list, whereas readSector ends its walk on such a count.
    ASSERT_EQ(open.image.readTrackIds(2, ids, 20), 20);
    EXPECT_EQ(Bytes(ids + 12, ids + 20), (Bytes{1, 1, 1, 1, 1, 1, 2, 1}));
}

namespace {

// A copy of sector (track, r) stored last on its track, with `change` applied; the track's count
// fields take it in.
void storeCopy(Disk& disk, int track, int r, void (*change)(Sector&))
{
    Sector copy = disk.track(track).sector(r);
    // The original may already be marked. Clearing both fields first means that the copy bears
    // just the marks that `change` gives it.
    copy.setStatus(0).setDeleted(0);
    change(copy);
    fixture::Track& records = disk.track(track);
    // The copy is added before the size is taken, so the count includes it: 17 on a full track.
    // Without the new count a walk would stop before the copy.
    records.add(copy).setCount(int32_t(records.sectors.size()));
}

// Turns a mark into text so that one comparison covers all its fields and a failure prints them.
// The bytes are promoted to int by std::to_string and appear as decimal numbers, so status 0xB0
// reads 176.
std::string describe(const SectorMark& mark)
{
    return "C" + std::to_string(mark.c) + " H" + std::to_string(mark.h) + " R" + std::to_string(mark.r) + " N" +
           std::to_string(mark.n) + " deleted " + std::to_string(mark.deleted) + " status " +
           std::to_string(mark.status) + (mark.copiesDiffer ? " copies differ" : "");
}

// Goes by `count`, the number of marks stored, and not by `total`, which may be larger than the
// array.
std::vector<std::string> describe(const RunMarks& marks)
{
    std::vector<std::string> out;
    for (int32_t k = 0; k < marks.count; ++k)
        out.push_back(describe(marks.sectors[k]));
    return out;
}

}  // namespace

TEST(SectorMarks, ReadSectorReportsTheRecordsMarksAndDifferingCopies)
{
    struct Case {
        const char* name;
        void (*shape)(Disk&);
        uint8_t deleted, status;
        bool copiesDiffer;
    };
    // The status and deleted bytes are handed on as stored. A copy is another record with the same
    // C, H, R and N among the counted records of the same track; it differs when its data or data
    // size does. Only the first record's marks are reported.
    const Case cases[] = {
        {"a clean sector", [](Disk&) {}, 0, 0, false},
        {"data CRC error", [](Disk& d) { d.track(2).sector(5).setStatus(0xB0); }, 0, 0xB0, false},
        {"ID CRC error", [](Disk& d) { d.track(2).sector(5).setStatus(0xA0); }, 0, 0xA0, false},
        {"no address mark", [](Disk& d) { d.track(2).sector(5).setStatus(0xE0); }, 0, 0xE0, false},
        {"no data mark", [](Disk& d) { d.track(2).sector(5).setStatus(0xF0); }, 0, 0xF0, false},
        {"deleted data in the status", [](Disk& d) { d.track(2).sector(5).setStatus(0x10); }, 0, 0x10, false},
        {"the deleted-data mark alone", [](Disk& d) { d.track(2).sector(5).setDeleted(0x10); }, 0x10, 0, false},
        {"the density byte is no mark", [](Disk& d) { d.track(2).sector(5).density = 0x40; }, 0, 0, false},
        {"a marked neighbour", [](Disk& d) { d.track(2).sector(6).setStatus(0xB0).setDeleted(0x10); }, 0, 0, false},
        {"an identical copy", [](Disk& d) { storeCopy(d, 2, 5, [](Sector&) {}); }, 0, 0, false},
        {"a copy with other data", [](Disk& d) { storeCopy(d, 2, 5, [](Sector& s) { s.data[255] ^= 1; }); }, 0, 0,
         true},
        {"a copy with another data size", [](Disk& d) { storeCopy(d, 2, 5, [](Sector& s) { s.truncateTo(128); }); },
         0, 0, true},
        {"a copy with another N is another sector",
         [](Disk& d) {
             // The data is changed as well, so a comparison that ignored N would wrongly report a
             // difference.
             storeCopy(d, 2, 5, [](Sector& s) {
                 s.n = 2;
                 s.data[0] ^= 1;
             });
         },
         0, 0, false},
        {"an identical copy, then one with other data",
         [](Disk& d) {
             // The identical copy comes first to prove that the search for differences goes on
             // past a match.
             storeCopy(d, 2, 5, [](Sector&) {});
             storeCopy(d, 2, 5, [](Sector& s) { s.data[7] ^= 1; });
         },
         0, 0, true},
        {"a copy on the next track, with this track's ID",
         [](Disk& d) {
             // The copy is taken from track 3, where H is 1. Setting it to 0 gives it the full ID
             // of the wanted sector, so that being on another track is the one thing that rules it
             // out.
             storeCopy(d, 3, 5, [](Sector& s) {
                 s.h = 0;
                 s.data[0] ^= 1;
             });
         },
         0, 0, false},
        {"a copy past the track's last counted record",
         [](Disk& d) {
             // storeCopy raises the count to 17; setting it back to 16 leaves the differing record
             // in the file but outside the counted ones.
             storeCopy(d, 2, 5, [](Sector& s) { s.data[0] ^= 1; });
             d.track(2).setCount(16);
         },
         0, 0, false},
        {"marks and a differing copy",
         [](Disk& d) {
             // Both kinds of mark must be reported together. The status 0xB4 also shows that the
             // low bits are kept.
             d.track(2).sector(5).setStatus(0xB4).setDeleted(0x10);
             storeCopy(d, 2, 5, [](Sector& s) { s.data[0] ^= 1; });
         },
         0x10, 0xB4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Disk disk = Disk::standard2D(7, 2);
        c.shape(disk);
        OpenImage open(disk.bytes());
        uint8_t plain[300];
        uint8_t withMark[300];
        std::memset(plain, kUntouched, sizeof plain);
        std::memset(withMark, kUntouched, sizeof withMark);
        SectorMark mark{};
        ASSERT_EQ(open.image.readSector(2, 1, 0, 5, 1, plain, 300), 256);
        ASSERT_EQ(open.image.readSector(2, 1, 0, 5, 1, withMark, 300, &mark), 256);
        // Asking for marks may not change the delivered data. The whole buffers are compared,
        // including the part behind the sector.
        EXPECT_EQ(firstBytes(withMark, sizeof withMark), firstBytes(plain, sizeof plain));
        // With differing copies this proves that the first record was delivered and not one found
        // later in the search.
        EXPECT_EQ(firstBytes(withMark, 256), sectorData(7, 2, 5, 256));
        EXPECT_EQ(describe(mark), describe(SectorMark{1, 0, 5, 1, c.deleted, c.status, c.copiesDiffer}));
        EXPECT_EQ(mark.marked(), c.deleted != 0 || c.status != 0 || c.copiesDiffer);
        EXPECT_EQ(open.image.readError(), 0);
    }
}

TEST(SectorMarks, ASectorNotFoundCarriesNoMark)
{
    Disk disk = Disk::standard2D(7, 2);
    disk.track(2).sector(5).setStatus(0xB0);
    OpenImage open(disk.bytes());
    uint8_t buffer[256];
    // Filled with values that fit no case, so a field that readSector forgot to set would be seen.
    SectorMark mark{9, 9, 9, 9, 9, 9, true};
    // The mark still takes the requested ID, with the rest cleared, so it never carries over what
    // an earlier read found.
    EXPECT_EQ(open.image.readSector(2, 1, 0, 17, 1, buffer, 256, &mark), 0);
    EXPECT_EQ(describe(mark), describe(SectorMark{1, 0, 17, 1, 0, 0, false}));
    // Found, even if it delivers nothing: its marks are told.
    EXPECT_EQ(open.image.readSector(2, 1, 0, 5, 1, buffer, 0, &mark), 0);
    EXPECT_EQ(describe(mark), describe(SectorMark{1, 0, 5, 1, 0, 0xB0, false}));
}

TEST(SectorMarks, ARunListsItsMarkedSectorsInReadingOrder)
{
    struct Case {
        const char* name;
        void (*shape)(Disk&);
        int32_t expected;  // bytes counted
        std::vector<SectorMark> marks;
    };
    // A sector is told once it is found, even if it is too short to count, so the list can name a
    // sector beyond the counted bytes. A sector that is not found has no mark, and the marks of
    // those behind it are not told since the run has ended.
    const Case cases[] = {
        {"no marks", [](Disk&) {}, 8192, {}},
        {"marks on both tracks, a copy stored before its original's track ends",
         [](Disk& d) {
             // The marks are set on track 43 before track 42, and R 16 is stored first on its
             // track below. The list must follow the run instead: R 16 of track 42, then R 1 and R
             // 2 of track 43.
             d.track(43).sector(2).setDeleted(0x10);
             d.track(42).sector(16).setStatus(0xB0);
             storeCopy(d, 43, 1, [](Sector& s) { s.data[3] ^= 1; });
             d.track(42).reorder({16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
             d.track(44).sector(1).setStatus(0xB0);  // past the run
         },
         8192,
         {{21, 0, 16, 1, 0, 0xB0, false}, {21, 1, 1, 1, 0, 0, true}, {21, 1, 2, 1, 0x10, 0, false}}},
        {"a short marked sector ends the run and is still told",
         [](Disk& d) {
             d.track(42).sector(3).setStatus(0xA0);
             d.track(42).sector(5).truncateTo(128).setStatus(0xB0);
         },
         4 * 256, {{21, 0, 3, 1, 0, 0xA0, false}, {21, 0, 5, 1, 0, 0xB0, false}}},
        {"a missing sector ends the run untold",
         [](Disk& d) {
             d.track(42).remove(5);
             d.track(42).sector(6).setStatus(0xB0);
         },
         4 * 256, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Disk disk = Disk::standard2D(4);
        c.shape(disk);
        OpenImage open(disk.bytes());
        std::vector<uint8_t> plain(9000, kUntouched);
        std::vector<uint8_t> withMarks(9000, kUntouched);
        RunMarks marks;
        // Stale values that the run has to reset; if it added to them, the first case would not
        // come out empty.
        marks.count = marks.total = 99;
        ASSERT_EQ(open.image.readSectors(42, 21, 0, 1, 1, plain.data(), 8192), c.expected);
        ASSERT_EQ(open.image.readSectors(42, 21, 0, 1, 1, withMarks.data(), 8192, &marks), c.expected);
        EXPECT_EQ(withMarks, plain);
        std::vector<std::string> expected;
        for (const SectorMark& mark : c.marks)
            expected.push_back(describe(mark));
        EXPECT_EQ(describe(marks), expected);
        // These runs have at most three marked sectors, so none is dropped and both numbers agree.
        EXPECT_EQ(marks.total, marks.count);
    }
}

TEST(SectorMarks, ARunStoresSixtyFourMarksAndCountsThemAll)
{
    Disk disk = Disk::standard2D(1, 3);
    // Eighty sectors get marked, each status naming its track: 0xB0 on track 0 up to 0xB4 on track
    // 4. Track 5 stays unmarked for the second run.
    for (int track = 0; track < 5; ++track)
        for (Sector& s : disk.track(track).sectors)
            s.setStatus(uint8_t(0xB0 + track));
    OpenImage open(disk.bytes());
    std::vector<uint8_t> buffer(70 * 256);
    RunMarks marks;
    // Seventy sectors are tracks 0 to 3 in full, 64 sectors, and six of track 4.
    ASSERT_EQ(open.image.readSectors(0, 0, 0, 1, 1, buffer.data(), 70 * 256, &marks), 70 * 256);
    EXPECT_EQ(marks.count, RunMarks::kCapacity);
    EXPECT_EQ(marks.total, 70);
    // The last stored mark is R 16 of track 3, the 64th sector read. The first 64 are kept, then,
    // and later ones raise `total` without replacing any.
    EXPECT_EQ(describe(marks.sectors[63]), describe(SectorMark{1, 1, 16, 1, 0, 0xB3, false}));

    // The next run starts afresh.
    ASSERT_EQ(open.image.readSectors(5, 2, 1, 1, 1, buffer.data(), 256, &marks), 256);
    EXPECT_EQ(marks.count, 0);
    EXPECT_EQ(marks.total, 0);
}

TEST(SectorMarks, LookingForCopiesReadsTheFileNoMoreOften)
{
    // The runs of a program disk's files, then of a data disk's, in the order they are cut.
    struct Run {
        int32_t track, r, length;
    };
    const Run runs[] = {{42, 1, 8192}, {1, 1, 1024}, {2, 9, 1280}, {2, 1, 2048}, {1, 5, 1024}, {1, 9, 1024},
                        {1, 13, 256},  {3, 1, 1792}, {29, 5, 1024}, {29, 9, 1024}, {29, 16, 256}};
    const Bytes image = Image{}.add(fixture::programDisk(1)).add(fixture::dataDisk(2)).bytes();
    // Two images over the same bytes, each with its own counters. They take the same steps, so a
    // difference in the counters comes from asking for marks.
    OpenImage plain(image);
    OpenImage withMarks(image);
    std::vector<uint8_t> buffer(8192);
    RunMarks marks;
    uint8_t boot[256];
    SectorMark bootMark;
    // Both disks go through all the runs, including those meant for the other one. What a run
    // delivers is not checked here; the reads it costs are what matters.
    for (int32_t disk = 0; disk < 2; ++disk) {
        ASSERT_TRUE(plain.image.selectDisk(disk));
        ASSERT_TRUE(withMarks.image.selectDisk(disk));
        ASSERT_EQ(plain.image.readSector(0, 0, 0, 1, 1, boot, 256), 256);
        ASSERT_EQ(withMarks.image.readSector(0, 0, 0, 1, 1, boot, 256, &bootMark), 256);
        for (const Run& run : runs) {
            SCOPED_TRACE("disk " + std::to_string(disk) + ", track " + std::to_string(run.track) + ", R " +
                         std::to_string(run.r));
            plain.image.readSectors(run.track, run.track >> 1, run.track & 1, run.r, 1, buffer.data(), run.length);
            withMarks.image.readSectors(run.track, run.track >> 1, run.track & 1, run.r, 1, buffer.data(), run.length,
                                        &marks);
            // The counters are compared after each run, so a failure names the first disk and run
            // at which looking for copies cost another read.
            EXPECT_EQ(D88ImageInspector(withMarks.image).fileReads(), D88ImageInspector(plain.image).fileReads());
        }
    }
    // The look-ahead walks to the end of each track: more headers, within the same bound.
    EXPECT_GT(D88ImageInspector(withMarks.image).headersRead(), D88ImageInspector(plain.image).headersRead());
}
