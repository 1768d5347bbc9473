// The byte-order helpers, opening an image, the disk scan and disk selection.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "image/d88_image.h"
#include "tests/d88_builder.h"
#include "tests/inspector.h"
#include "tests/process.h"

using fixture::Bytes;
using fixture::Disk;
using fixture::Image;

// Checks the little-endian readers on literal bytes, then feeds small hand-built images to
// D88Image and looks at what opening and selecting leave behind. Opening runs the scan, which
// fills a table of disk offsets by adding size fields; selecting a disk then loads its header
// fields and track table. The tests read that state through the public getters and through
// D88ImageInspector. A disk has to be selected after each open before a sector can be read, and a
// failed selection, a close or another open takes the current disk away again.
TEST(ByteOrder, ReadsLittleEndianFieldsFromLiteralBytes)
{
    const uint8_t le16a[] = {0x34, 0x12};
    const uint8_t le16b[] = {0xFF, 0xFF};
    // The top byte has its high bit set, so the value must come out negative: 0xF2345678 as an
    // unsigned number, below zero as int32_t. Size and track fields depend on this sign.
    const uint8_t le32a[] = {0x78, 0x56, 0x34, 0xF2};
    const uint8_t le32b[] = {0x00, 0x00, 0x00, 0x80};
    // The bytes join as 0x000552B0, which is 348848.
    const uint8_t le32c[] = {0xB0, 0x52, 0x05, 0x00};
    EXPECT_EQ(readLe16(le16a), 0x1234);
    EXPECT_EQ(readLe16(le16b), 65535);
    EXPECT_EQ(readLe32(le32a), int32_t(0xF2345678u));
    EXPECT_LT(readLe32(le32a), 0);
    EXPECT_EQ(readLe32(le32b), INT32_MIN);
    EXPECT_EQ(readLe32(le32c), 348848);
    // Unaligned fields read the same.
    const uint8_t unaligned[] = {0x00, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(readLe32(unaligned + 1), 0x12345678);
}

namespace {

// The smallest thing the scan takes for a disk: 688 zero bytes with `size` written at offset 28.
// The size need not match the 688 bytes, which lets a case send the scan to any place.
Bytes header(int32_t size)
{
    Bytes bytes(688, 0);
    fixture::putLe32(bytes.data() + 28, size);
    return bytes;
}

// Whole disks laid end to end form a valid chain, as each size field leads to the start of the
// next copy.
Bytes repeat(const Bytes& part, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace

TEST(DiskScan, FindsTheDisksOfAFile)
{
    const Bytes oneDisk = Disk::standard2D(0, 2).bytes();
    const int32_t size = int32_t(oneDisk.size());
    struct Case {
        const char* name;
        Bytes image;
        int32_t disks;
        std::vector<int32_t> offsets;  // diskOffsets[0..disks], the last one where the scan stopped
    };
    // A disk counts as soon as 688 bytes are left for its header, whatever its size field says. So
    // 100 stray bytes add nothing, while 700 bytes of 0x07 make a second disk whose size reads
    // 0x07070707. A negative size, or a sum past INT32_MAX such as 688 + INT32_MAX, is recorded as
    // -1 and ends the scan, so the valid header behind it is not found. Size 0 leads back to the
    // same offset until the limit of 64 disks.
    const Case cases[] = {
        {"empty file", {}, 0, {0}},
        {"shorter than a header", Bytes(687, 0), 0, {0}},
        {"one disk of size S", oneDisk, 1, {0, size}},
        {"three disks and 100 stray bytes", Image{}.append(repeat(oneDisk, 3)).append(Bytes(100, 7)).bytes(), 3,
         {0, size, 2 * size, 3 * size}},
        {"one disk and 700 stray bytes", Image{}.append(oneDisk).append(Bytes(700, 0x07)).bytes(), 2,
         {0, size, size + 0x07070707}},
        {"size field 0 chains to itself", header(0), 64, std::vector<int32_t>(64, 0)},
        {"negative size ends the scan", Image{}.append(header(-1)).append(header(688)).bytes(), 1, {0, -1}},
        {"size carrying past INT32_MAX ends the scan",
         Image{}.append(header(688)).append(header(INT32_MAX)).append(header(688)).bytes(), 2, {0, 688, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        fixture::writeFile(dir.aside("image.d88"), c.image);
        D88Image image;
        ASSERT_TRUE(image.open(dir.aside("image.d88").c_str()));
        EXPECT_EQ(image.diskCount(), c.disks);
        D88ImageInspector inspect(image);
        // The entry after the last disk is checked too, since it shows where the scan gave up. The
        // case of size 0 lists just its 64 disks and leaves that entry out.
        for (size_t k = 0; k < c.offsets.size(); ++k)
            EXPECT_EQ(inspect.diskOffset(int32_t(k)), c.offsets[k]) << "entry " << k;
    }
}

TEST(DiskScan, StopsAtSixtyFourDisks)
{
    const Bytes small = header(688);
    ScratchDir dir;
    // All 70 headers chain correctly, so the limit alone ends the scan. The last disk kept is
    // index 63, at 63 * 688 = 43344.
    fixture::writeFile(dir.aside("image.d88"), repeat(small, 70));
    D88Image image;
    ASSERT_TRUE(image.open(dir.aside("image.d88").c_str()));
    EXPECT_EQ(image.diskCount(), 64);
    D88ImageInspector inspect(image);
    EXPECT_EQ(inspect.diskOffset(63), 63 * 688);
    EXPECT_TRUE(image.selectDisk(63));
    EXPECT_FALSE(image.selectDisk(64));
}

TEST(DiskScan, OpenFailsForMissingFilesAndDirectories)
{
    ScratchDir dir;
    D88Image image;
    EXPECT_FALSE(image.open(dir.aside("missing.d88").c_str()));
    // A directory has to be refused by open itself, leaving the same closed state as a missing
    // file.
    EXPECT_FALSE(image.open(dir.path().c_str()));
    EXPECT_FALSE(D88ImageInspector(image).isOpen());
    EXPECT_EQ(image.diskCount(), 0);
}

TEST(DiskSelection, LoadsHeaderFieldsOfTheChosenDisk)
{
    Disk first = Disk::standard2D(1, 2);
    first.name = "ABC";
    first.media = 0x20;
    Disk second = Disk::blank();
    second.name = "0123456789ABCDEFG";  // 17 bytes: byte 16 is not part of the name
    second.media = 0xFF;
    // Far outside the disk, yet selection must load it unchanged. Whether an entry can be used is
    // decided when a track is read.
    second.trackOffsetField[5] = 0x12345678;
    const Bytes firstBytes = first.bytes();
    ScratchDir dir;
    fixture::writeFile(dir.aside("image.d88"), Image{}.append(firstBytes).add(second).bytes());

    D88Image image;
    ASSERT_TRUE(image.open(dir.aside("image.d88").c_str()));
    ASSERT_EQ(image.diskCount(), 2);
    D88ImageInspector inspect(image);
    // Before the first selection the base is 0, so it can't tell whether a disk is current; the
    // media type of -1 does. After a failed selection the base is -1 instead.
    EXPECT_EQ(inspect.diskBase(), 0);
    EXPECT_EQ(image.mediaType(), -1);
    EXPECT_STREQ(image.diskName(), "");

    ASSERT_TRUE(image.selectDisk(0));
    EXPECT_STREQ(image.diskName(), "ABC");
    EXPECT_EQ(image.mediaType(), 0x20);
    EXPECT_EQ(inspect.diskBase(), 0);
    EXPECT_EQ(inspect.diskSize(), int32_t(firstBytes.size()));
    EXPECT_EQ(inspect.trackOffset(0), 688);
    EXPECT_EQ(inspect.trackOffset(4), 0);

    ASSERT_TRUE(image.selectDisk(1));
    EXPECT_EQ(std::string(image.diskName()), "0123456789ABCDEF");
    EXPECT_EQ(image.mediaType(), 0xFF);
    EXPECT_EQ(inspect.diskBase(), int32_t(firstBytes.size()));
    EXPECT_EQ(inspect.diskSize(), 688);
    EXPECT_EQ(inspect.trackOffset(5), 0x12345678);

    for (int32_t bad : {2, -1, INT32_MIN}) {
        SCOPED_TRACE(bad);
        // A good disk is selected again before each bad index, so the checks below prove that the
        // failure clears the current disk and doesn't merely find it already cleared.
        ASSERT_TRUE(image.selectDisk(1));
        EXPECT_FALSE(image.selectDisk(bad));
        EXPECT_EQ(inspect.diskBase(), -1);
        EXPECT_EQ(image.mediaType(), -1);
        EXPECT_EQ(inspect.diskSize(), 0);
        EXPECT_STREQ(image.diskName(), "");
    }
}

TEST(DiskSelection, NameStopsAtTheFirstNul)
{
    Disk disk = Disk::blank();
    // The explicit length 5 keeps the NUL and the "CD" behind it; a plain literal would end at
    // "AB".
    disk.name = std::string("AB\0CD", 5);
    ScratchDir dir;
    fixture::writeFile(dir.aside("image.d88"), disk.bytes());
    D88Image image;
    ASSERT_TRUE(image.open(dir.aside("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    // Comparing all 17 bytes shows that "CD" is gone from the buffer. A string comparison would
    // stop at the NUL and miss leftovers.
    EXPECT_EQ(std::memcmp(image.diskName(), "AB\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 17), 0);
}

TEST(ImageLifecycle, CloseFormAndReopening)
{
    D88Image image;
    EXPECT_FALSE(image.selectDisk(0)) << "no image open";
    // A null path is the closing form of open and reports success even when there is nothing to
    // close.
    EXPECT_TRUE(image.open(nullptr)) << "closing with nothing open";
    EXPECT_EQ(image.diskCount(), 0);
    EXPECT_EQ(image.mediaType(), -1);

    ScratchDir dir;
    fixture::writeFile(dir.aside("three.d88"), repeat(header(688), 3));
    fixture::writeFile(dir.aside("one.d88"), header(688));
    ASSERT_TRUE(image.open(dir.aside("three.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(2));
    // The zeroed header gives media type 0, which is a real value and differs from the -1 of no
    // disk.
    EXPECT_EQ(image.mediaType(), 0);

    // Opening another image closes the first one.
    ASSERT_TRUE(image.open(dir.aside("one.d88").c_str()));
    EXPECT_EQ(image.diskCount(), 1);
    EXPECT_FALSE(image.selectDisk(2));

    EXPECT_TRUE(image.open(nullptr));
    EXPECT_EQ(image.diskCount(), 0);
    EXPECT_EQ(image.mediaType(), -1);
    EXPECT_FALSE(D88ImageInspector(image).isOpen());
    EXPECT_FALSE(image.selectDisk(0));
    uint8_t buffer[256];
    EXPECT_EQ(image.readSector(0, 0, 0, 1, 1, buffer, 256), 0);
}

TEST(ImageLifecycle, CloseLeavesNoDiskBehindAndMayBeRepeated)
{
    ScratchDir dir;
    fixture::writeFile(dir.aside("first.d88"), Disk::standard2D(1, 1).bytes());
    fixture::writeFile(dir.aside("second.d88"), Disk::standard2D(2, 1).bytes());
    D88Image image;
    // Closing an image that was never opened must do no harm.
    image.close();
    ASSERT_TRUE(image.open(dir.aside("first.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    image.setSectorRange(1, 16);

    image.close();
    uint8_t buffer[256];
    EXPECT_FALSE(D88ImageInspector(image).isOpen());
    EXPECT_EQ(image.diskCount(), 0);
    EXPECT_EQ(image.mediaType(), -1);
    EXPECT_STREQ(image.diskName(), "");
    EXPECT_EQ(image.currentDiskSize(), 0);
    EXPECT_EQ(image.readSector(0, 0, 0, 1, 1, buffer, 256), 0);
    EXPECT_EQ(image.readSectors(0, 0, 0, 1, 1, buffer, 256), 0);
    EXPECT_FALSE(image.selectDisk(0));
    image.close();

    // Opening another image leaves no disk of the first current: its tables are gone.
    ASSERT_TRUE(image.open(dir.aside("first.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    ASSERT_TRUE(image.open(dir.aside("second.d88").c_str()));
    // The new image is open but has no current disk, so the read finds nothing although both files
    // hold this sector.
    EXPECT_EQ(image.readSector(0, 0, 0, 1, 1, buffer, 256), 0);
    ASSERT_TRUE(image.selectDisk(0));
    ASSERT_EQ(image.readSector(0, 0, 0, 1, 1, buffer, 256), 256);
    // The value 2 is the number second.d88 was built with; a 1 would mean that data of the first
    // image was still being read.
    EXPECT_EQ(buffer[0], 2);
}
