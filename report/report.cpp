// The words that extraction and the listing share.
#include "report/report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "image/d88_image.h"
#include "job/best_copy.h"
#include "job/image_name.h"
#include "platform/platform.h"
#include "report/messages.h"
#include "report/text_out.h"

// Turns what happened in a run into words: failed opens and reads, the condition of single
// sectors, the gaps in a file, and the exit status. Problem kinds are first sorted into a few
// classes, which fix both the JSON kind and the line format, while the reason is chosen separately
// and put into the requested language. Sector text is built in a caller's buffer or printed piece
// by piece, without a line end, so callers can embed it in their own lines. Both streams are
// flushed last, because only then are delayed write errors known.
int withStreamStatus(TextOut& out, TextOut& err, int status)
{
    // The flush can find the stream's error flag set without errno being set by that call; a value
    // left from earlier work would then be recorded as the cause.
    errno = 0;
    const bool outFailed = !out.flush();
    const int error = errno != 0 ? errno : EIO;
    // A reader that has gone (head, a pager quit) wants nothing more: the status says it.
    if (outFailed && !platform::isClosedPipe(out.stream(), error))
        err.print(words(Message::StandardOutputFailedMessage), platform::errorText(error));
    // Flushed after the message above, so that a failure to deliver that message counts too. Each
    // result has its own variable, so a failed output never skips this flush.
    const bool errFailed = !err.flush();
    // A stream failure replaces the status whatever it was: a run that would have ended with 2
    // ends with 1.
    return outFailed || errFailed ? 1 : status;
}

void reportReadError(TextOut& err, const ImageName& image, int error)
{
    if (error == 0)
        return;
    err.colour(kColourError);
    err.name(image);
    err.print(words(Message::ReadFailedMessage), platform::errorText(error));
    err.colour(kColourEnd);
}

namespace {

// What is said of an event of the inputs: that it cannot be opened, cannot be read, or was not read
// on purpose. The text lines and the JSON listing's kinds say the same three.
enum class ProblemWords { CannotOpen, CannotRead, NotRead, Warning };

// Has no default label, so a compiler's switch warnings can point out a kind added later; until it
// is listed, such a kind falls through to CannotRead.
ProblemWords wordsOf(Inputs::Kind kind)
{
    switch (kind) {
    case Inputs::Kind::OpenFailed:
    case Inputs::Kind::NoSuchMember:
        return ProblemWords::CannotOpen;
    case Inputs::Kind::MemberTooLarge:
    case Inputs::Kind::ArchiveExhausted:
    case Inputs::Kind::PassedOver:
    case Inputs::Kind::FolderLoop:
    case Inputs::Kind::FolderSeen:
    case Inputs::Kind::MemberNotFile:
    case Inputs::Kind::MemberPiece:
    case Inputs::Kind::TooDeep:
        return ProblemWords::NotRead;
    case Inputs::Kind::MemberWarned:
        return ProblemWords::Warning;
    case Inputs::Kind::Image:
    case Inputs::Kind::MemberFailed:
    case Inputs::Kind::ArchiveDamaged:
    case Inputs::Kind::ArchiveBroken:
    case Inputs::Kind::FolderTooLarge:
    case Inputs::Kind::FolderTooMany:
        break;
    }
    return ProblemWords::CannotRead;
}

// The JSON listing's kind of each, and the text line's format after the name.
struct WordsText {
    const char* jsonKind;
    // A printf format taking one string, the reason; every message used for it must keep that one
    // argument.
    const char* lineFormat;
};

WordsText textOf(ProblemWords problem)
{
    switch (problem) {
    case ProblemWords::CannotOpen:
        return {"open", words(Message::ListOpenFailedMessage)};
    case ProblemWords::NotRead:
        return {"notRead", words(Message::NotReadMessage)};
    case ProblemWords::Warning:
        return {"warning", words(Message::WarningMessage)};
    case ProblemWords::CannotRead:
        break;
    }
    return {"read", words(Message::ReadFailedMessage)};
}

}  // namespace

