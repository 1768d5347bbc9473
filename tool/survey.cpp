// The survey of one image for --list.
#include "tool/survey.h"

#include <cstring>

#include "tool/extraction.h"
#include "tool/run.h"

namespace {

// All three survey functions begin here, as an ImageSurvey may still hold what an earlier image
// left in it. The disks array is not cleared: with diskCount 0 none of its entries counts, and
// surveyImage fills an entry as it counts it.
void startSurvey(const ImageName& name, ImageSurvey& survey)
{
    survey.name = name;
    survey.opened = false;
    survey.openError = 0;
    survey.disksFound = 0;
    survey.diskCount = 0;
    survey.recognised = 0;
    survey.complete = true;
    survey.readError = 0;
    survey.size = -1;
    survey.format = D88Image::Format::D88;
    survey.problemKind = nullptr;
    survey.problemReason = nullptr;
    survey.archiveFailure = nullptr;
    survey.archiveFailureMember = nullptr;
    survey.archiveFailureFormat = ArchiveFormat::None;
}

// What one image gives of `file` alone: its run of sectors up to the first it lacks. Stores the
// run's marked sectors (that one included) and returns the bytes it could not read.
int32_t alone(const ExtractEntry& file, const SectorCopy* sectors, RunMarks& marks)
{
    marks.count = 0;
    marks.total = 0;
    const int32_t count = file.length / kSectorSize;
    for (int32_t s = 0; s < count; ++s) {
        // The mark is stored before the test for a lacking sector, so that the sector that ends
        // the run is listed too.
        if (sectors[s].mark.marked()) {
            marks.sectors[marks.count++] = sectors[s].mark;
            marks.total = marks.count;
        }
        // Sectors after this one count as unreadable even where they were read. Of 8 sectors with
        // the fifth lacking, s is 4 and the bytes of 4 sectors are returned.
        if (standingOf(sectors[s]) == Standing::Lacking)
            return (count - s) * kSectorSize;
    }
    return 0;
}

}  // namespace

void surveyOpenFailure(const ImageName& name, int error, ImageSurvey& survey)
{
    startSurvey(name, survey);
    // opened stays false, so surveyStatus gives 1 even when `error` is 0.
    survey.openError = error;
}

// `kind` and `reason` are kept as pointers, so their text must outlive the survey.
void surveyProblem(const ImageName& name, const char* kind, const char* reason, int64_t size, ImageSurvey& survey)
{
    startSurvey(name, survey);
    survey.opened = true;
    survey.problemKind = kind;
    survey.problemReason = reason;
    survey.size = size;
}

void surveyImage(Run& run, const ImageName& name, ImageSurvey& survey)
{
    D88Image& image = run.image;
    startSurvey(name, survey);
    survey.opened = true;
    survey.size = image.fileSize();
    survey.format = image.format();

    survey.disksFound = image.diskCount();
    image.setSectorRange(kFirstSector, kLastSector);
    for (int32_t i = 0; i < survey.disksFound && image.readError() == 0; ++i) {
        image.selectDisk(i);
        const DiskKind kind = recogniseDisk(image, run.staging);
        // After a read error `kind` cannot be relied on, so the disk is not counted and diskCount
        // stays below disksFound.
        if (image.readError() != 0)
            break;
        DiskSurvey& disk = survey.disks[survey.diskCount++];
        disk.index = i;
        disk.offset = image.diskOffset(i);
        disk.size = image.currentDiskSize();
        disk.media = image.mediaType();
        disk.protection = image.writeProtection();
        std::memcpy(disk.name, image.diskName(), sizeof disk.name);
        // The copy fills the whole of disk.name, so the last byte is set afterwards to end a name
        // that takes up the full length.
        disk.name[kDiskNameLength] = '\0';
        disk.kind = kind;
        disk.fileCount = 0;
        if (kind == DiskKind::Neither)
            continue;
        ++survey.recognised;
        for (const ExtractEntry& file : filesOf(kind)) {
            FileSurvey& surveyed = disk.files[disk.fileCount];
            surveyed.file = &file;
            // Each sector by its own ID, as extraction reads it: what this image gives alone is its
            // run up to the first sector it lacks, and the rest takes part when several images give
            // the file.
            SectorCopy sectors[kMaxFileSectors];
            readFileCopy(image, file, run.staging, sectors, run.lookPastGaps);
            // This leaves only the loop over files; the outer loop's condition then ends the
            // survey. fileCount has not been raised yet, so the half-filled entry is not counted.
            if (image.readError() != 0)
                break;
            const ImageSurvey& named = survey;
            run.bestCopyUsed = true;
            // The offer must come before the next readFileCopy, which reuses the staging buffer. A
            // file with gaps is offered too.
            run.bestCopy.offer(file, DumpCopy{run.staging, sectors, run.imageNumber, i, &named.name});
            surveyed.unreadableBytes = alone(file, sectors, surveyed.marks);
            ++disk.fileCount;
            if (surveyed.unreadableBytes != 0)
                survey.complete = false;
        }
    }
    survey.readError = image.readError();
}

// Call it after surveyImage: it needs the final count of recognised disks, and startSurvey would
// clear what it records.
void surveyArchiveFailure(ImageSurvey& survey, ArchiveFormat format, const char* reason, const char* member)
{
    if (reason == nullptr || survey.recognised > 0)
        return;
    survey.archiveFailure = reason;
    survey.archiveFailureMember = member;
    survey.archiveFailureFormat = format;
}

int surveyStatus(const ImageSurvey& survey)
{
    // Tested first because surveyProblem sets opened and leaves readError 0, which the last line
    // would take for success.
    if (survey.problemKind != nullptr)
        return std::strcmp(survey.problemKind, "notRead") == 0 ? 0 : 1;
    return survey.opened && survey.readError == 0 && survey.archiveFailure == nullptr ? 0 : 1;
}
