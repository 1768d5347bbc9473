// The built tool under strace's fault injection, in a directory that holds old versions of all eleven
// files: every file-system call of a normal run fails in turn, and the output directory is made
// hostile (a full file system, symbolic and read-only names, a directory in the way, signals).
// Whatever happens, each output file holds its whole old or its whole new content, no temporary is
// left behind (unless the process was killed outright or its removal was what failed), nothing is
// written outside the directory, and a run whose outcome the fault changed says so: status 1 and a
// message naming the file, the image or standard output.
//
// Linux only: needs strace and ptrace, and a statically linked tool (a dynamic one's loader and
// sanitizer runtimes make file-system calls of their own, which are not the tool's to handle).
#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/archive_builder.h"
#include "tests/d88_builder.h"
#include "tests/process.h"
#include "tests/tool_invariants.h"
#include "report/messages.h"

using fixture::Bytes;
namespace fs = std::filesystem;

namespace {

// The system calls through which the tool reaches files, under every name a C library may use;
// `?` lets strace pass over those this architecture lacks.
const char kTracedCalls[] =
    "?open,?openat,?read,?pread64,?lseek,?write,?close,?rename,?renameat,?renameat2,?unlink,?unlinkat,"
    "?stat,?lstat,?fstat,?newfstatat,?statx,?access,?faccessat,?faccessat2";

constexpr mode_t kUmask = 022;
constexpr mode_t kOldMode = 0640;     // the old files': a replaced file must not keep it
constexpr uid_t kOtherUser = 65534;  // nobody, for the rows that root must not run as itself

// ---- Running programs ---------------------------------------------------------------------------

using Outcome = ToolRun;

// How the fault test runs a program: with a known umask, the terminating signals at their defaults
// and nothing but the standard streams open; standard output is captured unless it is a device.
Launch launchOf(std::vector<std::string> argv, const std::string& workDir, const std::string& outPath,
                const std::string& errPath)
{
    Launch launch;
    launch.argv = std::move(argv);
    launch.workDir = workDir;
    launch.outPath = outPath;
    launch.outCaptured = outPath.rfind("/dev/", 0) != 0;
    launch.errPath = errPath;
    launch.umask = int(kUmask);
    launch.defaultSignals = true;
    launch.closeDescriptors = true;
    return launch;
}

// Why the tool cannot be run under strace here, or "" when it can.
std::string straceUnavailable(const std::string& scratch)
{
    // A dynamically linked tool has a program interpreter (the loader).
    const Bytes elf = fixture::readFile(toolPath());
    Elf64_Ehdr header;
    if (elf.size() < sizeof header)
        return "the tool is not an ELF file";
    std::memcpy(&header, elf.data(), sizeof header);
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr program;
        const size_t at = size_t(header.e_phoff) + size_t(i) * header.e_phentsize;
        if (at + sizeof program > elf.size())
            break;
        std::memcpy(&program, elf.data() + at, sizeof program);
        if (program.p_type == PT_INTERP)
            return "the tool is linked dynamically (a sanitizer build, or -DD88_STATIC_TOOL=OFF): the loader's "
                   "file-system calls would be among the faults";
    }
    Launch probe = launchOf({toolPath(), "--version"}, scratch, scratch + "/../probe-out", scratch + "/../probe-err");
    probe.strace = {"-f", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e", "inject=write:error=EIO:when=1000"};
    const Outcome outcome = launch(probe);
    if (outcome.status == 127 && outcome.err.empty())
        return "strace is not installed";
    if (outcome.status != 0 || outcome.out.rfind("d88extract ", 0) != 0)
        return "strace cannot run the tool here (is ptrace permitted?): status " + std::to_string(outcome.status) +
               ", " + outcome.err;
    return "";
}

// ---- Directory states ---------------------------------------------------------------------------

struct Entry {
    char type = '?';       // 'f' regular file, 'd' directory, 'l' symbolic link, '?' anything else
    std::string content;   // a file's bytes, a directory's sorted listing, a link's target
    mode_t mode = 0;       // a file's permission bits
    bool operator==(const Entry& other) const
    {
        return type == other.type && content == other.content && mode == other.mode;
    }
};

std::string describe(const Entry& entry)
{
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(entry.mode));
    const std::string text = entry.content.size() > 40 ? entry.content.substr(0, 40) + "..." : entry.content;
    return std::string(1, entry.type) + " mode " + mode + " " + std::to_string(entry.content.size()) + " bytes: " +
           testing::PrintToString(text);
}

