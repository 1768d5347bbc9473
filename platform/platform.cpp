// The tool's one room for what differs between POSIX systems and Windows (see platform.h).
#include "platform/platform.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// The temporary file being written, for the signal handler: its path is complete before
// `temporaryActive` is set, and is not changed again until it is cleared.
volatile std::sig_atomic_t temporaryActive = 0;
bool signalHandlersInstalled = false;

constexpr char kTemporarySuffix[] = ".d88extract-";
constexpr int kTemporaryAttempts = 100;

// Writes the name of temporary number `attempt` for `path` into `out`; false when it is too long.
bool temporaryName(char* out, size_t capacity, const char* path, long processId, int attempt)
{
    const int length = attempt == 0
                           ? std::snprintf(out, capacity, "%s%s%ld.tmp", path, kTemporarySuffix, processId)
                           : std::snprintf(out, capacity, "%s%s%ld-%d.tmp", path, kTemporarySuffix, processId, attempt);
    return length > 0 && size_t(length) < capacity;
}

}  // namespace

const char* errorText(int error)
{
    return std::strerror(error);
}

#ifdef _WIN32

namespace {

wchar_t temporaryWidePath[kMaxPath];

// UTF-8 to UTF-16 into `out`; false when it does not fit or is not UTF-8.
bool widen(const char* text, wchar_t* out, int capacity)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out, capacity) > 0;
}

// The errno value closest to a Windows error, as the C runtime maps them.
int errnoFromWindows(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    default:
        return EIO;
    }
}

void removeTemporaryAndStop(int signalNumber)
{
    if (temporaryActive != 0)
        _wunlink(temporaryWidePath);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Room for the longest command line Windows passes (32767 UTF-16 units, up to 3 UTF-8 bytes each).
char argumentText[3 * 32768 + 16];
char* argumentPointers[32768 / 2 + 2];
char programNameText[1024];

}  // namespace

CommandLine commandLine(int argc, char** argv)
{
    CommandLine result = {argc, argv, argc > 0 ? argv[0] : nullptr};
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return result;
    size_t used = 0;
    int stored = 0;
    for (int i = 0; i < count && stored + 1 < int(sizeof argumentPointers / sizeof argumentPointers[0]); ++i) {
        const int room = int(sizeof argumentText - used);
        const int length = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argumentText + used, room, nullptr, nullptr);
        if (length <= 0)
            break;
        argumentPointers[stored++] = argumentText + used;
        used += size_t(length);
    }
    argumentPointers[stored] = nullptr;
    if (stored == count) {
        result.count = count;
        result.arguments = argumentPointers;
        // Messages show the program name as the console shows text: in its code page.
        UINT codePage = GetConsoleOutputCP();
        if (codePage == 0)
            codePage = GetACP();
        if (count > 0 && WideCharToMultiByte(codePage, 0, wide[0], -1, programNameText, int(sizeof programNameText),
                                             nullptr, nullptr) > 0)
            result.programName = programNameText;
    }
    LocalFree(wide);
    return result;
}

void bufferStandardOutput(char* buffer, size_t size)
{
    // The Windows C library has no line buffering (_IOLBF buffers in full): on a console its own
    // buffering stands.
    if (_isatty(_fileno(stdout)) == 0)
        std::setvbuf(stdout, buffer, _IOFBF, size);
}

std::FILE* openRegularFile(const char* path)
{
    wchar_t widePath[kMaxPath];
    if (!widen(path, widePath, int(kMaxPath))) {
        errno = ENOENT;
        return nullptr;
    }
    std::FILE* file = _wfopen(widePath, L"rb");
    if (file == nullptr)
        return nullptr;
    struct _stat64 info;
    if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        std::fclose(file);
        errno = 0;
        return nullptr;
    }
    return file;
}

int32_t readAt(std::FILE* file, int64_t offset, uint8_t* buffer, int32_t count, int& error)
{
    error = 0;
    if (_fseeki64(file, offset, SEEK_SET) != 0) {
        error = errno != 0 ? errno : EIO;
        return 0;
    }
    errno = 0;
    const size_t got = std::fread(buffer, 1, size_t(count), file);
    if (got < size_t(count) && std::ferror(file) != 0)
        error = errno != 0 ? errno : EIO;
    std::clearerr(file);
    return int32_t(got);
}

