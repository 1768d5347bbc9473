// The members of the archives among the run's images, and of archives among those members: apart
// from inputs.cpp, with the code a run over one plain image never calls.
#include <cstdio>
#include <cstring>

#include "image/raw_2d_format.h"
#include "job/inputs.h"
#include "job/job.h"

namespace {

// The format of archive whose signature the member that `reader` holds begins with, or None.
ArchiveFormat memberArchiveFormat(const ArchiveReader& reader)
{
    if (reader.size() <= 0)
        return ArchiveFormat::None;
    const int64_t first = reader.size() < ArchiveReader::kChunkSize ? reader.size() : ArchiveReader::kChunkSize;
    return archiveFormatOf(reader.chunks()[0], int32_t(first < kTarHeaderSize ? first : kTarHeaderSize));
}

}  // namespace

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
        archiveName = ImageName{job.inputsText.splitPath, nullptr, format, false};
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

// What carries an archive's signature did not read as one (no header of it could be read): it is
// read as a D88 image, as any other file or member. The file given is open as the image still;
// a member is opened from the outer archive's chunks, which hold it until its next step.
void Inputs::readAsImage(const char* why, ArchiveFormat format)
{
    std::snprintf(job.inputsText.failedReason, sizeof job.inputsText.failedReason, "%s", why);
    event.kind = Kind::Image;
    event.name = archiveName;
    event.name.format = ArchiveFormat::None;
    event.archiveFailure = job.inputsText.failedReason;
    event.archiveFailureFormat = format;
    if (inInner) {
        const ArchiveReader& outer = job.archive;
        event.name = archiveName;
        event.name.member = outer.name();
        event.size = outer.size();
        job.image.open(outer.chunks(), ArchiveReader::kChunkSize, outer.size(), outer.name());
        memberOpen = true;
        inInner = false;
        job.innerArchive.close();
        return;
    }
    inArchive = false;
    job.archive.close();
}

void Inputs::closeMember()
{
    // The image must not outlive the member it reads.
    if (memberOpen) {
        job.image.close();
        memberOpen = false;
    }
}

// The archive inside an archive has ended: the outer one reads on, its bound counting what the
// inner one unpacked.
void Inputs::endInner()
{
    closeMember();
    job.archive.adoptUnpacked(job.innerArchive);
    job.innerArchive.close();
    inInner = false;
}

void Inputs::endArchive()
{
    if (inInner)
        endInner();
    closeMember();
    inArchive = false;
    job.archive.close();
}

// The next member of the archive given, or (`inner`) of the archive among its members.
bool Inputs::nextMember(bool inner)
{
    ArchiveReader& reader = inner ? job.innerArchive : job.archive;
    const char* wanted = inner ? innerOnly : only;
    closeMember();
    if (wanted != nullptr && (inner ? innerFound : onlyFound)) {
        if (inner) {
            endInner();
        } else {
            endArchive();
        }
        return false;
    }
    return memberEvent(reader, reader.next(wanted, firstLook), inner);
}