std::map<std::string, Entry> snapshot(const std::string& dir)
{
    std::map<std::string, Entry> entries;
    for (const fs::directory_entry& item : fs::directory_iterator(dir)) {
        const std::string path = item.path().string();
        struct stat info;
        if (lstat(path.c_str(), &info) != 0)
            continue;
        Entry entry;
        if (S_ISREG(info.st_mode)) {
            entry.type = 'f';
            entry.content = readText(path);
            entry.mode = info.st_mode & 07777;
        } else if (S_ISDIR(info.st_mode)) {
            entry.type = 'd';
            std::set<std::string> names;
            for (const fs::directory_entry& inner : fs::directory_iterator(path))
                names.insert(inner.path().filename().string());
            for (const std::string& name : names)
                entry.content += name + "\n";
        } else if (S_ISLNK(info.st_mode)) {
            entry.type = 'l';
            entry.content = fs::read_symlink(path).string();
        }
        entries[item.path().filename().string()] = entry;
    }
    return entries;
}

void clearDirectory(const std::string& dir)
{
    for (const fs::directory_entry& item : fs::directory_iterator(dir))
        fs::remove_all(item.path());
}

// A left-over temporary of `name`: NAME.d88extract-PID.tmp or NAME.d88extract-PID-N.tmp.
bool isTemporaryOf(const std::string& entry, const std::string& name)
{
    const std::string prefix = name + ".d88extract-";
    if (entry.compare(0, prefix.size(), prefix) != 0 || entry.size() < prefix.size() + 5 ||
        entry.compare(entry.size() - 4, 4, ".tmp") != 0)
        return false;
    const std::string middle = entry.substr(prefix.size(), entry.size() - prefix.size() - 4);
    return !middle.empty() && middle.find_first_not_of("0123456789-") == std::string::npos &&
           std::isdigit(static_cast<unsigned char>(middle[0])) != 0;
}

// ---- The setting every row starts from ----------------------------------------------------------

std::vector<std::string> catalogueNames()
{
    std::vector<std::string> names;
    for (const CatalogueFile& file : programFiles())
        names.push_back(file.name);
    for (const CatalogueFile& file : dataFiles())
        names.push_back(file.name);
    return names;
}

// Distinct for every file, and of another length than its new content.
std::string oldContent(const std::string& name, size_t index)
{
    std::string text;
    while (text.size() < 100 + 37 * index)
        text += "old " + name + " ";
    return text;
}

struct Setting {
    ScratchDir dir;
    std::string image;         // absolute path, as the tool is given it
    std::string canonicalImage;
    std::string stdoutPath;
    std::string normalOut;     // standard output of an undisturbed run
    std::map<std::string, std::string> newContent;
    std::vector<std::string> names = catalogueNames();

    Setting()
    {
        image = dir.aside("image.d88");
        fixture::writeFile(image, fixture::Image{}.add(fixture::programDisk(1)).add(fixture::dataDisk(2)).bytes());
        canonicalImage = fs::canonical(image).string();
        stdoutPath = dir.aside("stdout");
        const Outcome clean = launch(launchOf({toolPath(), image}, dir.path(), stdoutPath, dir.aside("stderr")));
        EXPECT_EQ(clean.status, 0);
        EXPECT_EQ(clean.err, "");
        normalOut = clean.out;
        for (const auto& entry : snapshot(dir.path()))
            newContent[entry.first] = entry.second.content;
        EXPECT_EQ(newContent.size(), names.size());
    }

    // The work directory with the old files in it and nothing else.
    void reset() const
    {
        chmod(dir.path().c_str(), 0755);
        clearDirectory(dir.path());
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string path = dir.file(names[i]);
            const std::string text = oldContent(names[i], i);
            fixture::writeFile(path, Bytes(text.begin(), text.end()));
            chmod(path.c_str(), kOldMode);
        }
    }

    Entry newFile(const std::string& name) const { return {'f', newContent.at(name), 0666 & ~kUmask}; }
};

// ---- Rows ---------------------------------------------------------------------------------------

struct Row {
    std::string name;
    std::vector<std::string> inject;           // strace -e inject=... expressions; none: run without strace
    std::function<void(const Setting&)> prepare;  // after reset(), before the run
    std::string stdoutPath;                    // a device for standard output, or "" to capture it
    bool asOtherUser = false;                  // when run by root: as kOtherUser (permissions then count)
    int tmpfsFreePages = -1;                   // >= 0: the directory is a tmpfs with this many free pages
    // What must come of it. Every entry of the directory is as before the run, except `replaced`
    // files, which hold their new content (and a new file's mode), and `leftoverOf`'s temporary.
    int status = 0;
    std::string out;
    std::string err;
    std::set<std::string> replaced;
    std::string leftoverOf;
    bool outIsPrefix = false;  // standard output must be a prefix of `out`, and `replaced` the files it announces
};

Row named(const std::string& name)
{
    Row row;
    row.name = name;
    return row;
}

std::set<std::string> announcedFiles(const std::string& out)
{
    std::set<std::string> names;
    const std::string prefix = "cutting ... ";
    for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at + 1)) {
        const size_t end = out.find('\n', at);
        names.insert(out.substr(at + prefix.size(), end - at - prefix.size()));
    }
    return names;
}

