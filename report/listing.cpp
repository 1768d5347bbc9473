// The text listing of a surveyed image.
#include "report/listing.h"

#include <initializer_list>

#include "report/disk_map.h"
#include "report/messages.h"
#include "report/report.h"
#include "report/text_out.h"
#include "report/verdict.h"

namespace {

// The media byte by its name (2D, 2DD, 2HD), or as a byte.
void printMedia(TextOut& out, int32_t media)
{
    const char* name = mediaName(media);
    if (name != nullptr) {
        out.text(name);
    } else {
        out.print(kListMediaByte, unsigned(media));
    }
}

void printProtection(TextOut& out, int32_t flag)
{
    if (flag == kWritable) {
        out.text(words(Message::ListWritable));
    } else if (flag == kWriteProtected) {
        out.text(words(Message::ListWriteProtected));
    } else {
        out.print(words(Message::ListWriteProtectByte), unsigned(flag));
    }
}

// A file's line as far as its bytes: complete, or how many could not be read.
// With `map`, the name in its colour on the map, and the file's first and last sector after.
void printFileBytes(TextOut& out, const ExtractEntry& file, const FileGaps& gaps, bool map)
{
    out.text(kListFileIndent);
    if (map) {
        printFileName(out, file);
    } else {
        out.text(file.name);
    }
    if (gaps.bytes == 0) {
        out.print(words(Message::ListFileComplete), long(file.length));
    } else {
        out.print(words(Message::ListFileShort), long(file.length), long(gaps.bytes));
        printGaps(out, gaps);
        out.text(words(Message::ListFileShortEnd));
    }
    if (map)
        printFileSpan(out, file);
}

const char* kindText(DiskKind kind)
{
    switch (kind) {
    case DiskKind::Program:
        return words(Message::ListProgramDisk);
    case DiskKind::Data:
        return words(Message::ListDataDisk);
    case DiskKind::Neither:
        break;
    }
    return words(Message::ListNeitherDisk);
}

void printFile(TextOut& out, const FileSurvey& file, bool map)
{
    printFileBytes(out, *file.file, file.gaps, map);
    if (file.marks.total > 0) {
        out.print(words(Message::ListMarkedSectors), long(file.marks.total), plural(file.marks.total, Message::SectorOne));
        printMarkedSectors(out, file.marks);
    }
    out.text(kLineEnd);
}

// The sectors of `file` of one group, as ranges along a track: "C21 H0 R1-R4, C21 H1 R9".
void printRanges(TextOut& out, const BestCopy& best, const ExtractEntry& file, const SectorGroup& group)
{
    const BestCopy::Sector* sectors = best.sectors(file);
    const SectorMark* inGroup[kMaxFileSectors];
    int32_t count = 0;
    for (int32_t s = 0; s < file.length / kSectorSize; ++s) {
        if (group.inGroup[s])
            inGroup[count++] = &sectors[s].mark;
    }
    printSectorRanges(out, inGroup, count);
}

// One file that several images give: its line as the images' files have it, then where its
// sectors would come from, image by image, and what would stay marked or missing.
void printSeveralFile(TextOut& out, const BestCopy& best, const ExtractEntry& file)
{
    FileGaps gaps;
    best.gaps(file, gaps);
    printFileBytes(out, file, gaps, false);
    out.text(kLineEnd);
    const BestCopy::Sector* sectors = best.sectors(file);
    if (best.differing(file) > 0) {
        out.text(words(Message::ListKeptWhole));
        out.name(best.source(sectors[0].source).name());
        out.print(words(Message::ListKeptWholeEnd), long(best.differing(file)), plural(best.differing(file), Message::SectorOne));
    }
    for (SectorGroup group{}; best.nextGroup(file, group);) {
        out.print(words(Message::ListFromStart), long(group.count), plural(group.count, Message::SectorOne));
        out.name(best.source(group.slot).name());
        out.print(words(Message::ListFromDisk), long(group.disk));
        printRanges(out, best, file, group);
        out.text(kLineEnd);
    }
    // A file kept whole from one image lacks what its bytes line says; what no image holds well is
    // told of a file built from several.
    if (!best.merged(file))
        return;
    RunMarks list{};
    best.remaining(file, Standing::Marked, list);
    if (list.count > 0) {
        out.text(words(Message::ListMarkedInEveryDump));
        printMarkedSectors(out, list);
        out.text(kLineEnd);
    }
    if (gaps.count > 0) {
        out.text(words(Message::ListMissingInEveryDump));
        printGaps(out, gaps);
        out.text(kLineEnd);
    }
}

// After the images: the files that several images give, with where their sectors would come from
// and what would stay marked or missing; nothing when there is none.
void printSeveralListing(TextOut& out, const BestCopy& best)
{
    bool headed = false;
    for (const DiskFiles files : {filesOf(DiskKind::Program), filesOf(DiskKind::Data)}) {
        for (const ExtractEntry& file : files) {
            if (!best.givenBySeveral(file))
                continue;
            if (!headed)
                out.text(words(Message::ListSeveralHeading));
            headed = true;
            printSeveralFile(out, best, file);
        }
    }
}

// The text listing of one surveyed image on `out`, after its errors on `err`.
void printListing(TextOut& out, TextOut& err, const ImageSurvey& survey, bool map)
{
    reportSurveyErrors(err, survey);
    if (!survey.opened || survey.problem != Inputs::Kind::Image)
        return;
    if (survey.disksFound == 0 && survey.readError == 0)
        out.text(words(Message::ListNoDisk));
    for (int32_t d = 0; d < survey.diskCount; ++d) {
        const DiskSurvey& disk = survey.disks[d];
        if (survey.format == D88Image::Format::Raw2D) {
            // The raw image stores no offset, write-protect flag or name: only what it is.
            out.print(words(Message::ListRawDisk), long(disk.index), long(disk.size));
            printMedia(out, disk.media);
        } else {
            out.print(words(Message::ListDisk), long(disk.index), long(disk.offset), long(disk.size));
            printMedia(out, disk.media);
            out.text(words(Message::ListFieldSeparator));
            printProtection(out, disk.protection);
            out.text(words(Message::ListDiskName));
            out.diskName(disk.name);
        }
        out.text(kindText(disk.kind));
        out.text(kLineEnd);
        for (int32_t f = 0; f < disk.fileCount; ++f)
            printFile(out, disk.files[f], map);
    }
    if (survey.readError != 0)
        return;
    out.print(words(Message::ListDisksFound), long(survey.disksFound), plural(survey.disksFound, Message::DiskOne), long(survey.recognised));
}

}  // namespace

