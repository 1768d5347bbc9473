// The text listing of a surveyed image.
#include "tool/listing.h"

#include <initializer_list>

#include "tool/best_copy.h"
#include "tool/messages.h"
#include "tool/report.h"
#include "tool/run.h"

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

// The sectors of `file` that the run would take from one image's disk, as ranges along a track:
// "C21 H0 R1-R4, C21 H1 R9".
void printRanges(TextOut& out, const BestCopy& best, const ExtractEntry& file, int32_t image, int32_t disk)
{
    const BestCopy::Sector* sectors = best.sectors(file);
    const int32_t count = file.length / kSectorSize;
    const auto inGroup = [&](int32_t s) {
        return s < count && sectors[s].inFile && best.source(sectors[s].source).image == image &&
               sectors[s].disk == disk;
    };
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
void printSeveralFile(Run& run, const ExtractEntry& file)
{
    TextOut& out = run.out;
    const BestCopy& best = run.bestCopy;
    const int32_t missing = best.missingBytes(file);
    if (missing == 0) {
        out.print("  %s: %ld bytes, complete\n", file.name, long(file.length));
    } else {
        out.print("  %s: %ld bytes, %ld bytes could not be read\n", file.name, long(file.length), long(missing));
    }
    const BestCopy::Sector* sectors = best.sectors(file);
    const int32_t count = file.length / kSectorSize;
    if (best.differing(file) > 0) {
        out.text(kListKeptWhole);
        printImageName(out, best.source(sectors[0].source).name());
        out.print(kListKeptWholeEnd, long(best.differing(file)), best.differing(file) == 1 ? "sector" : "sectors");
    }
    bool done[kMaxFileSectors] = {};
    bool inGroup[kMaxFileSectors] = {};
    for (;;) {
        const int32_t lead = best.nextGroup(file, done, inGroup);
        if (lead < 0)
            break;
        const int32_t image = best.source(sectors[lead].source).image;
        const int32_t disk = sectors[lead].disk;
        int32_t group = 0;
        for (int32_t s = 0; s < count; ++s)
            group += inGroup[s] ? 1 : 0;
        out.print(kListFromStart, long(group), group == 1 ? "sector" : "sectors");
        printImageName(out, best.source(sectors[lead].source).name());
        out.print(kListFromDisk, long(disk));
        printRanges(out, best, file, image, disk);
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

}  // namespace

void printSeveralListing(Run& run)
{
    bool headed = false;
    for (const DiskFiles files : {filesOf(DiskKind::Program), filesOf(DiskKind::Data)}) {
        for (const ExtractEntry& file : files) {
            if (!run.bestCopy.givenBySeveral(file))
                continue;
            if (!headed)
                run.out.text(kListSeveralHeading);
            headed = true;
            printSeveralFile(run, file);
        }
    }
}

void reportSurveyErrors(Run& run, const ImageSurvey& survey)
{
    if (survey.problemKind != nullptr) {
        reportImageProblem(run, survey.name, survey.problemKind, survey.problemReason);
    } else if (!survey.opened) {
        reportListOpenFailure(run, survey.name, survey.openError);
    } else {
        reportReadError(run, survey.name, survey.readError);
    }
}

void printListing(Run& run, const ImageSurvey& survey)
{
    TextOut& out = run.out;
    reportSurveyErrors(run, survey);
    if (!survey.opened || survey.problemKind != nullptr)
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
