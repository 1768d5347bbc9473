// Writes the damaged image the browser page is tested with: a program disk with one sector of OP
// removed (track 43, R 5: OP lacks that sector's 256 bytes alone), a data disk whose name is
// Shift_JIS, and a blank disk that is neither. The program disk's name holds double quotes, which
// the tool's disk list escapes.
//
// Given three more paths, also writes a program disk alone and a data disk alone (a game kept as one
// image per disk) and an image whose program disk marks two sectors of OP and one of MUS101F as read
// badly, with a sound data disk. Given two more, the same two disks in archives: a ZIP of
// "Game (Disk 1).d88", "Game (Disk 2).d88" and a readme, and an LHA archive (level 0 headers) of
// "ゲーム\1.d88" and "ソフト.d88", whose names are Shift_JIS (ソ ends in the byte of '\'). Given two
// more, a RAR 5 archive of "Disk 1.d88" and "Disk 2.d88" (stored), and the program disk as a raw 2D
// image (a name ending in .2d: its sectors alone, no header). Given one more, a ZIP that holds the
// LHA archive as "game.lzh": an archive inside an archive. Given one more, another dump of the
// damaged image's two disks whose program disk has holes elsewhere: OP lacks sectors in six places
// along its two tracks (runs of them, single ones, and one sector stored short; not the one the
// damaged image lacks) and MUS101F lacks one, which the page's summary names in short. Given one
// more, an image whose two disks hold a sector of every state the page's map draws: on the program
// disk a marked, a deleted, a short and a missing sector inside files, an ID the 2D layout has
// nowhere (R 17 on OP's first track, a 512-byte R 0x41 on track 5), a second copy of a sector
// (OP's track 43 R 7, the same bytes again) and a track past the layout's 80 (track 80, two
// records); on the data disk a sector stored twice with copies that differ (marked) and one
// whose status byte alone says deleted data (in VOICE2).
#include <cstdio>
#include <exception>
#include <string>

#include "tests/archive_builder.h"
#include "tests/d88_builder.h"

namespace {

// A record that is none of the disk's own sectors: ID (c, h, r, n), data the size N gives.
fixture::Sector otherRecord(int c, int h, int r, int n, int tag)
{
    fixture::Sector sector;
    sector.c = uint8_t(c);
    sector.h = uint8_t(h);
    sector.r = uint8_t(r);
    sector.n = uint8_t(n);
    sector.data = fixture::sectorData(tag, 2 * c + h, r, size_t(128) << n);
    return sector;
}

fixture::Bytes faultsImage()
{
    fixture::Disk program = fixture::programDisk(5);
    program.name = "FAULTS";
    program.track(42).sector(3).setStatus(0xB0);
    program.track(42).add(otherRecord(21, 0, 17, 1, 5)).setCount(17);
    program.track(43).sector(16).setDeleted(1);
    fixture::Sector again = program.track(43).sector(7);
    program.track(43).add(again).setCount(17);
    program.track(1).sector(6).truncateTo(100);
    program.track(2).remove(12).setCount(15);
    program.track(5).add(otherRecord(2, 1, 0x41, 2, 5)).setCount(17);
    program.track(80).add(otherRecord(40, 0, 1, 1, 5)).add(otherRecord(40, 0, 2, 1, 5)).setCount(2);

    fixture::Disk data = fixture::dataDisk(6);
    data.name = "FAULTS DATA";
    fixture::Sector differing = data.track(30).sector(2);
    differing.data[10] ^= 0xFF;
    data.track(30).add(differing).setCount(17);
    data.track(29).sector(5).setStatus(0x10);
    return fixture::Image{}.add(program).add(data).bytes();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 5 && argc != 7 && argc != 9 && argc != 10 && argc != 11 && argc != 12) {
        std::fprintf(stderr,
                     "Usage: %s DAMAGED.d88 [PROGRAM.d88 DATA.d88 MARKED.d88 [GAME.zip GAME.lzh "
                     "[GAME.rar PROGRAM.2d [NESTED.zip [HOLES.d88 [FAULTS.d88]]]]]]\n",
                     argc > 0 ? argv[0] : "d88webimages");
        return 1;
    }
    try {
        fixture::Disk program = fixture::programDisk(1);
        program.name = "DAMAGED \"PROG\"";
        program.track(43).remove(5);
        fixture::Disk data = fixture::dataDisk(2);
        data.name = "\x83\x66\x81\x5B\x83\x5E DISK";  // "data" in katakana, then " DISK"
        fixture::Disk blank = fixture::Disk::blank();
        blank.name = "BLANK";
        fixture::writeFile(argv[1], fixture::Image{}.add(program).add(data).add(blank).bytes());
        if (argc >= 5) {
            const fixture::Bytes programImage = fixture::Image{}.add(fixture::programDisk(1)).bytes();
            const fixture::Bytes dataImage = fixture::Image{}.add(fixture::dataDisk(2)).bytes();
            fixture::writeFile(argv[2], programImage);
            fixture::writeFile(argv[3], dataImage);
            fixture::Disk marked = fixture::programDisk(3);
            marked.track(42).sector(3).setStatus(0xB0);
            marked.track(43).sector(16).setStatus(0xA0).setDeleted(1);
            marked.track(1).sector(5).setStatus(0xB0);
            fixture::writeFile(argv[4], fixture::Image{}.add(marked).add(fixture::dataDisk(4)).bytes());
            if (argc >= 7) {
                const std::string readme = "Two disks: put Disk 1 in drive 1 and Disk 2 in drive 2.\r\n";
                const fixture::Bytes readmeBytes(readme.begin(), readme.end());
                fixture::writeFile(argv[5], fixture::zipArchive({{"Game (Disk 1).d88", programImage},
                                                                 {"Game (Disk 2).d88", dataImage},
                                                                 {"readme.txt", readmeBytes}}));
                const char* game = "\x83\x51\x81\x5B\x83\x80\\1.d88";  // "ゲーム\1.d88"
                const char* soft = "\x83\x5C\x83\x74\x83\x67.d88";       // "ソフト.d88"
                const fixture::Bytes lzh = fixture::lzhArchive({{game, programImage}, {soft, dataImage}}, 0);
                fixture::writeFile(argv[6], lzh);
                if (argc >= 9) {
                    fixture::writeFile(argv[7], fixture::rar5Archive({fixture::RarMember("Disk 1.d88", programImage),
                                                                      fixture::RarMember("Disk 2.d88", dataImage)}));
                    fixture::writeFile(argv[8], fixture::programDisk(1).raw2D());
                }
                if (argc >= 10)
                    fixture::writeFile(argv[9], fixture::zipArchive({{"game.lzh", lzh}}));
                if (argc >= 11) {
                    fixture::Disk holes = fixture::programDisk(1);
                    for (const int r : {1, 2, 3, 7})
                        holes.track(42).remove(r);
                    for (const int r : {2, 9, 10, 12})
                        holes.track(43).remove(r);
                    holes.track(43).sector(14).truncateTo(100);
                    holes.track(1).remove(5);
                    fixture::writeFile(argv[10], fixture::Image{}.add(holes).add(fixture::dataDisk(2)).bytes());
                }
                if (argc == 12)
                    fixture::writeFile(argv[11], faultsImage());
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
