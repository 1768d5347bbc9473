// Extraction: recognises the program disk and the data disk and writes their files.
#include "tool/extraction.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "tool/best_copy.h"
#include "tool/catalogue.h"
#include "tool/messages.h"
#include "tool/report.h"
#include "tool/run.h"

namespace {

// The path of output file `name`: in the output directory when one is set.
bool outputPath(const char* directory, const char* name, char* path, size_t capacity)
{
    if (directory == nullptr)
        return std::snprintf(path, capacity, "%s", name) < int(capacity);
    const size_t length = std::strlen(directory);
    const bool separated = length > 0 && (directory[length - 1] == '/' || directory[length - 1] == '\\');
    return std::snprintf(path, capacity, "%s%s%s", directory, separated ? "" : "/", name) < int(capacity);
}

// Writes `file.length` bytes of the staging buffer to `file`'s output file, replacing it whole;
// false after saying why it could not.
bool writeFile(Run& run, const ExtractEntry& file)
{
    char path[platform::kMaxPath];
    const int error = outputPath(run.outputDirectory, file.name, path, sizeof path)
                          ? platform::replaceFile(path, run.staging, size_t(file.length))
                          : ENAMETOOLONG;
    if (error != 0) {
        run.err.print(kWriteFailedMessage, file.name, platform::errorText(error));
        return false;
    }
    return true;
}

// The images that gave the copy before: "a.d88, b.d88".
void printEarlier(TextOut& out, const BestCopy& best, const OfferResult& result)
{
    for (int32_t k = 0; k < result.earlierCount; ++k) {
        if (k > 0)
            out.text(kSectorListSeparator);
        printImageName(out, best.source(result.earlier[k]).name());
    }
}

// The line that says how a file given again was built: the sectors taken from each earlier image,
// or, when none was, that this image's copy replaced the file; then what no image holds well.
void printMerge(Run& run, const ExtractEntry& file, const ImageName& image, const OfferResult& result)
{
    const BestCopy& best = run.bestCopy;
    RunMarks list{};
    TextOut& err = run.err;
    const BestCopy::Sector* sectors = best.sectors(file);
    const int32_t count = file.length / kSectorSize;
    bool taken = false;
    for (int32_t k = 0; k < result.earlierCount; ++k) {
        const int32_t slot = result.earlier[k];
        list.count = 0;
        for (int32_t s = 0; s < count; ++s) {
            if (sectors[s].source == slot && sectors[s].standing != Standing::Lacking)
                list.sectors[list.count++] = sectors[s].mark;
        }
        if (list.count == 0)
            continue;
        if (!taken) {
            err.print(kTakenFromMessage, file.name, long(list.count), list.count == 1 ? "sector" : "sectors");
        } else {
            err.print(kTakenFromFurther, long(list.count));
        }
        taken = true;
        printImageName(err, best.source(slot).name());
        err.text(kTakenSectorsStart);
        printSectorIds(err, list);
        err.text(kTakenSectorsEnd);
    }
    if (!taken) {
        err.print(kReplacedByMessage, file.name);
        printImageName(err, image);
        err.text(kAlsoGivenByMessage);
        printEarlier(err, best, result);
        err.text(kAlsoGivenByClose);
    }
    best.remaining(file, Standing::Marked, list);
    if (list.count > 0) {
        err.text(kMarkedInEveryDump);
        printMarkedSectors(err, list);
    }
    best.remaining(file, Standing::Lacking, list);
    if (list.count > 0) {
        err.text(kMissingInEveryDump);
        printSectorIds(err, list);
    }
    err.text(kLineEnd);
}

// Whether the merge changed anything the lines of a replaced file would say: a sector taken from
// an earlier image, or one that no image holds well.
bool mergeToTell(const BestCopy& best, const ExtractEntry& file, int32_t image)
{
    const BestCopy::Sector* sectors = best.sectors(file);
    for (int32_t s = 0; s < file.length / kSectorSize; ++s) {
        if (sectors[s].standing != Standing::Unmarked || best.source(sectors[s].source).image != image)
            return true;
    }
    return false;
}

// A lone image's file (no other image of the run can give it: one plain image): its run of sectors
// read and written as it is, up to the first sector the image lacks. Returns false after reporting
// a short read or a failed write, or, saying nothing and writing nothing, when the image could not
// be read.
bool cutAlone(Run& run, const ExtractEntry& file)
{
    RunMarks marks;
    const int32_t missing = readCatalogueFile(run.image, run.staging, file, &marks);
    if (run.image.readError() != 0)
        return false;
    run.out.print(kCuttingMessage, file.name);

    bool complete = true;
    if (missing > 0) {
        run.err.print(kShortReadMessage, file.name, long(missing), long(file.length));
        complete = false;
    }

    if (!writeFile(run, file))
        return false;
    run.fileWritten = true;

    // The image's own word that some of these bytes are doubtful; the file is as the dump holds it.
    if (marks.total > 0) {
        run.err.print(kMarkedSectorsMessage, file.name, long(marks.total), marks.total == 1 ? "sector" : "sectors");
        printMarkedSectors(run.err, marks);
        run.err.text(kMarkedSectorsEnd);
    }
    return complete;
}

// Reads `file`'s sectors and writes them to its file. Returns false after reporting a failed
// write, or, saying nothing and writing nothing, when the image could not be read. A file that
// lacks bytes is reported here and counted when the run ends: a later image may give them.
bool cutFile(Run& run, const ExtractEntry& file, const ImageName& image, int32_t disk)
{
    SectorCopy sectors[kMaxFileSectors];
    readFileCopy(run.image, file, run.staging, sectors, run.lookPastGaps);
    if (run.image.readError() != 0)
        return false;
    run.out.print(kCuttingMessage, file.name);

    run.bestCopyUsed = true;
    BestCopy& best = run.bestCopy;
    const OfferResult result = best.offer(file, DumpCopy{run.staging, sectors, run.imageNumber, disk, &image});
    best.fileBytes(file, run.staging);
    const int32_t missing = best.missingBytes(file);
    if (missing > 0)
        run.err.print(kShortReadMessage, file.name, long(missing), long(file.length));

    // A copy that cannot be written stays with the run: a later image that gives the file still
    // merges with it.
    if (!writeFile(run, file))
        return false;
    best.noteWritten(file);
    run.fileWritten = true;

    const bool merged = result.kind == OfferKind::Merged && mergeToTell(best, file, run.imageNumber);
    // The image's own word that some of these bytes are doubtful; the file is as the dump holds it.
    RunMarks marks{};
    best.marks(file, marks);
    if (!merged && marks.total > 0) {
        run.err.print(kMarkedSectorsMessage, file.name, long(marks.total), marks.total == 1 ? "sector" : "sectors");
        printMarkedSectors(run.err, marks);
        run.err.text(kMarkedSectorsEnd);
    }

    if (merged) {
        printMerge(run, file, image, result);
    } else if (result.kind == OfferKind::Differs) {
        run.err.print(kDiffersStart, file.name);
        printImageName(run.err, image);
        run.err.text(kDiffersFrom);
        printEarlier(run.err, best, result);
        run.err.print(kDiffersIn, long(result.differing), result.differing == 1 ? "sector" : "sectors");
        printImageName(run.err, image);
        run.err.text(kDiffersKept);
    } else if (result.kind == OfferKind::Merged) {
        run.err.print(kReplacedByMessage, file.name);
        printImageName(run.err, image);
        run.err.text(kAlsoGivenByMessage);
        printEarlier(run.err, best, result);
        run.err.text(kAlsoGivenByEnd);
    }
    return true;
}

// The current disk: recognised, then cut. Returns false when some file was not read or written in
// full; a read error stops it before any file its bytes would go into.
bool extractDisk(Run& run, const ImageName& image, int32_t disk, bool& recognised)
{
    const DiskKind kind = recogniseDisk(run.image, run.staging);
    if (kind == DiskKind::Neither)
        return run.image.readError() == 0;
    recognised = true;
    if (run.pendingHeading != nullptr) {
        printImageName(run.out, *run.pendingHeading);
        run.out.text(kImageHeadingEnd);
        run.pendingHeading = nullptr;
    }
    run.out.text(kind == DiskKind::Program ? kProgramDiskMessage : kDataDiskMessage);
    bool complete = true;
    for (const ExtractEntry& file : filesOf(kind)) {
        complete &= run.lookPastGaps ? cutFile(run, file, image, disk) : cutAlone(run, file);
        // Past a read error nothing the image delivers can be trusted: no further file is cut.
        if (run.image.readError() != 0)
            return false;
    }
    return complete;
}

}  // namespace

