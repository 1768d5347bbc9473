// Extraction: recognises the program disk and the data disk and writes their files.
#include "tool/extraction.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "tool/catalogue.h"
#include "tool/messages.h"
#include "tool/report.h"
#include "tool/run.h"

namespace {

// The path of output file `name`: in the output directory when one is set.
bool outputPath(const char* directory, const char* name, char* path, size_t capacity)
{
    if (directory == nullptr)
        return std::snprintf(path, capacity, "%s", name) < int(capacity);
    const size_t length = std::strlen(directory);
    const bool separated = length > 0 && (directory[length - 1] == '/' || directory[length - 1] == '\\');
    return std::snprintf(path, capacity, "%s%s%s", directory, separated ? "" : "/", name) < int(capacity);
}

// Reads `file`'s sectors and writes them to its file. Returns false after reporting a short read
// or a failed write, or, saying nothing and writing nothing, when the image could not be read.
bool cutFile(Run& run, const ExtractEntry& file, const ImageName& image)
{
    RunMarks marks;
    const int32_t missing = readCatalogueFile(run.image, run.staging, file, &marks);
    if (run.image.readError() != 0)
        return false;
    run.out.print(kCuttingMessage, file.name);

    bool complete = true;
    if (missing > 0) {
        run.err.print(kShortReadMessage, file.name, long(missing), long(file.length));
        complete = false;
    }

    char path[platform::kMaxPath];
    const int error = outputPath(run.outputDirectory, file.name, path, sizeof path)
                          ? platform::replaceFile(path, run.staging, size_t(file.length))
                          : ENAMETOOLONG;
    if (error != 0) {
        run.err.print(kWriteFailedMessage, file.name, platform::errorText(error));
        return false;
    }

    // The image's own word that some of these bytes are doubtful; the file is as the dump holds it.
    if (marks.total > 0) {
        run.err.print(kMarkedSectorsMessage, file.name, long(marks.total), marks.total == 1 ? "sector" : "sectors");
        printMarkedSectors(run.err, marks);
        run.err.text(kMarkedSectorsEnd);
    }

    const int32_t index = catalogueIndex(file);
    Run::Writer& writer = run.writtenBy[index];
    char* writerMember = run.writerMember[index];
    if (writer.image != 0 && writer.image != run.imageNumber) {
        run.err.print(kReplacedByMessage, file.name);
        printImageName(run.err, image);
        run.err.text(kAlsoGivenByMessage);
        printImageName(run.err, ImageName{writer.path, writer.isMember ? writerMember : nullptr, ArchiveFormat::None});
        run.err.text(kAlsoGivenByEnd);
    }
    writer.image = run.imageNumber;
    writer.path = image.path;
    writer.isMember = image.member != nullptr;
    if (writer.isMember)
        std::snprintf(writerMember, sizeof run.writerMember[index], "%s", image.member);
    return complete;
}

// The current disk: recognised, then cut. Returns false when some file was not read or written in
// full; a read error stops it before any file its bytes would go into.
bool extractDisk(Run& run, const ImageName& image, bool& recognised)
{
    const DiskKind kind = recogniseDisk(run.image, run.staging);
    if (kind == DiskKind::Neither)
        return run.image.readError() == 0;
    recognised = true;
    if (run.pendingHeading != nullptr) {
        printImageName(run.out, *run.pendingHeading);
        run.out.text(kImageHeadingEnd);
        run.pendingHeading = nullptr;
    }
    run.out.text(kind == DiskKind::Program ? kProgramDiskMessage : kDataDiskMessage);
    bool complete = true;
    for (const ExtractEntry& file : filesOf(kind)) {
        complete &= cutFile(run, file, image);
        // Past a read error nothing the image delivers can be trusted: no further file is cut.
        if (run.image.readError() != 0)
            return false;
    }
    return complete;
}

}  // namespace

bool makeOutputDirectory(Run& run)
{
    if (run.outputDirectory == nullptr)
        return true;
    const int error = platform::makeDirectories(run.outputDirectory);
    if (error == 0)
        return true;
    run.err.path(run.outputDirectory);
    run.err.print(kOutputDirectoryMessage, platform::errorText(error));
    return false;
}

int walkImage(Run& run, const ImageName& name, bool& recognised)
{
    D88Image& image = run.image;
    ++run.imageNumber;
    recognised = false;
    // A read error ends the walk: nothing read after it could be trusted, and no file is written
    // from it. Files written before it were read without one and stay.
    const int32_t count = image.diskCount();
    image.setSectorRange(kFirstSector, kLastSector);
    bool complete = true;
    for (int32_t i = 0; i < count && image.readError() == 0; ++i) {
        image.selectDisk(i);
        if (image.readError() == 0)
            complete &= extractDisk(run, name, recognised);
    }
    if (reportReadError(run, name, image.readError()))
        complete = false;
    return complete ? 0 : 1;
}
