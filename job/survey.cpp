// The survey of one image for --list.
#include "job/survey.h"

#include <cstring>

#include "job/extraction.h"
#include "job/job.h"

namespace {

// Resets the header fields and the three counts but leaves the disks array as the previous image
// left it, so a reader must stop at diskCount. Every survey function that starts an image's survey
// goes through here first, because listImages reuses one ImageSurvey for the whole run.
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
    survey.problem = Inputs::Kind::Image;
    survey.problemReason = nullptr;
    survey.problemTarget = nullptr;
    survey.archiveFailure = nullptr;
    survey.archiveFailureFormat = ArchiveFormat::None;
}

// The sectors of one image's copy of `file` that the image marks, in the file's order.
void marksOf(const ExtractEntry& file, const SectorCopy* sectors, RunMarks& marks)
{
    // Counts whole sectors of the file by its length, and the copies in `sectors` must already be
    // filled by readFileCopy. Total equals count here, since no marked sector is left out.
    marks.count = 0;
    for (int32_t s = 0; s < file.length / kSectorSize; ++s) {
        if (sectors[s].mark.marked())
            marks.sectors[marks.count++] = sectors[s].mark;
    }
    marks.total = marks.count;
}

}  // namespace

// Leaves `opened` false and `problem` at Image, the combination from which surveyStatus gives 1.
void surveyOpenFailure(const ImageName& name, int error, ImageSurvey& survey)
{
    startSurvey(name, survey);
    survey.openError = error;
}

void surveyProblem(const ImageName& name, Inputs::Kind problem, const char* reason, int64_t size,
                   ImageSurvey& survey)
{
    startSurvey(name, survey);
    survey.opened = true;
    survey.problem = problem;
    survey.problemReason = reason;
    survey.size = size;
}

void surveyImage(Job& job, const ImageName& name, ImageSurvey& survey)
{
    D88Image& image = job.image;
    startSurvey(name, survey);
    survey.opened = true;
    survey.size = image.fileSize();
    survey.format = image.format();

    survey.disksFound = image.diskCount();
    image.setSectorRange(kFirstSector, kLastSector);
    for (int32_t i = 0; i < survey.disksFound && image.readError() == 0; ++i) {
        image.selectDisk(i);
        const DiskKind kind = recogniseDisk(image, job.staging);
        // Leaves before a slot is taken, so a disk whose recognition hit a read error is not in
        // diskCount, though disksFound still includes it.
        if (image.readError() != 0)
            break;
        DiskSurvey& disk = survey.disks[survey.diskCount++];
        disk.index = i;
        disk.offset = image.diskOffset(i);
        disk.size = image.currentDiskSize();
        disk.media = image.mediaType();
        disk.protection = image.writeProtection();
        std::memcpy(disk.name, image.diskName(), sizeof disk.name);
        // The copy fills the whole array, its last byte included, so the terminator is set
        // afterwards whatever the source held there.
        disk.name[kDiskNameLength] = '\0';
        disk.kind = kind;
        disk.fileCount = 0;
        // A disk with neither signature stays in the listing with fileCount 0 and adds nothing to
        // `recognised`.
        if (kind == DiskKind::Neither)
            continue;
        ++survey.recognised;
        for (const ExtractEntry& file : filesOf(kind)) {
            FileSurvey& surveyed = disk.files[disk.fileCount];
            surveyed.file = &file;
            // Each sector by its own ID, as extraction reads it.
            SectorCopy sectors[kMaxFileSectors];
            readFileCopy(image, file, job.staging, sectors);
            // Leaves only the file loop; the disk loop then ends on the same readError. The file
            // being read is neither offered nor counted, while the disk and the files before it
            // stay in the survey.
            if (image.readError() != 0)
                break;
            const ImageSurvey& named = survey;
            job.bestCopyUsed = true;
            // Offered while staging and `sectors` still hold this file's bytes, since the next
            // readFileCopy reuses staging. The offers are what listImages later asks anyFailed()
            // about.
            job.bestCopy.offer(file, DumpCopy{job.staging, sectors, job.imageNumber, i, &named.name});
            gapsOf(file, sectors, surveyed.gaps);
            surveyed.unreadableBytes = surveyed.gaps.bytes;
            marksOf(file, sectors, surveyed.marks);
            // Raised only once the slot is filled, so fileCount never covers a half-surveyed file.
            ++disk.fileCount;
            if (surveyed.unreadableBytes != 0)
                survey.complete = false;
        }
    }
    survey.readError = image.readError();
}

void surveyArchiveFailure(ImageSurvey& survey, ArchiveFormat format, const char* reason)
{
    // Must run after surveyImage, which clears these fields and sets `recognised`.
    if (reason == nullptr || survey.recognised > 0)
        return;
    survey.archiveFailure = reason;
    survey.archiveFailureFormat = format;
}

int surveyStatus(const ImageSurvey& survey)
{
    // Checked first because surveyProblem sets `opened`, and the test below would give 0 for a
    // problem that inputStatus counts as 1.
    if (survey.problem != Inputs::Kind::Image)
        return inputStatus(survey.problem);
    return survey.opened && survey.readError == 0 && survey.archiveFailure == nullptr ? 0 : 1;
}

