// platform.h for POSIX systems: the process's own argv, byte paths, positioned reads, and signal
// handlers that remove the temporary being written and erase the status line on the screen.
#include "platform/platform.h"

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/common.h"

namespace platform {

namespace {

// The signals whose handler removes the temporary and erases the status line.
constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the signal handler needs, in one piece: a run that writes files touches one page of it; the
// status line's erase, last, only a run that draws one.
struct Output {
    // The temporary file being written: its path is complete before `temporaryActive` is set, and
    // is not changed again until it is cleared.
    volatile std::sig_atomic_t temporaryActive;
    bool signalHandlersInstalled;
    long processId;  // this process's, once a temporary has been named
    char temporaryPath[kMaxPath];
    // The status line to erase (setInterruptErase): its columns, 0 for none, and the descriptor of
    // its terminal, set before the columns are.
    volatile std::sig_atomic_t eraseColumns;
    volatile std::sig_atomic_t eraseDescriptor;
};
Output output;

// Writes `length` bytes of `data` to `descriptor`, as far as it takes them; safe in a signal handler.
void writeAll(int descriptor, const char* data, size_t length)
{
    for (size_t done = 0; done < length;) {
        const ssize_t written = ::write(descriptor, data + done, length - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += size_t(written);
    }
}

void removeTemporaryAndStop(int signalNumber)
{
    if (output.temporaryActive != 0)
        ::unlink(output.temporaryPath);
    // After the temporary: a terminal held by flow control (Ctrl+S) may keep these writes waiting.
    // A CR, the line's columns in spaces, a CR, as TextOut erases it.
    const int columns = int(output.eraseColumns);
    if (columns > 0) {
        const int descriptor = int(output.eraseDescriptor);
        char spaces[256];
        std::memset(spaces, ' ', sizeof spaces);
        writeAll(descriptor, "\r", 1);
        for (int left = columns; left > 0; left -= int(sizeof spaces))
            writeAll(descriptor, spaces, left < int(sizeof spaces) ? size_t(left) : sizeof spaces);
        writeAll(descriptor, "\r", 1);
    }
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

// Installed at the first output file or the first status line, so that runs which have neither
// make no such calls. A signal the process was started ignoring (nohup) stays ignored.
void installSignalHandlers()
{
    if (output.signalHandlersInstalled)
        return;
    output.signalHandlersInstalled = true;
    struct sigaction action = {};
    action.sa_handler = removeTemporaryAndStop;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kHandledSignals) {
        struct sigaction previous = {};
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

}  // namespace

CommandLine commandLine(int argc, char** argv)
{
    return {argc, argv, argc > 0 ? argv[0] : nullptr};
}

const char* displayName(const char* argument)
{
    return argument;
}

StreamKind streamKind(std::FILE* stream)
{
    const int descriptor = stream != nullptr ? ::fileno(stream) : -1;
    return descriptor >= 0 && ::isatty(descriptor) != 0 ? StreamKind::Terminal : StreamKind::Other;
}

const char* localeCharset()
{
    // Read once: the user's locale for a moment, then back to the C locale, in which nothing the
    // tool does depends on the user's settings.
    static char charset[64];
    static bool known = false;
    if (!known) {
        known = true;
        if (std::setlocale(LC_CTYPE, "") != nullptr) {
            std::snprintf(charset, sizeof charset, "%s", nl_langinfo(CODESET));
            std::setlocale(LC_CTYPE, "C");
        }
    }
    return charset;
}

int writeConsole(std::FILE*, const char16_t*, size_t)
{
    return EBADF;
}

void bufferStandardOutput(char* buffer, size_t size)
{
    std::setvbuf(stdout, buffer, ::isatty(fileno(stdout)) != 0 ? _IOLBF : _IOFBF, size);
}

void ignoreBrokenPipes()
{
    ::signal(SIGPIPE, SIG_IGN);
}

bool isClosedPipe(std::FILE* /*stream*/, int error)
{
    return error == EPIPE;
}

StartFacts startFacts()
{
    return {};
}

void waitForKey() {}

bool temporaryFolder(char* out, size_t capacity)
{
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || folder[0] != '/')
        folder = "/tmp";
    size_t length = std::strlen(folder);
    while (length > 1 && folder[length - 1] == '/')
        --length;
    if (length >= capacity)
        return false;
    std::memcpy(out, folder, length);
    out[length] = '\0';
    return true;
}

bool desktopFolder(char*, size_t)
{
    return false;
}

bool interfaceJapanese()
{
    return false;  // the environment's variables are the user's settings here
}

bool joinPath(const char* folder, const char* name, char* out, size_t capacity)
{
    const size_t length = std::strlen(folder);
    const bool separated = length > 0 && folder[length - 1] == '/';
    const int written = std::snprintf(out, capacity, "%s%s%s", folder, separated ? "" : "/", name);
    return written >= 0 && size_t(written) < capacity;
}

bool fullPath(const char* path, char* out, size_t capacity)
{
    if (path[0] == '/')
        return std::snprintf(out, capacity, "%s", path) < int(capacity);
    char directory[kMaxPath];
    if (::getcwd(directory, sizeof directory) == nullptr)
        return false;
    return joinPath(directory, path, out, capacity);
}

std::FILE* openRegularFile(const char* path, int64_t& size)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer before the type
    // could be looked at. Reads from a regular file never block, so the flag is harmless there.
    const int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat info;
    if (::fstat(descriptor, &info) != 0) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : 0;
        ::close(descriptor);
        errno = error;
        return nullptr;
    }
    size = int64_t(info.st_size);
    std::FILE* file = ::fdopen(descriptor, "rb");
    if (file == nullptr) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
    }
    return file;
}

