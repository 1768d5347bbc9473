// The images of the run's arguments: files, archives and their members.
#include "job/inputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image/raw_2d_format.h"
#include "job/job.h"

Inputs::Inputs(Job& job, char** images, int imageCount) noexcept
    : job(job), images(images), imageCount(imageCount), walk(job.folders)
{
}

bool Inputs::next()
{
    for (;;) {
        if (inArchive) {
            if (nextMember())
                return true;
            continue;
        }
        if (inFolder) {
            if (nextInFolder())
                return true;
            continue;
        }
        if (argument + 1 >= imageCount)
            return false;
        ++argument;
        if (startArgument())
            return true;
    }
}

bool Inputs::startArgument()
{
    const char* path = images[argument];
    if (openFile(path, false))
        return true;
    if (inArchive || kind != Kind::OpenFailed || error != EISDIR)
        return false;
    // A folder: every file below it, as if each were given; '#' in its path means nothing.
    folderGiven = true;
    name.inFolder = true;
    inFolder = walk.start(path);
    if (inFolder)
        return false;
    error = ENAMETOOLONG;  // too long to walk below: an open failure of the folder
    return true;
}

// Opens the file at `path` as the next image, or as an archive whose members follow. True when an
// image or event is ready; false when the archive's members follow, or, for an argument that does
// not open, when it was taken as ARCHIVE#MEMBER (or, with EISDIR in `error`, is a folder).
bool Inputs::openFile(const char* path, bool fromFolder)
{
    name = ImageName{path, nullptr, ArchiveFormat::None, fromFolder};
    error = 0;
    reason = nullptr;
    size = -1;
    firstOfArchive = false;
    archiveFailure = nullptr;
    archiveFailureMember = nullptr;
    archiveFailureFormat = ArchiveFormat::None;
    fileFound = false;
    D88Image& image = job.image;
    if (!image.open(path)) {
        error = errno;
        kind = Kind::OpenFailed;
        if (fromFolder)
            return true;
        if (error == EISDIR)
            return false;
        // No file of that whole name: perhaps ARCHIVE#MEMBER.
        return !((error == ENOENT || error == ENOTDIR) && std::strchr(path, '#') != nullptr &&
                 openMemberArgument(path));
    }
    ++filesRead;
    bytesRead += image.fileSize();
    const ArchiveFormat format = archiveFormatOf(image.leadingBytes(), image.leadingByteCount());
    if (format == ArchiveFormat::None) {
        kind = Kind::Image;
        return true;
    }
    // The reader keeps the file open as a D88 image until the archive has given its first member.
    if (!job.archive.open(path, format)) {
        name.format = format;
        readAsImage(nullptr, job.archive.reason());
        return true;
    }
    name.format = format;
    inArchive = true;
    confirmed = false;
    only = nullptr;
    onlyFound = false;
    return false;
}

// ARCHIVE#MEMBER: split at the leftmost '#' whose left part is an archive.
bool Inputs::openMemberArgument(const char* path)
{
    for (const char* hash = std::strchr(path, '#'); hash != nullptr; hash = std::strchr(hash + 1, '#')) {
        const size_t length = size_t(hash - path);
        if (length == 0 || length >= sizeof job.inputsText.splitPath)
            continue;
        std::memcpy(job.inputsText.splitPath, path, length);
        job.inputsText.splitPath[length] = '\0';
        if (!job.image.open(job.inputsText.splitPath))
            continue;
        const ArchiveFormat format = archiveFormatOf(job.image.leadingBytes(), job.image.leadingByteCount());
        job.image.close();
        if (format == ArchiveFormat::None || !job.archive.open(job.inputsText.splitPath, format))
            continue;
        name = ImageName{job.inputsText.splitPath, nullptr, format, false};
        ++filesRead;
        bytesRead += job.archive.fileSize();
        inArchive = true;
        confirmed = false;
        only = hash + 1;
        onlyFound = false;
        return true;
    }
    return false;
}

// The file did not read as the archive its signature named: it is read as a D88 image, as any
// other file (job.image still holds it).
void Inputs::readAsImage(const char* failedAt, const char* why)
{
    std::snprintf(job.inputsText.failedReason, sizeof job.inputsText.failedReason, "%s", why);
    archiveFailure = job.inputsText.failedReason;
    archiveFailureMember = nullptr;
    archiveFailureFormat = name.format;
    if (failedAt != nullptr) {
        std::snprintf(job.inputsText.failedMember, sizeof job.inputsText.failedMember, "%s", failedAt);
        archiveFailureMember = job.inputsText.failedMember;
    }
    name.member = nullptr;
    name.format = ArchiveFormat::None;
    kind = Kind::Image;
    inArchive = false;
    job.archive.close();
}

