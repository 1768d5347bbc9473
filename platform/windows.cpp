// platform.h for Windows (MinGW-w64): wide (UTF-16) system interfaces throughout, the C runtime's
// wide command line, and a console handler in place of signals, which erases the status line and
// leaves no temporary.
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <sys/stat.h>
#include <sys/types.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <direct.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <fcntl.h>
#include <io.h>

#include "platform/common.h"

// The C runtime's parser of the command line (msvcrt.dll), which its start-up runs for main()'s
// argv; this is its wide form. The C runtime keeps what it returns. Its last parameter is a
// structure of one int, the allocation mode the C runtime starts with.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the C runtime's name, not ours.
extern "C" int __cdecl __wgetmainargs(int* count, wchar_t*** arguments, wchar_t*** environment, int expandWildcards,
                                      int* startupNewMode);

namespace platform {

// Paths reach the tool as UTF-8 and go to the system as UTF-16, through its wide interfaces only:
// the narrow ones read and write names in the ANSI code page, which holds few of the characters a
// name may have, and replace the others with look-alikes or '?'.

namespace {

// The shortest full path that the plain (non-\\?\) form may not hold: MAX_PATH less the room
// CreateDirectoryW keeps for an 8.3 file name.
constexpr size_t kPlainPathLimit = MAX_PATH - 12;

bool isSeparator(wchar_t ch)
{
    return ch == L'\\' || ch == L'/';
}

// UTF-16 to UTF-8 into `out` (terminated); false when it does not fit. A surrogate that is not
// part of a pair, which a Windows name may hold, is encoded as the code point it stands for, so
// that widen() gives back exactly the units it came from.
bool narrow(const wchar_t* text, char* out, size_t capacity)
{
    size_t used = 0;
    for (const wchar_t* unit = text; *unit != L'\0'; ++unit) {
        uint32_t code = uint16_t(*unit);
        if (code >= 0xD800 && code < 0xDC00 && uint16_t(unit[1]) >= 0xDC00 && uint16_t(unit[1]) < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (uint16_t(unit[1]) - 0xDC00);
            ++unit;
        }
        const size_t length = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (capacity - used <= length)
            return false;
        if (length == 1) {
            out[used++] = char(code);
            continue;
        }
        static const uint8_t kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
        for (size_t k = length; k-- > 1;) {
            out[used + k] = char(0x80 | (code & 0x3F));
            code >>= 6;
        }
        out[used] = char(kLead[length] | code);
        used += length;
    }
    out[used] = '\0';
    return true;
}

// UTF-8 (with lone surrogates, as narrow() writes them) to UTF-16 into `out` (terminated); false
// when it does not fit or is not such text.
bool widen(const char* text, wchar_t* out, size_t capacity)
{
    size_t used = 0;
    for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(text); *byte != 0;) {
        uint32_t code = *byte++;
        size_t more = 0;
        uint32_t least = 0;
        if (code >= 0xF0 && code < 0xF5) {
            more = 3;
            least = 0x10000;
            code &= 0x07;
        } else if (code >= 0xE0 && code < 0xF0) {
            more = 2;
            least = 0x800;
            code &= 0x0F;
        } else if (code >= 0xC2 && code < 0xE0) {
            more = 1;
            least = 0x80;
            code &= 0x1F;
        } else if (code >= 0x80) {
            return false;
        }
        for (; more > 0; --more, ++byte) {
            if ((*byte & 0xC0) != 0x80)
                return false;
            code = code << 6 | (*byte & 0x3Fu);
        }
        if (code < least || code > 0x10FFFF)
            return false;
        const size_t units = code < 0x10000 ? 1 : 2;
        if (capacity - used <= units)
            return false;
        if (units == 1) {
            out[used++] = wchar_t(code);
        } else {
            out[used++] = wchar_t(0xD800 + ((code - 0x10000) >> 10));
            out[used++] = wchar_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    }
    out[used] = L'\0';
    return true;
}

// The name the system calls get for `path`. A path whose full form is too long for the plain
// form is given as that full form behind \\?\, which every Windows version opens whatever its
// length (the plain form lifts the limit only on Windows 10 set up for it). Returns 0 or the reason.
int systemPath(const char* path, wchar_t* out, size_t capacity)
{
    if (!widen(path, out, capacity))
        return ENAMETOOLONG;
    if (isSeparator(out[0]) && isSeparator(out[1]) && (out[2] == L'?' || out[2] == L'.') && isSeparator(out[3]))
        return 0;  // \\?\ or \\.\ already
    wchar_t full[kMaxPath];
    const DWORD length = GetFullPathNameW(out, DWORD(kMaxPath), full, nullptr);
    if (length < kPlainPathLimit)
        return 0;  // short enough, or no full form (0): given as it was, the call reports what is wrong
    if (length >= kMaxPath)
        return ENAMETOOLONG;
    const bool unc = full[0] == L'\\' && full[1] == L'\\';
    const wchar_t* prefix = unc ? L"\\\\?\\UNC" : L"\\\\?\\";
    const wchar_t* rest = unc ? full + 1 : full;
    if (wcslen(prefix) + wcslen(rest) >= capacity)
        return ENAMETOOLONG;
    wcscpy(out, prefix);
    wcscat(out, rest);
    return 0;
}

// The length of the part of `path` that names a drive, share or volume, which is not made.
size_t rootLength(const wchar_t* path)
{
    size_t at = 0;
    int components = 0;  // of the root after the leading separators: server and share, or a volume
    if (isSeparator(path[0]) && isSeparator(path[1])) {
        at = 2;
        components = 2;
        if ((path[2] == L'?' || path[2] == L'.') && isSeparator(path[3])) {
            at = 4;
            const bool unc = (path[4] == L'U' || path[4] == L'u') && (path[5] == L'N' || path[5] == L'n') &&
                             (path[6] == L'C' || path[6] == L'c') && isSeparator(path[7]);
            components = unc ? 3 : 1;
        }
    } else if (path[0] != L'\0' && path[1] == L':') {
        return isSeparator(path[2]) ? 3 : 2;
    } else {
        return isSeparator(path[0]) ? 1 : 0;
    }
    for (; components > 0 && path[at] != L'\0'; --components) {
        while (path[at] != L'\0' && !isSeparator(path[at]))
            ++at;
        if (path[at] != L'\0')
            ++at;
    }
    return at;
}

// The errno value closest to a Windows error, as the C runtime maps them.
int errnoFromWindows(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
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
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    default:
        return EIO;
    }
}

// Messages show a path or the program name in the code page the console shows, or the ANSI code
// page when there is no console (output to a file or a pipe is read as that). A character the code
// page lacks becomes the system's nearest one or '?'.
const char* inConsoleCodePage(const char* text, char* out, int capacity)
{
    static wchar_t wide[32768];
    UINT codePage = GetConsoleOutputCP();
    if (codePage == 0)
        codePage = GetACP();
    if (!widen(text, wide, sizeof wide / sizeof wide[0]) ||
        WideCharToMultiByte(codePage, 0, wide, -1, out, capacity, nullptr, nullptr) <= 0)
        return text;
    return out;
}

// Room for the longest command line Windows passes (32767 UTF-16 units, up to 3 UTF-8 bytes each),
// and for the many names that a pattern such as *.d88 may expand to.
char argumentText[1 << 20];
char* argumentPointers[1 << 16];
char displayBuffer[4 * 32768];

// The temporary file being written, and the status line on the console. A console event (Ctrl+C,
// Ctrl+Break, closing the console) is handled on a thread of its own while the main thread goes on.
// `consoleLock` is held by each write to the console (writeConsole) and while the status line's
// erase changes; the handler takes it, writes the erase, and never gives it back: nothing more
// reaches the console after the erase. `temporaryLock` is held for as long as a temporary exists,
// and the handler takes it next and never gives it back either: the process ends only once no
// temporary exists, and no new one is made. The main thread never waits for the console while it
// holds a temporary.
CRITICAL_SECTION temporaryLock;
CRITICAL_SECTION consoleLock;
bool consoleHandlerInstalled = false;
HANDLE eraseConsole = INVALID_HANDLE_VALUE;
int eraseColumns = 0;  // of the status line on `eraseConsole`; 0: none

// Writes `count` UTF-16 units to `console`, as far as it takes them.
void writeAllConsole(HANDLE console, const wchar_t* units, DWORD count)
{
    DWORD written = 0;
    for (DWORD done = 0; done < count; done += written) {
        if (WriteConsoleW(console, units + done, count - done, &written, nullptr) == 0 || written == 0)
            return;
    }
}

BOOL WINAPI endWithoutTemporary(DWORD)
{
    EnterCriticalSection(&consoleLock);
    // A CR, the line's columns in spaces, a CR, as TextOut erases it.
    if (eraseColumns > 0) {
        constexpr int kSpaces = 256;
        wchar_t spaces[kSpaces];
        wmemset(spaces, L' ', kSpaces);
        writeAllConsole(eraseConsole, L"\r", 1);
        for (int left = eraseColumns; left > 0; left -= kSpaces)
            writeAllConsole(eraseConsole, spaces, DWORD(left < kSpaces ? left : kSpaces));
        writeAllConsole(eraseConsole, L"\r", 1);
    }
    EnterCriticalSection(&temporaryLock);
    return FALSE;  // on to the default handling, which ends the process
}

// Installed at the first output file or the first status line, so that runs which have neither
// make no such call.
void installConsoleHandler()
{
    if (consoleHandlerInstalled)
        return;
    consoleHandlerInstalled = true;
    InitializeCriticalSection(&temporaryLock);
    InitializeCriticalSection(&consoleLock);
    SetConsoleCtrlHandler(endWithoutTemporary, TRUE);
}

}  // namespace

