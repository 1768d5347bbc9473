// Writes the benchmark images: a program disk followed by a data disk, and 64 unrecognised disks of
// 2HD size (77 cylinders x 2 heads x 8 sectors of 1,024 bytes each, about 82 MB in all).
#include <cstdio>
#include <exception>
#include <string>

#include "tests/d88_builder.h"

namespace {

// 2HD geometry: R 1..8 of 1,024 bytes (N 3) on each of 154 tracks. Its boot sector holds neither
// signature, so the tool passes over such a disk after reading its header and searching track 0.
fixture::Disk disk2HD(int tag)
{
    fixture::Disk disk;
    disk.name = "BENCH 2HD " + std::to_string(tag);
    disk.media = 0x20;
    for (int index = 0; index < 2 * 77; ++index) {
        fixture::Track& track = disk.tracks[index];
        for (int r = 1; r <= 8; ++r) {
            fixture::Sector sector;
            sector.c = uint8_t(index >> 1);
            sector.h = uint8_t(index & 1);
            sector.r = uint8_t(r);
            sector.n = 3;
            sector.count = 8;
            sector.data = fixture::sectorData(tag, index, r, 1024);
            track.sectors.push_back(sector);
        }
    }
    return disk;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Usage: %s TWO_DISK.d88 MANY_DISK.d88\n", argc > 0 ? argv[0] : "make_images");
        return 1;
    }
    try {
        fixture::writeFile(argv[1],
                           fixture::Image{}.add(fixture::programDisk(1)).add(fixture::dataDisk(2)).bytes());
        fixture::Image many;
        for (int tag = 0; tag < 64; ++tag)
            many.add(disk2HD(tag + 10));
        fixture::writeFile(argv[2], many.bytes());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
