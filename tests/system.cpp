// The test-support library's one room for what differs between POSIX systems and Windows (see
// system.h).
#include "tests/system.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <iconv.h>
#include <poll.h>
#include <termios.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

// Takes the bytes over one by one without changing line ends, so text from a Windows text stream
// still holds "\r\n". Expected texts are brought to that form by textLines.
std::string readText(const std::string& path)
{
    const fixture::Bytes bytes = fixture::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Reads each regular file directly in `dir` whole and keys it by its name; subfolders are neither
// entered nor listed. The paths come from entryPath, so on Windows a file whose path is too long
// for the plain form can be read as well.
std::map<std::string, fixture::Bytes> filesIn(const std::string& dir)
{
    std::map<std::string, fixture::Bytes> result;
    for (const DirectoryEntry& entry : listDirectory(dir))
        if (entry.regularFile)
            result[entry.name] = fixture::readFile(entryPath(dir, entry.name));
    return result;
}

#ifdef _WIN32


namespace {

// Quotes an argument so that the C runtime's command-line parser hands it back unchanged:
// backslashes are literal except in a run that ends at a quote, where each one is doubled.
std::string quoteArgument(const std::string& arg)
{
    // Without white space or a quote the parser takes the argument as it is, backslashes included.
    // An empty argument has to be quoted, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos)
        return arg;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char ch : arg) {
        if (ch == '\\') {
            ++backslashes;
            continue;
        }
        // The backslashes held back are written once it is known what follows. Before a quote, n
        // of them become 2n + 1: one backslash and a quote go out as three backslashes and a
        // quote. Before another character they stay n.
        quoted.append(ch == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        quoted += ch;
        backslashes = 0;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

// The program name is parsed by other rules: it ends at the first space outside quotes, and
// backslashes never escape. A quote cannot be part of it.
std::string quoteProgramName(const std::string& name)
{
    if (name.find('"') != std::string::npos)
        throw std::invalid_argument("a program name cannot hold a quote: " + name);
    return name.find_first_of(" \t") == std::string::npos ? name : "\"" + name + "\"";
}

std::wstring wide(const std::string& utf8)
{
    // With no buffer the call returns the number of UTF-16 units needed. The size is passed
    // explicitly, so no terminator is counted. For empty input it returns 0, and the result is
    // empty.
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring text(size_t(length), L'\0');
    if (!utf8.empty() &&
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), &text[0], length) != length)
        throw std::runtime_error("not UTF-8: " + utf8);
    return text;
}

// `path` as the wide interfaces take it whatever its length: absolute, behind \\?\. The C
// runtime's directory functions, under std::filesystem, are held to the plain form's 260 characters.
std::wstring longForm(const std::string& path)
{
    // 32768 units is as long as a path of the wide interfaces can be, terminator included. For a
    // buffer that is too small GetFullPathNameW returns the size it needs, hence the check against
    // full.size() below.
    std::vector<wchar_t> full(32768);
    const DWORD length = GetFullPathNameW(wide(path).c_str(), DWORD(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size())
        throw std::runtime_error("cannot make a full path of " + path);
    std::wstring text(full.data(), length);
    while (text.size() > 3 && text.back() == L'\\')
        text.pop_back();
    return text.compare(0, 2, L"\\\\") == 0 ? L"\\\\?\\UNC" + text.substr(1) : L"\\\\?\\" + text;
}

std::vector<std::pair<std::wstring, DWORD>> wideEntries(const std::wstring& dir)
{
    std::vector<std::pair<std::wstring, DWORD>> entries;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot list a directory");
    // FindFirstFileW has already filled `found` with the first entry, so the body runs once before
    // the next is asked for.
    do {
        const std::wstring name = found.cFileName;
        // Without this check removeWideTree would follow "." into the same directory again and
        // again.
        if (name != L"." && name != L"..")
            entries.emplace_back(name, found.dwFileAttributes);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

// Removes a tree from the bottom up. A path that doesn't exist is accepted quietly, and a file or
// directory that can't be deleted is left behind without an error, so a caller that needs it gone
// has to look.
void removeWideTree(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // read-only files go too
        DeleteFileW(path.c_str());
        return;
    }
    // A junction or directory link is removed as such. Going into it would delete the files of the
    // directory it points to.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        for (const auto& entry : wideEntries(path))
            removeWideTree(path + L"\\" + entry.first);
    // RemoveDirectoryW takes only empty directories, so this comes after the entries.
    RemoveDirectoryW(path.c_str());
}

}  // namespace

// An entry counts as a regular file when it is neither a directory nor a device. Names come back
// as UTF-8, the form that entryPath takes.
std::vector<DirectoryEntry> listDirectory(const std::string& dir)
{
    std::vector<DirectoryEntry> entries;
    for (const auto& entry : wideEntries(longForm(dir)))
        entries.push_back({fs::path(entry.first).u8string(),
                           (entry.second & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0});
    return entries;
}

std::string entryPath(const std::string& dir, const std::string& name)
{
    return fs::path(longForm(dir) + L"\\" + wide(name)).u8string();
}

void removeTree(const std::string& path)
{
    removeWideTree(longForm(path));
}

namespace {

// An inheritable handle, closed on destruction.
class InheritedFile {
public:
    InheritedFile(const std::string& path, DWORD access, DWORD disposition)
    {
        // TRUE makes the handle inheritable. launch also has to ask for inheritance in
        // CreateProcessW; without either, the child would get handle numbers that mean nothing to
        // it.
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        handle = CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        // A constructor that throws gets no destructor call, so the invalid handle is never passed
        // to CloseHandle.
        if (handle == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot open " + path + " for the tool's streams");
    }
    ~InheritedFile() { CloseHandle(handle); }
    // A copy would close the same handle a second time.
    InheritedFile(const InheritedFile&) = delete;
    InheritedFile& operator=(const InheritedFile&) = delete;

    HANDLE handle;
};

// Wine's ntdll.dll exports wine_get_version and that of Windows doesn't, so looking the function
// up is enough; it isn't called.
bool runningUnderWine()
{
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

// Does what a Windows text stream does when it writes: "a\nb\n" becomes "a\r\nb\r\n". Pass text
// with bare "\n", since "\r\n" would come out as "\r\r\n".
std::string textLines(const std::string& text)
{
    std::string lines;
    for (const char ch : text)
        lines += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return lines;
}

// The C runtime reports access denied when a directory is opened as a file; POSIX systems have an
// error of their own for it, hence the other text there.
std::string directoryWriteError()
{
    return "Permission denied";
}

// Writes to this device fail as on a full disk. An empty string says that the system has no such
// device.
std::string fullDevicePath()
{
    // Wine shows the host's file system as drive Z:, devices included.
    return runningUnderWine() ? "Z:/dev/full" : "";
}

std::string nativeSeparators(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// The attribute binds every user here, so the answer is true once it is set. The POSIX version can
// answer false, because the superuser may write in spite of the mode.
bool makeReadOnly(const std::string& path)
{
    if (!SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_READONLY))
        throw std::runtime_error("cannot make " + path + " read-only");
    return true;
}

// GetConsoleOutputCP returns 0 in a process without a console; the system's ANSI code page then
// stands in.
unsigned messageCodePage()
{
    const UINT console = GetConsoleOutputCP();
    return console != 0 ? console : GetACP();
}

// The file is shared for reading only, so while this object lives, others can read it but can't
// open it for writing, delete it or rename it.
HeldOpen::HeldOpen(const std::string& path)
{
    const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot hold " + path + " open");
    handle = file;
}

HeldOpen::~HeldOpen()
{
    CloseHandle(handle);
}


ToolRun launch(const Launch& request)
{
    // An option that can't be honoured is refused, because a run that quietly left it out could
    // pass a test without having tested it. launchHasPosixOptions lets a test ask beforehand.
    if (request.umask >= 0 || request.defaultSignals || request.closeDescriptors || request.user != 0 ||
        !request.strace.empty() || request.outTerminal || request.errTerminal || !request.environment.empty() ||
        !request.ignoredSignals.empty() || request.signalToSend != 0 || request.terminalColumns != 0)
        throw std::invalid_argument("a launch option that only POSIX systems have");
    const std::string program = request.program.empty() ? request.argv.at(0) : request.program;
    std::string commandLine;
    // The first word follows the rules for program names and the others those for arguments: C:\My
    // Tools\d88extract.exe with the argument a b gives "C:\My Tools\d88extract.exe" "a b".
    for (size_t i = 0; i < request.argv.size(); ++i)
        commandLine += i == 0 ? quoteProgramName(request.argv[i]) : " " + quoteArgument(request.argv[i]);

    // Wide throughout, as a Windows shell starts a program: the program sees the names whole.
    std::wstring wideCommandLine = wide(commandLine);
    // Reading from NUL gives end of file at once, so a program that reads its standard input
    // doesn't wait for someone at the keyboard.
    const InheritedFile in("NUL", GENERIC_READ, OPEN_EXISTING);
    // Captured output starts with an empty file, so that no older text is read back. Otherwise the
    // target is opened as it stands, which also suits a device.
    const InheritedFile out(request.outPath, GENERIC_WRITE, request.outCaptured ? CREATE_ALWAYS : OPEN_ALWAYS);
    const InheritedFile err(request.errPath, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // Without this flag Windows ignores the three handles set below.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.handle;
    startup.hStdOutput = out.handle;
    startup.hStdError = err.handle;
    PROCESS_INFORMATION process = {};
    // Wine answers ERROR_INTERNAL_ERROR (1359) now and then while a new prefix still starts its
    // background programs (seen on the first runs in a Japanese prefix): asked again, it starts.
    for (int attempt = 1;; ++attempt) {
        // CreateProcessW may write into the command line it is given, so it gets the string's own
        // buffer and not a constant. The first TRUE lets the child inherit the three stream
        // handles.
        if (CreateProcessW(wide(program).c_str(), &wideCommandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                           wide(request.workDir).c_str(), &startup, &process))
            break;
        // Read straight after the failed call, before another one can replace the error.
        const DWORD error = GetLastError();
        // The fifth failure is final, so there are at most four waits of a second; an error other
        // than this one ends the attempts at once.
        if (error != ERROR_INTERNAL_ERROR || attempt == 5)
            throw std::runtime_error("cannot start " + program + ": error " + std::to_string(error));
        Sleep(1000);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    // The exit code has to be fetched while the process handle is open. Its failure is reported
    // only after both handles are closed, so that the exception leaks neither.
    const bool gotExitCode = GetExitCodeProcess(process.hProcess, &exitCode) != 0;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!gotExitCode)
        throw std::runtime_error("cannot get the exit status of " + program);

    ToolRun run;
    run.status = int(exitCode);
    run.out = request.outCaptured ? readText(request.outPath) : std::string();
    run.err = readText(request.errPath);
    return run;
}

long processId()
{
    return long(GetCurrentProcessId());
}

bool launchHasPosixOptions()
{
    return false;
}

// Converts to the code page that messageCodePage names; characters it lacks are replaced by the
// system's substitute. The buffer holds 4096 bytes, and a text that needs more comes back empty.
std::string shownInMessages(const std::string& text)
{
    const std::wstring units = wide(text);
    char out[4096];
    const int length = WideCharToMultiByte(messageCodePage(), 0, units.c_str(), int(units.size()), out, int(sizeof out),
                                           nullptr, nullptr);
    return std::string(out, length > 0 ? size_t(length) : 0);
}

// Gives the character just when the bytes make exactly one UTF-16 unit. Invalid bytes give a count
// of 0 and two characters a count of 2, and both return 0.
uint32_t systemCp932Character(const std::string& bytes)
{
    wchar_t units[4];
    const int count = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), units, 4);
    if (count == 1)
        return uint16_t(units[0]);
    return 0;
}

// No value means that there is no converter to ask, unlike the empty string with which the POSIX
// version answers for text it can't convert.
std::optional<std::string> systemEucJp(const std::string&)
{
    return std::nullopt;
}

std::optional<std::string> systemEucJpFromUtf8(const std::string&)
{
    return std::nullopt;
}

std::string buildLocale(const std::string&, const std::string&)
{
    return "";
}

bool directoryPermissionsApply()
{
    return false;
}

bool isSuperuser()
{
    return false;
}

bool giveToUser(const std::string&, unsigned)
{
    return false;
}

// The copies are for runs under another user, and launch refuses that option here. The remaining
// members are defined so that tests that use the class still link.
SharedCopies::SharedCopies()
{
    throw std::logic_error("SharedCopies: POSIX systems only");
}

SharedCopies::~SharedCopies() = default;

std::string SharedCopies::add(const std::string&)
{
    return "";
}


bool canNameFileAsBytes(const std::string&, const std::string&)
{
    return false;  // names are UTF-16: bytes that are not UTF-8 cannot be given
}

HostCheck runHostPython(const std::string&, const std::string&)
{
    return HostCheck::Unavailable;
}


bool makeFifo(const std::string&)
{
    return false;
}

std::string nullDevicePath()
{
    return "";
}

// No thread is started, so finish has nothing to join.
FifoRescue::FifoRescue(const std::string&) {}


// The Windows command prompt hands "*.d88" to the program unexpanded; a POSIX shell expands it
// before the program starts.
bool toolExpandsWildcards()
{
    return true;
}

#else

namespace {

// Text for an exception: what failed, and errno's reason.
std::string failure(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

}  // namespace

// The iterator leaves out "." and ".." by itself. is_regular_file follows symbolic links, so a
// link to a file counts as a file.
std::vector<DirectoryEntry> listDirectory(const std::string& dir)
{
    std::vector<DirectoryEntry> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        entries.push_back({entry.path().filename().string(), entry.is_regular_file()});
    return entries;
}

std::string entryPath(const std::string& dir, const std::string& name)
{
    return dir + "/" + name;
}

// The form with an error code doesn't throw when the path is missing or can't be removed, which
// matters because the destructor of SharedCopies calls this.
void removeTree(const std::string& path)
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

std::string textLines(const std::string& text)
{
    return text;
}

std::string directoryWriteError()
{
    return "Is a directory";
}

std::string fullDevicePath()
{
    return "/dev/full";
}

std::string nativeSeparators(std::string path)
{
    return path;
}

unsigned messageCodePage()
{
    return 0;
}

bool makeReadOnly(const std::string& path)
{
    if (::chmod(path.c_str(), 0444) != 0)
        throw std::runtime_error("cannot make " + path + " read-only");
    // Asks whether this process is really kept from writing: the superuser passes the check in
    // spite of mode 0444, and the answer is then false.
    return ::access(path.c_str(), W_OK) != 0;
}

bool directoryPermissionsApply()
{
    return !isSuperuser();
}

bool isSuperuser()
{
    return ::geteuid() == 0;
}

// The group gets the same number as the user, matching launch, which sets both ids from the one
// number. Giving a file away generally needs the superuser's rights.
bool giveToUser(const std::string& path, unsigned user)
{
    return ::chown(path.c_str(), uid_t(user), gid_t(user)) == 0;
}

long processId()
{
    return long(::getpid());
}

// An open file doesn't stop others from writing, renaming or deleting it on POSIX systems, so
// there is nothing to hold.
HeldOpen::HeldOpen(const std::string&) {}

HeldOpen::~HeldOpen() = default;

SharedCopies::SharedCopies()
{
    // mkdtemp writes the name it chose over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/d88shared-XXXXXX";
    if (::mkdtemp(name) == nullptr)
        throw std::runtime_error(failure("cannot make a directory below /tmp"));
    dir = name;
    // mkdtemp makes the directory for its owner alone. With 0711 other users can reach a file in
    // it whose name they know, but can't list the directory.
    if (::chmod(dir.c_str(), 0711) != 0)
        throw std::runtime_error(failure("cannot open " + dir + " to every user"));
}

SharedCopies::~SharedCopies()
{
    removeTree(dir);
}

// The copy keeps just the file's name, so adding another file of the same name replaces the
// earlier copy.
std::string SharedCopies::add(const std::string& path)
{
    const std::string copy = dir + "/" + fs::path(path).filename().string();
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
    struct stat info;
    // Other users need their own permission bits: a file that its owner can run becomes 0755, and
    // another one 0644.
    if (::stat(path.c_str(), &info) != 0 || ::chmod(copy.c_str(), (info.st_mode & S_IXUSR) != 0 ? 0755 : 0644) != 0)
        throw std::runtime_error(failure("cannot open " + copy + " to every user"));
    return copy;
}

namespace {

// A pseudo-terminal for one stream of a launched program: its output passes as written. It says
// it is `columns` wide, unless 0.
struct Terminal {
    int master = -1;
    int slave = -1;
    std::string text;

    explicit Terminal(int columns)
    {
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
        // process, which would then get its signals.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            throw std::runtime_error(failure("cannot make a pseudo-terminal"));
        const char* name = ::ptsname(master);
        slave = name != nullptr ? ::open(name, O_RDWR | O_NOCTTY) : -1;
        termios settings = {};
        if (slave < 0 || ::tcgetattr(slave, &settings) != 0)
            throw std::runtime_error(failure("cannot open a pseudo-terminal"));
        // With output processing on, the terminal would turn "\n" into "\r\n", and the text read
        // would no longer be what the program wrote.
        settings.c_oflag &= ~tcflag_t(OPOST);
        ::tcsetattr(slave, TCSANOW, &settings);
        if (columns > 0) {
            winsize size = {};
            size.ws_row = 24;
            size.ws_col = static_cast<unsigned short>(columns);
            if (::ioctl(slave, TIOCSWINSZ, &size) != 0)
                throw std::runtime_error(failure("cannot set a pseudo-terminal's width"));
        }
    }
    // launch closes the parent's slave early and sets it to -1, so it isn't closed twice; the
    // number may belong to another file by then.
    ~Terminal()
    {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
};

// Reads what the program writes to its terminals until it has closed them all (the master then
// reads as an error), calling `afterRead` after each piece.
void readTerminals(const std::vector<Terminal*>& terminals, const std::function<void()>& afterRead)
{
    std::vector<Terminal*> open = terminals;
    while (!open.empty()) {
        std::vector<pollfd> polled;
        for (Terminal* terminal : open)
            polled.push_back({terminal->master, POLLIN, 0});
        // The minute applies to one wait for output, not to the whole run. A timeout returns 0 and
        // a failed call -1, and both end in the exception.
        if (::poll(polled.data(), polled.size(), 60000) <= 0)
            throw std::runtime_error("a launched program wrote nothing to its terminal for a minute");
        // Goes backwards because a closed terminal is erased from `open`: removing index 1 leaves
        // index 0 in step with `polled`, whereas going forwards would pair later entries with the
        // wrong terminal.
        for (size_t k = polled.size(); k-- > 0;) {
            if (polled[k].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(polled[k].fd, buffer, sizeof buffer);
            if (got > 0) {
                open[k]->text.append(buffer, size_t(got));
                afterRead();
            } else {
                open.erase(open.begin() + std::ptrdiff_t(k));
            }
        }
    }
}

}  // namespace

bool launchHasPosixOptions()
{
    return true;
}

std::string shownInMessages(const std::string& text)
{
    return text;
}

// The child sets up its streams, directory and rights between fork and exec. If a step fails it
// can't throw to the test, so it ends with status 126 for the change of user and 127 for the
// others or for a program that can't be started.
ToolRun launch(const Launch& request)
{
    // Everything the child needs is made before the fork.
    std::unique_ptr<Terminal> outTerminal(request.outTerminal ? new Terminal(request.terminalColumns) : nullptr);
    std::unique_ptr<Terminal> errTerminal(request.errTerminal ? new Terminal(request.terminalColumns) : nullptr);
    std::vector<std::string> words;
    const bool traced = !request.strace.empty();
    // strace gets its own options and then the program to run: the options {"-f"}, program
    // "/x/tool" and argv {"tool", "a.d88"} give "strace -f /x/tool a.d88". The given argv[0] is
    // lost when `program` is set.
    if (traced) {
        words.push_back("strace");
        words.insert(words.end(), request.strace.begin(), request.strace.end());
        words.push_back(request.program.empty() ? request.argv.at(0) : request.program);
        words.insert(words.end(), request.argv.begin() + 1, request.argv.end());
    } else {
        words = request.argv;
    }
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // Null makes the child look argv[0] up in PATH. Otherwise this exact file is started, and
    // argv[0] can be another name.
    const char* program = traced || request.program.empty() ? nullptr : request.program.c_str();

    // The environment with the requested changes, made here: the child only points at it.
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable)
        variables.emplace_back(*variable);
    // "NAME=value" replaces a variable and "NAME" alone removes it. The '=' is part of the
    // comparison, so a change to LANG leaves LANGUAGE alone.
    for (const std::string& change : request.environment) {
        const std::string name = change.substr(0, change.find('='));
        variables.erase(std::remove_if(variables.begin(), variables.end(),
                                       [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; }),
                        variables.end());
        if (change.find('=') != std::string::npos)
            variables.push_back(change);
    }
    std::vector<char*> environmentPointers;
    for (std::string& variable : variables)
        environmentPointers.push_back(variable.data());
    environmentPointers.push_back(nullptr);
    char** const environment = request.environment.empty() ? nullptr : environmentPointers.data();

    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error(failure("fork"));
    if (pid == 0) {
        // A process group of its own lets the parent signal the child with all it has started,
        // such as a program under strace, without hitting the test process.
        if (request.signalToSend != 0)
            ::setpgid(0, 0);
        // An ignored signal stays ignored across exec, so what the test process ignores would
        // reach the program unless it is reset here. The ignored list comes second and wins for a
        // signal named in both.
        if (request.defaultSignals)
            for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
                std::signal(signalNumber, SIG_DFL);
        for (const int signalNumber : request.ignoredSignals)
            std::signal(signalNumber, SIG_IGN);
        // Set before the output files are opened, so it applies to them too: with 077 a new one
        // gets mode 0600 and not 0644.
        if (request.umask >= 0)
            ::umask(mode_t(request.umask));
        const int out = outTerminal ? outTerminal->slave
                                    : ::open(request.outPath.c_str(),
                                             O_WRONLY | O_CREAT | (request.outCaptured ? O_TRUNC : 0), 0644);
        const int err = errTerminal ? errTerminal->slave : ::open(request.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The directory changes after the files are opened, so relative output paths count from
        // the test's directory. _exit leaves without flushing the stream buffers copied from the
        // parent, whose text would otherwise appear twice.
        if (out < 0 || err < 0 || ::chdir(request.workDir.c_str()) != 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(127);
        // Descriptors 1 and 2 now hold the terminals. Further copies would pass to the program,
        // and the parent sees the end only when the last one is closed.
        for (Terminal* terminal : {outTerminal.get(), errTerminal.get()}) {
            if (terminal != nullptr) {
                ::close(terminal->master);
                ::close(terminal->slave);
            }
        }
        // Both exec calls below pass on `environ`. The search in PATH uses it as well, so a
        // changed PATH already applies to finding the program.
        if (environment != nullptr)
            environ = environment;
        if (request.closeDescriptors)
            for (int fd = 3; fd < 1024; ++fd)
                ::close(fd);
        // The order is fixed: after setuid the process no longer has the right to change its
        // groups. Leaving out setgroups would keep the superuser's additional groups.
        if (request.user != 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(request.user)) != 0 || ::setuid(uid_t(request.user)) != 0))
            ::_exit(126);
        // exec returns only when it fails, so reaching the _exit below means that the program
        // didn't start.
        if (program != nullptr)
            ::execv(program, argv.data());
        else
            ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    std::vector<Terminal*> terminals;
    for (Terminal* terminal : {outTerminal.get(), errTerminal.get()}) {
        if (terminal != nullptr) {
            ::close(terminal->slave);  // the child's alone now: its end ends the reading
            terminal->slave = -1;
            terminals.push_back(terminal);
        }
    }
    // Here as well as in the child, so that the group is there before the first signal whichever runs
    // first (here it fails once the child has run its program, by when the child has made it).
    if (request.signalToSend != 0)
        ::setpgid(pid, pid);
    bool signalled = false;
    readTerminals(terminals, [&] {
        // Searches the whole text so far, not the last piece, because the awaited words can be
        // split between two reads. `signalled` keeps the signal to one, and the negative number
        // addresses the process group.
        if (!signalled && errTerminal && request.signalToSend != 0 &&
            errTerminal->text.find(request.signalOnText) != std::string::npos) {
            signalled = true;
            ::kill(-pid, request.signalToSend);
        }
    });
    int wstatus = 0;
    // Comes after the terminals are read to their end: a program that fills its terminal waits for
    // a reader, and waiting for its exit first could then last forever.
    if (::waitpid(pid, &wstatus, 0) != pid)
        throw std::runtime_error(failure("waitpid"));
    ToolRun run;
    // A program ended by a signal gets the status a shell would show: SIGINT, number 2, gives 130.
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    run.out = outTerminal ? outTerminal->text : request.outCaptured ? readText(request.outPath) : std::string();
    run.err = errTerminal ? errTerminal->text : readText(request.errPath);
    return run;
}

uint32_t systemCp932Character(const std::string& bytes)
{
    static const iconv_t converter = ::iconv_open("UTF-32LE", "CP932");
    if (converter == iconv_t(-1))
        throw std::runtime_error(failure("the C library cannot convert CP932"));
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    unsigned char out[16];
    char* outPointer = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // Exactly 4 bytes of output mean one character. Invalid or incomplete input makes iconv fail,
    // and two characters give 8 bytes; these cases return 0.
    if (::iconv(converter, &in, &inLeft, &outPointer, &outLeft) == size_t(-1) || inLeft != 0 || sizeof out - outLeft != 4)
        return 0;
    // The converter writes the lowest byte first: 42 30 00 00 becomes 0x3042 on a machine of
    // either byte order.
    return uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16 | uint32_t(out[3]) << 24;
}

namespace {

std::optional<std::string> toEucJp(iconv_t converter, const std::string& bytes)
{
    if (converter == iconv_t(-1))
        return std::nullopt;
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char out[1024];
    char* outPointer = out;
    size_t outLeft = sizeof out;
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // An empty string stands for text that can't be converted, and no value for a missing
    // converter. Output beyond 1024 bytes also fails, so this is for short texts; empty input
    // gives the empty string too.
    if (::iconv(converter, &in, &inLeft, &outPointer, &outLeft) == size_t(-1) || inLeft != 0)
        return std::string();
    return std::string(out, sizeof out - outLeft);
}

}  // namespace

std::optional<std::string> systemEucJp(const std::string& bytes)
{
    static const iconv_t converter = ::iconv_open("EUC-JP", "SHIFT_JIS");
    return toEucJp(converter, bytes);
}

std::optional<std::string> systemEucJpFromUtf8(const std::string& text)
{
    static const iconv_t converter = ::iconv_open("EUC-JP", "UTF-8");
    return toEucJp(converter, text);
}

std::string buildLocale(const std::string& dir, const std::string& name)
{
    // ja_JP.EUC-JP: the ja_JP definition in the EUC-JP character map, from the locales package.
    const size_t dot = name.find('.');
    // The part before the dot names the locale definition and the part after it the character map,
    // so a name without a dot can't be built.
    if (dot == std::string::npos)
        return "";
    fs::create_directories(dir);
    Launch localedef;
    // "ja_JP.EUC-JP" becomes "-i ja_JP -f EUC-JP" with the output in dir/ja_JP.EUC-JP. The slash
    // in that last argument makes localedef write there and not to the system's own locales.
    localedef.argv = {"localedef", "-i", name.substr(0, dot), "-f", name.substr(dot + 1), dir + "/" + name};
    localedef.workDir = dir;
    localedef.outPath = dir + "/localedef.out";
    localedef.errPath = dir + "/localedef.err";
    try {
        // A missing localedef shows as status 127 from launch, so it gives the empty string like a
        // failed build; the exceptions caught below come from launch itself.
        return launch(localedef).status == 0 ? dir : "";
    } catch (const std::runtime_error&) {
        return "";
    }
}


bool canNameFileAsBytes(const std::string& dir, const std::string& name)
{
    const std::string path = dir + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    struct stat info;
    // Creating the file isn't enough: the same bytes have to find it again as a regular file. The
    // file stays in `dir` after the check.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

HostCheck runHostPython(const std::string& script, const std::string& inputPath)
{
    // Nothing is special to the shell inside single quotes except the quote itself, so that one
    // closes the text, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    auto quoted = [](const std::string& text) {
        std::string result = "'";
        for (const char ch : text)
            result += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        return result + "'";
    };
    const int status = std::system(("python3 -c " + quoted(script) + " < " + quoted(inputPath) + " 2>&1").c_str());
    if (status == 0)
        return HostCheck::Passed;
    // The shell's status for a command it cannot find or run.
    const bool missing = WIFEXITED(status) && (WEXITSTATUS(status) == 127 || WEXITSTATUS(status) == 126);
    // A script that itself ends with 126 or 127 would be taken for a missing Python, so scripts
    // should use other statuses for a failure.
    return missing ? HostCheck::Unavailable : HostCheck::Failed;
}


bool makeFifo(const std::string& path)
{
    return ::mkfifo(path.c_str(), 0600) == 0;
}

std::string nullDevicePath()
{
    return "/dev/null";
}

FifoRescue::FifoRescue(const std::string& path)
{
    // No name, no thread: finish then finds nothing to join.
    if (path.empty())
        return;
    rescue = std::thread([this, path] {
        // Up to 100 waits of 100 ms give the reader about 10 seconds. `done` is looked at between
        // them, so finish is held up by about a tenth of a second at most.
        for (int k = 0; k < 100 && !done; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (done)
            return;
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);  // succeeds only with a reader
        if (writer >= 0) {
            // A reader was still blocked on the FIFO. Opening it for writing and closing it again
            // gives that reader end of file, so the test can go on and fail instead of hanging.
            waited = true;
            ::close(writer);
        }
    });
}


bool toolExpandsWildcards()
{
    return false;
}

#endif

// Destroying a std::thread that is still joinable ends the whole program, so the thread is joined
// here even if the test left early.
FifoRescue::~FifoRescue()
{
    finish();
}

// Can be called more than once: a joined thread is no longer joinable, and later calls just return
// the answer. `waited` is read after the join, when the thread can no longer change it.
bool FifoRescue::finish()
{
    done = true;
    if (rescue.joinable())
        rescue.join();
    return waited;
}
