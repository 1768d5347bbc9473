// The line that closes an extraction.
#include "report/verdict.h"

#include "platform/platform.h"
#include "report/messages.h"
#include "report/report.h"
#include "report/text_out.h"

namespace {

// What one of the eleven files came to, as the verdict tells it.
struct FileFacts {
    // Both counts stay zero when the run holds no best copy of the file, so a written file without
    // one counts as complete.
    FileGaps gaps;
    // Stays 0 for a file that several dumps never changed, which is why readers test for more than
    // one rather than for zero.
    int32_t dumps;       // the images whose sectors it holds, when built from several
    int32_t fromOthers;  // its sectors from images other than the one that gave most
    int32_t other;       // the source slot of the one other image, or -1 for several
    // False both for a failed write and for one not made; the two are told apart only by the
    // tally.
    bool written;
    bool fromSeveral;    // built from several images' copies (its gaps are in every dump)
};

// Fills one entry of the array that printVerdict leaves uninitialised, so each field gets its
// value before the first return.
void factsOf(const RunOutcome& outcome, const ExtractEntry& file, FileFacts& facts)
{
    const int32_t index = catalogueIndex(file);
    facts.written = outcome.tally.written[index] == RunTally::Written::Yes;
    facts.gaps.bytes = 0;
    facts.gaps.count = 0;
    facts.fromSeveral = false;
    facts.dumps = 0;
    facts.fromOthers = 0;
    facts.other = -1;
    const BestCopy& best = outcome.best;
    if (!outcome.bestUsed || !best.given(file))
        return;
    // Asked before the check for merging, since a file taken from a single image can lack sectors
    // too.
    best.gaps(file, facts.gaps);
    facts.fromSeveral = best.merged(file);
    // A file that later dumps left as it was is counted as such, not as built from them.
    if (!best.merged(file) || !outcome.tally.changed[index])
        return;
    // The images whose sectors it holds: the one that gave most (of two as many, the later), and
    // the others.
    int32_t mostSlot = 0;
    int32_t most = 0;
    int32_t total = 0;
    int32_t slots[kMaxFileSectors] = {};
    int32_t counts[kMaxFileSectors] = {};
    int32_t images = 0;
    for (SectorGroup group{}; best.nextGroup(file, group);) {
        int32_t k = 0;
        // Images are told apart by number, not by slot: two slots with the same image number are
        // counted together, and the first one met stands for both.
        while (k < images && best.source(slots[k]).imageNumber != best.source(group.slot).imageNumber)
            ++k;
        if (k == images) {
            slots[images] = group.slot;
            counts[images++] = 0;
        }
        counts[k] += group.count;
        total += group.count;
    }
    for (int32_t k = 0; k < images; ++k) {
        // With counts of 6 and 4, most ends as 6 and mostSlot as 0, so 4 sectors come from others
        // and the other image is slots[1]. With 5 and 5 the second entry wins.
        if (counts[k] >= most) {
            most = counts[k];
            mostSlot = k;
        }
    }
    facts.dumps = images;
    facts.fromOthers = total - most;
    // Only with exactly two images does 1 - mostSlot give the index of the remaining one;
    // otherwise the -1 set above stays.
    if (images == 2)
        facts.other = slots[1 - mostSlot];
}

// Counts everything in a first pass, because the totals decide the wording: up to two files are
// described one by one, more are summed up. A clause whose count is zero is left out, so a clean
// run adds nothing here.
void printFileFacts(TextOut& err, const RunOutcome& outcome, const FileFacts* facts)
{
    int32_t lacking = 0;
    int32_t merged = 0;
    int32_t mergedSectors = 0;
    int32_t marked = 0;
    int32_t notWritten = 0;
    int32_t differs = 0;
    int32_t same = 0;
    for (int32_t f = 0; f < kCatalogueFileCount; ++f) {
        lacking += facts[f].written && facts[f].gaps.count > 0 ? 1 : 0;
        merged += facts[f].written && facts[f].dumps > 1 ? 1 : 0;
        mergedSectors += facts[f].written && facts[f].dumps > 1 ? facts[f].fromOthers : 0;
        marked += facts[f].written && outcome.tally.marked[f] > 0 ? 1 : 0;
        // Read from the tally, as the facts of such a file only say that it was not written.
        notWritten += outcome.tally.written[f] == RunTally::Written::Failed ? 1 : 0;
        differs += facts[f].written && outcome.tally.differs[f] ? 1 : 0;
        same += facts[f].written && outcome.tally.givenAgain[f] && !outcome.tally.changed[f] ? 1 : 0;
    }
    // Three or more incomplete files are listed by name alone, which keeps the verdict to a
    // readable line; one or two also get their gaps.
    if (lacking > 2) {
        err.print(words(Message::VerdictManyLack), long(lacking));
        bool first = true;
        for (int32_t f = 0; f < kCatalogueFileCount; ++f) {
            if (!facts[f].written || facts[f].gaps.count == 0)
                continue;
            err.text(first ? "" : kSectorListSeparator);
            err.text(catalogueFile(f).name);
            first = false;
        }
    } else {
        for (int32_t f = 0; f < kCatalogueFileCount; ++f) {
            if (!facts[f].written || facts[f].gaps.count == 0)
                continue;
            err.print(words(Message::VerdictLacks), catalogueFile(f).name);
            printGaps(err, facts[f].gaps, true);
            // For a file built from several copies, a remaining gap means that no dump had the
            // sector.
            err.text(facts[f].fromSeveral ? words(Message::VerdictLacksEveryEnd) : words(Message::VerdictLacksEnd));
        }
    }
    if (marked > 0)
        err.print(words(Message::VerdictMarked), long(marked), plural(marked, Message::FileHoldsOne));
    if (differs > 0)
        err.print(words(Message::VerdictDiffers), long(differs), plural(differs, Message::FileIsFromOne));
    if (notWritten > 0)
        err.print(words(Message::VerdictNotWritten), long(notWritten), plural(notWritten, Message::FileOne));
    if (outcome.tally.unread > 0)
        err.print(words(Message::VerdictUnread), long(outcome.tally.unread), plural(outcome.tally.unread, Message::ImageOne));
    // Three files with 2, 1 and 4 sectors from other images become one clause: 3 files, 7 sectors.
    if (merged > 2) {
        err.print(words(Message::VerdictManyFrom), long(merged), long(mergedSectors), plural(mergedSectors, Message::SectorOne));
    } else {
        for (int32_t f = 0; f < kCatalogueFileCount; ++f) {
            const FileFacts& file = facts[f];
            if (!file.written || file.dumps < 2)
                continue;
            // A slot here means exactly two images took part, so the other can be named. Its name
            // goes through name(), never through a %s, which splits the sentence in two.
            if (file.other >= 0) {
                err.print(words(Message::VerdictFrom), catalogueFile(f).name, long(file.dumps), long(file.fromOthers),
                          plural(file.fromOthers, Message::SectorOne));
                err.name(outcome.best.source(file.other).name());
                err.text(words(Message::VerdictFromEnd));
            } else {
                err.print(words(Message::VerdictFromOthers), catalogueFile(f).name, long(file.dumps), long(file.fromOthers),
                          plural(file.fromOthers, Message::SectorOne), long(file.dumps - 1));
            }
        }
    }
    if (same > 0)
        err.print(words(Message::VerdictSame), long(same), plural(same, Message::FileOne));
}

// A run of one image that wrote nothing: what the image is.
bool printLoneImage(TextOut& err, const RunOutcome& outcome)
{
    const RunTally& tally = outcome.tally;
    // False hands the line back to printVerdict for its general wording, so nothing may be printed
    // before a false return.
    if (outcome.lone == nullptr || tally.recognised > 0)
        return false;
    if (tally.openFailed) {
        err.text(words(Message::VerdictCannotOpen));
        err.name(*outcome.lone);
        err.print(words(Message::VerdictCannotOpenEnd), openFailureReason(tally.openError, runLanguage()));
        return true;
    }
    // An unread image is left to the general verdict, which has its own clause for it.
    if (tally.images != 1 || tally.unread > 0)
        return false;
    err.name(*outcome.lone);
    // Goes from the least found to the most: no disk at all, disks but no D88 among them, then D88
    // disks with nothing recognised.
    err.text(tally.disks == 0 ? words(Message::VerdictNoDisk) : tally.d88Disks == 0 ? words(Message::VerdictNotD88) : words(Message::VerdictNeither));
    return true;
}

}  // namespace