// The event of a step of `reader`: the archive given (outer), or the archive that is its member
// (inner). True when an image or event is ready; false when the walk reads on.
bool Inputs::memberEvent(ArchiveReader& reader, ArchiveReader::Step step, bool inner)
{
    using Step = ArchiveReader::Step;
    if (!inner)
        archiveName.format = reader.format();  // a gzip file's tarball is known by its first member
    event.name = archiveName;
    if (inner) {
        event.name.member = job.archive.name();
        event.name.innerFormat = reader.format();
    }
    const char*& memberName = inner ? event.name.inner : event.name.member;
    if (step == Step::Member && !reader.complete()) {
        if (memberArchiveFormat(reader) == ArchiveFormat::None && lookFirst(reader)) {
            confirmMember();
            event.kind = Kind::PassedOver;
            memberName = reader.name();
            return true;
        }
        step = reader.readRest();
    }
    // A failure before any header is read means: not an archive after all.
    const bool trial = !reader.headerRead() && (inner || only == nullptr);
    switch (step) {
    case Step::Skipped:
        return false;
    case Step::Member: {
        confirmMember();
        memberName = reader.name();
        event.size = reader.size();
        const ArchiveFormat format = memberArchiveFormat(reader);
        if (format != ArchiveFormat::None && inner) {
            event.kind = Kind::TooDeep;
            return true;
        }
        // ARCHIVE#MEMBER#INNER: MEMBER, which must be an archive, for its member INNER.
        const bool nestedPick = !inner && only != nullptr && std::strcmp(reader.name(), only) != 0;
        innerOnly = nestedPick ? only + std::strlen(reader.name()) + 1 : nullptr;
        innerFound = false;
        if (nestedPick && format == ArchiveFormat::None) {
            event.kind = Kind::NoSuchMember;
            memberName = only;
            return true;
        }
        if (format != ArchiveFormat::None) {
            inInner = true;
            if (job.innerArchive.openMember(reader, format))
                return false;
            readAsImage(job.innerArchive.reason(), format);
            return true;
        }
        job.image.open(reader.chunks(), ArchiveReader::kChunkSize, reader.size(), reader.name());
        memberOpen = true;
        event.kind = Kind::Image;
        return true;
    }
    case Step::NotRead:
    case Step::Warned:
    case Step::TooLarge:
    case Step::Failed:
        // A member named, with why it is not read (or what was warned of) and a link's target.
        confirmMember();
        event.kind = step == Step::Warned     ? Kind::MemberWarned
                     : step == Step::TooLarge ? Kind::MemberTooLarge
                     : step == Step::Failed   ? Kind::MemberFailed
                     : reader.lost()          ? Kind::MemberPiece
                                              : Kind::MemberNotFile;
        memberName = reader.name();
        event.reason = step == Step::TooLarge ? nullptr : reader.reason();
        event.target = reader.target();
        return true;
    case Step::Damaged:
        event.kind = Kind::ArchiveDamaged;
        std::snprintf(job.inputsText.failedReason, sizeof job.inputsText.failedReason, "%s", reader.reason());
        event.reason = job.inputsText.failedReason;
        return true;
    case Step::Broken:
        if (trial) {
            readAsImage(reader.reason(), inner ? reader.format() : archiveName.format);
            return true;
        }
        std::snprintf(job.inputsText.failedReason, sizeof job.inputsText.failedReason, "%s", reader.reason());
        event.reason = job.inputsText.failedReason;
        event.kind = Kind::ArchiveBroken;
        if (inner) {
            endInner();
        } else {
            endArchive();
        }
        return true;
    case Step::Exhausted:
        // What an archive inside unpacks counts toward the bound of the archive given: the rest of
        // both is not read, said once of the archive given.
        event.name = archiveName;
        event.kind = Kind::ArchiveExhausted;
        endArchive();
        return true;
    case Step::Ended:
        if (inner) {
            endInner();
            if (innerOnly == nullptr || innerFound)
                return false;
            event.kind = Kind::NoSuchMember;
            event.name.inner = innerOnly;
            return true;
        }
        endArchive();
        if (only != nullptr && !onlyFound) {
            event.kind = Kind::NoSuchMember;
            event.name.member = only;
            return true;
        }
        return false;
    }
    return false;
}

// A member has been given: the archive is one after all, and ARCHIVE#MEMBER's member is found.
void Inputs::confirmMember()
{
    event.firstOfArchive = !confirmed;
    confirmed = true;
    onlyFound = only != nullptr;
    innerFound = inInner && innerOnly != nullptr;
}

// The first look at the member `reader` holds in part: true when it is one disk alone, as its
// stated size says, and that disk carries neither signature, so that nothing of it is extracted.
// A raw 2D image, a chain of disks, or a first track past what was unpacked, is read whole.
bool Inputs::lookFirst(const ArchiveReader& reader)
{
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