void reportSurveyErrors(TextOut& err, const ImageSurvey& survey)
{
    if (survey.problem != Inputs::Kind::Image) {
        reportInputProblem(err, survey.name, survey.problem, survey.problemReason, survey.problemTarget);
    } else if (!survey.opened) {
        reportListOpenFailure(err, survey.name, survey.openError);
    } else {
        reportReadError(err, survey.name, survey.readError);
    }
}

void reportArchiveFallback(TextOut& err, const ImageSurvey& survey)
{
    if (survey.archiveFailure == nullptr)
        return;
    reportArchiveFailure(err, survey.name, survey.archiveFailure);
}

const char* stateName(SectorState state)
{
    switch (state) {
    case SectorState::Good:
        return "good";
    case SectorState::Deleted:
        return "deleted";
    case SectorState::Marked:
        return "marked";
    case SectorState::Short:
        return "short";
    case SectorState::Missing:
        return "missing";
    case SectorState::Extra:
        break;
    }
    return "extra";
}

void TextListing::image(const ImageSurvey& survey, TrackWalk& tracks)
{
    const ImageName& name = survey.name;
    ++images;
    recognised += survey.recognised;
    // In a folder, an image that holds neither disk has no listing: what went wrong is still said.
    if (name.inFolder && survey.recognised == 0) {
        reportSurveyErrors(err, survey);
        reportArchiveFallback(err, survey);
        return;
    }
    // Every member has its line; an archive's own problems, and libarchive's warnings, are told on
    // standard error alone.
    const bool archiveEvent = survey.problem == Inputs::Kind::ArchiveBroken ||
                              survey.problem == Inputs::Kind::ArchiveExhausted ||
                              survey.problem == Inputs::Kind::ArchiveDamaged || survey.problem == Inputs::Kind::MemberWarned;
    const bool headed = name.member != nullptr ? survey.problem != Inputs::Kind::NoSuchMember
                                               : several || name.inFolder;
    if (headed && !archiveEvent) {
        out.name(name);
        out.text(kImageHeadingEnd);
    }
    printListing(out, err, survey, map);
    reportArchiveFallback(err, survey);
    if (!map || !survey.opened || survey.problem != Inputs::Kind::Image || survey.readError != 0)
        return;
    for (int32_t d = 0; d < survey.diskCount; ++d) {
        const DiskSurvey& disk = survey.disks[d];
        out.print(words(Message::MapHeading), long(disk.index));
        printMapLegend(out);
        diskMap.clear();
        tracks.walk(disk.index, diskMap);
        diskMap.draw(out, disk.kind);
    }
}

void TextListing::end(const BestCopy& best, int /*status*/)
{
    printSeveralListing(out, best);
    if (map)
        drawBestCopyMap(out, best);
    this->best = &best;
}

void TextListing::collectionRead(int64_t filesRead, int64_t filesFound)
{
    counted = err.onScreen();
    progressLine.finish(filesRead, filesFound, counted);
}

void TextListing::closed()
{
    if (!err.onScreen() || best == nullptr)
        return;
    if (!counted) {
        err.text(kVerdictStart);
        err.print(words(Message::ListClosingImages), long(images), plural(images, Message::ImageOne), long(recognised),
                  plural(recognised, Message::DiskOne));
        err.text(words(Message::VerdictAfterCount));
    }
    int32_t given = 0;
    int32_t complete = 0;
    bool lacking[kCatalogueFileCount] = {};
    FileGaps gaps;
    for (int32_t f = 0; f < kCatalogueFileCount; ++f) {
        const ExtractEntry& file = catalogueFile(f);
        if (!best->given(file))
            continue;
        ++given;
        best->gaps(file, gaps);
        lacking[f] = gaps.count > 0;
        complete += lacking[f] ? 0 : 1;
    }
    if (given == 0) {
        err.text(words(Message::ListNothingFound));
        err.text(kLineEnd);
        return;
    }
    err.print(words(Message::ListClosingFiles), long(given), plural(given, Message::FileOne));
    printComplete(err, complete, given);
    for (int32_t f = 0; f < kCatalogueFileCount; ++f) {
        if (!lacking[f])
            continue;
        const ExtractEntry& file = catalogueFile(f);
        best->gaps(file, gaps);
        err.print(words(Message::VerdictLacks), file.name);
        printGaps(err, gaps, true);
    }
    err.text(kLineEnd);
}