// The shell that runs a command in a private tmpfs holding the directory's entries and `keep` free
// pages, then copies what the command left back into the directory.
const char kTmpfsScript[] = R"sh(
mnt=$1 work=$2 keep=$3; shift 3
mount -t tmpfs -o size=1m,mode=0755 d88test "$mnt" || { echo "cannot mount a tmpfs" >&2; exit 77; }
cp -a "$work"/. "$mnt"/ || exit 78
free=$(stat -f -c %a "$mnt") size=$(stat -f -c %S "$mnt")
head -c $(( (free - keep) * size )) /dev/zero > "$mnt/.filler" 2>/dev/null
[ "$(stat -f -c %a "$mnt")" -eq "$keep" ] || { echo "cannot fill the tmpfs" >&2; exit 78; }
cd "$mnt" && "$@"
status=$?
rm -f "$mnt/.filler" && find "$work" -mindepth 1 -delete && cp -a "$mnt"/. "$work"/ || exit 78
exit $status
)sh";

// Runs a row and checks it; returns a reason when it had to be skipped.
std::string runRow(const Setting& setting, const Row& row)
{
    const ScratchDir& dir = setting.dir;
    setting.reset();
    if (row.prepare)
        row.prepare(setting);
    const bool root = isSuperuser();
    if (row.tmpfsFreePages >= 0 && !root)
        return "mounting a tmpfs needs root";
    std::string tool = toolPath();
    std::string image = setting.image;
    std::optional<SharedCopies> shared;
    if (row.asOtherUser && root) {
        // The other user owns the directory and its files, and runs copies of the tool and the
        // image that it may reach wherever the checkout lies (a private directory, say).
        bool owned = chown(dir.path().c_str(), kOtherUser, kOtherUser) == 0 &&
                     chmod(dir.aside("").c_str(), 0755) == 0 && chmod(setting.image.c_str(), 0644) == 0;
        for (const auto& entry : snapshot(dir.path()))
            owned = owned && lchown(dir.file(entry.first).c_str(), kOtherUser, kOtherUser) == 0;
        EXPECT_TRUE(owned) << "cannot hand the directory to user " << kOtherUser;
        shared.emplace();
        tool = shared->add(toolPath());
        image = shared->add(setting.image);
        Launch probe = launchOf({tool, "--list", image}, dir.path(), dir.aside("probe-out"), dir.aside("probe-err"));
        probe.user = kOtherUser;
        const Outcome reached = launch(probe);
        if (reached.status != 0)
            return "user " + std::to_string(kOtherUser) + " cannot run the tool on the image from " + tool +
                   " (a copy below /tmp): status " + std::to_string(reached.status) + ", " + reached.err;
    }
    const std::map<std::string, Entry> before = snapshot(dir.path());
    auto outside = snapshot(dir.aside(""));
    for (const char* name : {"stdout", "stderr", "trace", "work"})
        outside.erase(name);

    Launch run = launchOf({tool, image}, dir.path(), row.stdoutPath.empty() ? setting.stdoutPath : row.stdoutPath,
                          dir.aside("stderr"));
    run.user = row.asOtherUser && root ? kOtherUser : 0;
    const std::string trace = dir.aside("trace");
    std::remove(trace.c_str());
    if (row.tmpfsFreePages >= 0) {
        fs::create_directories(dir.aside("mnt"));
        run.argv = {"unshare", "-m", "sh", "-c", kTmpfsScript, "sh", dir.aside("mnt"), dir.path(),
                    std::to_string(row.tmpfsFreePages), tool, image};
        run.workDir = dir.aside("");
    }
    if (!row.inject.empty()) {
        run.strace = {"-f", "-qq", "-o", trace, "-e", std::string("trace=") + kTracedCalls};
        for (const std::string& expression : row.inject) {
            run.strace.push_back("-e");
            run.strace.push_back("inject=" + expression);
        }
    }

    const Outcome outcome = launch(run);
    if (row.tmpfsFreePages >= 0) {
        fs::remove(dir.aside("mnt"));
        if (outcome.status == 77 && outcome.err.rfind("cannot mount", 0) == 0)
            return "cannot mount a tmpfs here: " + outcome.err;
        if (outcome.status == 127 && outcome.err.empty())
            return "unshare (util-linux) cannot be run";
    }

    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.err, row.err);
    std::map<std::string, Entry> expected = before;
    if (row.outIsPrefix) {
        EXPECT_EQ(row.out.compare(0, outcome.out.size(), outcome.out), 0)
            << "standard output is not a prefix of an undisturbed run's: " << outcome.out;
        EXPECT_TRUE(outcome.out.empty() || outcome.out.back() == '\n');
        for (const std::string& name : announcedFiles(outcome.out))
            expected[name] = setting.newFile(name);
    } else {
        EXPECT_EQ(outcome.out, row.out);
    }
    for (const std::string& name : row.replaced)
        expected[name] = setting.newFile(name);

    std::map<std::string, Entry> after = snapshot(dir.path());
    if (!row.leftoverOf.empty()) {
        int leftovers = 0;
        for (auto it = after.begin(); it != after.end();)
            it = isTemporaryOf(it->first, row.leftoverOf) ? (++leftovers, after.erase(it)) : std::next(it);
        EXPECT_EQ(leftovers, 1) << "a temporary of " << row.leftoverOf << " should be left";
    }
    for (const auto& entry : expected) {
        const auto found = after.find(entry.first);
        if (found == after.end())
            ADD_FAILURE() << entry.first << " is gone; expected " << describe(entry.second);
        else if (!(found->second == entry.second))
            ADD_FAILURE() << entry.first << " is " << describe(found->second) << "; expected "
                          << describe(entry.second)
                          << (entry.second.content == before.at(entry.first).content ? " (old)" : " (new)");
    }
    for (const auto& entry : after)
        if (expected.count(entry.first) == 0)
            ADD_FAILURE() << "stray entry " << entry.first << ": " << describe(entry.second);

    // Nothing outside the directory changed: the image, the files and directories beside it.
    auto outsideAfter = snapshot(dir.aside(""));
    for (const char* name : {"stdout", "stderr", "trace", "work"})
        outsideAfter.erase(name);
    EXPECT_TRUE(outsideAfter == outside) << "something outside the output directory changed";
    // ... and the tool named no path outside it for anything it created, renamed or removed.
    if (!row.inject.empty()) {
        const std::string log = readText(trace);
        size_t start = 0;
        while (start < log.size()) {
            size_t end = log.find('\n', start);
            if (end == std::string::npos)
                end = log.size();
            const std::string line = log.substr(start, end - start);
            start = end + 1;
            const bool creates = line.find("O_CREAT") != std::string::npos || line.find(" rename") != std::string::npos ||
                                 line.find(" unlink") != std::string::npos;
            if (!creates)
                continue;
            for (size_t quote = line.find('"'); quote != std::string::npos;) {
                const size_t close = line.find('"', quote + 1);
                const std::string path = line.substr(quote + 1, close - quote - 1);
                EXPECT_EQ(path.find('/'), std::string::npos) << "a path outside the directory: " << line;
                quote = line.find('"', close + 1);
            }
        }
    }
    return "";
}