namespace {

// A record's state: an ID the 2D layout lacks is extra; any other as the best copy ranks a copy
// of a sector (a sector found with no byte of its data counts as short here), an unmarked one
// told deleted by its deleted-data mark.
SectorState stateOf(const TrackRecord& record, int32_t track)
{
    // Even tracks are head 0 and odd ones head 1 of cylinder track / 2: track 5 expects C 2, H 1.
    // With those, R 16 is in the layout if N matches, and R 17 is extra.
    const bool inLayout = track < kLayoutTracks && record.c == (track >> 1) && record.h == (track & 1) &&
                          record.r >= 1 && record.r <= kLayoutSectors && record.n == kSectorSizeCode;
    if (!inLayout)
        return SectorState::Extra;
    const SectorCopy copy{record.held,
                          SectorMark{record.c, record.h, record.r, record.n, record.deleted, record.status,
                                     record.copiesDiffer}};
    switch (standingOf(copy)) {
    case Standing::Lacking:
    case Standing::Short:
        return SectorState::Short;
    case Standing::Marked:
        return SectorState::Marked;
    case Standing::Unmarked:
        break;
    }
    // An unmarked copy can still carry a non-zero deleted or status byte, and that alone separates
    // Deleted from Good.
    return record.deleted != 0 || record.status != 0 ? SectorState::Deleted : SectorState::Good;
}

}  // namespace

void TrackWalk::walk(int32_t disk, TrackSink& sink)
{
    D88Image& image = job.image;
    if (!image.selectDisk(disk))
        return;
    TrackSurvey& track = job.trackSurvey;
    for (int32_t t = 0; t < kTrackSlots && image.readError() == 0; ++t) {
        // Slots below 80 are walked even when empty, so their sixteen sectors are reported
        // missing; higher slots appear only when they hold a track.
        if (!image.holdsTrack(t) && t >= kLayoutTracks)
            continue;
        track.index = t;
        track.count = image.readTrackRecords(t, track.records, kMaxSectorRecords);
        // Indexed by R, so element 0 is unused. Only records that are not Extra set an element,
        // which keeps R within 1 to 16.
        bool present[kLayoutSectors + 1] = {};
        for (int32_t k = 0; k < track.count; ++k) {
            track.states[k] = stateOf(track.records[k], t);
            if (track.states[k] != SectorState::Extra)
                present[track.records[k].r] = true;
        }
        track.missingCount = 0;
        // Short and marked records count as present; only an R without any record is missing. A
        // track 0 holding R 1 to 14 and an R 17 lists 15 and 16 as missing. Beyond the layout the
        // loop does not run and missingCount stays 0.
        for (int32_t r = 1; t < kLayoutTracks && r <= kLayoutSectors; ++r) {
            if (!present[r])
                track.missing[track.missingCount++] = uint8_t(r);
        }
        // A track cut off by a read error is not handed on. The TrackSurvey is the job's single
        // one, overwritten by the next slot, so a sink must take what it needs during the call.
        if (image.readError() == 0)
            sink.track(track);
    }
}

int listImages(Job& job, char** images, int imageCount, ListingSink& sink)
{
    TrackWalk tracks(job);
    int status = 0;
    Inputs inputs(job, images, imageCount);
    ImageSurvey& survey = job.survey;
    sink.begin();
    while (inputs.next()) {
        const ImageName& name = inputs.event.name;
        ++job.imageNumber;  // the image's element in the JSON listing's "images", counted from 1
        switch (inputs.event.kind) {
        case Inputs::Kind::Image:
            job.severalImages = imageCount > 1 || name.member != nullptr || name.inFolder;
            surveyImage(job, name, survey);
            surveyArchiveFailure(survey, inputs.event.archiveFailureFormat, inputs.event.archiveFailure);
            break;
        case Inputs::Kind::OpenFailed:
            surveyOpenFailure(name, inputs.event.error, survey);
            break;
        case Inputs::Kind::NoSuchMember:
        case Inputs::Kind::MemberFailed:
        case Inputs::Kind::MemberTooLarge:
        case Inputs::Kind::ArchiveBroken:
        case Inputs::Kind::ArchiveExhausted:
        case Inputs::Kind::PassedOver:
        case Inputs::Kind::FolderLoop:
        case Inputs::Kind::FolderTooLarge:
        case Inputs::Kind::FolderSeen:
        case Inputs::Kind::FolderTooMany:
        case Inputs::Kind::MemberNotFile:
        case Inputs::Kind::MemberPiece:
        case Inputs::Kind::MemberWarned:
        case Inputs::Kind::ArchiveDamaged:
        case Inputs::Kind::TooDeep:
            surveyProblem(name, inputs.event.kind, inputs.event.reason, inputs.event.size, survey);
            // Set after surveyProblem, which resets the target to null.
            survey.problemTarget = inputs.event.target;
            break;
        }
        if (survey.recognised > 0)
            inputs.found();
        // Statuses are combined by OR, so one image's 1 survives later zeros.
        status |= surveyStatus(survey);
        // Called before inputs.next() moves on, while the survey and the image that TrackWalk
        // reads are still this one's.
        sink.image(survey, tracks);
        if (inputs.folderGiven)
            sink.progress(Progress{inputs.filesRead, inputs.filesFound, inputs.bytesRead, name});
    }
    // What the user would get: a file that lacks bytes in every image that gives it.
    status |= job.bestCopyUsed && job.bestCopy.anyFailed() ? 1 : 0;
    sink.end(job.bestCopy, status);
    if (inputs.folderGiven)
        sink.collectionRead(inputs.filesRead, inputs.filesFound);
    sink.closed();
    return status;
}
