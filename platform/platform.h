// Everything the tool asks of the operating system that differs between POSIX systems and Windows:
// the command line, the console, opening the image, making the output directory and replacing an
// output file. Callers pass and get UTF-8 (on Windows) or byte (elsewhere) paths and never see a
// wchar_t; on Windows every path goes to the system through its wide (UTF-16) interfaces, and one
// too long for the plain form is given in the \\?\ form. Errors are errno values, whose text
// errorText gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform {

// The longest path the tool builds for an output file, terminator included.
constexpr size_t kMaxPath = 4096;

// The arguments the tool works with. On Windows they are rebuilt from the wide command line as UTF-8,
// so that any file name reaches the tool whole whatever the code page (the C runtime's argv, in the
// ANSI code page, is not used), `programName` among them; elsewhere both are the process's own
// argv. Storage is static.
struct CommandLine {
    int count;
    char** arguments;
    const char* programName;
};
CommandLine commandLine(int argc, char** argv);

// An argument (a path) as messages show it. On Windows: in the code page the console shows, or the
// ANSI code page when there is no console, as the Shift_JIS messages are read there; a character
// that code page lacks becomes a look-alike or '?'. The text is valid until the next call.
// Elsewhere: the argument itself.
const char* displayName(const char* argument);

// What a stream of the tool's is connected to, which decides how its text is written: a file, a
// pipe or a device (Other); a POSIX terminal, which shows the characters of the user's locale
// (localeCharset); or a Windows console, which takes UTF-16 (writeConsole).
enum class StreamKind { Other, Terminal, Console };
StreamKind streamKind(std::FILE* stream);

// The character set of the user's locale, as the C library names it ("UTF-8", "EUC-JP",
// "ANSI_X3.4-1968" for the C locale). The tool itself stays in the C locale. "" on Windows.
const char* localeCharset();

// Writes `count` UTF-16 units to the Windows console behind `stream`. Returns 0 or the reason (an
// errno value); elsewhere, where there is no such console, always EBADF.
int writeConsole(std::FILE* stream, const char16_t* text, size_t count);

// Buffers standard output in `buffer` as the C library would: in full when it is redirected, by
// line on a terminal, so that progress and error lines appear there in the order they happen.
void bufferStandardOutput(char* buffer, size_t size);

// A write to a pipe whose reader has gone fails, as any failed write does, instead of ending the
// process (SIGPIPE is ignored where there is one): the extraction goes on to its end.
void ignoreBrokenPipes();
// Whether `error`, from writing `stream`, means that the stream is a pipe whose reader has gone:
// EPIPE, and on Windows a failed write to a pipe.
bool isClosedPipe(std::FILE* stream, int error);

// How the process was started, as far as a console program can tell, for the tool to decide
// whether it was started from Explorer: whether the console holds this process alone (one made for
// it, which closes when it ends), whether the parent process is Explorer (explorer.exe), and
// whether standard input and output are that console. Where a fact cannot be learned, and on
// systems other than Windows, it is false; the parent, which takes a snapshot of every process, is
// looked up only when the other two hold.
struct StartFacts {
    bool consoleOfItsOwn = false;
    bool parentIsExplorer = false;
    bool standardStreamsAreConsole = false;
};
StartFacts startFacts();

// Waits until a key is pressed on the console of standard input, after dropping what was typed
// before; returns at once when standard input is no console (and always on systems other than
// Windows).
void waitForKey();

// The folder of temporary files, in full and in its long form, without a trailing separator, into
// `out` (UTF-8 on Windows, where it is the system's temporary folder: Explorer unpacks a file
// dragged out of a zip there; elsewhere TMPDIR or /tmp). False when it is not known or does not fit.
bool temporaryFolder(char* out, size_t capacity);

// The user's Desktop folder, in full, into `out` (UTF-8). False when it is not known or does not
// fit, and always on systems other than Windows.
bool desktopFolder(char* out, size_t capacity);

// `folder`, a separator and `name` into `out`: no separator is added after one that ends `folder`.
// On Windows, where '\\' and '/' both separate, the separator is the one the folder is written
// with ('\\' when it holds one, else '/'); elsewhere it is '/', and '\\' is a letter of a name.
// False when it does not fit in `capacity` bytes.
bool joinPath(const char* folder, const char* name, char* out, size_t capacity);

// `path` in full (from the root, or the drive on Windows), into `out`; the file need not exist.
// False when it does not fit.
bool fullPath(const char* path, char* out, size_t capacity);

