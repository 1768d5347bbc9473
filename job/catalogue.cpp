// Recognising a disk by its boot sector, and the files each kind of disk gives.
#include "job/catalogue.h"

#include <cstring>
#include <iterator>

#include "image/d88_image.h"

namespace {

// Compared with bytes 1..17 of the boot sector; byte 0 and bytes 18 onward are not looked at.
constexpr char kProgramSignature[kSignatureLength + 1] = "BaseBall     Sys ";
constexpr char kDataSignature[kSignatureLength + 1] = "BaseBall DataSys ";

}  // namespace

constexpr ExtractEntry kProgramFiles[kProgramFileCount] = {
    {"OP", 42, 1, 8192},     {"VOICE", 1, 1, 1024},   {"MUS100P", 2, 9, 1280}, {"MUS100F", 2, 1, 2048},
    {"MUS101F", 1, 5, 1024}, {"MUS102F", 1, 9, 1024}, {"MUS103F", 1, 13, 256}, {"MUS104F", 3, 1, 1792},
};
constexpr ExtractEntry kDataFiles[kDataFileCount] = {
    {"VOICE2", 29, 5, 1024},
    {"MUS201F", 29, 9, 1024},
    {"MUS202F", 29, 16, 256},
};

namespace {

// The sectors of `count` files, and whether each is whole 256-byte sectors, at most kMaxFileSectors.
constexpr int32_t sectorsOf(const ExtractEntry* files, int32_t count)
{
    int32_t total = 0;
    for (int32_t k = 0; k < count; ++k)
        total += files[k].length / kSectorSize;
    return total;
}
constexpr bool wholeSectors(const ExtractEntry* files, int32_t count)
{
    bool whole = true;
    for (int32_t k = 0; k < count; ++k)
        whole = whole && files[k].length % kSectorSize == 0 && files[k].length / kSectorSize <= kMaxFileSectors;
    return whole;
}
static_assert(kProgramFileCount <= kMaxFilesPerDisk && kDataFileCount <= kMaxFilesPerDisk);
static_assert(sectorsOf(kProgramFiles, kProgramFileCount) + sectorsOf(kDataFiles, kDataFileCount) == kCatalogueSectors);
static_assert(wholeSectors(kProgramFiles, kProgramFileCount) && wholeSectors(kDataFiles, kDataFileCount));

}  // namespace

DiskFiles filesOf(DiskKind kind)
{
    switch (kind) {
    case DiskKind::Program:
        return {kProgramFiles, kProgramFileCount};
    case DiskKind::Data:
        return {kDataFiles, kDataFileCount};
    case DiskKind::Neither:
        break;
    }
    return {kProgramFiles, 0};
}

int32_t catalogueIndex(const ExtractEntry& file)
{
    if (&file >= std::begin(kProgramFiles) && &file < std::end(kProgramFiles))
        return int32_t(&file - std::begin(kProgramFiles));
    return kProgramFileCount + int32_t(&file - std::begin(kDataFiles));
}

const ExtractEntry& catalogueFile(int32_t index)
{
    return index < kProgramFileCount ? kProgramFiles[index] : kDataFiles[index - kProgramFileCount];
}

namespace {

// The disk whose signature a boot sector read in full carries. Both signatures are compared before
// anything else is read; the program disk wins a tie, which two different 17-byte signatures cannot
// produce.
inline DiskKind signatureOf(const uint8_t* boot)
{
    if (std::memcmp(boot + 1, kProgramSignature, kSignatureLength) == 0)
        return DiskKind::Program;
    if (std::memcmp(boot + 1, kDataSignature, kSignatureLength) == 0)
        return DiskKind::Data;
    return DiskKind::Neither;
}

}  // namespace

DiskKind recogniseDisk(D88Image& image, uint8_t* staging)
{
    const int32_t bootBytes = image.readSector(0, 0, 0, kFirstSector, kSectorSizeCode, staging, kBootSectorSize);
    if (bootBytes < 1 + kSignatureLength || image.readError() != 0)
        return DiskKind::Neither;
    return signatureOf(staging);
}

bool carriesNeitherSignature(D88Image& image, uint8_t* staging)
{
    const int32_t bootBytes = image.readSector(0, 0, 0, kFirstSector, kSectorSizeCode, staging, kBootSectorSize);
    return bootBytes >= 1 + kSignatureLength && image.readError() == 0 && signatureOf(staging) == DiskKind::Neither;
}

int32_t readCatalogueFile(D88Image& image, uint8_t* staging, const ExtractEntry& file, RunMarks* marks)
{
    int32_t got = image.readSectors(file.track, file.track >> 1, file.track & 1, file.sector, kSectorSizeCode,
                                    staging, file.length, marks);
    if (got < 0)
        got = 0;
    if (got < file.length)
        std::memset(staging + got, 0, size_t(file.length - got));
    return file.length - got;
}