void readFileCopy(D88Image& image, const ExtractEntry& file, uint8_t* bytes, SectorCopy* sectors, bool pastGaps)
{
    int32_t track = file.track;
    int32_t r = file.sector;
    bool lookUp = true;
    for (int32_t s = 0; s < file.length / kSectorSize; ++s) {
        uint8_t* at = bytes + size_t(s) * size_t(kSectorSize);
        SectorCopy& sector = sectors[s];
        if (lookUp) {
            sector.delivered = image.readSector(track, track >> 1, track & 1, r, kSectorSizeCode, at, kSectorSize,
                                                &sector.mark);
        } else {
            sector.delivered = 0;
            sector.mark = SectorMark{uint8_t(track >> 1), uint8_t(track & 1), uint8_t(r), uint8_t(kSectorSizeCode), 0, 0,
                                     false};
        }
        if (sector.delivered < kSectorSize) {
            lookUp = pastGaps;
            // A short copy is no copy: whatever it delivered is not the sector.
            sector.delivered = sector.delivered < 0 ? 0 : sector.delivered;
            std::memset(at, 0, kSectorSize);
        }
        if (image.readError() != 0)
            return;
        if (r == kLastSector) {
            ++track;
            r = kFirstSector;
        } else {
            ++r;
        }
    }
}

bool makeOutputDirectory(Run& run)
{
    if (run.outputDirectory == nullptr)
        return true;
    const int error = platform::makeDirectories(run.outputDirectory);
    if (error == 0)
        return true;
    run.err.path(run.outputDirectory);
    run.err.print(kOutputDirectoryMessage, platform::errorText(error));
    return false;
}

int walkImage(Run& run, const ImageName& name, bool& recognised)
{
    D88Image& image = run.image;
    ++run.imageNumber;
    recognised = false;
    // A read error ends the walk: nothing read after it could be trusted, and no file is written
    // from it. Files written before it were read without one and stay.
    const int32_t count = image.diskCount();
    image.setSectorRange(kFirstSector, kLastSector);
    bool complete = true;
    for (int32_t i = 0; i < count && image.readError() == 0; ++i) {
        image.selectDisk(i);
        if (image.readError() == 0)
            complete &= extractDisk(run, name, i, recognised);
    }
    if (reportReadError(run, name, image.readError()))
        complete = false;
    return complete ? 0 : 1;
}