void Inputs::endArchive()
{
    // The image must not outlive the member it reads.
    if (memberOpen) {
        job.image.close();
        memberOpen = false;
    }
    inArchive = false;
    job.archive.close();
}

bool Inputs::nextMember()
{
    ArchiveReader& reader = job.archive;
    if (memberOpen) {
        job.image.close();
        memberOpen = false;
    }
    if (only != nullptr && onlyFound) {
        endArchive();
        return false;
    }
    ArchiveReader::Step step = reader.next(only, firstLook);
    name.format = reader.format();  // a gzip file's tarball is known by its first member
    name.member = nullptr;
    reason = nullptr;
    size = -1;
    error = 0;
    firstOfArchive = false;
    if (step == ArchiveReader::Step::Member && !reader.complete()) {
        if (lookFirst()) {
            confirmMember();
            kind = Kind::PassedOver;
            name.member = reader.name();
            return true;
        }
        step = reader.readRest();
    }
    const bool trial = !confirmed && only == nullptr;  // a failure now means: not an archive after all
    switch (step) {
    case ArchiveReader::Step::Skipped:
        return false;
    case ArchiveReader::Step::Member:
        confirmMember();
        job.image.open(reader.chunks(), ArchiveReader::kChunkSize, reader.size(), reader.name());
        memberOpen = true;
        kind = Kind::Image;
        name.member = reader.name();
        size = reader.size();
        return true;
    case ArchiveReader::Step::TooLarge:
        confirmMember();
        kind = Kind::MemberTooLarge;
        name.member = reader.name();
        return true;
    case ArchiveReader::Step::Failed:
        if (trial) {
            readAsImage(reader.name(), reader.reason());
            return true;
        }
        onlyFound = only != nullptr;
        kind = Kind::MemberFailed;
        name.member = reader.name();
        reason = reader.reason();
        return true;
    case ArchiveReader::Step::Broken:
        if (trial) {
            readAsImage(nullptr, reader.reason());
            return true;
        }
        std::snprintf(job.inputsText.failedReason, sizeof job.inputsText.failedReason, "%s", reader.reason());
        reason = job.inputsText.failedReason;
        endArchive();
        kind = Kind::ArchiveBroken;
        return true;
    case ArchiveReader::Step::Exhausted:
        endArchive();
        kind = Kind::ArchiveExhausted;
        return true;
    case ArchiveReader::Step::Ended:
        endArchive();
        if (only != nullptr && !onlyFound) {
            kind = Kind::NoSuchMember;
            name.member = only;
            return true;
        }
        return false;
    }
    return false;
}

// A member has been given: the archive is one after all, and ARCHIVE#MEMBER's member is found.
void Inputs::confirmMember()
{
    firstOfArchive = !confirmed;
    confirmed = true;
    onlyFound = only != nullptr;
}

// The first look at the member the reader holds in part: true when it is one disk alone, as its
// stated size says, and that disk carries neither signature, so that nothing of it is extracted.
// A raw 2D image, a chain of disks, or a first track past what was unpacked, is read whole.
bool Inputs::lookFirst()
{
    const ArchiveReader& reader = job.archive;
    const int64_t stated = reader.statedSize();
    if (stated <= 0 || isRaw2DImage(reader.name(), stated))
        return false;
    D88Image& image = job.image;
    image.open(reader.chunks(), ArchiveReader::kChunkSize, reader.size(), reader.name());
    image.setSectorRange(kFirstSector, kLastSector);
    const bool nothing = image.diskCount() > 0 && image.selectDisk(0) && image.currentDiskSize() == stated &&
                         carriesNeitherSignature(image, job.staging);
    image.close();
    return nothing;
}

void Inputs::found()
{
    if (!fileFound)
        ++filesFound;
    fileFound = true;
}

bool Inputs::nextInFolder()
{
    const FolderWalk::Step step = walk.next();
    if (step == FolderWalk::Step::File)
        return openFile(walk.path(), true);
    name = ImageName{walk.path(), nullptr, ArchiveFormat::None, true};
    error = walk.error();
    reason = nullptr;
    size = -1;
    firstOfArchive = false;
    archiveFailure = nullptr;
    switch (step) {
    case FolderWalk::Step::Failed:
        kind = Kind::OpenFailed;
        return true;
    case FolderWalk::Step::Loop:
        kind = Kind::FolderLoop;
        return true;
    case FolderWalk::Step::TooMany:
        kind = Kind::FolderTooLarge;
        return true;
    case FolderWalk::Step::File:
    case FolderWalk::Step::Ended:
        break;
    }
    inFolder = false;
    return false;
}
