// Whole-tool fuzz target: runs the tool in-process on the input as its image, with a run of its own
// whose streams are captured and whose files go to a private scratch directory, and checks the run's
// invariants. The archive target runs the same over archives, and lists them as JSON as well.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/harness.h"
#include "tests/inspector.h"
#include "tests/json_parser.h"
#include "tests/tool_invariants.h"
#include "archive/archive_reader.h"
#include "image/raw_2d_format.h"
#include "report/messages.h"
#include "cli/tool.h"

namespace {

constexpr char kTarget[] = "tool target";

void require(bool holds, const std::string& what)
{
    if (!holds)
        invariantBroken(kTarget, what);
}

// A private directory that the runs write their files into; removed at exit (each run empties it).
class ScratchDirectory {
public:
    ScratchDirectory()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/d88fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            invariantBroken(kTarget, "cannot make a scratch directory at " + pattern);
        path = pattern;
    }
    ~ScratchDirectory() { rmdir(path.c_str()); }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string path;
};

// Reads and removes every entry of `dir`; every one must be a regular file.
std::map<std::string, fixture::Bytes> collectFiles(const std::string& dir)
{
    std::map<std::string, fixture::Bytes> files;
    DIR* directory = opendir(dir.c_str());
    require(directory != nullptr, "cannot list the scratch directory");
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = dir + "/" + name;
        struct stat info;
        require(lstat(path.c_str(), &info) == 0, "cannot stat " + name);
        require(S_ISREG(info.st_mode), "the run left a non-regular entry " + name);
        files[name] = fixture::readFile(path);
        require(unlink(path.c_str()) == 0, "cannot remove " + name);
    }
    closedir(directory);
    return files;
}

// Captures what a stream receives in memory; or, when discarding, fails every write as a full disk.
class CapturedStream {
public:
    explicit CapturedStream(bool discard)
        : stream(discard ? std::fopen("/dev/full", "w") : open_memstream(&buffer, &length))
    {
        require(stream != nullptr, "cannot make a stream to capture the tool's output");
    }
    ~CapturedStream() { std::free(buffer); }
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;

    std::FILE* get() const { return stream; }

    // Closes the stream and returns what reached it.
    std::string finish()
    {
        std::fclose(stream);
        stream = nullptr;
        return buffer != nullptr ? std::string(buffer, length) : std::string();
    }

private:
    char* buffer = nullptr;
    size_t length = 0;
    std::FILE* stream;
};

// What must hold after a run over an archive, whose members are images of any kind: the status is
// 0 or 1; only catalogue files are written; standard output holds only "ARCHIVE#MEMBER:" headings,
// recognition lines and "cutting ..." lines, and standard error only whole lines.
std::string checkArchiveRun(const ToolOutcome& outcome)
{
    if (outcome.status != 0 && outcome.status != 1)
        return "exit status " + std::to_string(outcome.status);
    for (const auto& [name, bytes] : outcome.files) {
        bool known = false;
        for (const CatalogueFile& file : programFiles())
            known = known || (name == file.name && bytes.size() == size_t(file.length));
        for (const CatalogueFile& file : dataFiles())
            known = known || (name == file.name && bytes.size() == size_t(file.length));
        if (!known)
            return "a file that is not in the catalogue, or of another length: " + name;
    }
    if (!outcome.err.empty() && outcome.err.back() != '\n')
        return "standard error ends inside a line";
    if (outcome.outDiscarded)
        return "";
    size_t at = 0;
    while (at < outcome.out.size()) {
        const size_t end = outcome.out.find('\n', at);
        if (end == std::string::npos)
            return "standard output ends inside a line";
        const std::string line = outcome.out.substr(at, end + 1 - at);
        const bool heading = line.find('#') != std::string::npos && line.size() >= 2 && line[line.size() - 2] == ':';
        if (!heading && line != kProgramDiskMessage && line != kDataDiskMessage && line.rfind("cutting ... ", 0) != 0)
            return "an unexpected line on standard output: " + line;
        at = end + 1;
    }
    return "";
}

// The run over the image given twice (a second dump of the same disks), against its run alone.
void checkTwice(Run& run, const std::string& imagePath, const std::string& dir, const ToolOutcome& alone)
{
    ToolOutcome twice;
    CapturedStream out(false);
    CapturedStream err(false);
    std::string first = imagePath;
    std::string second = imagePath;
    std::string directory = dir;
    char programName[] = "d88extract";
    char option[] = "-o";
    char* argv[] = {programName, option, directory.data(), first.data(), second.data(), nullptr};
    run.setStreams(out.get(), err.get());
    twice.status = runTool(run, 5, argv);
    twice.out = out.finish();
    twice.err = err.finish();
    run.image.open(nullptr);
    twice.files = collectFiles(dir);
    const std::string problem = checkSameImageTwice(alone, twice, imagePath + ":\n");
    require(problem.empty(), problem);
}

// One run of the tool on `imagePath`, into `dir`, with the staging buffer filled with `fill`
// beforehand.
ToolOutcome runOnce(Run& run, const std::string& imagePath, const std::string& dir, uint8_t fill, bool discardOut,
                    bool archive)
{
    std::memset(run.staging, fill, sizeof run.staging);

    ToolOutcome outcome;
    outcome.outDiscarded = discardOut;
    CapturedStream out(discardOut);
    CapturedStream err(false);
    std::string argument = imagePath;
    std::string directory = dir;
    char programName[] = "d88extract";
    char option[] = "-o";
    char* argv[] = {programName, option, directory.data(), argument.data(), nullptr};
    run.setStreams(out.get(), err.get());
    outcome.status = runTool(run, 4, argv);
    outcome.out = out.finish();
    outcome.err = err.finish();

    const D88ImageInspector inspect(run.image);
    require(archive || inspect.isOpen(), "the tool left no image open after a run on a regular file");
    outcome.disks = run.image.diskCount();
    outcome.headersRead = inspect.headersRead();
    run.image.open(nullptr);
    require(!inspect.isOpen() && run.image.diskCount() == 0, "the image is still open after closing");

    outcome.files = collectFiles(dir);
    const std::string problem = archive ? checkArchiveRun(outcome) : checkToolInvariants(outcome);
    require(problem.empty(), problem);
    return outcome;
}