// Zero of zero would come out as all complete; printVerdict calls this only once at least one file
// is written.
void printComplete(TextOut& err, int32_t complete, int32_t of)
{
    if (complete == of) {
        err.text(complete == 1 ? words(Message::VerdictOneComplete) : words(Message::VerdictAllComplete));
    } else {
        err.print(words(Message::VerdictSomeComplete), long(complete));
    }
}

// Gathers the facts of all files before writing the coloured part, since the colour precedes the
// words and depends on the whole outcome.
void printVerdict(TextOut& err, const RunOutcome& outcome)
{
    if (!outcome.folderGiven)
        err.text(kVerdictStart);
    FileFacts facts[kCatalogueFileCount];
    int32_t written = 0;
    int32_t complete = 0;
    bool marked = false;
    bool failedWrite = false;
    for (int32_t f = 0; f < kCatalogueFileCount; ++f) {
        factsOf(outcome, catalogueFile(f), facts[f]);
        written += facts[f].written ? 1 : 0;
        // Counted among written files only, so complete falling below written means that some
        // written file has gaps.
        complete += facts[f].written && facts[f].gaps.count == 0 ? 1 : 0;
        marked = marked || (facts[f].written && outcome.tally.marked[f] > 0);
        failedWrite = failedWrite || outcome.tally.written[f] == RunTally::Written::Failed;
    }
    // On a colour terminal: well, doubtful (nothing written, marked sectors), or wrong.
    const bool wrong = complete < written || failedWrite || outcome.tally.unread > 0;
    // Wrong outranks doubtful: 3 files written with 2 complete give the error colour, while 3
    // complete with marked sectors in one give the warning.
    err.colour(wrong ? kColourError : written == 0 || marked ? kColourWarning : kColourGood);
    // This early return has to end the colour and the line itself.
    if (printLoneImage(err, outcome)) {
        err.colour(kColourEnd);
        err.text(kLineEnd);
        return;
    }
    if (written == 0) {
        err.text(outcome.tally.recognised == 0 ? words(Message::VerdictNothingFound) : words(Message::VerdictNothingWritten));
    } else {
        err.print(words(Message::VerdictWritten), long(written), plural(written, Message::FileOne));
        if (outcome.outputDirectory != nullptr) {
            err.text(words(Message::VerdictTo));
            err.name(outcome.outputDirectory, NameSource::Given);
            err.text(words(Message::VerdictToEnd));
        }
        printComplete(err, complete, written);
    }
    // Runs even when nothing was written, so that failed writes and unread images are still told.
    printFileFacts(err, outcome, facts);
    err.colour(kColourEnd);
    err.text(kLineEnd);
}