// ---- The sweep: each file-system call of a normal run, failing in turn --------------------------

struct Call {
    std::string name;     // the system call
    int ordinal = 0;      // its invocation number among calls of that name
    char subject = '?';   // 'i' the image, 'f' an output file, 'o' standard output
    std::string file;     // the output file's name
};

// What a traced call was about: the path it names, or the file its descriptor is open on.
Call classify(const std::string& line, const Setting& setting)
{
    Call call;
    const size_t nameStart = line.find_first_not_of(' ', line.find(' '));
    const size_t open = line.find('(', nameStart);
    call.name = line.substr(nameStart, open - nameStart);
    const std::string args = line.substr(open + 1);
    const std::set<std::string> pathCalls = {"open", "openat", "stat", "lstat", "newfstatat", "statx", "access",
                                             "faccessat", "faccessat2", "rename", "renameat", "renameat2",
                                             "unlink", "unlinkat"};
    std::string path;
    if (pathCalls.count(call.name) != 0) {
        // The last quoted path before the flags: the target of a rename, the name otherwise.
        const bool isRename = call.name.rfind("rename", 0) == 0;
        size_t quote = args.find('"');
        for (int k = 0; quote != std::string::npos; ++k) {
            const size_t close = args.find('"', quote + 1);
            path = args.substr(quote + 1, close - quote - 1);
            if (!isRename || k == 1)
                break;
            quote = args.find('"', close + 1);
        }
    }
    if (path.empty()) {  // a descriptor: strace -y shows the file after it, in angle brackets
        const size_t lt = args.find('<');
        const size_t gt = args.find(">", lt);
        if (lt != std::string::npos && gt != std::string::npos && args.find_first_not_of("0123456789") == lt)
            path = args.substr(lt + 1, gt - lt - 1);
    }
    const size_t marker = path.find(".d88extract-");
    if (path == setting.image || path == setting.canonicalImage) {
        call.subject = 'i';
    } else if (path == setting.stdoutPath || path == fs::weakly_canonical(setting.stdoutPath).string()) {
        call.subject = 'o';
    } else {
        const std::string name = fs::path(marker == std::string::npos ? path : path.substr(0, marker)).filename();
        for (const std::string& known : setting.names)
            if (known == name) {
                call.subject = 'f';
                call.file = name;
            }
    }
    return call;
}

