// Extraction: recognises the program disk and the data disk and writes their files, telling the
// sink each fact as it happens.
#include "job/extraction.h"

#include <cerrno>
#include <cstring>

#include "image/d88_format.h"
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
    RunTally::Written& written = job.tally.written[catalogueIndex(file)];
    if (error != 0) {
        written = RunTally::Written::Failed;
        sink.fileNotWritten(file, error);
        return false;
    }
    written = RunTally::Written::Yes;
    job.fileWritten = true;
    return true;
}

bool cutFile(Job& job, const ExtractEntry& file, const ImageName& image, int32_t disk, ExtractionSink& sink,
             int32_t readAlready = 0, const RunMarks* marksAlready = nullptr);

constexpr FileGaps kNoGaps{};

// A lone image's file (no other image of the run can give it: one plain image): its run of sectors
// read in one go and written as it is. A run that lacks a sector is read again sector by sector,
// as several images' files are, so that what the image holds after the gap is kept; so is a file
// an earlier disk of the image gave with a gap, which the best copy remembers. Returns false after
// telling of a failed write, or, telling nothing and writing nothing, when the image could not be
// read.
bool cutAlone(Job& job, const ExtractEntry& file, const ImageName& image, int32_t disk, ExtractionSink& sink)
{
    if (job.bestCopyUsed && job.bestCopy.given(file))
        return cutFile(job, file, image, disk, sink);
    RunMarks marks;
    const int32_t missing = readCatalogueFile(job.image, job.staging, file, &marks);
    if (job.image.readError() != 0)
        return false;
    // The sectors before the gap are in the staging buffer already, with their marks.
    if (missing != 0)
        return cutFile(job, file, image, disk, sink, (file.length - missing) / kSectorSize, &marks);
    sink.fileRead(file, kNoGaps);
    if (!writeFile(job, file, sink))
        return false;
    job.tally.marked[catalogueIndex(file)] = int16_t(marks.total);
    sink.fileWritten(WrittenFile{file, image, FileOutcome::Alone, marks, nullptr, job.bestCopy});
    return true;
}

