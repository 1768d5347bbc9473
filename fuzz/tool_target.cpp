// Whole-tool fuzz target: runs the tool in-process on the input as its image, in a private scratch
// directory, with its standard streams captured, and checks the run's invariants.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/harness.h"
#include "tests/inspector.h"
#include "tests/tool_invariants.h"
#include "tool/extract.h"
#include "tool/walk.h"

namespace {

constexpr char kTarget[] = "tool target";

void require(bool holds, const std::string& what)
{
    if (!holds)
        invariantBroken(kTarget, what);
}

// A private directory that the process works in; removed at exit (each run empties it).
class ScratchDirectory {
public:
    ScratchDirectory()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/d88fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0)
            invariantBroken(kTarget, "cannot make and enter a scratch directory at " + pattern);
        path = pattern;
    }
    ~ScratchDirectory()
    {
        if (chdir("/") == 0)
            rmdir(path.c_str());
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

private:
    std::string path;
};

// Reads and removes every entry of the current directory; every one must be a regular file.
std::map<std::string, fixture::Bytes> collectFiles()
{
    std::map<std::string, fixture::Bytes> files;
    DIR* directory = opendir(".");
    require(directory != nullptr, "cannot list the scratch directory");
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info;
        require(lstat(name.c_str(), &info) == 0, "cannot stat " + name);
        require(S_ISREG(info.st_mode), "the run left a non-regular entry " + name);
        files[name] = fixture::readFile(name);
        require(unlink(name.c_str()) == 0, "cannot remove " + name);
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

// One run of the tool on `imagePath` with the staging buffer filled with `fill` beforehand.
ToolOutcome runOnce(const std::string& imagePath, uint8_t fill, bool discardOut)
{
    std::memset(stagingBuffer, fill, sizeof stagingBuffer);

    ToolOutcome outcome;
    outcome.outDiscarded = discardOut;
    CapturedStream out(discardOut);
    CapturedStream err(false);
    std::FILE* const realOut = stdout;
    std::FILE* const realErr = stderr;
    std::string argument = imagePath;
    char programName[] = "d88extract";
    char* argv[] = {programName, argument.data(), nullptr};
    stdout = out.get();
    stderr = err.get();
    outcome.status = runTool(2, argv);
    stdout = realOut;
    stderr = realErr;
    outcome.out = out.finish();
    outcome.err = err.finish();

    const D88ImageInspector inspect(diskImage);
    require(inspect.isOpen(), "the tool left no image open after a run on a regular file");
    outcome.disks = diskImage.diskCount();
    outcome.headersRead = inspect.headersRead();
    diskImage.open(nullptr);
    require(!inspect.isOpen() && diskImage.diskCount() == 0, "the image is still open after closing");

    outcome.files = collectFiles();
    const std::string problem = checkToolInvariants(outcome);
    require(problem.empty(), problem);
    return outcome;
}

}  // namespace

int fuzzTool(const uint8_t* data, size_t size)
{
    static const ScratchDirectory scratch;
    const MemoryFile image(data, size);

    // The input's last byte chooses, rarely, a standard output that fails every write.
    const uint8_t mode = size > 0 ? data[size - 1] : 0;
    const bool discardOut = (mode & 0x0E) == 0x0E;

    // Whatever the staging buffer held before (zeros as at process start, or a pattern that stale
    // bytes would show) must change nothing the run does.
    const ToolOutcome zeros = runOnce(image.path(), 0x00, discardOut);
    const ToolOutcome pattern = runOnce(image.path(), 0xA5, discardOut);
    require(zeros.status == pattern.status, "the exit status depends on the staging buffer's old bytes");
    require(zeros.files == pattern.files, "the files depend on the staging buffer's old bytes");
    require(zeros.out == pattern.out && zeros.err == pattern.err,
            "the messages depend on the staging buffer's old bytes");
    return 0;
}
