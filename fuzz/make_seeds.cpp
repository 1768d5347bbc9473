// Writes the fuzz targets' seed corpus: small images, built with the test fixture builder, that hold
// only the tracks the tool reads, intact and with the faults the reader must survive.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/archive_builder.h"
#include "tests/d88_builder.h"

using fixture::Bytes;
using fixture::Disk;
using fixture::Image;
using fixture::Sector;

namespace {

// The program disk's files come from tracks 0..3, 42 and 43; the data disk's from tracks 0 and 29.
const std::set<int> kProgramTracks = {0, 1, 2, 3, 42, 43};
const std::set<int> kDataTracks = {0, 29};

// Taken by value, so the caller's disk stays whole and the trimmed copy is returned. Numbers in
// `keep` that the disk doesn't hold are simply passed over, since only the disk's own tracks are
// walked.
Disk keepTracks(Disk disk, const std::set<int>& keep)
{
    // The loop header has no increment: erasing invalidates the iterator, so each step moves on
    // either by std::next or by the successor that erase returns.
    for (auto it = disk.tracks.begin(); it != disk.tracks.end();)
        it = keep.count(it->first) != 0 ? std::next(it) : disk.tracks.erase(it);
    return disk;
}

// Each call builds a fresh disk, so a seed can damage its own without changing what the other
// seeds hold.
Disk program(int tag = 1)
{
    return keepTracks(fixture::programDisk(tag), kProgramTracks);
}

// The default tag differs from program()'s, so the two disks of "program-data" are built with tags
// 2 and 1.
Disk data(int tag = 2)
{
    return keepTracks(fixture::dataDisk(tag), kDataTracks);
}

// The fault runs on a disk already cut down to kProgramTracks, so it has only tracks 0 to 3, 42
// and 43 to work on. It edits the disk in place, before anything is turned into bytes.
Disk programWith(const std::function<void(Disk&)>& fault)
{
    Disk disk = program();
    fault(disk);
    return disk;
}

// A D88 header with no tracks behind it: 688 bytes, the image's size as a little-endian 32-bit
// value at offset 28, and zeros elsewhere, so the track offsets are zero too. `size` is stored
// unchecked: 688 describes the header exactly, while 0, -1 and INT32_MAX give sizes that a walk
// from one image to the next must cope with.
Bytes header(int32_t size)
{
    Bytes bytes(688, 0);
    fixture::putLe32(bytes.data() + 28, size);
    return bytes;
}

// Track 42 starts with `junk` records that never match and never end the walk, then its sectors.
Disk amplifying(int junk)
{
    Disk disk = program();
    const std::vector<Sector> records = fixture::endlessRecords(junk);
    // Must be a reference: the records have to land in the disk that is returned, not in a copy of
    // its track.
    fixture::Track& track = disk.track(42);
    // Put in front, so a search from the track's start has to pass every junk record before it
    // reaches the first real sector.
    track.sectors.insert(track.sectors.begin(), records.begin(), records.end());
    return disk;
}

// One file of the corpus. The name becomes the file's name, with .d88 added by main, so no two
// seeds may share one. The bytes are the whole file.
struct Seed {
    const char* name;
    Bytes bytes;
};

std::vector<Seed> seeds()
{
    Disk plain = keepTracks(Disk::standard2D(3), {0, 1});
    plain.name = "PLAIN DISK";
    Disk stale = program();
    // The 17 bytes overwrite offsets 1 to 17, so the sector needs at least 18 bytes of data:
    // std::copy does not grow the vector. The rest of the disk stays a program disk, which leaves
    // it carrying a data disk's signature on track 3.
    std::copy(fixture::kDataSignature, fixture::kDataSignature + 17, stale.track(3).sector(1).data.begin() + 1);
    Disk noBoot = keepTracks(Disk::standard2D(4), {0});
    // Leaves track 0 as the disk's only track, and that one without its sector 1.
    noBoot.track(0).remove(1);
    Disk endsEarly = data();
    Bytes cut = endsEarly.bytes();
    // Cut after the disk was turned into bytes, so its header still describes the full length. 200
    // is less than a sector's 256 bytes, so the file stops partway through the last sector.
    cut.resize(cut.size() - 200);
    const Bytes lzhFolder = {0x83, 0x51, 0x81, 0x5B, 0x83, 0x80, 0xFF};  // a folder's name in Shift_JIS, ended by 0xFF

    // Images are chained by appending, so a bad size in one header affects how the next is found.
    // In "past-int32-max" the second header starts at 688 and claims 2147483647 bytes, which puts
    // its end at 2147484335, beyond a signed 32-bit offset. "zip-claims-more" likewise states 2^31
    // bytes, one more than INT32_MAX.
    return {
        {"empty", {}},
        {"short-header", Bytes(500, 0x41)},
        {"size-0-chain", header(0)},
        {"negative-size", Image{}.append(header(-1)).append(header(688)).bytes()},
        {"past-int32-max", Image{}.append(header(688)).append(header(INT32_MAX)).bytes()},
        {"program", program().bytes()},
        {"data", data().bytes()},
        {"program-data", Image{}.add(program()).add(data()).bytes()},
        {"data-plain-program", Image{}.add(data()).add(plain).add(program(5)).bytes()},
        {"stale-signature", Image{}.add(stale).add(noBoot).bytes()},
        {"missing-sector", programWith([](Disk& d) { d.track(43).remove(3); }).bytes()},
        {"short-sector", programWith([](Disk& d) { d.track(1).sector(2).truncateTo(100); }).bytes()},
        {"missing-track", programWith([](Disk& d) { d.tracks.erase(2); }).bytes()},
        {"interleaved", programWith([](Disk& d) {
             // Consecutive sectors lie five places apart, wrapping at 16: sector 1 is at place 0,
             // 2 at 5, 3 at 10, 4 at 15 and 5 at 4. A sector's place therefore doesn't give its
             // number, and the reader has to go by the stored ID.
             for (auto& entry : d.tracks)
                 entry.second.reorder({1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3, 16, 13, 10, 7, 4});
         }).bytes()},
        {"count-0", programWith([](Disk& d) { d.track(2).sector(1).setCount(0); }).bytes()},
        {"count-too-small", programWith([](Disk& d) { d.track(42).setCount(3); }).bytes()},
        {"duplicate-id", programWith([](Disk& d) {
             Sector copy = d.track(1).sector(6);
             copy.data = Bytes(256, 0x66);
             // The copy keeps sector 6's ID but holds only 0x66 bytes. Placed first, it is met
             // before the real sector 6 by a search from the track's start.
             d.track(1).sectors.insert(d.track(1).sectors.begin(), copy);
         }).bytes()},
        {"long-sector", programWith([](Disk& d) { d.track(42).sector(16).data.resize(512, 0x55); }).bytes()},
        {"data-size-field-lies", programWith([](Disk& d) { d.track(2).sector(4).setDataSizeField(0xFFFF); }).bytes()},
        {"boot-18-bytes", programWith([](Disk& d) { d.track(0).sector(1).truncateTo(18); }).bytes()},
        {"boot-17-bytes", programWith([](Disk& d) { d.track(0).sector(1).truncateTo(17); }).bytes()},
        {"track-entries-odd", programWith([](Disk& d) {
             // The offsets sit on the edges of the valid range: `size` is the first position past
             // the image's last byte, -16 lies before its start, and `size + 1` is beyond the end.
             const int32_t size = int32_t(d.bytes().size());
             d.trackOffsetField[1] = size;
             d.trackOffsetField[2] = -16;
             d.trackOffsetField[3] = size + 1;
         }).bytes()},
        {"ends-inside-sector", cut},
        {"amplifying-track", amplifying(300).bytes()},
        {"marked-sectors", programWith([](Disk& d) {
             d.track(42).sector(3).setStatus(0xB0);
             d.track(42).sector(4).setStatus(0xA0);
             d.track(43).sector(16).setStatus(0xE0);
             // Status and deleted mark are separate fields and are set in differing combinations:
             // both here, the mark alone on track 2, and a status alone on track 3.
             d.track(1).sector(2).setStatus(0xF0).setDeleted(0x10);
             d.track(2).sector(9).setDeleted(0x10);
             d.track(3).sector(1).setStatus(0x10);
             // Two faults in one sector: its data is cut to 100 bytes and its status is nonzero as
             // well.
             d.track(1).sector(5).truncateTo(100).setStatus(0xB4);
         }).bytes()},
        {"stored-twice", programWith([](Disk& d) {
             // Each of these tracks gets three second records: sector 4 unchanged, sector 9 with
             // byte 200 inverted, and sector 16 cut to 128 bytes. They cover a repeat that agrees,
             // one that differs in content and one that differs in length.
             for (int track : {1, 42, 43}) {
                 Sector same = d.track(track).sector(4);
                 Sector other = d.track(track).sector(9);
                 other.data[200] ^= 0xFF;
                 Sector resized = d.track(track).sector(16);
                 resized.truncateTo(128);
                 // The copies go behind the originals, and the count is raised to 16 + 3 = 19 so
                 // that the records' stated number takes them in.
                 d.track(track).add(same).add(other).add(resized).setCount(19);
             }
         }).bytes()},
        // Archives of images, as collections hand them out: the tool reads their members.
        {"zip", fixture::zipArchive({fixture::ZipMember("a.d88", program().bytes()),
                                     fixture::ZipMember("b.d88", data().bytes()).stored()})},
        {"zip-bad-crc", fixture::zipArchive({fixture::ZipMember("a.d88", data().bytes()),
                                             fixture::ZipMember("b.d88", program().bytes()).badCrc()})},
        {"zip-encrypted", fixture::zipArchive({fixture::ZipMember("a.d88", data().bytes()).encrypt()})},
        {"zip-claims-more", fixture::zipArchive({fixture::ZipMember("big.d88", {}).claiming(fixture::deflateZeros(4096),
                                                                                            uint64_t(1) << 31)})},
        {"lzh-level0", fixture::lzhArchive({{"\x83\x51\x81\x5B\x83\x80\\1.d88", program().bytes()}}, 0)},
        {"lzh-level1", fixture::lzhArchive({{"DATA.D88", data().bytes()}, {"README", Bytes(40, 'r')}}, 1)},
        {"gzip", fixture::gzipFile(Image{}.add(program()).add(data()).bytes(), "game.d88")},
        // A raw 2D image: the tool target reads an input of its size under a .2d name too.
        {"raw-2d", fixture::programDisk(1).raw2D()},
        {"raw-2d-zip", fixture::zipArchive({fixture::ZipMember("disk.2d", fixture::dataDisk(2).raw2D())})},
        {"lzh-code-page", fixture::lzhArchive({{"\x83\x41\xFF.d88", program().bytes(), {{0x46, fixture::lzhCodePage(932)}}},
                                              {"", data().bytes(), {{0x44, fixture::utf16le("b.d88")}, {0x46, fixture::lzhCodePage(12345)}}}},
                                             2)},
        {"rar4", fixture::rar4Archive({fixture::RarMember("a.d88", program().bytes()),
                                       fixture::RarMember("b.d88", data().bytes()).encrypt(),
                                       fixture::RarMember("c.d88", data().bytes())},
                                      true)},
        {"rar5", fixture::rar5Archive({fixture::RarMember("a.d88", program().bytes()), fixture::RarMember("b.d88", data().bytes())})},
        {"tar", fixture::tarArchive({{"a.d88", program().bytes()}, {"b.d88", data().bytes()}})},
        {"tar-gz", fixture::gzipFile(fixture::tarArchive({{"a.d88", data().bytes()}}))},
        // Folders' entries and archives in archives: a ZIP holding a folder and an LZH of images in
        // it, a tar holding a folder and a gzipped image in it, an LZH whose first entry is its
        // folder's (-lhd-, as LHA writes it), and a tar two levels down (an LZH holding a ZIP).
        {"zip-folder-lzh", fixture::zipArchive({fixture::ZipMember("GAME/", {}).stored(),
                                                fixture::ZipMember("GAME/GAME.LZH", fixture::lzhArchive({{"A.D88", program().bytes()},
                                                                                                       {"B.D88", data().bytes()}},
                                                                                                      1))})},
        {"tar-folder-d88-gz", fixture::tarArchive({{"disks/", {}}, {"disks/game.d88.gz", fixture::gzipFile(program().bytes(), "game.d88")}})},
        {"lzh-folder-first", fixture::lzhArchive({{"", {}, {{0x02, lzhFolder}}, true},
                                                 {"a.d88", program().bytes(), {{0x02, lzhFolder}}},
                                                 {"b.d88", data().bytes(), {{0x02, lzhFolder}}}},
                                                2)},
        {"lzh-zip-tar", fixture::lzhArchive({{"GAME.ZIP", fixture::zipArchive({fixture::ZipMember(
                                                              "game.tar", fixture::tarArchive({{"a.d88", data().bytes()}}))
                                                              .stored()})}},
                                            1)},
        // An LZMA member whose dictionary of 4 GiB is refused, not asked of the system.
        {"zip-lzma-4gib-dictionary", fixture::zipArchive({fixture::ZipMember("big.d88", {}).claiming(fixture::zipLzma(0xFFFFFFFF, 16),
                                                                                                     uint64_t(1) << 20).method(14)})},
    };
}

}  // namespace

// Returns 0 when all seeds are written, 1 when building or writing throws, and 2 for wrong usage.
// A failure stops at that seed and leaves the files already written in place.
int main(int argc, char** argv)
{
    if (argc != 2) {
        // argc can be 0, in which case argv[0] is null and must not reach the %s.
        std::fprintf(stderr, "Usage: %s DIRECTORY\n", argc > 0 ? argv[0] : "d88seeds");
        return 2;
    }
    try {
        // A directory that already exists is not an error, so the corpus can be written again into
        // the same place.
        std::filesystem::create_directories(argv[1]);
        // Archives and raw images get the .d88 ending too: the fuzz targets receive only a file's
        // bytes, so its name on disk doesn't matter to them.
        for (const Seed& seed : seeds())
            fixture::writeFile(std::string(argv[1]) + "/" + seed.name + ".d88", seed.bytes);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