std::vector<Call> callsOfANormalRun(const Setting& setting)
{
    setting.reset();
    const std::string trace = setting.dir.aside("trace");
    Launch traced = launchOf({toolPath(), setting.image}, setting.dir.path(), setting.stdoutPath,
                             setting.dir.aside("stderr"));
    traced.strace = {"-f", "-qq", "-y", "-o", trace, "-e", std::string("trace=") + kTracedCalls};
    const Outcome outcome = launch(traced);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    std::vector<Call> calls;
    std::map<std::string, int> seen;
    const std::string log = readText(trace);
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(start, end - start);
        start = end + 1;
        const size_t text = line.find_first_not_of(' ', line.find(' '));  // after the process ID
        if (text == std::string::npos || line.compare(text, 3, "---") == 0 || line.compare(text, 3, "+++") == 0)
            continue;
        Call call = classify(line, setting);
        call.ordinal = ++seen[call.name];
        EXPECT_NE(call.subject, '?') << "a call that is about none of the tool's files: " << line;
        calls.push_back(call);
    }
    return calls;
}

// The kind of a call, under whichever name the C library makes it.
std::string callGroup(const std::string& name)
{
    if (name == "pread64" || name == "lseek")
        return "read";
    if (name.rfind("open", 0) == 0 || name.rfind("rename", 0) == 0 || name.rfind("unlink", 0) == 0)
        return name.substr(0, name.find("at") == std::string::npos ? name.size() : name.find("at"));
    if (name.find("stat") != std::string::npos)
        return "stat";
    if (name.find("access") != std::string::npos)
        return "access";
    return name;
}

struct Fault {
    int error;
    const char* symbol;
};

// The errors that make sense for each call and subject; EEXIST on creating a temporary and EINTR on
// writing one are not failures: the tool takes another name, or writes again.
std::vector<Fault> faultsFor(const Call& call)
{
    const std::string& n = call.name;
    const bool output = call.subject == 'f';
    std::vector<Fault> faults;
    if (n == "open" || n == "openat") {
        faults = {{EACCES, "EACCES"}, {EIO, "EIO"}};
        if (output)
            faults.insert(faults.end(), {{ENOSPC, "ENOSPC"}, {EEXIST, "EEXIST"}});
    } else if (n == "read" || n == "pread64" || n == "lseek") {
        faults = {{EIO, "EIO"}};
    } else if (n == "write") {
        faults = {{EIO, "EIO"}, {ENOSPC, "ENOSPC"}};
        if (output)
            faults.push_back({EINTR, "EINTR"});
    } else if (n == "close") {
        faults = {{EIO, "EIO"}};
        if (output)
            faults.push_back({ENOSPC, "ENOSPC"});
    } else if (n.rfind("rename", 0) == 0) {
        faults = {{EACCES, "EACCES"}, {EIO, "EIO"}, {ENOSPC, "ENOSPC"}};
    } else if (n.find("access") != std::string::npos) {
        faults = {{EACCES, "EACCES"}, {EIO, "EIO"}, {EROFS, "EROFS"}};
    } else {  // the stat family
        faults = {{EIO, "EIO"}};
        if (output)
            faults.push_back({EACCES, "EACCES"});
    }
    return faults;
}

// What a fault must come to: derived from what the call was about, never from the tool's code.
Row sweepRow(const Setting& setting, const Call& call, const Fault& fault)
{
    Row row;
    row.name = call.name + " #" + std::to_string(call.ordinal) + " (" +
               (call.subject == 'i' ? "the image" : call.subject == 'o' ? "standard output" : call.file) +
               ") fails with " + fault.symbol;
    row.inject = {call.name + ":error=" + fault.symbol + ":when=" + std::to_string(call.ordinal)};
    const std::string reason = std::strerror(fault.error);
    const std::set<std::string> all(setting.names.begin(), setting.names.end());
    row.out = setting.normalOut;
    row.replaced = all;
    if (call.subject == 'f') {
        if ((fault.error == EEXIST && call.name.find("open") != std::string::npos) || fault.error == EINTR)
            return row;  // taken in its stride
        row.status = 1;
        row.err = call.file + ": cannot write: " + reason + "\n";
        row.replaced.erase(call.file);
    } else if (call.subject == 'o') {
        row.status = 1;
        row.out = "";
        row.err = "d88extract: standard output: " + reason + "\n";
    } else if (call.name == "close") {
        // The image is closed as the process exits: its outcome is settled by then.
    } else if (call.name.find("open") != std::string::npos || call.name.find("stat") != std::string::npos) {
        row.status = 1;
        row.out = "";
        row.err = kOpenFailedMessage;
        row.replaced.clear();
    } else {
        // A read or seek of the image ends the walk where it happened: the files announced before it
        // are new, the rest keep their old content.
        row.status = 1;
        row.err = setting.image + ": cannot read: " + reason + "\n";
        row.replaced.clear();
        row.outIsPrefix = true;
    }
    return row;
}

}  // namespace