CommandLine commandLine(int, char**)
{
    // The C runtime's argv is the command line in the ANSI code page: never used. Its wide twin
    // comes from the same parser, so arguments are split exactly as before; CommandLineToArgvW would
    // load shell32.dll and the many libraries it needs into every run.
    static char* noArguments[] = {nullptr};
    CommandLine result = {0, noArguments, "d88extract"};
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    int startupNewMode = 0;
    // Command Prompt leaves * and ? to the program: the C runtime's parser expands them (1), as it
    // does for programs linked with its wildcard option. An argument that matches nothing stays as
    // given, and opening it then fails as for any missing file.
    if (__wgetmainargs(&count, &wide, &environment, 1, &startupNewMode) != 0 || wide == nullptr)
        return result;
    size_t used = 0;
    int stored = 0;
    for (; stored < count && stored + 1 < int(sizeof argumentPointers / sizeof argumentPointers[0]); ++stored) {
        if (!narrow(wide[stored], argumentText + used, sizeof argumentText - used))
            break;
        argumentPointers[stored] = argumentText + used;
        used += std::strlen(argumentText + used) + 1;
    }
    argumentPointers[stored] = nullptr;
    if (stored == count) {
        result.count = count;
        result.arguments = argumentPointers;
        if (count > 0)
            result.programName = argumentPointers[0];
    }
    return result;
}

