// Reporting helpers shared by extraction and the listing.
#include "tool/report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image/d88_image.h"
#include "platform/platform.h"
#include "tool/image_name.h"
#include "tool/messages.h"
#include "tool/run.h"

int withStreamStatus(Run& run, int status)
{
    // Cleared first, so that a flush that fails without setting errno is reported as EIO and not
    // with a stale error from an earlier call.
    errno = 0;
    const bool outFailed = !run.out.flush();
    if (outFailed)
        run.err.print(kStandardOutputFailedMessage, platform::errorText(errno != 0 ? errno : EIO));
    // Flushed last, since the message above may have just been written to it, and flushed even
    // when standard output failed.
    const bool errFailed = !run.err.flush();
    // A failed flush replaces any status with 1, even one that was already nonzero.
    return outFailed || errFailed ? 1 : status;
}

bool reportReadError(Run& run, const ImageName& image, int error)
{
    if (error != 0) {
        printImageName(run.err, image);
        run.err.print(kReadFailedMessage, platform::errorText(error));
    }
    return error != 0;
}

void reportImageProblem(Run& run, const ImageName& image, const char* kind, const char* reason)
{
    printImageName(run.err, image);
    // Compared by content; any kind other than "open" and "read" gets the not-read message.
    const char* format = std::strcmp(kind, "open") == 0   ? kListOpenFailedMessage
                         : std::strcmp(kind, "read") == 0 ? kReadFailedMessage
                                                          : kNotReadMessage;
    run.err.print(format, reason);
}

const char* openFailureReason(int error)
{
    return error != 0 ? platform::errorText(error) : "not a regular file";
}

void reportListOpenFailure(Run& run, const ImageName& image, int error)
{
    printImageName(run.err, image);
    run.err.print(kListOpenFailedMessage, openFailureReason(error));
}

namespace {

// The status byte's high four bits, as floppy controllers report them and dumping tools store them.
const char* statusWords(uint8_t status)
{
    // The low four bits are ignored, so 0xB3 reads as a data CRC error. Null covers both 0x00 and
    // unlisted values such as 0x20; describeMark tells them apart.
    switch (status & 0xF0) {
    case 0x10:
        return "deleted data";
    case 0xA0:
        return "ID CRC error";
    case 0xB0:
        return "data CRC error";
    case 0xE0:
        return "no address mark";
    case 0xF0:
        return "no data mark";
    default:
        return nullptr;
    }
}

}  // namespace

size_t describeMark(const SectorMark& mark, char* text, size_t capacity)
{
    size_t length = 0;
    // snprintf returns the length it wanted, so a cut text is clamped to leave length on the NUL.
    // With capacity 16, "data CRC error" takes 14; ", deleted data" then has 2 bytes left, adds
    // one character and length stops at 15.
    auto append = [&](const char* words) {
        const int wrote = std::snprintf(text + length, capacity - length, "%s%s", length > 0 ? ", " : "", words);
        if (wrote > 0)
            length += size_t(wrote) < capacity - length ? size_t(wrote) : capacity - length - 1;
    };
    // Without room for the NUL, even the empty string below would overrun.
    if (capacity == 0)
        return 0;
    text[0] = '\0';
    const char* status = statusWords(mark.status);
    if (status != nullptr) {
        append(status);
    } else if (mark.status != 0) {
        char byte[16];
        std::snprintf(byte, sizeof byte, "status 0x%02X", unsigned(mark.status));
        append(byte);
    }
    // A status of 0x1n has already given these words; 0xB0 with the flag set gives "data CRC
    // error, deleted data".
    if (mark.deleted != 0 && (mark.status & 0xF0) != 0x10)
        append("deleted data");
    if (mark.copiesDiffer)
        append("stored twice, copies differ");
    return length;
}

void printMarkedSectors(TextOut& out, const RunMarks& marks)
{
    for (int32_t k = 0; k < marks.count; ++k) {
        const SectorMark& mark = marks.sectors[k];
        char words[96];
        describeMark(mark, words, sizeof words);
        // Sectors are parted by semicolons because the words inside the parentheses may contain
        // commas.
        out.print("%sC%u H%u R%u (%s)", k > 0 ? "; " : "", unsigned(mark.c), unsigned(mark.h),
                     unsigned(mark.r), words);
    }
}

void printSectorIds(TextOut& out, const RunMarks& sectors)
{
    for (int32_t k = 0; k < sectors.count; ++k) {
        const SectorMark& mark = sectors.sectors[k];
        out.print("%sC%u H%u R%u", k > 0 ? ", " : "", unsigned(mark.c), unsigned(mark.h), unsigned(mark.r));
    }
}