// The reasons the archive reader gives in the tool's own words, which the English table has as it
// gives them (libarchive's are as it gives them); a damaged stretch's reason ends in ": N" and the
// bytes passed over.
constexpr Message kOwnReasons[] = {
    Message::ReasonSymbolicLink, Message::ReasonHardLink,      Message::ReasonDevice,
    Message::ReasonFifo,         Message::NotRegularFile,      Message::ReasonEarlierVolume,
    Message::ReasonLaterVolume,  Message::ReasonEncrypted,     Message::ReasonDamagedArchive,
    Message::ReasonNeedsMoreMemory,
};

const char* problemKindName(Inputs::Kind kind)
{
    return textOf(wordsOf(kind)).jsonKind;
}

// Kinds with a fixed message ignore `reason`; the others hand it to ownReason(), so the result can
// be null when `reason` is null, or point into that function's static buffer.
const char* problemReason(Inputs::Kind kind, const char* reason, Language language)
{
    switch (kind) {
    case Inputs::Kind::NoSuchMember:
        return words(Message::NoSuchMemberReason, language);
    case Inputs::Kind::MemberTooLarge:
        return words(Message::MemberTooLargeReason, language);
    case Inputs::Kind::ArchiveExhausted:
        return words(Message::ArchiveExhaustedReason, language);
    case Inputs::Kind::PassedOver:
        return words(Message::PassedOverReason, language);
    case Inputs::Kind::FolderLoop:
        return words(Message::FolderLoopReason, language);
    // This choice is independent of wordsOf(): a folder that is too large is worded as "cannot
    // read" there, yet has a fixed reason here.
    case Inputs::Kind::FolderTooLarge:
        return words(Message::FolderTooLargeReason, language);
    case Inputs::Kind::TooDeep:
        return words(Message::TooDeepReason, language);
    case Inputs::Kind::FolderSeen:
        return words(Message::FolderSeenReason, language);
    case Inputs::Kind::FolderTooMany:
        return words(Message::FolderTooManyReason, language);
    case Inputs::Kind::Image:
    case Inputs::Kind::OpenFailed:
    case Inputs::Kind::MemberFailed:
    case Inputs::Kind::MemberNotFile:
    case Inputs::Kind::MemberPiece:
    case Inputs::Kind::MemberWarned:
    case Inputs::Kind::ArchiveDamaged:
    case Inputs::Kind::ArchiveBroken:
        break;
    }
    return ownReason(reason, language);
}

void reportInputProblem(TextOut& err, const ImageName& image, Inputs::Kind kind, const char* reason,
                        const char* target)
{
    const ProblemWords problem = wordsOf(kind);
    err.colour(problem == ProblemWords::CannotOpen || problem == ProblemWords::CannotRead ? kColourError : kColourWarning);
    err.name(image);
    // With a target the line is made in three parts: the format with the reason, the target, the
    // line end. The target goes through name() because print() takes its text as Shift_JIS and
    // would not escape control characters in a name.
    if (target != nullptr) {
        // A link's target is a name from the archive; the first path of a folder read twice, from
        // the folders walked.
        const bool folder = kind == Inputs::Kind::FolderSeen;
        err.print(folder ? words(Message::NotReadSeenMessage) : words(Message::NotReadLinkMessage), problemReason(kind, reason, runLanguage()));
        // The source decides how the bytes are decoded: an archive's name is read as UTF-8, while
        // a folder's path is read as EUC-JP when the stream is.
        err.name(target, folder ? NameSource::Folder : NameSource::Archive);
        err.text(kLineEnd);
    } else {
        err.print(textOf(problem).lineFormat, problemReason(kind, reason, runLanguage()));
    }
    err.colour(kColourEnd);
}

