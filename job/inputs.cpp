// The images of the run's arguments: the files given and the files below a folder; an archive's
// members are walked in inputs_archive.cpp.
#include "job/inputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "job/job.h"

Inputs::Inputs(Job& job, char** images, int imageCount) noexcept
    : job(job), images(images), imageCount(imageCount), walk(job.folders)
{
}

bool Inputs::next()
{
    for (;;) {
        event = Event{};
        if (inArchive) {
            if (nextMember(inInner))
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
    if (inArchive || event.kind != Kind::OpenFailed || event.error != EISDIR)
        return false;
    // A folder: every file below it, as if each were given; '#' in its path means nothing.
    folderGiven = true;
    event.name.inFolder = true;
    inFolder = walk.start(path);
    if (inFolder)
        return false;
    event.error = ENAMETOOLONG;  // too long to walk below: an open failure of the folder
    return true;
}

// Opens the file at `path` as the next image, or as an archive whose members follow. True when an
// image or event is ready; false when the archive's members follow, or, for an argument that does
// not open, when it was taken as ARCHIVE#MEMBER (or, with EISDIR in `error`, is a folder).
bool Inputs::openFile(const char* path, bool fromFolder)
{
    event.name = ImageName{path, nullptr, ArchiveFormat::None, fromFolder};
    fileFound = false;
    D88Image& image = job.image;
    if (!image.open(path)) {
        event.error = errno;
        event.kind = Kind::OpenFailed;
        if (fromFolder)
            return true;
        if (event.error == EISDIR)
            return false;
        // No file of that whole name: perhaps ARCHIVE#MEMBER.
        return !((event.error == ENOENT || event.error == ENOTDIR) && std::strchr(path, '#') != nullptr &&
                 openMemberArgument(path));
    }
    ++filesRead;
    bytesRead += image.fileSize();
    const ArchiveFormat format = archiveFormatOf(image.leadingBytes(), image.leadingByteCount());
    if (format == ArchiveFormat::None)
        return true;
    // The image stays open as a D88 image until the archive has read a header: a file whose first
    // header cannot be read is read as the image it was opened as.
    archiveName = ImageName{path, nullptr, format, fromFolder};
    if (!job.archive.open(path, format)) {
        readAsImage(job.archive.reason(), format);
        return true;
    }
    inArchive = true;
    confirmed = false;
    only = nullptr;
    onlyFound = false;
    return false;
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
    event.name = ImageName{walk.path(), nullptr, ArchiveFormat::None, true};
    event.error = walk.error();
    switch (step) {
    case FolderWalk::Step::Failed:
        event.kind = Kind::OpenFailed;
        return true;
    case FolderWalk::Step::Loop:
        event.kind = Kind::FolderLoop;
        return true;
    case FolderWalk::Step::TooMany:
        event.kind = Kind::FolderTooLarge;
        return true;
    case FolderWalk::Step::Seen:
        event.kind = Kind::FolderSeen;
        event.target = walk.readAs();
        return true;
    case FolderWalk::Step::TooManyFolders:
        event.kind = Kind::FolderTooMany;
        return true;
    case FolderWalk::Step::File:
    case FolderWalk::Step::Ended:
        break;
    }
    inFolder = false;
    return false;
}
