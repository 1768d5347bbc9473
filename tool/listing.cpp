// The text listing of a surveyed image.
#include "tool/listing.h"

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

}  // namespace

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
