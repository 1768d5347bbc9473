// --list: what an image holds and what extraction would make of it, without writing a file.
#include <cerrno>
#include <cstdio>

#include "platform/platform.h"
#include "tool/extract.h"
#include "tool/messages.h"
#include "tool/walk.h"

namespace {

// The media byte: 0x00 2D, 0x10 2DD, 0x20 2HD.
void printMedia(int32_t media)
{
    switch (media) {
    case 0x00:
        std::fputs("2D", stdout);
        break;
    case 0x10:
        std::fputs("2DD", stdout);
        break;
    case 0x20:
        std::fputs("2HD", stdout);
        break;
    default:
        std::printf("0x%02X", unsigned(media));
        break;
    }
}

void printProtection(int32_t flag)
{
    if (flag == 0x00) {
        std::fputs("writable", stdout);
    } else if (flag == 0x10) {
        std::fputs("write-protected", stdout);
    } else {
        std::printf("write-protect 0x%02X", unsigned(flag));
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
void printName(const char* name)
{
    std::fputc('"', stdout);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
        const unsigned byte = *p;
        if (byte == '"' || byte == '\\') {
            std::fputc('\\', stdout);
            std::fputc(int(byte), stdout);
        } else if ((byte >= 0x20 && byte < 0x7F) || (byte >= 0xA1 && byte <= 0xDF)) {
            std::fputc(int(byte), stdout);  // printable ASCII, or a half-width katakana
        } else if (isShiftJisLead(byte) && isShiftJisTrail(p[1])) {
            std::fputc(int(byte), stdout);
            std::fputc(int(*++p), stdout);
        } else {
            std::printf("\\x%02X", byte);
        }
    }
    std::fputc('"', stdout);
}

bool listFile(const char* name, const ExtractEntry& run, void* context)
{
    const int32_t missing = readRun(run);
    if (diskImage.readError() != 0)
        return false;
    if (missing == 0) {
        std::printf("  %s: %ld bytes, complete\n", name, long(run.length));
    } else {
        std::printf("  %s: %ld bytes, %ld bytes could not be read\n", name, long(run.length), long(missing));
        *static_cast<bool*>(context) = false;
    }
    return true;
}

}  // namespace

int listImage(const Settings& settings)
{
    if (!diskImage.open(settings.imagePath)) {
        const int error = errno;
        std::fprintf(stderr, kListOpenFailedMessage, platform::displayName(settings.imagePath),
                     error != 0 ? platform::errorText(error) : "not a regular file");
        return withStreamStatus(1);
    }

    const int32_t count = diskImage.diskCount();
    diskImage.setSectorRange(1, 16);
    if (count == 0 && diskImage.readError() == 0)
        std::puts("no disk found: the file is shorter than a 688-byte disk header");
    bool complete = true;
    int32_t recognised = 0;
    for (int32_t i = 0; i < count && diskImage.readError() == 0; ++i) {
        diskImage.selectDisk(i);
        const DiskKind kind = recogniseDisk();
        if (diskImage.readError() != 0)
            break;
        std::printf("disk %ld: offset %ld, %ld bytes, media ", long(i), long(diskImage.diskOffset(i)),
                    long(diskImage.currentDiskSize()));
        printMedia(diskImage.mediaType());
        std::fputs(", ", stdout);
        printProtection(diskImage.writeProtection());
        std::fputs(", name ", stdout);
        printName(diskImage.diskName());
        std::puts(kind.program ? ": program disk" : kind.data ? ": data disk" : ": neither");
        if (kind.program || kind.data) {
            ++recognised;
            visitDiskFiles(kind.program, listFile, &complete);
        }
    }
    if (reportReadError(settings.imagePath))
        return withStreamStatus(1);
    std::printf("%ld disk%s found, %ld recognised\n", long(count), count == 1 ? "" : "s", long(recognised));
    return withStreamStatus(complete ? 0 : 1);
}