// Recognises a reason by comparing its text with the English table, so the archive reader's
// wording and that table must stay identical byte for byte; a reason that differs comes back
// untranslated.
const char* ownReason(const char* reason, Language language)
{
    if (reason == nullptr || language == Language::English)
        return reason;
    const Message* own = std::find_if(std::begin(kOwnReasons), std::end(kOwnReasons), [&](Message message) {
        return std::strcmp(reason, words(message, Language::English)) == 0;
    });
    if (own != std::end(kOwnReasons))
        return words(*own, language);
    const char* passedOver = words(Message::BytesPassedOverEnd, Language::English);
    const size_t length = std::strlen(reason);
    const size_t end = std::strlen(passedOver);
    // Compares only the tail. With a reason of 40 bytes and an ending of 18, the comparison starts
    // at byte 22; a reason that is nothing but the ending is left as it is.
    if (length > end && std::strcmp(reason + length - end, passedOver) == 0) {
        static char said[512];  // one reason at a time: each is written before the next is read
        // Keeps the part before the ending as given, the count included, and swaps only the
        // ending. The result is cut at 511 bytes, and the next call that gets here overwrites it.
        std::snprintf(said, sizeof said, "%.*s%s", int(length - end), reason, words(Message::BytesPassedOverEnd, language));
        return said;
    }
    return reason;
}

void reportArchiveFailure(TextOut& err, const ImageName& image, const char* reason)
{
    err.colour(kColourError);
    err.name(image);
    err.print(words(Message::ReadFailedMessage), ownReason(reason, runLanguage()));
    err.colour(kColourEnd);
}

// An error of 0 must not reach errorText(): it means that the system reported no failure.
const char* openFailureReason(int error, Language language)
{
    return error != 0 ? platform::errorText(error) : words(Message::NotRegularFile, language);
}

void reportListOpenFailure(TextOut& err, const ImageName& image, int error)
{
    err.colour(kColourError);
    err.name(image);
    err.print(words(Message::ListOpenFailedMessage), openFailureReason(error, runLanguage()));
    err.colour(kColourEnd);
}

namespace {

// The status byte's high four bits, as floppy controllers report them and dumping tools store them.
const char* statusWords(uint8_t status, Language language)
{
    // Only the masked bits choose the words, so the remaining bits of a known kind are not shown.
    // Null stands for both a zero status and an unlisted one; describeMark() tells them apart.
    switch (status & kStatusKind) {
    case kStatusDeletedData:
        return words(Message::StatusDeletedData, language);
    case kStatusIdCrcError:
        return words(Message::StatusIdCrcError, language);
    case kStatusDataCrcError:
        return words(Message::StatusDataCrcError, language);
    case kStatusNoAddressMark:
        return words(Message::StatusNoAddressMark, language);
    case kStatusNoDataMark:
        return words(Message::StatusNoDataMark, language);
    default:
        return nullptr;
    }
}

}  // namespace

const char* mediaName(int32_t media)
{
    switch (media) {
    case kMedia2D:
        return "2D";
    case kMedia2DD:
        return "2DD";
    case kMedia2HD:
        return "2HD";
    default:
        return nullptr;
    }
}

// Joins up to three remarks: the status, the deleted mark and differing copies. A sector with none
// of them gives an empty string and length 0.
size_t describeMark(const SectorMark& mark, char* text, size_t capacity, Language language)
{
    size_t length = 0;
    auto append = [&](const char* said) {
        // snprintf returns the length it wanted, not what fitted, so the sum is clamped to keep
        // `length` at most capacity - 1. With capacity 160 and 150 used, a piece of 20 bytes adds
        // 9, giving 159; later pieces then add 0.
        const int wrote = std::snprintf(text + length, capacity - length, "%s%s",
                                        length > 0 ? words(Message::MarkWordsSeparator, language) : "", said);
        if (wrote > 0)
            length += size_t(wrote) < capacity - length ? size_t(wrote) : capacity - length - 1;
    };
    // Must come before the terminator is written, since a buffer of no bytes has no room even for
    // that.
    if (capacity == 0)
        return 0;
    text[0] = '\0';
    const char* status = statusWords(mark.status, language);
    if (status != nullptr) {
        // A nonzero status without words of its own is shown as a number rather than dropped.
        append(status);
    } else if (mark.status != 0) {
        char byte[16];
        std::snprintf(byte, sizeof byte, words(Message::StatusByte, language), unsigned(mark.status));
        append(byte);
    }
    // The deleted flag is separate from the status byte; the test keeps "deleted data" from being
    // said twice when the status already says it. With a data CRC status, both remarks appear.
    if (mark.deleted != 0 && (mark.status & kStatusKind) != kStatusDeletedData)
        append(words(Message::StatusDeletedData, language));
    if (mark.copiesDiffer)
        append(words(Message::CopiesDiffer, language));
    return length;
}

