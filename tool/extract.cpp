// Recognises the program disk and the data disk by their boot sector and cuts their files.
#include "tool/extract.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "tool/messages.h"

uint8_t stagingBuffer[kStagingSize];

namespace {

// Compared with bytes 1..17 of the boot sector; byte 0 and bytes 18 onward are not looked at.
constexpr char kProgramSignature[kSignatureLength + 1] = "BaseBall     Sys ";
constexpr char kDataSignature[kSignatureLength + 1] = "BaseBall DataSys ";

constexpr int32_t kBootSectorSize = 256;
constexpr int32_t kSectorSizeCode = 1;  // 256-byte sectors throughout

// The program disk's three single files, then its MUS1 table; the data disk's single file, then
// its MUS2 table. Table files are named by their format with the row index plus the first number.
constexpr ExtractEntry kOpening = {42, 1, 8192};
constexpr ExtractEntry kVoice = {1, 1, 1024};
constexpr ExtractEntry kMus100P = {2, 9, 1280};
constexpr ExtractEntry kVoice2 = {29, 5, 1024};
constexpr ExtractEntry kMus1Table[] = {
    {2, 1, 2048}, {1, 5, 1024}, {1, 9, 1024}, {1, 13, 256}, {3, 1, 1792}, {0, 0, 0},
};
constexpr ExtractEntry kMus2Table[] = {
    {29, 9, 1024}, {29, 16, 256}, {0, 0, 0},
};

const char* outputDirectory = nullptr;

bool signatureMatches(const char* signature)
{
    return std::memcmp(stagingBuffer + 1, signature, kSignatureLength) == 0;
}

bool visitTable(const ExtractEntry* table, const char* nameFormat, int firstNumber, FileVisitor visit,
                void* context)
{
    char name[260];
    for (int p = 0; table[p].sector != 0; ++p) {
        std::snprintf(name, sizeof name, nameFormat, p + firstNumber);
        if (!visit(name, table[p], context))
            return false;
    }
    return true;
}

void reportWriteFailure(const char* name, int error)
{
    std::fprintf(stderr, kWriteFailedMessage, name, platform::errorText(error != 0 ? error : EIO));
}

// The path of output file `name`: in the output directory when one is set.
bool outputPath(const char* name, char* path, size_t capacity)
{
    if (outputDirectory == nullptr)
        return std::snprintf(path, capacity, "%s", name) < int(capacity);
    const size_t length = std::strlen(outputDirectory);
    const bool separated = length > 0 && (outputDirectory[length - 1] == '/' || outputDirectory[length - 1] == '\\');
    return std::snprintf(path, capacity, "%s%s%s", outputDirectory, separated ? "" : "/", name) < int(capacity);
}

bool cutVisitedFile(const char* name, const ExtractEntry& run, void* context)
{
    bool& complete = *static_cast<bool*>(context);
    complete &= cutFile(name, run.track, run.track >> 1, run.track & 1, run.sector, kSectorSizeCode, 0,
                                 run.length);
    // Past a read error nothing the image delivers can be trusted: no further file is cut.
    return diskImage.readError() == 0;
}

// Fills `wanted` bytes of the staging buffer from the run starting at (c, h, r, n) of `track`.
// Returns the bytes read; the rest are set to zero, as whatever the staging buffer held past the
// run is from an earlier read and must never be used.
int32_t stageRun(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, int32_t wanted)
{
    int32_t got = diskImage.readSectors(track, c, h, r, n, stagingBuffer, wanted);
    if (got < 0)
        got = 0;
    if (got < wanted)
        std::memset(stagingBuffer + got, 0, size_t(wanted - got));
    return got;
}

}  // namespace

void setOutputDirectory(const char* path)
{
    outputDirectory = path;
}

DiskKind recogniseDisk()
{
    // Bytes 1..17 must come from this disk's boot sector: a missing or shorter sector leaves
    // bytes of an earlier read in the staging buffer, and those must not decide anything.
    const int32_t bootBytes = diskImage.readSector(0, 0, 0, 1, kSectorSizeCode, stagingBuffer, kBootSectorSize);
    const bool readable = bootBytes >= 1 + kSignatureLength && diskImage.readError() == 0;
    return {readable && signatureMatches(kProgramSignature), readable && signatureMatches(kDataSignature)};
}

bool visitDiskFiles(bool programDisk, FileVisitor visit, void* context)
{
    if (programDisk) {
        return visit("OP", kOpening, context) && visit("VOICE", kVoice, context) &&
               visit("MUS100P", kMus100P, context) && visitTable(kMus1Table, "MUS1%02dF", 0, visit, context);
    }
    return visit("VOICE2", kVoice2, context) && visitTable(kMus2Table, "MUS2%02dF", 1, visit, context);
}

int32_t readRun(const ExtractEntry& run)
{
    return run.length - stageRun(run.track, run.track >> 1, run.track & 1, run.sector, kSectorSizeCode, run.length);
}

bool extractDisk()
{
    const DiskKind kind = recogniseDisk();
    bool complete = true;
    if (kind.program) {
        std::fputs(kProgramDiskMessage, stdout);
        if (!visitDiskFiles(true, cutVisitedFile, &complete))
            return false;
    }
    if (kind.data) {
        std::fputs(kDataDiskMessage, stdout);
        visitDiskFiles(false, cutVisitedFile, &complete);
    }
    return complete && diskImage.readError() == 0;
}

bool cutFile(const char* name, int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, int32_t offset,
             int32_t length)
{
    const int32_t wanted = offset + length;
    const int32_t got = stageRun(track, c, h, r, n, wanted);
    if (diskImage.readError() != 0)
        return false;
    std::fprintf(stdout, kCuttingMessage, name);

    bool complete = true;
    if (got < wanted) {
        const int32_t missing = wanted - (got > offset ? got : offset);
        std::fprintf(stderr, kShortReadMessage, name, long(missing), long(length));
        complete = false;
    }

    char path[platform::kMaxPath];
    const int error = outputPath(name, path, sizeof path)
                          ? platform::replaceFile(path, stagingBuffer + offset, size_t(length))
                          : ENAMETOOLONG;
    if (error != 0) {
        reportWriteFailure(name, error);
        return false;
    }
    return complete;
}
