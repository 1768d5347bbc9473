// The survey behind --list: what one image holds and what extraction would make of it, gathered
// once into plain structures that the text and the JSON listing both render. Writes no file.
#pragma once

#include <cstdint>

#include "image/d88_format.h"
#include "image/d88_image.h"
#include "job/best_copy.h"
#include "job/catalogue.h"
#include "job/image_name.h"
#include "job/inputs.h"

struct Job;

struct FileSurvey {
    const ExtractEntry* file;
    int32_t unreadableBytes;  // bytes of the file that could not be read (written as zeros)
    RunMarks marks;           // its sectors that the image marks as read badly
    FileGaps gaps;            // its sectors that the image lacks, whole or in part
};

struct DiskSurvey {
    int32_t index;
    int32_t offset;
    int32_t size;
    int32_t media;             // the media byte, or -1 when the header could not be read again
    int32_t protection;        // the write-protect byte
    char name[kDiskNameLength + 1];  // up to the first NUL, at most 16 bytes
    DiskKind kind;
    int32_t fileCount;         // files surveyed: all of the kind's, unless a read error came first
    FileSurvey files[kMaxFilesPerDisk];
};

struct ImageSurvey {
    ImageName name;
    bool opened;
    int openError;       // errno of a failed open; 0 for a path that is not a regular file
    int64_t size;        // bytes in the file; -1 when it could not be opened or measured
    D88Image::Format format;  // what the image was read as; D88 for one that was not read
    int readError;       // errno of the read error that ended the survey, or 0
    // What kept a member or an archive from being surveyed at all (Image: nothing did), with the
    // archive's reason for MemberFailed and ArchiveBroken.
    Inputs::Kind problem;
    const char* problemReason;
    const char* problemTarget;  // what a link points to (MemberNotFile), or null
    // A file (or a member) with an archive's signature that did not read as one, surveyed as a D88
    // image in which no disk is recognised: the archive's failure and the format the signature
    // named; null reason otherwise. The status is 1, as extraction's.
    const char* archiveFailure;
    ArchiveFormat archiveFailureFormat;
    int32_t disksFound;  // disks the scan found
    int32_t diskCount;   // disks surveyed: disksFound, unless a read error came first
    int32_t recognised;  // surveyed disks that are the program or the data disk
    bool complete;       // every file of a recognised disk can be read in full
    DiskSurvey disks[kMaxDisks];
};

// What one sector record of a track is, or one sector the 2D layout has that the track lacks: one
// word each (stateName), the same on the terminal, in the JSON listing and in the page.
enum class SectorState : uint8_t {
    Good,
    Deleted,  // a deleted-data mark alone
    Marked,   // a CRC error or another bad status, or stored twice with copies that differ
    Short,    // stored shorter than 128 << N, or cut short by the end of the image
    Missing,  // an ID of the 2D layout's track (R 1 to 16, N 1) that the track lacks
    Extra,    // an ID that layout does not have
};
constexpr int32_t kSectorStates = 6;

// The 2D layout: the tracks a 2D disk has (40 cylinders, two heads) and each one's sectors.
constexpr int32_t kLayoutTracks = 80;
constexpr int32_t kLayoutSectors = 16;

// One slot of a disk's track table as stored: its records in stored order with their states, and
// the R of each sector of the 2D layout's track that it lacks.
struct TrackSurvey {
    int32_t index;
    int32_t count;
    int32_t missingCount;
    uint8_t missing[kLayoutSectors];
    TrackRecord records[kMaxSectorRecords];
    SectorState states[kMaxSectorRecords];
};

// Where the tracks of a disk go, one at a time, so that no disk needs room for all of them.
class TrackSink {
public:
    virtual void track(const TrackSurvey& track) = 0;

protected:
    TrackSink() = default;
    ~TrackSink() = default;
    TrackSink(const TrackSink&) = default;
    TrackSink& operator=(const TrackSink&) = default;
};

// The tracks of a disk of the image just surveyed (still open in job.image), walked when a listing
// asks: every slot of the track table that holds a track, and every track of the 2D layout that the
// table lacks (its sixteen sectors missing), in slot order.
class TrackWalk {
public:
    explicit TrackWalk(Job& job) noexcept : job(job) {}
    void walk(int32_t disk, TrackSink& sink);

private:
    Job& job;
};

// Surveys the image open in job.image (a file, or a member in memory) with the job's staging
// buffer into `survey`, and offers each file it gives to job.bestCopy as image job.imageNumber.
void surveyImage(Job& job, const ImageName& name, ImageSurvey& survey);

// A survey of an image that could not be opened: `error` as open left it in errno.
void surveyOpenFailure(const ImageName& name, int error, ImageSurvey& survey);

// A survey of a member or an archive that was not surveyed: what kind of problem (see problem),
// why, and its size where known (-1 otherwise).
void surveyProblem(const ImageName& name, Inputs::Kind problem, const char* reason, int64_t size,
                   ImageSurvey& survey);

// Records that the surveyed image had an archive's signature, in `format`, and did not read as an
// archive, failing with `reason` before its first header; kept only when no disk of it is
// recognised, as then the archive's failure is what the run reports.
void surveyArchiveFailure(ImageSurvey& survey, ArchiveFormat format, const char* reason);

// The exit status the survey stands for, as extraction would give it apart from writing: 1 when
// the image cannot be opened or read, else 0 (also for a member not read for its size). A file
// that cannot be read in full counts as the run ends, when every image has given its copy
// (job.bestCopy.anyFailed()).
int surveyStatus(const ImageSurvey& survey);
