// Recognises the program disk and the data disk by their boot sector and cuts their files.
#include "tool/extract.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tool/messages.h"

uint8_t stagingBuffer[kStagingSize];

namespace {

// Compared with bytes 1..17 of the boot sector; byte 0 and bytes 18 onward are not looked at.
constexpr char kProgramSignature[kSignatureLength + 1] = "BaseBall     Sys ";
constexpr char kDataSignature[kSignatureLength + 1] = "BaseBall DataSys ";

constexpr int32_t kBootSectorSize = 256;
constexpr int32_t kSectorSizeCode = 1;  // 256-byte sectors throughout

constexpr ExtractEntry kMus1Table[] = {
    {2, 1, 2048}, {1, 5, 1024}, {1, 9, 1024}, {1, 13, 256}, {3, 1, 1792}, {0, 0, 0},
};
constexpr ExtractEntry kMus2Table[] = {
    {29, 9, 1024}, {29, 16, 256}, {0, 0, 0},
};

bool signatureMatches(const char* signature)
{
    return std::memcmp(stagingBuffer + 1, signature, kSignatureLength) == 0;
}

// Cuts one file per row of `table`, named by `nameFormat` with the row index plus `firstNumber`.
bool cutTable(const ExtractEntry* table, const char* nameFormat, int firstNumber)
{
    bool complete = true;
    char name[260];
    for (int p = 0; table[p].sector != 0; ++p) {
        std::snprintf(name, sizeof name, nameFormat, p + firstNumber);
        const ExtractEntry& row = table[p];
        complete &= cutFile(name, row.track, row.track >> 1, row.track & 1, row.sector, kSectorSizeCode, 0,
                            row.length);
    }
    return complete;
}

void reportWriteFailure(const char* name, int error)
{
    std::fprintf(stderr, kWriteFailedMessage, name, std::strerror(error != 0 ? error : EIO));
}

}  // namespace

bool extractDisk()
{
    // Bytes 1..17 must come from this disk's boot sector: a missing or shorter sector leaves
    // bytes of an earlier read in the staging buffer, and those must not decide anything.
    const int32_t bootBytes = diskImage.readSector(0, 0, 0, 1, kSectorSizeCode, stagingBuffer, kBootSectorSize);
    const bool readable = bootBytes >= 1 + kSignatureLength;
    const bool isProgramDisk = readable && signatureMatches(kProgramSignature);
    const bool isDataDisk = readable && signatureMatches(kDataSignature);

    bool complete = true;
    if (isProgramDisk) {
        std::fputs(kProgramDiskMessage, stdout);
        complete &= cutFile("OP", 42, 21, 0, 1, kSectorSizeCode, 0, 8192);
        complete &= cutFile("VOICE", 1, 0, 1, 1, kSectorSizeCode, 0, 1024);
        complete &= cutFile("MUS100P", 2, 1, 0, 9, kSectorSizeCode, 0, 1280);
        complete &= cutTable(kMus1Table, "MUS1%02dF", 0);
    }
    if (isDataDisk) {
        std::fputs(kDataDiskMessage, stdout);
        complete &= cutFile("VOICE2", 29, 14, 1, 5, kSectorSizeCode, 0, 1024);
        complete &= cutTable(kMus2Table, "MUS2%02dF", 1);
    }
    return complete;
}

bool cutFile(const char* name, int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, int32_t offset,
             int32_t length)
{
    const int32_t wanted = offset + length;
    int32_t got = diskImage.readSectors(track, c, h, r, n, stagingBuffer, wanted);
    if (got < 0)
        got = 0;
    std::fprintf(stdout, kCuttingMessage, name);

    bool complete = true;
    if (got < wanted) {
        // Whatever the staging buffer held past the run is from an earlier read: never write it.
        std::memset(stagingBuffer + got, 0, size_t(wanted - got));
        const int32_t missing = wanted - (got > offset ? got : offset);
        std::fprintf(stderr, kShortReadMessage, name, long(missing), long(length));
        complete = false;
    }

    errno = 0;
    std::FILE* out = std::fopen(name, "wb");
    if (out == nullptr) {
        reportWriteFailure(name, errno);
        return false;
    }
    // The file is written in one block: a stream buffer, which the C library would allocate from
    // the heap, would only copy it on its way.
    std::setvbuf(out, nullptr, _IONBF, 0);
    errno = 0;
    const bool written = std::fwrite(stagingBuffer + offset, 1, size_t(length), out) == size_t(length);
    int error = errno;
    const bool closed = std::fclose(out) == 0;
    if (error == 0)
        error = errno;
    if (!written || !closed) {
        reportWriteFailure(name, error);
        return false;
    }
    return complete;
}
