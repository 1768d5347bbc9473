// The job: which disks the images of a run hold, which files they give, which copy of each sector
// is kept, and what could not be read or written. Like the reader, it answers and never speaks: it
// prints nothing and holds no message text, and hands each fact, as it happens, to a sink that its
// caller gives it. Standard output and standard error alternate file by file, as a console shows
// them, so the facts are not collected first and said later.
#pragma once

#include <cstdint>

#include "archive/archive_reader.h"
#include "image/d88_image.h"
#include "job/best_copy.h"
#include "job/catalogue.h"
#include "job/image_name.h"
#include "job/inputs.h"
#include "job/survey.h"

constexpr int32_t kStagingSize = 327680;

// What became of a run, for the line that closes it: each catalogue file's last write, and the
// counts of what went wrong. Small, and cleared with the job.
struct RunTally {
    enum class Written : uint8_t { No, Yes, Failed };  // a file's last attempt
    Written written[kCatalogueFileCount];
    int16_t marked[kCatalogueFileCount];   // marked sectors of the file as last written
    bool givenAgain[kCatalogueFileCount];  // a later image gave the file again
    bool changed[kCatalogueFileCount];     // a later image's copy changed its bytes
    bool differs[kCatalogueFileCount];     // a later image held another disk's file
    int32_t images;      // images walked (files and members)
    int32_t unread;      // images, members or archives that could not be opened or read
    int32_t disks;       // disks found in the images walked
    int32_t d88Disks;    // of them, those whose media byte is a D88 image's (2D, 2DD, 2HD)
    int32_t recognised;  // disks recognised
    int openError;       // a lone image that could not be opened: why (errno; 0: not a regular file)
    bool openFailed;
};