const std::set<std::string> kCallGroups = {"open", "stat", "access", "read", "write", "close", "rename", "unlink"};

// One instance per kind of call, so that CTest runs them side by side: "unlink" fails each output
// file's write and then the removal of its temporary.
class EveryCall : public testing::TestWithParam<std::string> {};

TEST_P(EveryCall, FailingInTurn)
{
    const std::string& group = GetParam();
    Setting setting;
    const std::string why = straceUnavailable(setting.dir.path());
    if (!why.empty())
        GTEST_SKIP() << why;

    const std::vector<Call> calls = callsOfANormalRun(setting);
    std::set<std::string> files;
    for (const Call& call : calls) {
        files.insert(call.file);
        EXPECT_EQ(kCallGroups.count(callGroup(call.name)), 1u) << "no instance fails " << call.name;
    }
    EXPECT_EQ(files.size(), setting.names.size() + 1) << "every output file, and \"\" for the image and standard output";

    std::vector<Row> rows;
    for (const Call& call : calls) {
        if (group == "unlink" && call.name == "write" && call.subject == 'f') {
            Row row = sweepRow(setting, call, {ENOSPC, "ENOSPC"});
            row.name += ", and so does removing its temporary: it stays, and nothing else changes";
            row.inject.push_back("unlink,unlinkat:error=EACCES");
            row.leftoverOf = call.file;
            rows.push_back(row);
        } else if (callGroup(call.name) == group) {
            for (const Fault& fault : faultsFor(call))
                rows.push_back(sweepRow(setting, call, fault));
        }
    }
    EXPECT_FALSE(rows.empty()) << "a normal run makes no " << group << " call";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        runRow(setting, row);
    }
}

