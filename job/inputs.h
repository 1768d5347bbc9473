// The images of a run's arguments, one after another: a file given on the command line is an image
// (read in place), unless its first bytes carry an archive's signature and it reads as one; then
// each regular-file member is an image, unpacked whole into memory. ARCHIVE#MEMBER, when no file
// of that whole name exists, is that member alone. A folder gives every file below it, as if each
// were given by name (job/folder_walk.h). Extraction and the listing walk the same sequence, and
// say each in their own words.
#pragma once

#include <cstdint>

#include "job/folder_walk.h"
#include "job/image_name.h"

struct Job;

// The texts Inputs keeps, held by the job (not on the stack, where 8 KB would cost a run a page):
// written before they are read, not cleared for each run.
struct InputsText {
    char splitPath[4096];  // the archive's path of an ARCHIVE#MEMBER argument
    char failedReason[256];
};

class Inputs {
public:
    // cppcheck-suppress uninitMemberVar
    Inputs(Job& job, char** images, int imageCount) noexcept;
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;

    enum class Kind {
        Image,             // job.image holds it: a file, or a member in memory
        OpenFailed,        // the file (or a folder below one given) cannot be opened: `error` (0:
                           // not a regular file)
        NoSuchMember,      // ARCHIVE#MEMBER names no member of the archive
        MemberFailed,      // a member cannot be read: `reason`
        MemberTooLarge,    // a member over 256 MiB: not read
        MemberNotFile,     // a member that is a link or a device: `reason` (and `target`); not read
        MemberPiece,       // a piece of a member split across volumes: `reason`; not read
        MemberWarned,      // libarchive warned about a member, which follows: `reason`
        ArchiveDamaged,    // a damaged stretch of the archive passed over: `reason`
        ArchiveBroken,     // the archive cannot be read past here: `reason`
        ArchiveExhausted,  // 1 GiB unpacked from the archive: the rest is not read
        TooDeep,           // an archive inside an archive inside an archive: not read
        PassedOver,        // a member whose first look showed nothing to extract (see firstLook)
        FolderLoop,        // a link, below a folder given, back to a folder above it: not followed
        FolderTooLarge,    // a folder whose names do not fit beside those of the folders above it
        FolderSeen,        // a second path to a folder the walk has read: `target` the first; not read
        FolderTooMany,     // a folder past the most one walk reads: not read
    };

    // What the last step gave: an image, or an event. Made anew by every step.
    struct Event {
        Kind kind = Kind::Image;
        ImageName name;
        int error = 0;
        const char* reason = nullptr;
        const char* target = nullptr;  // MemberNotFile: what the link points to; FolderSeen: the
                                       // path the folder was read by; else null
        int64_t size = -1;             // a member's size, where known
        // The first image or member event of an archive: it has read as one.
        bool firstOfArchive = false;
        // With Image: a file (or a member) that carries an archive's signature but whose first
        // header did not read, and so is read as a D88 image; what failed, and the format its
        // signature named.
        const char* archiveFailure = nullptr;
        ArchiveFormat archiveFailureFormat = ArchiveFormat::None;
    };

    // Moves to the next image or event; false after the last argument.
    bool next();

    // With a first look (extraction sets it), each member of an archive that can pass over a
    // member's rest without unpacking it is unpacked only as far as its first disk's first track
    // goes; when the member is that one disk and the disk carries neither signature, the rest is
    // not unpacked and the member is PassedOver. Any other member is unpacked and read as without.
    bool firstLook = false;

    // The files read so far (an archive is one), those in which a disk was recognised (see found()),
    // and their bytes as stored; and whether any argument was a folder.
    int64_t filesRead = 0;
    int64_t filesFound = 0;
    int64_t bytesRead = 0;
    bool folderGiven = false;
    // A disk of the file being read was recognised.
    void found();

    Event event;
    int argument = -1;   // the argument's index in the images given

private:
    bool startArgument();
    bool openFile(const char* path, bool fromFolder);
    bool nextInFolder();
    bool lookFirst(const ArchiveReader& reader);
    void confirmMember();
    bool nextMember(bool inner);
    bool memberEvent(ArchiveReader& reader, ArchiveReader::Step step, bool inner);
    bool openMemberArgument(const char* path);
    void readAsImage(const char* why, ArchiveFormat format);
    void closeMember();
    void endInner();
    void endArchive();

    Job& job;
    char** images;
    int imageCount;
    ImageName archiveName;      // the archive being read: its path, format and where it was found
    bool inArchive = false;
    bool inInner = false;       // reading job.innerArchive, the member job.archive holds
    bool confirmed = false;     // the archive has given a member (or a reason to trust it)
    const char* only = nullptr; // ARCHIVE#MEMBER: the member asked for
    bool onlyFound = false;
    const char* innerOnly = nullptr;  // ARCHIVE#MEMBER#INNER: the member of MEMBER asked for
    bool innerFound = false;
    bool memberOpen = false;    // job.image holds a member: close it before the next is read
    bool inFolder = false;      // walking a folder given
    bool fileFound = false;     // found() since the file was opened
    FolderWalk walk;
};