const char* displayName(const char* argument)
{
    return inConsoleCodePage(argument, displayBuffer, int(sizeof displayBuffer));
}

namespace {

// The system's handle behind a C runtime descriptor, which the runtime keeps as an integer.
HANDLE handleOf(int descriptor)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace

StreamKind streamKind(std::FILE* stream)
{
    const int descriptor = stream != nullptr ? _fileno(stream) : -1;
    if (descriptor < 0)
        return StreamKind::Other;
    DWORD mode = 0;
    return GetConsoleMode(handleOf(descriptor), &mode) != 0 ? StreamKind::Console : StreamKind::Other;
}

void ignoreBrokenPipes() {}

bool isClosedPipe(std::FILE* stream, int error)
{
    // The C runtime gives a write to a pipe whose reader has gone as EPIPE, or as EINVAL or EIO
    // (ERROR_NO_DATA).
    const int descriptor = stream != nullptr ? _fileno(stream) : -1;
    return error == EPIPE ||
           ((error == EINVAL || error == EIO) && descriptor >= 0 && GetFileType(handleOf(descriptor)) == FILE_TYPE_PIPE);
}

const char* localeCharset()
{
    return "";
}

int writeConsole(std::FILE* stream, const char16_t* text, size_t count)
{
    const int descriptor = stream != nullptr ? _fileno(stream) : -1;
    if (descriptor < 0)
        return EBADF;
    HANDLE console = handleOf(descriptor);
    // wchar_t is the UTF-16 unit on Windows.
    const auto* units = reinterpret_cast<const wchar_t*>(text);
    if (consoleHandlerInstalled)
        EnterCriticalSection(&consoleLock);
    int error = 0;
    while (count > 0) {
        DWORD written = 0;
        const DWORD chunk = count < 8192 ? DWORD(count) : 8192;
        if (WriteConsoleW(console, units, chunk, &written, nullptr) == 0 || written == 0) {
            error = errnoFromWindows(GetLastError());
            break;
        }
        units += written;
        count -= written;
    }
    if (consoleHandlerInstalled)
        LeaveCriticalSection(&consoleLock);
    return error;
}

void bufferStandardOutput(char* buffer, size_t size)
{
    // The Windows C library has no line buffering (_IOLBF buffers in full): on a console its own
    // buffering stands.
    if (_isatty(_fileno(stdout)) == 0)
        std::setvbuf(stdout, buffer, _IOFBF, size);
}

namespace {

// Whether the parent of this process is Explorer, from a snapshot of the processes: this one's
// entry names its parent's ID, and the parent's entry its program.
bool parentIsExplorer()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more != 0 && parent == 0;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self)
            parent = entry.th32ParentProcessID;
    }
    bool explorer = false;
    entry.dwSize = sizeof entry;
    for (BOOL more = parent != 0 ? Process32FirstW(snapshot, &entry) : FALSE; more != 0;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID != parent)
            continue;
        // The program's file name; some systems give its whole path.
        const wchar_t* name = entry.szExeFile;
        for (const wchar_t* at = entry.szExeFile; *at != L'\0'; ++at) {
            if (isSeparator(*at))
                name = at + 1;
        }
        explorer = _wcsicmp(name, L"explorer.exe") == 0;
        break;
    }
    CloseHandle(snapshot);
    return explorer;
}

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// `text` without a trailing separator (a drive's root keeps its own), as UTF-8 into `out`.
bool folderText(wchar_t* text, char* out, size_t capacity)
{
    size_t length = wcslen(text);
    while (length > rootLength(text) && isSeparator(text[length - 1]))
        text[--length] = L'\0';
    return length > 0 && narrow(text, out, capacity);
}

}  // namespace