// The first `count` sectors of `file` as a run of sectors read them whole: each sector's ID, and
// its mark where the run met one.
void takeRunRead(const ExtractEntry& file, int32_t count, const RunMarks& marks, SectorCopy* sectors)
{
    int32_t next = 0;
    for (int32_t s = 0; s < count; ++s) {
        const RunSector at = runSector(file, s);
        SectorCopy& sector = sectors[s];
        sector.delivered = kSectorSize;
        sector.mark = SectorMark{uint8_t(at.track >> 1), uint8_t(at.track & 1), uint8_t(at.r), uint8_t(kSectorSizeCode),
                                 0, 0, false};
        if (next < marks.count && marks.sectors[next].c == sector.mark.c && marks.sectors[next].h == sector.mark.h &&
            marks.sectors[next].r == sector.mark.r)
            sector.mark = marks.sectors[next++];
    }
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
bool cutFile(Job& job, const ExtractEntry& file, const ImageName& image, int32_t disk, ExtractionSink& sink,
             int32_t readAlready, const RunMarks* marksAlready)
{
    SectorCopy sectors[kMaxFileSectors];
    if (readAlready > 0)
        takeRunRead(file, readAlready, *marksAlready, sectors);
    readFileCopy(job.image, file, job.staging, sectors, readAlready);
    if (job.image.readError() != 0)
        return false;

    job.bestCopyUsed = true;
    BestCopy& best = job.bestCopy;
    const int32_t index = catalogueIndex(file);
    RunTally& tally = job.tally;
    // The file as written before, when an earlier image of the run wrote it: a copy that leaves its
    // bytes and its gaps as they were changes nothing, and is neither written nor told again.
    const bool writtenBefore = best.given(file) && tally.written[index] == RunTally::Written::Yes;
    uint8_t before[kMaxFileSectors * kSectorSize];
    int32_t missingBefore = 0;
    if (writtenBefore) {
        best.fileBytes(file, before);
        missingBefore = best.missingBytes(file);
    }
    const OfferResult result = best.offer(file, DumpCopy{job.staging, sectors, job.imageNumber, disk, &image});
    best.fileBytes(file, job.staging);
    RunMarks marks{};
    best.marks(file, marks);
    if (result.kind != OfferKind::First && result.kind != OfferKind::SameImage)
        tally.givenAgain[index] = true;
    tally.differs[index] = tally.differs[index] || result.kind == OfferKind::Differs;
    if (writtenBefore && result.kind != OfferKind::Differs && best.missingBytes(file) == missingBefore &&
        std::memcmp(before, job.staging, size_t(file.length)) == 0) {
        tally.marked[index] = int16_t(marks.total);
        sink.fileUnchanged(file);
        sink.fileWritten(WrittenFile{file, image, FileOutcome::Same, marks, &result, best});
        return true;
    }
    if (result.kind != OfferKind::First && result.kind != OfferKind::SameImage)
        tally.changed[index] = true;
    FileGaps gaps;
    best.gaps(file, gaps);
    sink.fileRead(file, gaps);

    // A copy that cannot be written stays with the run: a later image that gives the file still
    // merges with it.
    if (!writeFile(job, file, sink))
        return false;
    tally.marked[index] = int16_t(marks.total);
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
    ++job.tally.recognised;
    sink.diskRecognised(kind);
    bool complete = true;
    for (const ExtractEntry& file : filesOf(kind)) {
        complete &= job.severalImages ? cutFile(job, file, name, disk, sink) : cutAlone(job, file, name, disk, sink);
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
    ++job.tally.images;
    job.tally.disks += count;
    for (int32_t i = 0; i < count && image.readError() == 0; ++i) {
        image.selectDisk(i);
        if (isD88Media(image.mediaType()))
            ++job.tally.d88Disks;
        if (image.readError() == 0)
            complete &= extractDisk(job, image, staging, name, i, recognised, sink);
    }
    if (image.readError() != 0) {
        ++job.tally.unread;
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

void readFileCopy(D88Image& image, const ExtractEntry& file, uint8_t* bytes, SectorCopy* sectors, int32_t from)
{
    for (int32_t s = from; s < file.length / kSectorSize; ++s) {
        const RunSector sector = runSector(file, s);
        uint8_t* at = bytes + size_t(s) * size_t(kSectorSize);
        SectorCopy& copy = sectors[s];
        copy.delivered = image.readSector(sector.track, sector.track >> 1, sector.track & 1, sector.r, kSectorSizeCode,
                                          at, kSectorSize, &copy.mark);
        if (copy.delivered < 0)
            copy.delivered = 0;
        if (copy.delivered < kSectorSize)
            std::memset(at + copy.delivered, 0, size_t(kSectorSize - copy.delivered));
        if (image.readError() != 0)
            return;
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
    ImageName loneName{};
    while (inputs.next()) {
        const ImageName& name = inputs.event.name;
        loneName = name;
        job.severalInRun = job.severalInRun || name.member != nullptr || name.inFolder;
        if (inputs.event.kind == Inputs::Kind::OpenFailed) {
            ++job.tally.unread;
            job.tally.openFailed = true;
            job.tally.openError = inputs.event.error;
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
            job.tally.unread += inputStatus(inputs.event.kind);
            tellProgress(inputs, sink);
            continue;
        }
        sink.imageOpened(name);
        bool recognised = false;
        // A folder counts as several images, even when it holds one.
        job.severalImages = imageCount > 1 || name.member != nullptr || name.inFolder;
        status |= walkImage(job, name, recognised, sink);
        if (recognised)
            inputs.found();
        // A file (or a member) that carries an archive's signature but did not read as one was read
        // as a D88 image; when no disk of it was recognised either, what failed in the archive is
        // what the user needs to hear.
        if (inputs.event.archiveFailure != nullptr && !recognised) {
            sink.archiveFailed(name, inputs.event.archiveFailure);
            ++job.tally.unread;
            status = 1;
        }
        tellProgress(inputs, sink);
    }
    job.severalInRun = job.severalInRun || imageCount > 1 || inputs.folderGiven;
    const bool lone = !job.severalInRun && imageCount == 1;
    sink.finished(RunOutcome{job.tally, job.bestCopy, job.bestCopyUsed, job.severalInRun, job.outputDirectory,
                             lone ? &loneName : nullptr, inputs.folderGiven, inputs.filesRead, inputs.filesFound});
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
    severalInRun = false;
    severalImages = false;
    tally = RunTally{};
}