// The input under a name ending in .2d, which a raw 2D image needs to be read as one: a symbolic
// link to the in-memory file, in a directory of its own (the runs' directory holds only their files).
class Raw2DName {
public:
    Raw2DName(const ScratchDirectory& directory, const std::string& target) : path(directory.path + "/image.2d")
    {
        require(symlink(target.c_str(), path.c_str()) == 0, "cannot link " + path + " to the input");
    }
    ~Raw2DName() { unlink(path.c_str()); }
    Raw2DName(const Raw2DName&) = delete;
    Raw2DName& operator=(const Raw2DName&) = delete;

    std::string path;
};

// The runs over one path: with the staging buffer zeroed and filled with a pattern, whose results
// must agree. Returns the first.
ToolOutcome runTwice(Run& run, const std::string& path, const std::string& dir, bool discardOut, bool archive)
{
    // Whatever the staging buffer held before (zeros as at process start, or a pattern that stale
    // bytes would show) must change nothing the run does.
    const ToolOutcome zeros = runOnce(run, path, dir, 0x00, discardOut, archive);
    const ToolOutcome pattern = runOnce(run, path, dir, 0xA5, discardOut, archive);
    require(zeros.status == pattern.status, "the exit status depends on the staging buffer's old bytes");
    require(zeros.files == pattern.files, "the files depend on the staging buffer's old bytes");
    require(zeros.out == pattern.out && zeros.err == pattern.err,
            "the messages depend on the staging buffer's old bytes");
    return zeros;
}

// The listing of an archive as one JSON document, `dir` given as the output directory: the status
// is 0 or 1 and the document's own; no file is written; standard error holds whole lines; and
// standard output, unless it fails every write, is one document that the strict parser takes,
// whatever bytes the members' names hold.
void checkJsonListing(Run& run, const std::string& imagePath, const std::string& dir, bool discardOut)
{
    CapturedStream out(discardOut);
    CapturedStream err(false);
    std::string argument = imagePath;
    std::string directory = dir;
    char programName[] = "d88extract";
    char json[] = "--json";
    char option[] = "-o";
    char* argv[] = {programName, json, option, directory.data(), argument.data(), nullptr};
    run.setStreams(out.get(), err.get());
    const int status = runTool(run, 5, argv);
    const std::string document = out.finish();
    const std::string errors = err.finish();
    run.image.open(nullptr);
    require(status == 0 || status == 1, "the JSON listing's exit status is " + std::to_string(status));
    require(collectFiles(dir).empty(), "the JSON listing wrote a file");
    require(errors.empty() || errors.back() == '\n', "the JSON listing's standard error ends inside a line");
    if (discardOut)
        return;
    JsonValue value;
    std::string error;
    require(parseJson(document, value, error), "the JSON listing does not parse: " + error);
    const JsonValue* stated = value.find("status");
    int64_t number = -1;
    require(stated != nullptr && stated->integer(number) && number == status,
            "the JSON listing's status is not the exit status " + std::to_string(status));
}

// What the targets share in the process: the scratch directories and the one run.
struct Session {
    ScratchDirectory scratch;
    ScratchDirectory names;
    Run run{nullptr, nullptr};
};

Session& session()
{
    static Session shared;
    return shared;
}

bool isArchive(const uint8_t* data, size_t size)
{
    return archiveFormatOf(data, int32_t(size < size_t(kTarHeaderSize) ? size : size_t(kTarHeaderSize))) != ArchiveFormat::None;
}

// The input's last byte chooses, rarely, a standard output that fails every write.
bool discardsOut(const uint8_t* data, size_t size)
{
    const uint8_t mode = size > 0 ? data[size - 1] : 0;
    return (mode & 0x0E) == 0x0E;
}

}  // namespace

int fuzzTool(const uint8_t* data, size_t size)
{
    Session& s = session();
    const MemoryFile image(data, size);
    const bool discardOut = discardsOut(data, size);

    // An input with an archive's signature is read as one, its members as images, unless it does
    // not read as one.
    const bool archive = isArchive(data, size);
    const ToolOutcome zeros = runTwice(s.run, image.path(), s.scratch.path, discardOut, archive);
    // Given twice, the image is two dumps of the same disks: the second can only supply sectors.
    if (!archive && !discardOut)
        checkTwice(s.run, image.path(), s.scratch.path, zeros);
    // An input of a raw 2D image's size is read as one too, under a name that says so; its name, not
    // its bytes, tells it from an archive.
    if (size == size_t(kRaw2DSize)) {
        const Raw2DName raw(s.names, image.path());
        runTwice(s.run, raw.path, s.scratch.path, discardOut, false);
    }
    return 0;
}

int fuzzArchive(const uint8_t* data, size_t size)
{
    if (!isArchive(data, size))
        return -1;
    Session& s = session();
    const MemoryFile image(data, size);
    const bool discardOut = discardsOut(data, size);
    // One extraction (the tool target checks the staging buffer's old bytes with its second run),
    // then the listing.
    runOnce(s.run, image.path(), s.scratch.path, 0x00, discardOut, true);
    checkJsonListing(s.run, image.path(), s.scratch.path, discardOut);
    return 0;
}
