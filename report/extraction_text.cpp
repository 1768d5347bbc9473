// The words of an extraction.
#include "report/extraction_text.h"

#include "platform/platform.h"
#include "report/messages.h"
#include "report/report.h"
#include "report/text_out.h"
#include "report/verdict.h"

namespace {

// The images that gave the copy before: "a.d88, b.d88".
void printEarlier(TextOut& out, const BestCopy& best, const OfferResult& result)
{
    for (int32_t k = 0; k < result.earlierCount; ++k) {
        if (k > 0)
            out.text(kSectorListSeparator);
        out.name(best.source(result.earlier[k]).name());
    }
}

bool isEarlier(const OfferResult& result, int32_t slot)
{
    for (int32_t k = 0; k < result.earlierCount; ++k) {
        if (result.earlier[k] == slot)
            return true;
    }
    return false;
}

// The line that says how a file given again was built: the sectors taken from each earlier image
// (its group of the file's sectors), or, when none was, that this image's copy replaced the file;
// then what no image holds well.
void printMerge(TextOut& err, const WrittenFile& written)
{
    const ExtractEntry& file = written.file;
    const BestCopy& best = written.best;
    const OfferResult& result = *written.offer;
    const BestCopy::Sector* sectors = best.sectors(file);
    RunMarks list{};
    bool taken = false;
    for (SectorGroup group{}; best.nextGroup(file, group);) {
        if (!isEarlier(result, group.slot))
            continue;
        list.count = 0;
        for (int32_t s = 0; s < file.length / kSectorSize; ++s) {
            if (group.inGroup[s])
                list.sectors[list.count++] = sectors[s].mark;
        }
        if (!taken) {
            err.print(words(Message::TakenFromMessage), file.name, long(list.count), plural(list.count, Message::SectorOne));
        } else {
            err.print(words(Message::TakenFromFurther), long(list.count));
        }
        taken = true;
        err.name(best.source(group.slot).name());
        err.text(words(Message::TakenFromNameEnd));
        err.text(kTakenSectorsStart);
        printSectorIds(err, list);
        err.text(kTakenSectorsEnd);
    }
    if (!taken) {
        err.print(words(Message::ReplacedByMessage), file.name);
        err.name(written.image);
        err.text(words(Message::AlsoGivenByMessage));
        printEarlier(err, best, result);
        err.text(words(Message::AlsoGivenByClose));
    }
    best.remaining(file, Standing::Marked, list);
    if (list.count > 0) {
        err.text(words(Message::MarkedInEveryDump));
        printMarkedSectors(err, list);
    }
    FileGaps gaps;
    best.gaps(file, gaps);
    if (gaps.count > 0) {
        err.text(words(Message::MissingInEveryDump));
        printGaps(err, gaps);
    }
    err.text(kLineEnd);
}

}  // namespace

void ExtractionText::headImage(const ImageName& image)
{
    if (several && image.member == nullptr && !image.inFolder) {
        out.name(image);
        out.text(kImageHeadingEnd);
    }
}

void ExtractionText::directoryFailed(const char* directory, int error)
{
    err.colour(kColourError);
    err.name(directory, NameSource::Given);
    err.print(words(Message::OutputDirectoryMessage), platform::errorText(error));
    err.colour(kColourEnd);
}

void ExtractionText::imageOpened(const ImageName& image)
{
    headImage(image);
    // A member, or an image in a folder, is announced only once one of its disks is recognised.
    pendingHeading = image.member != nullptr || image.inFolder ? &image : nullptr;
}

void ExtractionText::openFailed(const ImageName& image, int error)
{
    // One of many in a folder is named, with the reason; an image given keeps the words it had.
    if (image.inFolder) {
        reportListOpenFailure(err, image, error);
        return;
    }
    headImage(image);
    err.text(kOpenFailedMessage);
}

void ExtractionText::notRead(const ImageName& image, Inputs::Kind kind, const char* reason, const char* target)
{
    reportInputProblem(err, image, kind, reason, target);
}

void ExtractionText::diskRecognised(DiskKind kind)
{
    if (pendingHeading != nullptr) {
        out.name(*pendingHeading);
        out.text(kImageHeadingEnd);
        pendingHeading = nullptr;
    }
    out.text(kind == DiskKind::Program ? kProgramDiskMessage : kDataDiskMessage);
}

void ExtractionText::fileRead(const ExtractEntry& file, const FileGaps& gaps)
{
    out.print(kCuttingMessage, file.name);
    if (gaps.bytes > 0) {
        err.colour(kColourError);
        err.print(words(Message::ShortReadMessage), file.name, long(gaps.bytes), long(file.length));
        printGaps(err, gaps);
        err.text(words(Message::ShortReadEnd));
        err.colour(kColourEnd);
    }
}

void ExtractionText::fileUnchanged(const ExtractEntry& file)
{
    out.print(kCuttingMessage, file.name);
}

void ExtractionText::fileNotWritten(const ExtractEntry& file, int error)
{
    err.colour(kColourError);
    err.print(words(Message::WriteFailedMessage), file.name, platform::errorText(error));
    err.colour(kColourEnd);
}

void ExtractionText::fileWritten(const WrittenFile& written)
{
    const ExtractEntry& file = written.file;
    // The image's own word that some of these bytes are doubtful; the file is as the dump holds it.
    // A merged file's line says what stays marked in every dump instead.
    if (written.outcome != FileOutcome::Merged && written.outcome != FileOutcome::Same && written.marks.total > 0) {
        err.colour(kColourWarning);
        err.print(words(Message::MarkedSectorsMessage), file.name, long(written.marks.total), plural(written.marks.total, Message::SectorOne));
        printMarkedSectors(err, written.marks);
        err.text(words(Message::MarkedSectorsEnd));
        err.colour(kColourEnd);
    }
    switch (written.outcome) {
    case FileOutcome::Same:
        return;
    case FileOutcome::Alone:
    case FileOutcome::Kept:
        break;
    case FileOutcome::Merged:
        printMerge(err, written);
        break;
    case FileOutcome::Differs:
        err.print(words(Message::DiffersStart), file.name);
        err.name(written.image);
        err.text(words(Message::DiffersFrom));
        printEarlier(err, written.best, *written.offer);
        err.print(words(Message::DiffersIn), long(written.offer->differing), plural(written.offer->differing, Message::SectorOne));
        err.name(written.image);
        err.text(words(Message::DiffersKept));
        break;
    case FileOutcome::Replaced:
        err.print(words(Message::ReplacedByMessage), file.name);
        err.name(written.image);
        err.text(words(Message::AlsoGivenByMessage));
        printEarlier(err, written.best, *written.offer);
        err.text(words(Message::AlsoGivenByEnd));
        break;
    }
}

void ExtractionText::readFailed(const ImageName& image, int error)
{
    reportReadError(err, image, error);
}

void ExtractionText::archiveFailed(const ImageName& image, const char* reason)
{
    reportArchiveFailure(err, image, reason);
}

void ExtractionText::finished(const RunOutcome& outcome)
{
    // A run of one image into a file or a pipe ends as it always has; a terminal, or a run over
    // more than one image, hears what came of it.
    if (outcome.folderGiven)
        progressLine.finish(outcome.filesRead, outcome.filesFound, true);
    if (verdict || outcome.several || err.onScreen())
        printVerdict(err, outcome);
}