// Sectors are parted by "; " because one description can itself contain ", ". Nothing is printed
// for an empty run.
void printMarkedSectors(TextOut& out, const RunMarks& marks)
{
    for (int32_t k = 0; k < marks.count; ++k) {
        const SectorMark& mark = marks.sectors[k];
        char said[160];
        describeMark(mark, said, sizeof said, runLanguage());
        out.print(kMarkedSectorFormat, k > 0 ? "; " : "", unsigned(mark.c), unsigned(mark.h),
                     unsigned(mark.r), said);
    }
}

void printSectorIds(TextOut& out, const RunMarks& sectors)
{
    for (int32_t k = 0; k < sectors.count; ++k) {
        const SectorMark& mark = sectors.sectors[k];
        out.print(kSectorIdFormat, k > 0 ? kSectorListSeparator : "", unsigned(mark.c), unsigned(mark.h), unsigned(mark.r));
    }
}

// Walks the list once, stretching each range as far as it goes. On one track, R1, R2, R3, R5 gives
// R1-R3, then R5. The list is not sorted here, so its order decides which sectors can merge.
void printSectorRanges(TextOut& out, const SectorMark* const* sectors, int32_t count, const char* separator)
{
    for (int32_t k = 0; k < count; ++k) {
        const SectorMark& start = *sectors[k];
        int32_t end = k;
        // Each sector is compared with the one just before it, not with the start. A repeated or
        // lower R, or another C or H, ends the range, so R3, R3 is printed as two entries.
        while (end + 1 < count && sectors[end + 1]->c == start.c && sectors[end + 1]->h == start.h &&
               sectors[end + 1]->r == sectors[end]->r + 1)
            ++end;
        out.print(kSectorIdFormat, k > 0 ? kSectorListSeparator : separator, unsigned(start.c), unsigned(start.h),
                  unsigned(start.r));
        if (end > k)
            out.print(kSectorRangeEnd, unsigned(sectors[end]->r));
        // Leaves k on the last sector of the range; the loop's own increment then moves to the
        // first one not yet printed.
        k = end;
    }
}

// Splits the gaps into two lists of pointers into `gaps`, each keeping the original order, and
// prints one after the other. On one track, R1 and R3 lacking with R2 short gives R1, R3 as
// missing, then R2 as short. `gaps.count` must not exceed kMaxFileSectors, the size of both
// arrays.
void printGaps(TextOut& out, const FileGaps& gaps, bool bare)
{
    const SectorMark* lacking[kMaxFileSectors];
    const SectorMark* shortOnes[kMaxFileSectors];
    int32_t lackingCount = 0;
    int32_t shortCount = 0;
    for (int32_t k = 0; k < gaps.count; ++k) {
        // `bytes` is how much of the sector is lacking: a full sector's worth or more counts as
        // missing, anything less as short.
        if (gaps.sectors[k].bytes >= kSectorSize) {
            lacking[lackingCount++] = &gaps.sectors[k].mark;
        } else {
            shortOnes[shortCount++] = &gaps.sectors[k].mark;
        }
    }
    if (lackingCount > 0) {
        printSectorRanges(out, lacking, lackingCount);
        out.text(bare ? "" : words(Message::GapsMissing));
    }
    if (shortCount > 0) {
        if (bare)
            out.text(lackingCount > 0 ? words(Message::GapsPartOfFurther) : words(Message::GapsPartOf));
        // The list separator is needed only after a "missing" part. In the bare form the words
        // printed just before already join the two lists, and with no missing sectors there is
        // nothing to separate.
        printSectorRanges(out, shortOnes, shortCount, lackingCount > 0 && !bare ? kSectorListSeparator : "");
        out.text(bare ? words(Message::GapsPartOfEnd) : words(Message::GapsShort));
    }
}
