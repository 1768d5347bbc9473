// Extraction: recognises the program disk and the data disk and writes their files, telling the
// sink each fact as it happens.
#include "job/extraction.h"

#include <cerrno>
#include <cstring>

#include "job/job.h"
#include "platform/platform.h"

namespace {

// Writes `file.length` bytes of the staging buffer to `file`'s output file, replacing it whole;
// false after telling why it could not.
bool writeFile(Job& job, const ExtractEntry& file, ExtractionSink& sink)
{
    char path[platform::kMaxPath];
    const char* directory = job.outputDirectory;
    const int error = directory == nullptr || platform::joinPath(directory, file.name, path, sizeof path)
                          ? platform::replaceFile(directory == nullptr ? file.name : path, job.staging,
                                                  size_t(file.length))
                          : ENAMETOOLONG;
    if (error != 0) {
        sink.fileNotWritten(file, error);
        return false;
    }
    job.fileWritten = true;
    return true;
}

// A lone image's file (no other image of the run can give it: one plain image): its run of sectors
// read and written as it is, up to the first sector the image lacks. Returns false after telling
// of a short read or a failed write, or, telling nothing and writing nothing, when the image could
// not be read.
bool cutAlone(Job& job, const ExtractEntry& file, const ImageName& image, ExtractionSink& sink)
{
    RunMarks marks;
    const int32_t missing = readCatalogueFile(job.image, job.staging, file, &marks);
    if (job.image.readError() != 0)
        return false;
    sink.fileRead(file, missing);
    if (!writeFile(job, file, sink))
        return false;
    sink.fileWritten(WrittenFile{file, image, FileOutcome::Alone, marks, nullptr, job.bestCopy});
    return missing == 0;
}

// The outcome of an offer, as its lines tell it: a merge that took nothing from the images before
// and left nothing doubtful is told as this image's copy replacing the file.
FileOutcome outcomeOf(const BestCopy& best, const ExtractEntry& file, const OfferResult& result, int32_t image)
{
    switch (result.kind) {
    case OfferKind::First:
    case OfferKind::SameImage:
        return FileOutcome::Kept;
    case OfferKind::Differs:
        return FileOutcome::Differs;
    case OfferKind::Merged:
        break;
    }
    return best.wholly(file, image) ? FileOutcome::Replaced : FileOutcome::Merged;
}

// A file that other images of the run may give too: each sector read by its own ID and offered to
// the best copy, and the file written as it then stands. Returns false after telling of a failed
// write, or, telling nothing and writing nothing, when the image could not be read. A file that
// lacks bytes is told here and counted when the run ends: a later image may give them.
bool cutFile(Job& job, const ExtractEntry& file, const ImageName& image, int32_t disk, ExtractionSink& sink)
{
    SectorCopy sectors[kMaxFileSectors];
    readFileCopy(job.image, file, job.staging, sectors, job.lookPastGaps);
    if (job.image.readError() != 0)
        return false;

    job.bestCopyUsed = true;
    BestCopy& best = job.bestCopy;
    const OfferResult result = best.offer(file, DumpCopy{job.staging, sectors, job.imageNumber, disk, &image});
    best.fileBytes(file, job.staging);
    sink.fileRead(file, best.missingBytes(file));

    // A copy that cannot be written stays with the run: a later image that gives the file still
    // merges with it.
    if (!writeFile(job, file, sink))
        return false;
    RunMarks marks{};
    best.marks(file, marks);
    sink.fileWritten(WrittenFile{file, image, outcomeOf(best, file, result, job.imageNumber), marks, &result, best});
    return true;
}

// The current disk of `image` (job.image, as the walk holds it): recognised, then cut. Returns
// false when some file was not read or written in full; a read error stops it before any file its
// bytes would go into.
bool extractDisk(Job& job, D88Image& image, uint8_t* staging, const ImageName& name, int32_t disk, bool& recognised,
                 ExtractionSink& sink)
{
    const DiskKind kind = recogniseDisk(image, staging);
    if (kind == DiskKind::Neither)
        return image.readError() == 0;
    recognised = true;
    sink.diskRecognised(kind);
    bool complete = true;
    for (const ExtractEntry& file : filesOf(kind)) {
        complete &= job.lookPastGaps ? cutFile(job, file, name, disk, sink) : cutAlone(job, file, name, sink);
        // Past a read error nothing the image delivers can be trusted: no further file is cut.
        if (image.readError() != 0)
            return false;
    }
    return complete;
}

// Walks the disks of the image open in job.image (a file, or a member in memory). `recognised`
// says whether any disk was. Returns 1 when the image cannot be read or a file could not be
// written, else 0. A file that could not be read in full counts in the status only as the run
// ends (job.bestCopy.anyFailed()), unless the image is alone.
int walkImage(Job& job, const ImageName& name, bool& recognised, ExtractionSink& sink)
{
    D88Image& image = job.image;
    uint8_t* const staging = job.staging;
    ++job.imageNumber;
    recognised = false;
    // A read error ends the walk: nothing read after it could be trusted, and no file is written
    // from it. Files written before it were read without one and stay.
    const int32_t count = image.diskCount();
    image.setSectorRange(kFirstSector, kLastSector);
    bool complete = true;
    for (int32_t i = 0; i < count && image.readError() == 0; ++i) {
        image.selectDisk(i);
        if (image.readError() == 0)
            complete &= extractDisk(job, image, staging, name, i, recognised, sink);
    }
    if (image.readError() != 0) {
        sink.readFailed(name, image.readError());
        complete = false;
    }
    return complete ? 0 : 1;
}

// Makes the job's output directory, with its parents, unless there is none. False after telling
// of a directory that cannot be made or is not one.
bool makeOutputDirectory(const Job& job, ExtractionSink& sink)
{
    if (job.outputDirectory == nullptr)
        return true;
    const int error = platform::makeDirectories(job.outputDirectory);
    if (error != 0)
        sink.directoryFailed(job.outputDirectory, error);
    return error == 0;
}

}  // namespace

