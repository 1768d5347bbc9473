// The images of a run's arguments, one after another: a file given on the command line is an image
// (read in place), unless its first bytes carry an archive's signature and it reads as one; then
// each regular-file member is an image, unpacked whole into memory. ARCHIVE#MEMBER, when no file
// of that whole name exists, is that member alone. Extraction and the listing walk the same
// sequence, and say each in their own words.
#pragma once

#include <cstdint>

#include "job/image_name.h"

struct Job;

// The texts Inputs keeps, held by the job (not on the stack, where 8 KB would cost a run a page):
// written before they are read, not cleared for each run.
struct InputsText {
    char splitPath[4096];  // the archive's path of an ARCHIVE#MEMBER argument
    char failedMember[4096];
    char failedReason[256];
};

class Inputs {
public:
    // cppcheck-suppress uninitMemberVar
    Inputs(Job& job, char** images, int imageCount) noexcept : job(job), images(images), imageCount(imageCount) {}
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;

    enum class Kind {
        Image,             // job.image holds it: a file, or a member in memory
        OpenFailed,        // the file cannot be opened: `error` (0: not a regular file)
        NoSuchMember,      // ARCHIVE#MEMBER names no member of the archive
        MemberFailed,      // a member cannot be read: `reason`
        MemberTooLarge,    // a member over 256 MiB: not read
        ArchiveBroken,     // the archive cannot be read past here: `reason`
        ArchiveExhausted,  // 1 GiB unpacked from the archive: the rest is not read
    };

    // Moves to the next image or event; false after the last argument.
    bool next();

    Kind kind = Kind::Image;
    ImageName name;
    int argument = -1;   // the argument's index in the images given
    int error = 0;
    const char* reason = nullptr;
    int64_t size = -1;   // a member's size, where known
    // The first image or member event of an archive: it has read as one.
    bool firstOfArchive = false;
    // With Image: a file that carries an archive's signature but did not read as one, and so is
    // read as a D88 image; what failed, with the member it failed at (null: before any member).
    const char* archiveFailure = nullptr;
    const char* archiveFailureMember = nullptr;
    ArchiveFormat archiveFailureFormat = ArchiveFormat::None;  // the format its signature named

private:
    bool startArgument();
    bool nextMember();
    bool openMemberArgument(const char* path);
    void readAsImage(const char* failedAt, const char* why);
    void endArchive();

    Job& job;
    char** images;
    int imageCount;
    bool inArchive = false;
    bool confirmed = false;     // the archive has given a member (or a reason to trust it)
    const char* only = nullptr; // ARCHIVE#MEMBER: the member asked for
    bool onlyFound = false;
    bool memberOpen = false;    // job.image holds a member: close it before the next is read
};
