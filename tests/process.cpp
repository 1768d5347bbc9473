// Process and directory helpers of the end-to-end tests, for POSIX systems and for Windows.
#include "tests/process.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string readText(const std::string& path)
{
    const fixture::Bytes bytes = fixture::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string testName()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '-')
            ch = '_';
    return name;
}

long processId()
{
#ifdef _WIN32
    return long(GetCurrentProcessId());
#else
    return long(getpid());
#endif
}

// Directory helpers for each platform (below): the entries of `dir`, each with whether it is a
// regular file; the path of entry `name` of `dir` as files are opened; removing a tree.
struct Entry {
    std::string name;
    bool regularFile;
};
std::vector<Entry> listDirectory(const std::string& dir);
std::string entryPath(const std::string& dir, const std::string& name);
void removeTree(const std::string& path);

}  // namespace

ScratchDir::ScratchDir(const std::string& workName)
{
    base = (fs::temp_directory_path() / ("d88test-" + testName() + "-" + std::to_string(processId()))).u8string();
    removeTree(base);
    dir = base + "/" + workName;
    fs::create_directories(fs::u8path(dir));
}

ScratchDir::~ScratchDir()
{
    removeTree(base);
}

std::map<std::string, fixture::Bytes> filesIn(const std::string& dir)
{
    std::map<std::string, fixture::Bytes> result;
    for (const Entry& entry : listDirectory(dir))
        if (entry.regularFile)
            result[entry.name] = fixture::readFile(entryPath(dir, entry.name));
    return result;
}

std::map<std::string, fixture::Bytes> ScratchDir::files() const
{
    return filesIn(dir);
}

std::vector<std::string> ScratchDir::entries() const
{
    std::vector<std::string> names;
    for (const Entry& entry : listDirectory(dir))
        names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

std::string toolPath()
{
    return D88EXTRACT_PATH;
}

ToolRun runToolOn(const std::string& image, const ScratchDir& workDir)
{
    return runTool({toolPath(), image}, workDir);
}

#ifdef _WIN32

namespace {

// Quotes an argument so that the C runtime's command-line parser hands it back unchanged:
// backslashes are literal except in a run that ends at a quote, where each one is doubled.
std::string quoteArgument(const std::string& arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos)
        return arg;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char ch : arg) {
        if (ch == '\\') {
            ++backslashes;
            continue;
        }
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
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            entries.emplace_back(name, found.dwFileAttributes);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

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
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        for (const auto& entry : wideEntries(path))
            removeWideTree(path + L"\\" + entry.first);
    RemoveDirectoryW(path.c_str());
}

std::vector<Entry> listDirectory(const std::string& dir)
{
    std::vector<Entry> entries;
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

// An inheritable handle, closed on destruction.
class InheritedFile {
public:
    InheritedFile(const std::string& path, DWORD access, DWORD disposition)
    {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        handle = CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot open " + path + " for the tool's streams");
    }
    ~InheritedFile() { CloseHandle(handle); }
    InheritedFile(const InheritedFile&) = delete;
    InheritedFile& operator=(const InheritedFile&) = delete;

    HANDLE handle;
};

bool runningUnderWine()
{
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

std::string textLines(const std::string& text)
{
    std::string lines;
    for (const char ch : text)
        lines += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return lines;
}

std::string directoryWriteError()
{
    return "Permission denied";
}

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

bool makeReadOnly(const std::string& path)
{
    if (!SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_READONLY))
        throw std::runtime_error("cannot make " + path + " read-only");
    return true;
}

unsigned messageCodePage()
{
    const UINT console = GetConsoleOutputCP();
    return console != 0 ? console : GetACP();
}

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

ToolRun runTool(const std::vector<std::string>& args, const ScratchDir& workDir, const std::string& stdoutPath)
{
    const std::string outPath = stdoutPath.empty() ? workDir.path() + "/../stdout" : stdoutPath;
    const std::string errPath = workDir.path() + "/../stderr";
    std::string commandLine;
    for (size_t i = 0; i < args.size(); ++i)
        commandLine += i == 0 ? quoteProgramName(args[i]) : " " + quoteArgument(args[i]);

    // Wide throughout, as a Windows shell starts a program: the tool sees the names whole.
    std::wstring wideCommandLine = wide(commandLine);
    const InheritedFile in("NUL", GENERIC_READ, OPEN_EXISTING);
    const InheritedFile out(outPath, GENERIC_WRITE, stdoutPath.empty() ? CREATE_ALWAYS : OPEN_ALWAYS);
    const InheritedFile err(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.handle;
    startup.hStdOutput = out.handle;
    startup.hStdError = err.handle;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(wide(toolPath()).c_str(), &wideCommandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                        wide(workDir.path()).c_str(), &startup, &process))
        throw std::runtime_error("cannot start " + toolPath() + ": error " + std::to_string(GetLastError()));
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    const bool gotExitCode = GetExitCodeProcess(process.hProcess, &exitCode) != 0;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!gotExitCode)
        throw std::runtime_error("cannot get the tool's exit status");

    ToolRun run;
    run.status = int(exitCode);
    run.out = stdoutPath.empty() ? readText(outPath) : std::string();
    run.err = readText(errPath);
    return run;
}

#else

namespace {

std::vector<Entry> listDirectory(const std::string& dir)
{
    std::vector<Entry> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        entries.push_back({entry.path().filename().string(), entry.is_regular_file()});
    return entries;
}

std::string entryPath(const std::string& dir, const std::string& name)
{
    return dir + "/" + name;
}

void removeTree(const std::string& path)
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

}  // namespace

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
    return ::access(path.c_str(), W_OK) != 0;
}

HeldOpen::HeldOpen(const std::string&) {}

HeldOpen::~HeldOpen() = default;

ToolRun runTool(const std::vector<std::string>& args, const ScratchDir& workDir, const std::string& stdoutPath)
{
    const std::string outPath = stdoutPath.empty() ? workDir.path() + "/../stdout" : stdoutPath;
    const std::string errPath = workDir.path() + "/../stderr";
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const std::string tool = toolPath();

    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | (stdoutPath.empty() ? O_TRUNC : 0), 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(workDir.path().c_str()) != 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) != pid)
        throw std::runtime_error("waitpid failed");
    ToolRun run;
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    run.out = stdoutPath.empty() ? readText(outPath) : std::string();
    run.err = readText(errPath);
    return run;
}

#endif