StartFacts startFacts()
{
    StartFacts facts;
    DWORD processes[2];
    facts.consoleOfItsOwn = GetConsoleProcessList(processes, 2) == 1;
    facts.standardStreamsAreConsole = isConsole(GetStdHandle(STD_INPUT_HANDLE)) &&
                                      isConsole(GetStdHandle(STD_OUTPUT_HANDLE));
    // The snapshot of every process takes a while: taken only when the answer can matter, never
    // from Command Prompt or PowerShell (whose console the tool shares) or with a redirection.
    facts.parentIsExplorer = facts.consoleOfItsOwn && facts.standardStreamsAreConsole && parentIsExplorer();
    return facts;
}

void waitForKey()
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!isConsole(input))
        return;
    // A key pressed while the tool ran does not close the window before its last lines are read.
    FlushConsoleInputBuffer(input);
    // cppcheck's Windows library takes the call above for one that never returns; it does return.
    // cppcheck-suppress unreachableCode
    for (;;) {
        INPUT_RECORD record;
        DWORD read = 0;
        if (ReadConsoleInputW(input, &record, 1, &read) == 0 || read == 0)
            return;
        if (record.EventType != KEY_EVENT || record.Event.KeyEvent.bKeyDown == 0)
            continue;
        switch (record.Event.KeyEvent.wVirtualKeyCode) {
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL:
            continue;  // a modifier alone, or a lock, as _getch passes them over
        default:
            return;
        }
    }
}

bool temporaryFolder(char* out, size_t capacity)
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        return false;
    // The variables it comes from may hold the short (8.3) form of a name, which the paths that
    // Explorer passes never do.
    wchar_t longForm[kMaxPath];
    const DWORD longLength = GetLongPathNameW(folder, longForm, DWORD(kMaxPath));
    return folderText(longLength > 0 && longLength < kMaxPath ? longForm : folder, out, capacity);
}