INSTANTIATE_TEST_SUITE_P(FaultInjection, EveryCall, testing::ValuesIn(kCallGroups),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(FaultInjection, HostileOutputDirectoriesAndSignals)
{
    Setting setting;
    const std::string why = straceUnavailable(setting.dir.path());
    const std::set<std::string> all(setting.names.begin(), setting.names.end());
    const auto allBut = [&](std::initializer_list<std::string> kept) {
        std::set<std::string> names = all;
        for (const std::string& name : kept)
            names.erase(name);
        return names;
    };
    const auto writeText = [](const std::string& path, const std::string& text) {
        fixture::writeFile(path, Bytes(text.begin(), text.end()));
    };
    const std::string& out = setting.normalOut;
    const std::string programOut = out.substr(0, out.find("Data Disk"));
    std::string noRoom;
    for (const std::string& name : setting.names)
        noRoom += name + ": cannot write: No space left on device\n";

    std::vector<Row> rows;
    {
        Row row = named("a symbolic link at OP to a file inside the directory: the link is replaced, its target kept");
        row.prepare = [&](const Setting& s) {
            writeText(s.dir.file("target"), "the link's target\n");
            fs::remove(s.dir.file("OP"));
            fs::create_symlink("target", s.dir.file("OP"));
        };
        row.out = out;
        row.replaced = all;
        rows.push_back(row);
    }
    {
        Row row = named("a symbolic link at VOICE to a file outside the directory");
        row.prepare = [&](const Setting& s) {
            writeText(s.dir.aside("outside-target"), "outside the directory\n");
            fs::remove(s.dir.file("VOICE"));
            fs::create_symlink("../outside-target", s.dir.file("VOICE"));
        };
        row.out = out;
        row.replaced = all;
        rows.push_back(row);
    }
    {
        Row row = named("a dangling symbolic link at MUS100P: its target is not created");
        row.prepare = [&](const Setting& s) {
            fs::remove(s.dir.file("MUS100P"));
            fs::create_symlink("no-such-file", s.dir.file("MUS100P"));
        };
        row.out = out;
        row.replaced = all;
        rows.push_back(row);
    }
    {
        Row row = named("a symbolic link at MUS202F to a directory outside: nothing is written into it");
        row.prepare = [&](const Setting& s) {
            fs::create_directories(s.dir.aside("outside-dir"));
            writeText(s.dir.aside("outside-dir/MUS202F"), "inside a directory outside\n");
            fs::remove(s.dir.file("MUS202F"));
            fs::create_symlink("../outside-dir", s.dir.file("MUS202F"));
        };
        row.out = out;
        row.replaced = all;
        rows.push_back(row);
    }
    {
        Row row = named("a directory at VOICE is kept and reported");
        row.prepare = [&](const Setting& s) {
            fs::remove(s.dir.file("VOICE"));
            fs::create_directory(s.dir.file("VOICE"));
            writeText(s.dir.file("VOICE/inside"), "kept\n");
        };
        row.status = 1;
        row.out = out;
        row.err = "VOICE: cannot write: Is a directory\n";
        row.replaced = allBut({"VOICE"});
        rows.push_back(row);
    }
    {
        Row row = named("a read-only MUS101F is kept and reported (run as a user without root's rights)");
        row.prepare = [&](const Setting& s) { chmod(s.dir.file("MUS101F").c_str(), 0444); };
        row.asOtherUser = true;
        row.status = 1;
        row.out = out;
        row.err = "MUS101F: cannot write: Permission denied\n";
        row.replaced = allBut({"MUS101F"});
        rows.push_back(row);
    }
    {
        Row row = named("a directory the user may not write to: every file is reported, every old file stays");
        row.prepare = [&](const Setting& s) { chmod(s.dir.path().c_str(), 0555); };
        row.asOtherUser = true;
        row.status = 1;
        row.out = out;
        for (const std::string& name : setting.names)
            row.err += name + ": cannot write: Permission denied\n";
        rows.push_back(row);
    }
    {
        Row row = named("standard output is /dev/full");
        row.stdoutPath = "/dev/full";
        row.status = 1;
        row.err = "d88extract: standard output: No space left on device\n";
        row.replaced = all;
        rows.push_back(row);
    }
    {
        Row row = named("a full file system: nothing can be written, every old file stays");
        row.tmpfsFreePages = 0;
        row.status = 1;
        row.out = out;
        row.err = noRoom;
        rows.push_back(row);
    }
    {
        // Each old file takes one page, which its replacement frees; with 4 KB pages only OP's
        // 8 KB do not fit, and its first page is written before the second fails.
        Row row = named("a file system with one free page: a file larger than a page (OP) fails part-way, the "
                        "others fit");
        row.tmpfsFreePages = 1;
        row.out = out;
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        for (const std::string& name : setting.names) {
            if (setting.newContent.at(name).size() <= page) {
                row.replaced.insert(name);
            } else {
                row.status = 1;
                row.err += name + ": cannot write: No space left on device\n";
            }
        }
        rows.push_back(row);
    }
    for (const auto& signal : {std::make_pair(SIGTERM, "SIGTERM"), std::make_pair(SIGINT, "SIGINT"),
                               std::make_pair(SIGHUP, "SIGHUP")}) {
        Row row = named(std::string(signal.second) + " at the first output write: its temporary is removed");
        row.inject = {std::string("write:signal=") + signal.second + ":when=1"};
        row.status = 128 + signal.first;
        rows.push_back(row);
    }
    {
        Row row = named("SIGKILL at the first output write: a temporary may stay, the old file is whole");
        row.inject = {"write:signal=SIGKILL:when=1"};
        row.status = 128 + SIGKILL;
        row.leftoverOf = "OP";
        rows.push_back(row);
    }
    {
        Row row = named("SIGTERM at the third rename: the third file is in place, nothing is left over");
        row.inject = {"rename,renameat,renameat2:signal=SIGTERM:when=3"};
        row.status = 128 + SIGTERM;
        row.replaced = {"OP", "VOICE", "MUS100P"};
        rows.push_back(row);
    }
    // The exclusive create of a temporary, held a while (delay_exit) with an interrupt sent as it
    // began: the signal arrives the moment the create returns, before anything else the tool does.
    const std::vector<Call> normalCalls = why.empty() ? callsOfANormalRun(setting) : std::vector<Call>();
    for (const auto& held : {std::make_tuple(SIGINT, "SIGINT", "OP"), std::make_tuple(SIGTERM, "SIGTERM", "MUS100P")}) {
        const std::string file = std::get<2>(held);
        Row row = named(std::string(std::get<1>(held)) + " while the create of " + file +
                        "'s temporary is held: no temporary is left, the old file is whole");
        for (const Call& call : normalCalls)
            if (row.inject.empty() && call.subject == 'f' && call.file == file && callGroup(call.name) == "open")
                row.inject = {call.name + ":delay_exit=200000:signal=" + std::get<1>(held) +
                              ":when=" + std::to_string(call.ordinal)};
        if (row.inject.empty())
            row.inject = {"openat:signal=SIGINT"};  // skipped: strace cannot run
        row.status = 128 + std::get<0>(held);
        for (const std::string& name : setting.names) {
            if (name == file)
                break;
            row.replaced.insert(name);
        }
        rows.push_back(row);
    }
    {
        Row row = named("a write that writes nothing is a full disk");
        row.inject = {"write:retval=0:when=1"};
        row.status = 1;
        row.out = out;
        row.err = "OP: cannot write: No space left on device\n";
        row.replaced = allBut({"OP"});
        rows.push_back(row);
    }
    {
        Row row = named("every read and seek of the image fails: nothing is written");
        row.inject = {"read,pread64,lseek:error=EIO"};
        row.status = 1;
        row.err = setting.image + ": cannot read: Input/output error\n";
        rows.push_back(row);
    }
    {
        // The reads after the program disk's last file: found in a normal run's trace, counted from
        // the last rename before the data disk's header is read.
        Row row = named("reads of the image fail once the program disk's files are written: those stay, the data "
                "disk's files keep their old content");
        std::map<std::string, int> reads, readsBeforeData;
        for (const Call& call : normalCalls) {
            if (callGroup(call.name) == "read")
                reads[call.name] = call.ordinal;
            if (call.name.rfind("rename", 0) == 0 && call.file == "MUS104F")
                readsBeforeData = reads;
        }
        for (const auto& entry : reads)
            row.inject.push_back(entry.first + ":error=EIO:when=" + std::to_string(readsBeforeData[entry.first] + 1) +
                                 "+");
        if (row.inject.empty())
            row.inject = {"read:error=EIO"};  // skipped: strace cannot run
        row.status = 1;
        row.out = programOut;
        row.err = setting.image + ": cannot read: Input/output error\n";
        row.replaced = allBut({"VOICE2", "MUS201F", "MUS202F"});
        rows.push_back(row);
    }

    std::vector<std::string> skipped;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.inject.empty() && !why.empty()) {
            skipped.push_back(row.name + ": " + why);
            continue;
        }
        const std::string skip = runRow(setting, row);
        if (!skip.empty())
            skipped.push_back(row.name + ": " + skip);
    }
    for (const std::string& line : skipped)
        std::printf("[ SKIPPED  ] %s\n", line.c_str());
}

