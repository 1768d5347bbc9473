// The text listing of a surveyed image.
#include "tool/listing.h"

#include <cstdio>

#include "tool/messages.h"
#include "tool/report.h"
#include "tool/run.h"

namespace {

// The media byte: 0x00 2D, 0x10 2DD, 0x20 2HD.
void printMedia(std::FILE* out, int32_t media)
{
    switch (media) {
    case 0x00:
        std::fputs("2D", out);
        break;
    case 0x10:
        std::fputs("2DD", out);
        break;
    case 0x20:
        std::fputs("2HD", out);
        break;
    default:
        std::fprintf(out, "0x%02X", unsigned(media));
        break;
    }
}

void printProtection(std::FILE* out, int32_t flag)
{
    if (flag == 0x00) {
        std::fputs("writable", out);
    } else if (flag == 0x10) {
        std::fputs("write-protected", out);
    } else {
        std::fprintf(out, "write-protect 0x%02X", unsigned(flag));
    }
}

bool isShiftJisLead(unsigned byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool isShiftJisTrail(unsigned byte)
{
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// The disk name in double quotes, as bytes, so that it reads where the tool's Shift_JIS messages
// read: printable ASCII and Shift_JIS characters pass; `"` and `\` are escaped with a backslash, and
// any other byte is shown as \xNN.
void printName(std::FILE* out, const char* name)
{
    std::fputc('"', out);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
        const unsigned byte = *p;
        if (byte == '"' || byte == '\\') {
            std::fputc('\\', out);
            std::fputc(int(byte), out);
        } else if ((byte >= 0x20 && byte < 0x7F) || (byte >= 0xA1 && byte <= 0xDF)) {
            std::fputc(int(byte), out);  // printable ASCII, or a half-width katakana
        } else if (isShiftJisLead(byte) && isShiftJisTrail(p[1])) {
            std::fputc(int(byte), out);
            std::fputc(int(*++p), out);
        } else {
            std::fprintf(out, "\\x%02X", byte);
        }
    }
    std::fputc('"', out);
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

void printFile(std::FILE* out, const FileSurvey& file)
{
    const long length = long(file.file->length);
    if (file.unreadableBytes == 0) {
        std::fprintf(out, "  %s: %ld bytes, complete", file.file->name, length);
    } else {
        std::fprintf(out, "  %s: %ld bytes, %ld bytes could not be read", file.file->name, length,
                     long(file.unreadableBytes));
    }
    if (file.marks.total > 0) {
        std::fprintf(out, kListMarkedSectors, long(file.marks.total), file.marks.total == 1 ? "sector" : "sectors");
        printMarkedSectors(out, file.marks);
    }
    std::fputc('\n', out);
}

}  // namespace

void reportSurveyErrors(Run& run, const ImageSurvey& survey)
{
    if (!survey.opened) {
        reportListOpenFailure(run, survey.path, survey.openError);
    } else {
        reportReadError(run, survey.path, survey.readError);
    }
}

void printListing(Run& run, const ImageSurvey& survey)
{
    std::FILE* const out = run.out;
    reportSurveyErrors(run, survey);
    if (!survey.opened)
        return;
    if (survey.disksFound == 0 && survey.readError == 0)
        std::fputs("no disk found: the file is shorter than a 688-byte disk header\n", out);
    for (int32_t d = 0; d < survey.diskCount; ++d) {
        const DiskSurvey& disk = survey.disks[d];
        std::fprintf(out, "disk %ld: offset %ld, %ld bytes, media ", long(disk.index), long(disk.offset),
                     long(disk.size));
        printMedia(out, disk.media);
        std::fputs(", ", out);
        printProtection(out, disk.protection);
        std::fputs(", name ", out);
        printName(out, disk.name);
        std::fprintf(out, "%s\n", kindText(disk.kind));
        for (int32_t f = 0; f < disk.fileCount; ++f)
            printFile(out, disk.files[f]);
    }
    if (survey.readError != 0)
        return;
    std::fprintf(out, "%ld disk%s found, %ld recognised\n", long(survey.disksFound), survey.disksFound == 1 ? "" : "s",
                 long(survey.recognised));
}
