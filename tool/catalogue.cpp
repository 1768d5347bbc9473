// Recognising a disk by its boot sector, and the files each kind of disk gives.
#include "tool/catalogue.h"

#include <cstring>
#include <iterator>

#include "image/d88_image.h"

namespace {

// Compared with bytes 1..17 of the boot sector; byte 0 and bytes 18 onward are not looked at.
constexpr char kProgramSignature[kSignatureLength + 1] = "BaseBall     Sys ";
constexpr char kDataSignature[kSignatureLength + 1] = "BaseBall DataSys ";

static_assert(std::size(kProgramFiles) <= kMaxFilesPerDisk && std::size(kDataFiles) <= kMaxFilesPerDisk);
static_assert(std::size(kProgramFiles) + std::size(kDataFiles) == kCatalogueFileCount);

constexpr bool longestFileFits()
{
    for (const ExtractEntry& file : kProgramFiles)
        if (file.length > kMaxFileLength)
            return false;
    for (const ExtractEntry& file : kDataFiles)
        if (file.length > kMaxFileLength)
            return false;
    return true;
}
static_assert(longestFileFits());

}  // namespace

DiskFiles filesOf(DiskKind kind)
{
    switch (kind) {
    case DiskKind::Program:
        return {kProgramFiles, int32_t(std::size(kProgramFiles))};
    case DiskKind::Data:
        return {kDataFiles, int32_t(std::size(kDataFiles))};
    case DiskKind::Neither:
        break;
    }
    return {kProgramFiles, 0};
}

int32_t catalogueIndex(const ExtractEntry& file)
{
    if (&file >= std::begin(kProgramFiles) && &file < std::end(kProgramFiles))
        return int32_t(&file - std::begin(kProgramFiles));
    return int32_t(std::size(kProgramFiles) + (&file - std::begin(kDataFiles)));
}

DiskKind recogniseDisk(D88Image& image, uint8_t* staging)
{
    const int32_t bootBytes = image.readSector(0, 0, 0, kFirstSector, kSectorSizeCode, staging, kBootSectorSize);
    if (bootBytes < 1 + kSignatureLength || image.readError() != 0)
        return DiskKind::Neither;
    // Both signatures are compared before anything else is read; the program disk wins a tie,
    // which two different 17-byte signatures cannot produce.
    if (std::memcmp(staging + 1, kProgramSignature, kSignatureLength) == 0)
        return DiskKind::Program;
    if (std::memcmp(staging + 1, kDataSignature, kSignatureLength) == 0)
        return DiskKind::Data;
    return DiskKind::Neither;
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
