// The best copy's rule, without files or words: copies of one file (VOICE, four sectors) offered
// in turn, each sector stated as held unmarked, held but marked, or lacking, with a byte that says
// which dump it came from; then which copy of each sector the file keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "job/best_copy.h"

namespace {

constexpr uint8_t kDataCrcError = 0xB0;
constexpr uint8_t kDeletedData = 0x10;

const ExtractEntry& voice()
{
    return kProgramFiles[1];
}

// One image's copy of VOICE. Each sector is "uN" (unmarked, bytes N), "mN" (marked with a data CRC
// error, bytes N), "dN" (deleted data alone, which counts as unmarked), "sN" (stored short: 100
// bytes N, then zeros) or "-" (lacking).
struct Copy {
    int32_t image;
    int32_t disk;
    std::vector<std::string> sectors;
};

struct Dump {
    std::vector<uint8_t> bytes;
    std::vector<SectorCopy> sectors;
};

Dump dumpOf(const Copy& copy)
{
    Dump dump{std::vector<uint8_t>(size_t(voice().length)), {}};
    for (size_t s = 0; s < copy.sectors.size(); ++s) {
        const std::string& held = copy.sectors[s];
        SectorCopy sector{};
        sector.mark = SectorMark{0, 1, uint8_t(1 + s), 1, 0, 0, false};
        if (held != "-") {
            sector.delivered = held[0] == 's' ? 100 : kSectorSize;
            sector.mark.status = held[0] == 'm' ? kDataCrcError : held[0] == 'd' ? kDeletedData : 0;
            std::fill_n(dump.bytes.begin() + long(s) * kSectorSize, sector.delivered, uint8_t(held[1]));
        }
        dump.sectors.push_back(sector);
    }
    return dump;
}

struct Row {
    const char* name;
    std::vector<Copy> copies;
    OfferKind lastKind;
    int32_t differing;
    // The file as it then stands: each sector's byte ('0': zeros, not carried) and the image of
    // its copy.
    std::string bytes;
    std::vector<int32_t> images;
    int32_t missing = -1;  // the bytes the file lacks, where short sectors make it other than 256 a '0' 
};

}  // namespace

TEST(BestCopy, EachSectorIsTheBetterCopyUnlessTheDumpsAreDifferentDisks)
{
    const Row rows[] = {
        {"the first copy is kept whole, zeros where it lacks a sector",
         {{1, 0, {"u1", "m1", "-", "u1"}}}, OfferKind::First, 0, "1101", {1, 1, 1, 1}},
        {"a later disk of the same image replaces the file whole",
         {{1, 0, {"u1", "u1", "u1", "u1"}}, {1, 1, {"m2", "-", "u2", "u2"}}}, OfferKind::SameImage, 0, "2022",
         {1, 1, 1, 1}},
        {"marked beats short, short beats lacking; of two short, the later image's",
         {{1, 0, {"s1", "s1", "m1", "s1"}}, {2, 0, {"m2", "-", "s2", "s2"}}}, OfferKind::Merged, 0, "2112",
         {2, 1, 1, 2}, 312},
        {"unmarked beats marked, marked beats lacking, whichever image has it",
         {{1, 0, {"u1", "m1", "-", "m1"}}, {2, 0, {"m1", "u1", "m1", "-"}}}, OfferKind::Merged, 0, "1111",
         {1, 2, 2, 1}},
        {"of two as good, the later image's",
         {{1, 0, {"u1", "m1", "d1", "-"}}, {2, 0, {"u1", "m2", "u1", "-"}}}, OfferKind::Merged, 0, "1210",
         {2, 2, 2, 2}},
        {"a sector unmarked in both with other bytes: two disks, the later kept whole",
         {{1, 0, {"u1", "u1", "m1", "u1"}}, {2, 0, {"u1", "u2", "u2", "-"}}}, OfferKind::Differs, 1, "1220",
         {2, 2, 2, 2}},
        {"a third dump merges with what the first two left",
         {{1, 0, {"-", "m1", "u1", "m1"}}, {2, 0, {"-", "-", "m1", "m1"}}, {3, 0, {"u1", "-", "-", "m1"}}},
         OfferKind::Merged, 0, "1111", {3, 1, 1, 3}},
        {"lacking in every dump stays lacking: zeros in the file",
         {{1, 0, {"u1", "-", "u1", "u1"}}, {2, 0, {"u1", "-", "-", "u1"}}}, OfferKind::Merged, 0, "1011",
         {2, 2, 1, 2}},
    };
    const ImageName name{"dump.d88", nullptr, ArchiveFormat::None};
    const auto best = std::make_unique<BestCopy>();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        best->clear();
        OfferResult result{};
        for (const Copy& copy : row.copies) {
            const Dump dump = dumpOf(copy);
            result = best->offer(voice(), DumpCopy{dump.bytes.data(), dump.sectors.data(), copy.image, copy.disk, &name});
        }
        EXPECT_EQ(result.kind, row.lastKind);
        EXPECT_EQ(result.differing, row.differing);
        std::vector<uint8_t> file(size_t(voice().length));
        best->fileBytes(voice(), file.data());
        std::string bytes;
        std::vector<int32_t> images;
        for (int32_t s = 0; s < voice().length / kSectorSize; ++s) {
            const uint8_t byte = file[size_t(s) * kSectorSize];
            bytes += byte == 0 ? '0' : char(byte);
            images.push_back(best->source(best->sectors(voice())[s].source).imageNumber);
        }
        EXPECT_EQ(bytes, row.bytes);
        EXPECT_EQ(images, row.images);
        // What the file lacks: every byte of a sector no copy holds, and what a short one lacks.
        const int32_t lacking = int32_t(std::count(bytes.begin(), bytes.end(), '0')) * kSectorSize;
        EXPECT_EQ(best->missingBytes(voice()), row.missing >= 0 ? row.missing : lacking);
    }
}
