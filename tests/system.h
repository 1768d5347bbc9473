// Everything in which the tests differ between POSIX systems and Windows, in one place: running a
// program and capturing what it did, listing and removing directories, the system's texts and
// devices. Part of the test-support library (tests/CMakeLists.txt); needs no GoogleTest. Test files
// use these and hold no platform conditionals of their own.
//
// Paths are UTF-8 on every system (on Windows, they are converted for its wide interfaces); names in
// any script may be used.
#pragma once

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/d88_builder.h"

struct ToolRun {
    int status = -1;  // the exit status, or 128 + the signal that ended the process
    std::string out;  // standard output, as bytes
    std::string err;  // standard error, as bytes
};

// A program to run, and how.
struct Launch {
    std::vector<std::string> argv;  // passed as given; argv[0] names the program unless `program` does
    std::string program;            // the file run: a path; when empty, argv[0], looked up in PATH if bare
    std::string workDir;            // the directory it runs in
    std::string outPath;            // where standard output goes: a file, truncated first and read back...
    bool outCaptured = true;        // ... unless false: then a file or device, written without truncating
    std::string errPath;            // where standard error goes: a file, truncated first and read back

    // POSIX systems only (refused elsewhere):
    int umask = -1;                 // the file-creation mask it starts with; -1 keeps this process's
    bool defaultSignals = false;    // SIGINT, SIGTERM, SIGHUP and SIGPIPE at their defaults (a test
                                    // runner may have started us with some ignored, which exec keeps)
    std::vector<int> ignoredSignals;  // then these ignored, as nohup starts a program
    bool closeDescriptors = false;  // descriptors above standard error closed (what a runner left open)
    unsigned user = 0;              // run as this user and group when not 0 (the caller is root then)
    std::vector<std::string> strace;  // not empty: run under strace, these options before the program
    // Standard output or error (or each) on a terminal of its own, a pseudo-terminal set to pass
    // bytes as written (no CR added), whose output is read back as the stream's text; outPath or
    // errPath is then not used.
    bool outTerminal = false;
    bool errTerminal = false;
    int terminalColumns = 0;  // the width the terminals say they have; 0: they say none
    // With errTerminal: once what that terminal has received holds `signalOnText`, `signalToSend`
    // goes to the program's process group, which it is started at the head of: to the program,
    // and under strace (which with -o FILE blocks the signals that end a process, and ends as its
    // program did) to the program strace runs. Not sent when the text never comes.
    std::string signalOnText;
    int signalToSend = 0;
    // The environment's changes: "NAME=VALUE" sets, a bare "NAME" removes.
    std::vector<std::string> environment;
};

// Whether Launch's POSIX-only options, the terminals among them, can be used here.
bool launchHasPosixOptions();

// Runs `launch` to its end. Throws std::runtime_error when the program cannot be started at all; one
// that cannot be run once started (exec fails) ends with status 127.
ToolRun launch(const Launch& launch);

// The whole content of a file, as bytes.
std::string readText(const std::string& path);

// This process's ID.
long processId();

// The entries of `dir`, each with whether it is a regular file.
struct DirectoryEntry {
    std::string name;
    bool regularFile;
};
std::vector<DirectoryEntry> listDirectory(const std::string& dir);
// The path of entry `name` of `dir` as files are opened (whatever its length, on Windows).
std::string entryPath(const std::string& dir, const std::string& name);
// Removes `path` and everything below it, read-only files included; nothing when it is not there.
void removeTree(const std::string& path);

// Every regular file in `dir` (not below it) with its content.
std::map<std::string, fixture::Bytes> filesIn(const std::string& dir);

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

// `text` (UTF-8) as the tool shows a path in messages written to a file: in messageCodePage() on
// Windows (a character it lacks becomes the system's nearest one or '?'), as it is elsewhere.
std::string shownInMessages(const std::string& text);

// Makes the file `path` read-only. Returns whether this user may then not write it: on Windows
// nobody may; elsewhere, the superuser still may.
bool makeReadOnly(const std::string& path);

// Whether a directory without write permission keeps this process out: not for root, and not on
// Windows, where a directory's permission bits do not stop anyone.
bool directoryPermissionsApply();

// Whether this process runs as the superuser (and so may run programs as another user).
bool isSuperuser();
// Makes `user` (and the group of that number) own `path`; false where that cannot be done (not
// the superuser, or Windows).
bool giveToUser(const std::string& path, unsigned user);

// Copies of files in a fresh directory below /tmp that every user may pass through (mode 0711),
// for a program run as another user (Launch::user) who may not reach the originals: the checkout
// may lie in a private directory. Removed with its copies on destruction. POSIX systems only.
class SharedCopies {
public:
    SharedCopies();
    ~SharedCopies();
    SharedCopies(const SharedCopies&) = delete;
    SharedCopies& operator=(const SharedCopies&) = delete;

    // A copy of the file `path` in the directory, named after it, that every user may read (and
    // run, when `path` is a program).
    std::string add(const std::string& path);

private:
    std::string dir;
};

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

// Whether a file named `name` (bytes, not necessarily UTF-8) can be made in `dir` and then found
// under that name: Linux file systems take any bytes but '/' and NUL; Windows keeps names in
// UTF-16, so a name that is not UTF-8 cannot be given. The file is left empty where it is made.
bool canNameFileAsBytes(const std::string& dir, const std::string& name);

// The Unicode character that the system's own converter makes of `bytes` in code page 932 (the
// C library's iconv, or Windows's), or 0 when they are not one character. Throws when the system
// has no such converter.
uint32_t systemCp932Character(const std::string& bytes);

// The EUC-JP bytes that the C library's converter makes of Shift_JIS `bytes` ("" when it cannot),
// or nullopt where there is no such converter (Windows).
std::optional<std::string> systemEucJp(const std::string& bytes);
// The same for UTF-8 text.
std::optional<std::string> systemEucJpFromUtf8(const std::string& text);

// Builds the locale `name` (such as ja_JP.EUC-JP: language, then character set) with localedef in
// `dir` and returns that directory, for LOCPATH; "" where it cannot be built (no localedef, no
// sources of the locales package, Windows).
std::string buildLocale(const std::string& dir, const std::string& name);

// Runs `python3 -c script` on the host with the file `inputPath` on standard input. Unavailable
// where there is no Python 3, and always on Windows and under Wine, where the tests do not look.
enum class HostCheck { Passed, Failed, Unavailable };
HostCheck runHostPython(const std::string& script, const std::string& inputPath);

// Makes a FIFO at `path`. False where the system has none (Windows).
bool makeFifo(const std::string& path);

// A device that reads as empty and is not a regular file (/dev/null), or "" where there is none.
std::string nullDevicePath();

// Guards a run on the FIFO `path` (none when empty): should the run's open wait for a writer, a
// writer turns up after ten seconds, so that the test fails instead of hanging. finish() ends the
// guard and says whether the writer was needed.
class FifoRescue {
public:
    explicit FifoRescue(const std::string& path);
    ~FifoRescue();
    FifoRescue(const FifoRescue&) = delete;
    FifoRescue& operator=(const FifoRescue&) = delete;

    bool finish();

private:
    std::atomic<bool> done{false};
    std::atomic<bool> waited{false};
    std::thread rescue;
};

// Whether the tool expands * and ? in its arguments itself: on Windows, whose command interpreter
// leaves that to the program; elsewhere the shell has done it before the tool starts.
bool toolExpandsWildcards();