// An archive whose reads fail, at each read in turn: the first (the scan of its first bytes as an
// image) or any of libarchive's. Whichever it is, the run fails and says so naming the archive, and
// every file it wrote is whole.
TEST(FaultInjection, ArchiveReadsFailingInTurn)
{
    ScratchDir dir;
    const std::string why = straceUnavailable(dir.path());
    if (!why.empty())
        GTEST_SKIP() << why;
    const std::string zip = dir.aside("game.zip");
    // Large members, so that libarchive reads each in several pieces.
    fixture::writeFile(zip, fixture::zipArchive({fixture::ZipMember("a.d88", fixture::Image{}.add(fixture::programDisk(1)).bytes()),
                                                 fixture::ZipMember("b.d88", fixture::Image{}.add(fixture::dataDisk(2)).bytes())}));
    const std::string out = dir.aside("out");
    const std::string err = dir.aside("err");
    const std::string trace = dir.aside("trace");

    // A normal run: its files, and how many times it reads the archive.
    Launch normal = launchOf({toolPath(), zip}, dir.path(), out, err);
    normal.strace = {"-f", "-qq", "-y", "-o", trace, "-e", "trace=read,pread64"};
    const Outcome normalOutcome = launch(normal);
    ASSERT_EQ(normalOutcome.status, 0);
    const std::map<std::string, Bytes> files = dir.files();
    ASSERT_EQ(files.size(), 11u);
    // Which of the run's reads (counted as strace counts them, all files together) are of the archive.
    std::vector<int> archiveReads;
    const std::string traced = readText(trace);
    int ordinal = 0;
    for (size_t at = 0; at < traced.size();) {
        size_t end = traced.find('\n', at);
        if (end == std::string::npos)
            end = traced.size();
        const std::string line = traced.substr(at, end - at);
        if (line.find("read(") != std::string::npos || line.find("pread64(") != std::string::npos) {
            ++ordinal;
            if (line.find("<" + zip + ">") != std::string::npos)
                archiveReads.push_back(ordinal);
        }
        at = end + 1;
    }
    ASSERT_GE(archiveReads.size(), 3u);

    for (const int when : archiveReads) {
        SCOPED_TRACE("read " + std::to_string(when) + " of the run");
        for (const std::string& name : dir.entries())
            fs::remove_all(dir.file(name));
        Launch run = launchOf({toolPath(), zip}, dir.path(), out, err);
        run.strace = {"-f", "-qq", "-o", "/dev/null", "-e", "trace=read,pread64", "-e",
                      "inject=read,pread64:error=EIO:when=" + std::to_string(when)};
        const Outcome outcome = launch(run);
        for (const auto& [name, bytes] : dir.files())
            EXPECT_TRUE(files.count(name) == 1 && files.at(name) == bytes) << name << " is not whole";
        // A read the archive did not need (the scan of its bytes as an image, past its first
        // header) changes nothing.
        if (outcome.status == 0 && outcome.err == normalOutcome.err && dir.files() == files)
            continue;
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.err.find(": cannot read: Input/output error\n"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.rfind(zip, 0), 0u) << outcome.err;
    }
}
