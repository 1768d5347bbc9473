// The fixed catalogue: the boot-sector signatures of the two disks the tool knows and the sector
// runs it copies from each into raw files.
#pragma once

#include <cstdint>

class D88Image;
struct RunMarks;

enum class DiskKind : uint8_t { Neither, Program, Data };

// One output file: a run of 256-byte sectors from sector `sector` of track index `track`
// (C = track >> 1, H = track & 1, N = 1), `length` bytes long, written to `name`.
struct ExtractEntry {
    const char* name;
    int32_t track;
    int32_t sector;
    int32_t length;
};

constexpr int32_t kSectorSizeCode = 1;  // 256-byte sectors throughout
constexpr int32_t kSectorSize = 128 << kSectorSizeCode;
constexpr int32_t kFirstSector = 1;     // sectors of a track are numbered 1..16
constexpr int32_t kLastSector = 16;
constexpr int32_t kSignatureLength = 17;
constexpr int32_t kBootSectorSize = 256;

// The files of the program disk and of the data disk, in the order they are written: defined once,
// in catalogue.cpp, so that a file is known by where its entry is (catalogueIndex).
constexpr int32_t kProgramFileCount = 8;
constexpr int32_t kDataFileCount = 3;
extern const ExtractEntry kProgramFiles[kProgramFileCount];
extern const ExtractEntry kDataFiles[kDataFileCount];

// The most files one disk gives, and all the files there are.
constexpr int32_t kMaxFilesPerDisk = 8;
constexpr int32_t kCatalogueFileCount = kProgramFileCount + kDataFileCount;
// The most sectors one file has (OP: 8,192 bytes), and those of all eleven.
constexpr int32_t kMaxFileSectors = 32;
constexpr int32_t kCatalogueSectors = 74;
constexpr int32_t kCatalogueBytes = kCatalogueSectors * kSectorSize;

// Sector `s` of `file`'s run (from 0): its track index and R. A run goes from R 16 of a track to
// R 1 of the next track index (the other head, or head 0 of the next cylinder).
struct RunSector {
    int32_t track;
    int32_t r;
};
constexpr RunSector runSector(const ExtractEntry& file, int32_t s)
{
    return RunSector{file.track + (file.sector - kFirstSector + s) / kLastSector,
                     (file.sector - kFirstSector + s) % kLastSector + kFirstSector};
}

struct DiskFiles {
    const ExtractEntry* first;
    int32_t count;
    const ExtractEntry* begin() const { return first; }
    const ExtractEntry* end() const { return first + count; }
};

// The files a disk of `kind` gives: none for a disk that is neither.
DiskFiles filesOf(DiskKind kind);

// The index of `file` among all the catalogue's files (0..10): program files first. `file` is
// one of the tables' own entries, as filesOf and catalogueFile give them.
int32_t catalogueIndex(const ExtractEntry& file);
// The catalogue's file `index` (0..10).
const ExtractEntry& catalogueFile(int32_t index);

// Reads the current disk's boot sector into `staging` (at least kBootSectorSize bytes) and says
// which disk it is. A boot sector that cannot be read, holds fewer than 18 bytes, or whose read met a
// read error makes it neither: bytes of an earlier read must not decide anything.
DiskKind recogniseDisk(D88Image& image, uint8_t* staging);
// Whether the current disk is known to be neither: its boot sector read as recogniseDisk reads it,
// and carrying neither signature (not a boot sector that could not be read).
bool carriesNeitherSignature(D88Image& image, uint8_t* staging);

// Reads `file`'s run of sectors from the current disk into `staging` (at least `file.length`
// bytes) and returns how many of its bytes could not be read (a missing or short sector ends a
// run); those are set to zero, since whatever the buffer held there is from an earlier read. With
// `marks`, the sectors of the file that the image marks are stored there, in the file's order.
int32_t readCatalogueFile(D88Image& image, uint8_t* staging, const ExtractEntry& file, RunMarks* marks = nullptr);
