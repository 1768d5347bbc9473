// Runs the built d88extract in a directory of its own and captures what it did, for tests under
// GoogleTest. Everything in which the tests differ between POSIX systems and Windows is in
// tests/system.h, which this includes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/d88_builder.h"
#include "tests/system.h"

// A fresh empty directory named after the running test, removed again on destruction. The tool
// runs in its subdirectory `workName`.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& workName = "work");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + "/" + name; }
    // A path beside the working directory, for inputs that must not show up among the outputs.
    std::string aside(const std::string& name) const { return base + "/" + name; }
    // Every regular file in the directory (not below it) with its content.
    std::map<std::string, fixture::Bytes> files() const;
    // Names of every entry in the directory, files or not.
    std::vector<std::string> entries() const;

private:
    std::string base;  // holds `dir` and the captured streams
    std::string dir;
};

// Runs the tool with `args` (argv[0] first, passed as given) in `workDir`; the streams are
// captured outside it, unless `stdoutPath` names a file or device that standard output goes to
// instead (opened without truncating it).
ToolRun runTool(const std::vector<std::string>& args, const ScratchDir& workDir,
                const std::string& stdoutPath = "");

// Runs the tool with `args` (after the program) in `dir`, standard output and error each on a
// pseudo-terminal of its own or captured in a file, with the environment's `environment` changes
// after NO_COLOR=1, so that a terminal gets no colour unless they say otherwise (POSIX systems
// only: launchHasPosixOptions()).
ToolRun runOnTerminal(const ScratchDir& dir, const std::vector<std::string>& args, bool outTerminal, bool errTerminal,
                      const std::vector<std::string>& environment);

// Runs the tool as `<path> image` in `workDir`.
ToolRun runToolOn(const std::string& image, const ScratchDir& workDir);

// The tool's binary.
std::string toolPath();

// The directory of the real D88 images (D88_REAL_IMAGES_DIR: ../shared/realimages beside the
// checkout unless configured otherwise), or "" when it is not there. Then the running test is
// marked skipped, with a line saying where they were looked for, or failed when the environment
// variable CI is set (not empty), so that CI never passes without them. On "", a test returns, or
// leaves out what needs the images.
std::string realImagesDir();

// Standard error of an extraction over more than one image without its last line, the verdict,
// whose words the tests of several dumps check; a failure of the test when it does not end with
// one. Where the verdict goes on from a folder's closing count, the count stays, as its own line.
std::string beforeVerdict(const std::string& err);
