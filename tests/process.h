// Runs the built d88extract in a directory of its own and captures what it did. Everything in which
// the end-to-end tests differ between POSIX systems and Windows is here.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/d88_builder.h"

struct ToolRun {
    int status = -1;
    std::string out;  // standard output, as bytes
    std::string err;  // standard error, as bytes
};

// Paths in the tests are UTF-8 on every system (on Windows, they are converted for its wide
// interfaces); names in any script may be used.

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

// Every regular file in `dir` (not below it) with its content.
std::map<std::string, fixture::Bytes> filesIn(const std::string& dir);

// Runs the tool with `args` (argv[0] first, passed as given) in `workDir`; the streams are
// captured outside it, unless `stdoutPath` names a file or device that standard output goes to
// instead (opened without truncating it).
ToolRun runTool(const std::vector<std::string>& args, const ScratchDir& workDir,
                const std::string& stdoutPath = "");

// Runs the tool as `<path> image` in `workDir`.
ToolRun runToolOn(const std::string& image, const ScratchDir& workDir);

// The tool's binary.
std::string toolPath();

// Message lines as the platform's text streams write them: each "\n" becomes the platform's line
// end, CR LF on Windows; every other byte stays as it is.
std::string textLines(const std::string& text);

// The system's reason (strerror text) why a directory cannot be opened as a file for writing.
std::string directoryWriteError();

// A device on which every write fails because it is full, or "" where the system has none.
std::string fullDevicePath();

// `path` with each '/' written as the platform's separator ('\\' on Windows).
std::string nativeSeparators(std::string path);

// The code page in which the tool shows paths in its messages on Windows: the console's, or the
// ANSI code page when there is none (as for these tests). 0 elsewhere, where paths are shown as
// the bytes given.
unsigned messageCodePage();

// Makes the file `path` read-only. Returns whether this user may then not write it: on Windows
// nobody may; elsewhere, the superuser still may.
bool makeReadOnly(const std::string& path);

// Keeps `path` open as another program may on Windows: for reading, shared with readers only, so
// that it can be neither replaced nor deleted meanwhile. No system but Windows has such a lock:
// held() is false there.
class HeldOpen {
public:
    explicit HeldOpen(const std::string& path);
    ~HeldOpen();
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    bool held() const { return handle != nullptr; }

private:
    void* handle = nullptr;
};