// What the job keeps between the images of a run. The buffers are placed by whoever owns the run
// (the process's run keeps them in static storage, in the order of the pages a run touches) and
// are only referred to here; the job's own fields come first, as every run sets them up.
// cppcheck-suppress noConstructor
struct Job {
    // The survey is left as it is: every use fills it before reading it.
    // cppcheck-suppress uninitMemberVar
    Job(D88Image& runImage, uint8_t* runStaging, ArchiveReader::Buffers& archiveBuffers,
        ArchiveReader::Buffers& innerArchiveBuffers, InputsText& runInputsText, BestCopy& runBestCopy,
        FolderStore& runFolders) noexcept
        : image(runImage), staging(runStaging), inputsText(runInputsText), bestCopy(runBestCopy), folders(runFolders),
          archive(archiveBuffers), innerArchive(innerArchiveBuffers)
    {
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Back to the state of a new run: no image or archive open, no output directory, no file
    // written yet, the best copy forgotten (and touched only when a run has used it).
    void restart();

    D88Image& image;
    // Receives the boot sector and, in turn, every sector run (kStagingSize bytes). Never cleared
    // between uses: whoever reads from it looks only at the bytes a read delivered (the rest is set
    // to zero first).
    uint8_t* const staging;
    // What Inputs keeps of the arguments it walks.
    InputsText& inputsText;
    // Each catalogue file as the images of the run so far give it: a later image that gives a file
    // again takes part in it sector by sector, or replaces it.
    BestCopy& bestCopy;
    // The names of the folders being walked, for a run given a folder.
    FolderStore& folders;

    // Where output files go: a directory path, or null for the current directory.
    const char* outputDirectory = nullptr;

    // The images of the run are numbered from 1 as they are walked.
    int32_t imageNumber = 0;

    // Whether the image being read may be one of several that give the same file (the run was given
    // several images, a folder, or this is an archive's member): its files then go through the best
    // copy. A lone image's complete runs are written straight from the image.
    bool severalImages = false;

    // Whether bestCopy has been handed a file since it was last cleared (a lone image's files are
    // written straight from their runs and never are): restart() clears it only then, so that a run
    // that needs none of it touches none of it. The process's run starts zeroed, as cleared.
    bool bestCopyUsed = false;
    // Whether a file was written in this run.
    bool fileWritten = false;
    // Whether the run met more than one image: several arguments, an archive's members, a folder.
    bool severalInRun = false;

    RunTally tally;

    // The archive whose members are being read, if any, and an archive among its members.
    ArchiveReader archive;
    ArchiveReader innerArchive;

    // The survey of the image being listed, and of the track being walked.
    ImageSurvey survey;
    TrackSurvey trackSurvey;
};

// What became of a file that was written, as far as its lines tell it.
enum class FileOutcome : uint8_t {
    Alone,     // a lone image's file (no other image of the run can give it), as its run gives it
    Kept,      // the run's first copy, or a later disk of the same image's: kept as that image gives it
    Differs,   // given before by an image that holds sectors of it unmarked with other bytes: two
               // different disks, and this image's file is kept whole (offer->differing sectors)
    Replaced,  // given before, and merged, but every sector is this image's and unmarked
    Merged,    // built sector by sector from several images' copies: some came from earlier images,
               // or some no image holds well
    Same,      // given again with the same bytes as the copy written before: not written again
};

// The run as it ended, for the line that says what came of it.
struct RunOutcome {
    const RunTally& tally;
    const BestCopy& best;  // the files given through the best copy (bestUsed), as they stand
    bool bestUsed;
    bool several;          // the run met more than one image
    const char* outputDirectory;
    const ImageName* lone; // the run's one image, when it had one and no other
    bool folderGiven;
    int64_t filesRead;     // a run given a folder: its closing count
    int64_t filesFound;
};

// A file once written in full, for the sink to tell.
struct WrittenFile {
    const ExtractEntry& file;
    const ImageName& image;     // the image whose copy was read last
    FileOutcome outcome;
    const RunMarks& marks;      // the file's marked sectors as written (not told of a Merged one)
    const OfferResult* offer;   // the images that gave the file before (null for Alone)
    const BestCopy& best;       // the file as it stands: its sectors' copies, groups and images
};

// How far a run over a folder has come, as each file of it is read.
struct Progress {
    int64_t filesRead;
    int64_t filesFound;  // files in which a disk was recognised
    int64_t bytesRead;   // as the files are stored
    const ImageName& current;
};

// The facts of an extraction, in the order they happen. Each does nothing here: a sink tells those
// it has words for.
class ExtractionSink {
public:
    // The output directory cannot be made, or is no directory (`error`): nothing is written.
    virtual void directoryFailed(const char* /*directory*/, int /*error*/) {}
    // An image opened (a file, or an archive's member in memory), before its disks are walked.
    virtual void imageOpened(const ImageName& /*image*/) {}
    // A file that cannot be opened, or a folder below one given that cannot be read (`error`, an
    // errno value; 0: not a regular file).
    virtual void openFailed(const ImageName& /*image*/, int /*error*/) {}
    // An archive's member, or the rest of an archive, or a folder, that was not read, or what
    // libarchive warned of: `kind` says why (with the archive's `reason` where it gave one, and
    // what a link points to as `target`).
    virtual void notRead(const ImageName& /*image*/, Inputs::Kind /*kind*/, const char* /*reason*/,
                         const char* /*target*/) {}
    // A disk of the image being walked carries a signature.
    virtual void diskRecognised(DiskKind /*kind*/) {}
    // A later image gave the file with the same bytes as the copy already written: it is not
    // written again (fileWritten follows, as Same).
    virtual void fileUnchanged(const ExtractEntry& /*file*/) {}
    // A file's sectors read, before it is written; the sectors in `gaps` could not be read in full,
    // and their missing bytes are written as zeros.
    virtual void fileRead(const ExtractEntry& /*file*/, const FileGaps& /*gaps*/) {}
    // The file could not be written in full (`error`): the old one, if any, is left as it was.
    virtual void fileNotWritten(const ExtractEntry& /*file*/, int /*error*/) {}
    virtual void fileWritten(const WrittenFile& /*written*/) {}
    // A read error (`error`) ended the image: nothing after it was read.
    virtual void readFailed(const ImageName& /*image*/, int /*error*/) {}
    // A file (or a member) with an archive's signature that did not read as one, and in which no
    // disk was recognised either.
    virtual void archiveFailed(const ImageName& /*image*/, const char* /*reason*/) {}
    // A run given a folder: after each file read, and once at its end.
    virtual void progress(const Progress& /*progress*/) {}
    // The run's end: what came of it.
    virtual void finished(const RunOutcome& /*outcome*/) {}

protected:
    ExtractionSink() = default;
    ~ExtractionSink() = default;
    ExtractionSink(const ExtractionSink&) = default;
    ExtractionSink& operator=(const ExtractionSink&) = default;
};

// The facts of a listing: each image's survey as it is made, then the files the run would write.
class ListingSink {
public:
    virtual void begin() {}
    // `tracks` walks the tracks of any of its disks, while the sink is told of the image.
    virtual void image(const ImageSurvey& /*survey*/, TrackWalk& /*tracks*/) {}
    // After the last image: the files as the best copy would write them, and the run's status.
    virtual void end(const BestCopy& /*best*/, int /*status*/) {}
    // A run given a folder: after each file read, and once after the last image.
    virtual void progress(const Progress& /*progress*/) {}
    virtual void collectionRead(int64_t /*filesRead*/, int64_t /*filesFound*/) {}
    // The listing's end, after everything else.
    virtual void closed() {}

protected:
    ListingSink() = default;
    ~ListingSink() = default;
    ListingSink(const ListingSink&) = default;
    ListingSink& operator=(const ListingSink&) = default;
};

// Extracts every image of `images` (`imageCount` arguments: files, archives, ARCHIVE#MEMBER) in
// turn: each disk carrying the program-disk or the data-disk signature gives its files, written
// into job.outputDirectory, each replaced whole (the old file stays when the new one cannot be
// written in full). When an earlier image of the run gave a file already, it is built from the
// best copy of each sector (job.bestCopy). Every file is attempted; a read error on an image ends
// that image. Returns the exit status: 1 when an image cannot be opened or read, a file could not
// be written, or a file as the run leaves it lacks bytes (within one image, a short copy of an
// earlier disk counts too); else 0.
int extractImages(Job& job, char** images, int imageCount, ExtractionSink& sink);

// The exit status an event of the inputs stands for: 1 for what could not be opened or read (a
// damaged stretch, a piece of a member in another volume, an archive nested too deep among them),
// 0 for an image, a warning, and what was not read on purpose (for its size, a link, a device, a
// link back up, nothing to extract).
int inputStatus(Inputs::Kind kind);

// Surveys every image of `images` in turn, writing no file, and hands each survey to `sink`; then
// the files as the run would write them. Returns the exit status extraction would give, apart from
// writing.
int listImages(Job& job, char** images, int imageCount, ListingSink& sink);