int inputStatus(Inputs::Kind kind)
{
    switch (kind) {
    case Inputs::Kind::Image:
    case Inputs::Kind::MemberTooLarge:
    case Inputs::Kind::ArchiveExhausted:
    case Inputs::Kind::PassedOver:
    case Inputs::Kind::FolderLoop:
    case Inputs::Kind::FolderSeen:
    case Inputs::Kind::MemberNotFile:
    case Inputs::Kind::MemberWarned:
        return 0;
    case Inputs::Kind::OpenFailed:
    case Inputs::Kind::NoSuchMember:
    case Inputs::Kind::MemberFailed:
    case Inputs::Kind::MemberPiece:
    case Inputs::Kind::ArchiveDamaged:
    case Inputs::Kind::ArchiveBroken:
    case Inputs::Kind::TooDeep:
    case Inputs::Kind::FolderTooLarge:
    case Inputs::Kind::FolderTooMany:
        break;
    }
    return 1;
}

namespace {

// After each file of a run given a folder, how far it has come.
void tellProgress(const Inputs& inputs, ExtractionSink& sink)
{
    if (inputs.folderGiven)
        sink.progress(Progress{inputs.filesRead, inputs.filesFound, inputs.bytesRead, inputs.event.name});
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

int extractImages(Job& job, char** images, int imageCount, ExtractionSink& sink)
{
    // With several images the output directory is made once, before the first image is read; with
    // one, once it has opened (or its archive has given a member).
    bool directoryMade = imageCount > 1;
    if (directoryMade && !makeOutputDirectory(job, sink))
        return 1;
    int status = 0;
    Inputs inputs(job, images, imageCount);
    inputs.firstLook = true;
    while (inputs.next()) {
        const ImageName& name = inputs.event.name;
        if (inputs.event.kind == Inputs::Kind::OpenFailed) {
            sink.openFailed(name, inputs.event.error);
            status = 1;
            tellProgress(inputs, sink);
            continue;
        }
        if (!directoryMade && (inputs.event.kind == Inputs::Kind::Image || inputs.event.firstOfArchive)) {
            if (!makeOutputDirectory(job, sink))
                return 1;
            directoryMade = true;
        }
        if (inputs.event.kind != Inputs::Kind::Image) {
            if (inputs.event.kind != Inputs::Kind::PassedOver)
                sink.notRead(name, inputs.event.kind, inputs.event.reason, inputs.event.target);
            status |= inputStatus(inputs.event.kind);
            tellProgress(inputs, sink);
            continue;
        }
        sink.imageOpened(name);
        bool recognised = false;
        // A folder counts as several images, even when it holds one.
        job.lookPastGaps = imageCount > 1 || name.member != nullptr || name.inFolder;
        status |= walkImage(job, name, recognised, sink);
        if (recognised)
            inputs.found();
        // A file (or a member) that carries an archive's signature but did not read as one was read
        // as a D88 image; when no disk of it was recognised either, what failed in the archive is
        // what the user needs to hear.
        if (inputs.event.archiveFailure != nullptr && !recognised) {
            sink.archiveFailed(name, inputs.event.archiveFailure);
            status = 1;
        }
        tellProgress(inputs, sink);
    }
    if (inputs.folderGiven)
        sink.collectionRead(inputs.filesRead, inputs.filesFound);
    // What the user got: a file that lacks bytes in every image that gave it.
    return status | (job.bestCopyUsed && job.bestCopy.anyFailed() ? 1 : 0);
}

void Job::restart()
{
    image.close();
    innerArchive.close();
    archive.close();
    outputDirectory = nullptr;
    imageNumber = 0;
    if (bestCopyUsed)
        bestCopy.clear();
    bestCopyUsed = false;
    fileWritten = false;
    lookPastGaps = false;
}