int makeDirectories(const char* path)
{
    wchar_t widePath[kMaxPath];
    if (!widen(path, widePath, int(kMaxPath)))
        return ENOENT;
    const size_t length = wcslen(widePath);
    // Skip a drive ("C:") or the server and share of a UNC path: they are not made.
    size_t start = 0;
    if (length >= 2 && widePath[1] == L':')
        start = 2;
    for (size_t i = start + 1; i <= length; ++i) {
        if (i < length && widePath[i] != L'/' && widePath[i] != L'\\')
            continue;
        const wchar_t kept = widePath[i];
        widePath[i] = L'\0';
        if (_wmkdir(widePath) != 0 && errno != EEXIST && errno != EACCES)
            return errno;
        widePath[i] = kept;
    }
    const DWORD attributes = GetFileAttributesW(widePath);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return errnoFromWindows(GetLastError());
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
}

int replaceFile(const char* path, const uint8_t* data, size_t length)
{
    wchar_t widePath[kMaxPath];
    if (!widen(path, widePath, int(kMaxPath)))
        return ENAMETOOLONG;
    const DWORD attributes = GetFileAttributesW(widePath);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        return EACCES;

    if (!signalHandlersInstalled) {
        signalHandlersInstalled = true;
        std::signal(SIGINT, removeTemporaryAndStop);
        std::signal(SIGTERM, removeTemporaryAndStop);
    }
    char temporaryPath[kMaxPath];
    int descriptor = -1;
    for (int attempt = 0; attempt < kTemporaryAttempts && descriptor < 0; ++attempt) {
        if (!temporaryName(temporaryPath, sizeof temporaryPath, path, long(GetCurrentProcessId()), attempt) ||
            !widen(temporaryPath, temporaryWidePath, int(kMaxPath)))
            return ENAMETOOLONG;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        temporaryActive = 1;
        descriptor = _wopen(temporaryWidePath, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                            _S_IREAD | _S_IWRITE);
        if (descriptor < 0) {
            const int error = errno;
            temporaryActive = 0;
            if (error != EEXIST)
                return error;
        }
    }
    if (descriptor < 0)
        return EEXIST;

    int error = 0;
    size_t done = 0;
    while (done < length) {
        const size_t step = length - done < 0x40000000u ? length - done : 0x40000000u;
        const int written = _write(descriptor, data + done, unsigned(step));
        if (written <= 0) {
            error = written < 0 ? errno : ENOSPC;
            break;
        }
        done += size_t(written);
    }
    if (_close(descriptor) != 0 && error == 0)
        error = errno;
    if (error == 0 && !MoveFileExW(temporaryWidePath, widePath, MOVEFILE_REPLACE_EXISTING))
        error = errnoFromWindows(GetLastError());
    if (error != 0)
        _wunlink(temporaryWidePath);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    temporaryActive = 0;
    return error;
}

#else

namespace {

char temporaryPath[kMaxPath];
long processId = 0;  // this process's, once a temporary has been named

void removeTemporaryAndStop(int signalNumber)
{
    if (temporaryActive != 0)
        ::unlink(temporaryPath);
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

// Installed at the first output file, so that runs which write none make no such calls. A signal
// the process was started ignoring (nohup) stays ignored.
void installSignalHandlers()
{
    if (signalHandlersInstalled)
        return;
    signalHandlersInstalled = true;
    struct sigaction action = {};
    action.sa_handler = removeTemporaryAndStop;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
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

void bufferStandardOutput(char* buffer, size_t size)
{
    std::setvbuf(stdout, buffer, ::isatty(fileno(stdout)) != 0 ? _IOLBF : _IOFBF, size);
}

std::FILE* openRegularFile(const char* path)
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
    if (processId == 0)
        processId = long(::getpid());
    int descriptor = -1;
    for (int attempt = 0; attempt < kTemporaryAttempts && descriptor < 0; ++attempt) {
        if (!temporaryName(temporaryPath, sizeof temporaryPath, path, processId, attempt))
            return ENAMETOOLONG;
        descriptor = ::open(temporaryPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            return errno;
    }
    if (descriptor < 0)
        return EEXIST;
    // Marked only once it is ours: a signal must never remove a file of that name that another
    // run left. One in the few instructions before this leaves the temporary behind, as SIGKILL
    // would.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    temporaryActive = 1;

    int error = 0;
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
    if (error == 0 && ::rename(temporaryPath, path) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporaryPath);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    temporaryActive = 0;
    return error;
}

#endif

}  // namespace platform