int32_t readAt(std::FILE* file, int64_t offset, uint8_t* buffer, int32_t count, int& error)
{
    // pread: no seek before each read, and the stream's buffer is not involved.
    error = 0;
    const int descriptor = ::fileno(file);
    int32_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(descriptor, buffer + done, size_t(count - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        done += int32_t(got);
    }
    return done;
}

int makeDirectories(const char* path)
{
    char prefix[kMaxPath];
    const size_t length = std::strlen(path);
    if (length == 0)
        return ENOENT;
    if (length >= sizeof prefix)
        return ENAMETOOLONG;
    std::memcpy(prefix, path, length + 1);
    // Each leading part in turn, as `mkdir -p` does; one that exists already is passed.
    for (size_t i = 1; i <= length; ++i) {
        if (i < length && (prefix[i] != '/' || prefix[i - 1] == '/'))
            continue;
        prefix[i] = '\0';
        if (::mkdir(prefix, 0777) != 0 && errno != EEXIST)
            return errno;
        prefix[i] = path[i];
    }
    struct stat info;
    if (::stat(path, &info) != 0)
        return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

int replaceFile(const char* path, const uint8_t* data, size_t length)
{
    // What a plain open for writing refuses stays refused: a directory, and a file the user may
    // not write (as cp keeps it). A symbolic link is not looked through: it is replaced.
    struct stat info;
    if (::lstat(path, &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return EISDIR;
        if (S_ISREG(info.st_mode) && ::access(path, W_OK) != 0)
            return errno;
    } else if (errno != ENOENT) {
        return errno;
    }

    installSignalHandlers();
    // The process ID is the same for every file of the run: asked for once.
    if (output.processId == 0)
        output.processId = long(::getpid());
    // The handled signals wait from before the temporary is created until it is marked as ours
    // (a signal must never remove a file of that name that another run left), so that one arriving
    // in between still finds it marked and removes it.
    sigset_t handled;
    sigset_t previousMask;
    sigemptyset(&handled);
    for (const int signalNumber : kHandledSignals)
        sigaddset(&handled, signalNumber);
    ::sigprocmask(SIG_BLOCK, &handled, &previousMask);
    int descriptor = -1;
    int error = 0;
    for (int attempt = 0; attempt < kTemporaryAttempts && descriptor < 0 && error == 0; ++attempt) {
        if (!temporaryName(output.temporaryPath, sizeof output.temporaryPath, path, output.processId, attempt)) {
            error = ENAMETOOLONG;
            break;
        }
        descriptor = ::open(output.temporaryPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            error = errno;
    }
    if (descriptor >= 0) {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        output.temporaryActive = 1;
    }
    ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    if (descriptor < 0)
        return error != 0 ? error : EEXIST;

    size_t done = 0;
    while (done < length) {
        const ssize_t written = ::write(descriptor, data + done, length - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = written < 0 ? errno : ENOSPC;
            break;
        }
        done += size_t(written);
    }
    // Space may be claimed only when the data is flushed at close (network file systems).
    if (::close(descriptor) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(output.temporaryPath, path) != 0)
        error = errno;
    if (error != 0)
        ::unlink(output.temporaryPath);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    output.temporaryActive = 0;
    return error;
}

// What only a run over folders asks: apart from the rest, after it.

void setInterruptErase(std::FILE* stream, int columns)
{
    const int descriptor = stream != nullptr ? ::fileno(stream) : -1;
    if (descriptor < 0 || columns <= 0) {
        clearInterruptErase();
        return;
    }
    installSignalHandlers();
    // Another stream's line (never, in practice: it is always standard error) is no line to erase
    // until its descriptor is in place; the same stream's old line stays erasable throughout.
    if (output.eraseDescriptor != descriptor) {
        output.eraseColumns = 0;
        output.eraseDescriptor = descriptor;
    }
    output.eraseColumns = columns;
}

void clearInterruptErase()
{
    output.eraseColumns = 0;
}

bool enableColour(std::FILE* /*stream*/)
{
    return true;
}

int terminalWidth(std::FILE* stream)
{
    const int descriptor = stream != nullptr ? ::fileno(stream) : -1;
    struct winsize size = {};
    if (descriptor < 0 || ::ioctl(descriptor, TIOCGWINSZ, &size) != 0)
        return 0;
    return int(size.ws_col);
}

int64_t monotonicMilliseconds()
{
    struct timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + int64_t(now.tv_nsec / 1000000);
}

int identify(const char* path, bool& isFolder, FileIdentity& identity)
{
    struct stat info;
    if (::stat(path, &info) != 0)
        return errno;
    isFolder = S_ISDIR(info.st_mode);
    identity = FileIdentity{uint64_t(info.st_dev), uint64_t(info.st_ino)};
    return 0;
}

int listFolder(const char* path, char* names, size_t capacity, size_t& used, int32_t& count)
{
    used = 0;
    count = 0;
    DIR* folder = ::opendir(path);
    if (folder == nullptr)
        return errno;
    int error = 0;
    for (;;) {
        errno = 0;
        // readdir_r is deprecated: readdir is safe on a stream of its own, and the tool has one thread.
        // cppcheck-suppress readdirCalled
        const struct dirent* entry = ::readdir(folder);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const size_t length = std::strlen(name) + 1;
        if (length > capacity - used) {
            error = ENOBUFS;
            break;
        }
        std::memcpy(names + used, name, length);
        used += length;
        ++count;
    }
    ::closedir(folder);
    return error;
}

}  // namespace platform