bool interfaceJapanese()
{
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

bool desktopFolder(char* out, size_t capacity)
{
    // Shell32 and the libraries it needs are loaded for this alone, not into every run.
    using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    HMODULE shell = LoadLibraryW(L"shell32.dll");
    if (shell == nullptr)
        return false;
    const auto getFolderPath = reinterpret_cast<GetFolderPath>(
        reinterpret_cast<void (*)()>(GetProcAddress(shell, "SHGetFolderPathW")));
    wchar_t folder[MAX_PATH];
    const bool found = getFolderPath != nullptr &&
                       getFolderPath(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK;
    const bool result = found && folderText(folder, out, capacity);
    FreeLibrary(shell);
    return result;
}

bool joinPath(const char* folder, const char* name, char* out, size_t capacity)
{
    const size_t length = std::strlen(folder);
    const char* separator = std::strchr(folder, '\\') != nullptr ? "\\" : "/";
    if (length > 0 && (folder[length - 1] == '\\' || folder[length - 1] == '/'))
        separator = "";
    const int written = std::snprintf(out, capacity, "%s%s%s", folder, separator, name);
    return written >= 0 && size_t(written) < capacity;
}

bool fullPath(const char* path, char* out, size_t capacity)
{
    wchar_t name[kMaxPath];
    wchar_t full[kMaxPath];
    if (!widen(path, name, kMaxPath))
        return false;
    const DWORD length = GetFullPathNameW(name, DWORD(kMaxPath), full, nullptr);
    return length > 0 && length < kMaxPath && narrow(full, out, capacity);
}

int identify(const char* path, bool& isFolder, FileIdentity& identity)
{
    wchar_t name[kMaxPath];
    const int error = systemPath(path, name, kMaxPath);
    if (error != 0)
        return error;
    // No access asked: the attributes and the file ID need none, and a folder opens only with
    // backup semantics. A link or junction is followed to what it names.
    HANDLE handle = CreateFileW(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return errnoFromWindows(GetLastError());
    BY_HANDLE_FILE_INFORMATION information = {};
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    const DWORD reason = known ? 0 : GetLastError();
    CloseHandle(handle);
    if (!known)
        return errnoFromWindows(reason);
    isFolder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    identity = FileIdentity{uint64_t(information.dwVolumeSerialNumber),
                            uint64_t(information.nFileIndexHigh) << 32 | information.nFileIndexLow};
    return 0;
}

int listFolder(const char* path, char* names, size_t capacity, size_t& used, int32_t& count)
{
    used = 0;
    count = 0;
    wchar_t pattern[kMaxPath];
    int error = systemPath(path, pattern, kMaxPath - 2);
    if (error != 0)
        return error;
    const size_t length = wcslen(pattern);
    wcscpy(pattern + length, length > 0 && isSeparator(pattern[length - 1]) ? L"*" : L"\\*");
    WIN32_FIND_DATAW found = {};
    HANDLE search = FindFirstFileExW(pattern, FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD reason = GetLastError();
        return reason == ERROR_FILE_NOT_FOUND ? 0 : errnoFromWindows(reason);
    }
    do {
        if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0)
            continue;
        if (used >= capacity || !narrow(found.cFileName, names + used, capacity - used)) {
            error = ENOBUFS;
            break;
        }
        used += strlen(names + used) + 1;
        ++count;
    } while (FindNextFileW(search, &found) != 0);
    if (error == 0 && GetLastError() != ERROR_NO_MORE_FILES)
        error = errnoFromWindows(GetLastError());
    FindClose(search);
    return error;
}

int terminalWidth(std::FILE* stream)
{
    HANDLE handle = stream != nullptr ? handleOf(_fileno(stream)) : INVALID_HANDLE_VALUE;
    CONSOLE_SCREEN_BUFFER_INFO information = {};
    if (handle == INVALID_HANDLE_VALUE || GetConsoleScreenBufferInfo(handle, &information) == 0)
        return 0;
    return int(information.srWindow.Right - information.srWindow.Left + 1);
}

bool enableColour(std::FILE* stream)
{
    HANDLE handle = stream != nullptr ? handleOf(_fileno(stream)) : INVALID_HANDLE_VALUE;
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0)
        return true;  // a file or a pipe: the sequences are bytes like any other
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void setInterruptErase(std::FILE* stream, int columns)
{
    const int descriptor = stream != nullptr ? _fileno(stream) : -1;
    if (descriptor < 0 || columns <= 0) {
        clearInterruptErase();
        return;
    }
    installConsoleHandler();
    EnterCriticalSection(&consoleLock);
    eraseConsole = handleOf(descriptor);
    eraseColumns = columns;
    LeaveCriticalSection(&consoleLock);
}

void clearInterruptErase()
{
    if (!consoleHandlerInstalled)
        return;
    EnterCriticalSection(&consoleLock);
    eraseColumns = 0;
    LeaveCriticalSection(&consoleLock);
}

int64_t monotonicMilliseconds()
{
    return int64_t(GetTickCount64());
}

std::FILE* openRegularFile(const char* path, int64_t& size)
{
    wchar_t name[kMaxPath];
    const int error = systemPath(path, name, kMaxPath);
    if (error != 0) {
        errno = error;
        return nullptr;
    }
    std::FILE* file = _wfopen(name, L"rb");
    if (file == nullptr) {
        // A directory is refused with "access denied": say what it is.
        const DWORD attributes = GetFileAttributesW(name);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            errno = EISDIR;
        return nullptr;
    }
    struct _stat64 info;
    if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        std::fclose(file);
        errno = 0;
        return nullptr;
    }
    size = int64_t(info.st_size);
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
    wchar_t name[kMaxPath];
    if (path[0] == '\0')
        return ENOENT;
    const int error = systemPath(path, name, kMaxPath);
    if (error != 0)
        return error;
    // Each leading part in turn below the drive or share, as `mkdir -p` does; one that exists
    // already is passed when it is a directory.
    const size_t length = wcslen(name);
    for (size_t i = rootLength(name) + 1; i <= length; ++i) {
        if ((i < length && !isSeparator(name[i])) || isSeparator(name[i - 1]))
            continue;
        const wchar_t kept = name[i];
        name[i] = L'\0';
        const int made = _wmkdir(name) == 0 ? 0 : errno;
        const DWORD attributes = made == 0 ? FILE_ATTRIBUTE_DIRECTORY : GetFileAttributesW(name);
        name[i] = kept;
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return made;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return ENOTDIR;
    }
    const DWORD attributes = GetFileAttributesW(name);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return errnoFromWindows(GetLastError());
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
}

int replaceFile(const char* path, const uint8_t* data, size_t length)
{
    wchar_t target[kMaxPath];
    int error = systemPath(path, target, kMaxPath);
    if (error != 0)
        return error;
    // What a plain open for writing refuses stays refused: a directory, and a read-only file.
    const DWORD attributes = GetFileAttributesW(target);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        return EACCES;

    installConsoleHandler();
    EnterCriticalSection(&temporaryLock);
    char temporaryUtf8[kMaxPath];
    wchar_t temporary[kMaxPath];
    int descriptor = -1;
    for (int attempt = 0; attempt < kTemporaryAttempts && descriptor < 0 && error == 0; ++attempt) {
        if (!temporaryName(temporaryUtf8, sizeof temporaryUtf8, path, long(GetCurrentProcessId()), attempt)) {
            error = ENAMETOOLONG;
            break;
        }
        error = systemPath(temporaryUtf8, temporary, kMaxPath);
        if (error != 0)
            break;
        descriptor = _wopen(temporary, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                            _S_IREAD | _S_IWRITE);
        if (descriptor < 0 && errno != EEXIST)
            error = errno;
    }
    if (descriptor < 0) {
        LeaveCriticalSection(&temporaryLock);
        return error != 0 ? error : EEXIST;
    }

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
    // A plain rename fails when the target exists: this one replaces it in one step, or fails and
    // leaves it (held open by another program, for example).
    if (error == 0 && MoveFileExW(temporary, target, MOVEFILE_REPLACE_EXISTING) == 0)
        error = errnoFromWindows(GetLastError());
    if (error != 0)
        _wunlink(temporary);
    LeaveCriticalSection(&temporaryLock);
    return error;
}

}  // namespace platform