// Opens `path` for binary reading when it names a regular file; null otherwise, with the reason in
// errno (0 when the path names something that is neither a regular file nor a directory, such as a
// FIFO, which is refused without waiting for a writer). The type is checked on the opened handle,
// which also gives the file's size in bytes, stored in `size`.
std::FILE* openRegularFile(const char* path, int64_t& size);

// Reads up to `count` bytes of `file` from byte `offset` on into `buffer`, as one positioned read
// where the system has one; the stream's own position is not to be relied on afterwards. Returns
// the bytes read, fewer than `count` only at the end of the file or when a read or seek failed,
// whose errno value is then in `error` (0 otherwise).
int32_t readAt(std::FILE* file, int64_t offset, uint8_t* buffer, int32_t count, int& error);

// What a path names, its links followed, as far as a walk over folders needs it: whether it is a
// folder, and which file it is (device and inode; on Windows the volume and the file ID), so that a
// link back to a folder above can be told. Returns 0 or the reason it cannot be looked at.
struct FileIdentity {
    uint64_t device;
    uint64_t file;
    bool operator==(const FileIdentity& other) const { return device == other.device && file == other.file; }
};
int identify(const char* path, bool& isFolder, FileIdentity& identity);

// The names in the folder `path` ("." and ".." left out), in the order the system keeps them, each
// with its NUL, one after another into `names` (`capacity` bytes; UTF-8 on Windows); `count` gets
// how many there are, `used` the bytes they take. Returns 0, the reason the folder cannot be read,
// or ENOBUFS when its names do not fit.
int listFolder(const char* path, char* names, size_t capacity, size_t& used, int32_t& count);

// The width in columns of the terminal or console behind `stream`; 0 when it is none or unknown.
int terminalWidth(std::FILE* stream);

// Makes `stream`, a terminal or console, take SGR colour sequences: on a Windows console by turning
// on its virtual-terminal processing. False when it cannot (an older console): then no colour.
bool enableColour(std::FILE* stream);

// The status line that `stream` (a terminal or a console) shows, `columns` wide from the start of
// the cursor's line, for an interrupt or termination signal (on Windows, a console event) that
// ends the process while it is there: it is erased first, as TextOut erases it (a CR, that many
// spaces, a CR, written to the stream's descriptor or console), and the process then ends as the
// signal ends it. Set before the line is drawn, cleared once it is erased; 0 columns: no line. The
// first setting installs the handlers, as the first output file does (a signal the process was
// started ignoring stays ignored); a run that draws no status line makes no such call. Safe
// against the handler, which may come between any two instructions.
void setInterruptErase(std::FILE* stream, int columns);
void clearInterruptErase();

// Milliseconds from some fixed moment, never going back: for telling how long a run has taken.
int64_t monotonicMilliseconds();

// Tells whoever hosts the tool how far a run over a folder has come: the files read so far, those
// that held a recognised disk, the bytes read, and the file being read (UTF-8 on Windows). The
// browser page shows it; on POSIX systems and Windows, where the terminal's progress line is the
// tool's own, it does nothing.
void noteProgress(int64_t filesRead, int64_t filesFound, int64_t bytesRead, const char* name);

// The system's text for an errno value.
const char* errorText(int error);

// Whether the user reads Japanese, for the tool's own words. The first of LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG that is set and not empty decides: Japanese when it begins with "ja". A
// locale of C or POSIX (the first of LC_ALL, LC_MESSAGES and LANG that is set) is English whatever
// LANGUAGE says, as gettext has it, so that a script's LC_ALL=C reads the lines it always read.
// With none set, on Windows the user's interface language decides. In the browser page the
// language the page shows decides first. No locale need be installed.
bool readsJapanese();

// Creates the directory `path` and any missing parents. Returns 0 when `path` is a directory
// afterwards, otherwise the reason (ENOTDIR when a file stands in the way).
int makeDirectories(const char* path);

// Replaces the file `path` with `length` bytes of `data`, whole or not at all. The bytes go to a
// new temporary file beside it, created exclusively (nothing existing is opened or followed), and
// only once written and closed is that renamed over `path`; a symbolic link at `path` is replaced,
// never written through. On any failure the temporary is removed and the old file, if any, is
// left exactly as it was. A directory at `path`, and an existing file the user may not write, are
// refused. The new file gets the permissions a new file gets. Returns 0 or the reason.
//
// The temporary is named `path` + ".d88extract-<process id>.tmp" (with a further number when that
// exists). An interrupt or termination signal while it exists removes it before the process ends;
// on Windows, a console interrupt (Ctrl+C, Ctrl+Break, closing the console) ends the process once
// the file being replaced is done, so that no temporary is left either.
int replaceFile(const char* path, const uint8_t* data, size_t length);

}  // namespace platform
