// The text listing of a surveyed image.
#include "report/listing.h"

#include <initializer_list>

#include "report/messages.h"
#include "report/report.h"
#include "report/text_out.h"

namespace {

// The media byte: 0x00 2D, 0x10 2DD, 0x20 2HD.
void printMedia(TextOut& out, int32_t media)
{
    switch (media) {
    case 0x00:
        out.text("2D");
        break;
    case 0x10:
        out.text("2DD");
        break;
    case 0x20:
        out.text("2HD");
        break;
    default:
        out.print("0x%02X", unsigned(media));
        break;
    }
}

void printProtection(TextOut& out, int32_t flag)
{
    if (flag == 0x00) {
        out.text("writable");
    } else if (flag == 0x10) {
        out.text("write-protected");
    } else {
        out.print("write-protect 0x%02X", unsigned(flag));
    }
}

const char* kindText(DiskKind kind)
{
    switch (kind) {
    case DiskKind::Program:
        return ": program disk";
    case DiskKind::Data:
        return ": data disk";
    case DiskKind::Neither:
        break;
    }
    return ": neither";
}

void printFile(TextOut& out, const FileSurvey& file)
{
    const long length = long(file.file->length);
    if (file.unreadableBytes == 0) {
        out.print("  %s: %ld bytes, complete", file.file->name, length);
    } else {
        out.print("  %s: %ld bytes, %ld bytes could not be read", file.file->name, length,
                     long(file.unreadableBytes));
    }
    if (file.marks.total > 0) {
        out.print(kListMarkedSectors, long(file.marks.total), file.marks.total == 1 ? "sector" : "sectors");
        printMarkedSectors(out, file.marks);
    }
    out.text("\n");
}

// The sectors of `file` of one group, as ranges along a track: "C21 H0 R1-R4, C21 H1 R9".
void printRanges(TextOut& out, const BestCopy& best, const ExtractEntry& file, const SectorGroup& group)
{
    const BestCopy::Sector* sectors = best.sectors(file);
    const int32_t count = file.length / kSectorSize;
    const auto inGroup = [&](int32_t s) { return s < count && group.inGroup[s]; };
    bool first = true;
    for (int32_t s = 0; s < count; ++s) {
        if (!inGroup(s))
            continue;
        const SectorMark& start = sectors[s].mark;
        int32_t end = s;
        while (inGroup(end + 1) && sectors[end + 1].mark.c == start.c && sectors[end + 1].mark.h == start.h &&
               sectors[end + 1].mark.r == sectors[end].mark.r + 1)
            ++end;
        out.print("%sC%u H%u R%u", first ? "" : ", ", unsigned(start.c), unsigned(start.h), unsigned(start.r));
        if (end > s)
            out.print("-R%u", unsigned(sectors[end].mark.r));
        first = false;
        s = end;
    }
}

// One file that several images give: its line as the images' files have it, then where its
// sectors would come from, image by image, and what would stay marked or missing.
void printSeveralFile(TextOut& out, const BestCopy& best, const ExtractEntry& file)
{
    const int32_t missing = best.missingBytes(file);
    if (missing == 0) {
        out.print("  %s: %ld bytes, complete\n", file.name, long(file.length));
    } else {
        out.print("  %s: %ld bytes, %ld bytes could not be read\n", file.name, long(file.length), long(missing));
    }
    const BestCopy::Sector* sectors = best.sectors(file);
    if (best.differing(file) > 0) {
        out.text(kListKeptWhole);
        printImageName(out, best.source(sectors[0].source).name());
        out.print(kListKeptWholeEnd, long(best.differing(file)), best.differing(file) == 1 ? "sector" : "sectors");
    }
    for (SectorGroup group{}; best.nextGroup(file, group);) {
        out.print(kListFromStart, long(group.count), group.count == 1 ? "sector" : "sectors");
        printImageName(out, best.source(group.slot).name());
        out.print(kListFromDisk, long(group.disk));
        printRanges(out, best, file, group);
        out.text("\n");
    }
    // A file kept whole from one image lacks what its bytes line says; what no image holds well is
    // told of a file built from several.
    if (!best.merged(file))
        return;
    RunMarks list{};
    best.remaining(file, Standing::Marked, list);
    if (list.count > 0) {
        out.text(kListMarkedInEveryDump);
        printMarkedSectors(out, list);
        out.text("\n");
    }
    best.remaining(file, Standing::Lacking, list);
    if (list.count > 0) {
        out.text(kListMissingInEveryDump);
        printSectorIds(out, list);
        out.text("\n");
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
                out.text(kListSeveralHeading);
            headed = true;
            printSeveralFile(out, best, file);
        }
    }
}

// The text listing of one surveyed image on `out`, after its errors on `err`.
void printListing(TextOut& out, TextOut& err, const ImageSurvey& survey)
{
    reportSurveyErrors(err, survey);
    if (!survey.opened || survey.problem != Inputs::Kind::Image)
        return;
    if (survey.disksFound == 0 && survey.readError == 0)
        out.text("no disk found: the file is shorter than a 688-byte disk header\n");
    for (int32_t d = 0; d < survey.diskCount; ++d) {
        const DiskSurvey& disk = survey.disks[d];
        if (survey.format == D88Image::Format::Raw2D) {
            // The raw image stores no offset, write-protect flag or name: only what it is.
            out.print("disk %ld: raw 2D image, %ld bytes, media ", long(disk.index), long(disk.size));
            printMedia(out, disk.media);
        } else {
            out.print("disk %ld: offset %ld, %ld bytes, media ", long(disk.index), long(disk.offset),
                         long(disk.size));
            printMedia(out, disk.media);
            out.text(", ");
            printProtection(out, disk.protection);
            out.text(", name ");
            out.diskName(disk.name);
        }
        out.print("%s\n", kindText(disk.kind));
        for (int32_t f = 0; f < disk.fileCount; ++f)
            printFile(out, disk.files[f]);
    }
    if (survey.readError != 0)
        return;
    out.print("%ld disk%s found, %ld recognised\n", long(survey.disksFound), survey.disksFound == 1 ? "" : "s",
                 long(survey.recognised));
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

void TextListing::image(const ImageSurvey& survey)
{
    const ImageName& name = survey.name;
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
        printImageName(out, name);
        out.text(kImageHeadingEnd);
    }
    printListing(out, err, survey);
    reportArchiveFallback(err, survey);
}

void TextListing::end(const BestCopy& best, int /*status*/)
{
    printSeveralListing(out, best);
}
