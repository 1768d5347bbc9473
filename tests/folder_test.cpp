// A folder as an image: every file below it is read as if it were given by name, in a stable order
// (in each folder its files, then its subfolders, each in the byte order of the names), its dumps
// merged into one best copy, and nothing said of an image that holds neither disk. Each tree of the
// table is compared with a run given the same files one by one in that order: the same files, byte
// for byte, the same lines less the headings of images that hold nothing, and the same status; a
// folder's own lines (what could not be read, a link back up) and its closing count besides.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/tool.h"
#include "report/messages.h"
#include "tests/archive_builder.h"
#include "tests/d88_builder.h"
#include "tests/process.h"
#include "tests/system.h"

using fixture::Bytes;
using fixture::Disk;
using fixture::Image;

namespace fs = std::filesystem;

namespace {

constexpr unsigned kOtherUser = 65534;  // nobody: root reads whatever it likes

Bytes programImage(int tag = 1)
{
    return Image{}.add(fixture::programDisk(tag)).bytes();
}

Bytes dataImage(int tag = 2)
{
    return Image{}.add(fixture::dataDisk(tag)).bytes();
}

Bytes neitherImage(int tag = 3)
{
    return Image{}.add(Disk::standard2D(tag)).bytes();
}

void put(const std::string& path, const Bytes& bytes)
{
    fs::create_directories(fs::u8path(path).parent_path());
    fixture::writeFile(path, bytes);
}

// A folder link; false where the system will not make one (Windows without the right).
bool link(const std::string& target, const std::string& path)
{
    std::error_code error;
    fs::create_directory_symlink(fs::u8path(target), fs::u8path(path), error);
    return !error;
}

// A link to a file, likewise.
bool linkFile(const std::string& target, const std::string& path)
{
    std::error_code error;
    fs::create_symlink(fs::u8path(target), fs::u8path(path), error);
    return !error;
}

// What a terminal shows of `text` (ASCII) on its last line, and the column its cursor is left at:
// a CR takes the cursor back to the line's start, a LF to a new line, and any other byte takes the
// column the cursor is at, over what was there, and moves it on.
struct ScreenLine {
    std::string shown;
    size_t cursor = 0;
};
ScreenLine lastScreenLine(const std::string& text)
{
    ScreenLine line;
    for (const char ch : text) {
        if (ch == '\r') {
            line.cursor = 0;
        } else if (ch == '\n') {
            line = ScreenLine{};
        } else {
            if (line.cursor < line.shown.size())
                line.shown[line.cursor] = ch;
            else
                line.shown.push_back(ch);
            ++line.cursor;
        }
    }
    return line;
}

// The lines of one image given among several, less the headings of those that hold nothing: a
// heading followed by another, or by the end.
std::string withoutEmptyHeadings(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line + "\n");
    const auto heading = [](std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return !text.empty() && text.back() == ':' && text.find(": ") == std::string::npos;
    };
    std::string kept;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (heading(lines[k]) && (k + 1 == lines.size() || heading(lines[k + 1])))
            continue;
        kept += lines[k];
    }
    return kept;
}

std::string countLine(long long read, long long found)
{
    char line[200];
    std::snprintf(line, sizeof line, words(Message::CollectionReadMessage, Language::English), read, read == 1 ? "file" : "files", found);
    return line;
}

struct Row {
    const char* name;
    // Builds the tree in the folder `coll`; false when the system cannot make it.
    std::function<bool(const std::string& coll)> build;
    std::vector<std::string> order;  // the files as the walk gives them, '/' between names
    // Lines only the folder's run says, as path below `coll` and what follows it.
    std::vector<std::pair<std::string, std::string>> own;
    long long filesRead;
    long long filesFound;
    int status;
    bool asOtherUser = false;
};

std::vector<Row> rows()
{
    std::vector<Row> table;
    table.push_back({"nested folders, a folder link, and a link back up",
                     [](const std::string& coll) {
                         put(coll + "/b.d88", dataImage());
                         put(coll + "/A.d88", programImage());
                         put(coll + "/sub/deeper/c.d88", neitherImage());
                         put(coll + "/../elsewhere/linked.d88", dataImage(4));
                         return link("../../elsewhere", coll + "/sub/linked") && link("..", coll + "/sub/deeper/up");
                     },
                     {"A.d88", "b.d88", "sub/deeper/c.d88", "sub/linked/linked.d88"},
                     {{"sub/deeper/up", ": not read: a link back to a folder above it\n"}},
                     4,
                     3,
                     0});
    table.push_back({"an unreadable file and an unreadable subfolder, for another user",
                     [](const std::string& coll) {
                         put(coll + "/a.d88", programImage());
                         put(coll + "/locked.d88", dataImage());
                         put(coll + "/private/hidden.d88", dataImage());
                         put(coll + "/z/data.d88", dataImage());
                         std::error_code error;
                         fs::permissions(fs::u8path(coll + "/locked.d88"), fs::perms::none, error);
                         fs::permissions(fs::u8path(coll + "/private"), fs::perms::none, error);
                         return !error;
                     },
                     {"a.d88", "z/data.d88"},
                     {{"locked.d88", ": cannot open: Permission denied\n"}, {"private", ": cannot open: Permission denied\n"}},
                     2,
                     2,
                     1,
                     true});
    table.push_back({"a file that is no image, and an empty folder",
                     [](const std::string& coll) {
                         put(coll + "/notes.txt", Bytes{'h', 'i', '\n'});
                         put(coll + "/game.d88", programImage());
                         fs::create_directories(fs::u8path(coll + "/empty"));
                         return true;
                     },
                     {"game.d88", "notes.txt"},
                     {},
                     2,
                     1,
                     0});
    table.push_back({"two dumps of one disk in different subfolders",
                     [](const std::string& coll) {
                         Disk first = fixture::programDisk(1);
                         first.track(42).remove(10);
                         Disk second = fixture::programDisk(1);
                         second.track(43).remove(3);
                         put(coll + "/one/game.d88", Image{}.add(first).bytes());
                         put(coll + "/two/game.d88", Image{}.add(second).bytes());
                         return true;
                     },
                     {"one/game.d88", "two/game.d88"},
                     {},
                     2,
                     2,
                     0});
    table.push_back({"a zip whose second member is the program disk",
                     [](const std::string& coll) {
                         put(coll + "/game.zip", fixture::zipArchive({{"other.d88", neitherImage()}, {"game.d88", programImage()}}));
                         put(coll + "/readme.txt", Bytes{'h', 'i'});
                         return true;
                     },
                     {"game.zip", "readme.txt"},
                     {},
                     2,
                     1,
                     0});
    table.push_back({"a multi-disk image whose last disk is the data disk",
                     [](const std::string& coll) {
                         put(coll + "/multi.d88",
                             Image{}.add(Disk::standard2D(5)).add(Disk::standard2D(6)).add(fixture::dataDisk(2)).bytes());
                         put(coll + "/readme.txt", Bytes{'h', 'i'});
                         return true;
                     },
                     {"multi.d88", "readme.txt"},
                     {},
                     2,
                     1,
                     0});
    return table;
}

ToolRun runAs(const std::vector<std::string>& args, const ScratchDir& dir, const std::string& tool, unsigned user)
{
    Launch run;
    run.argv = args;
    run.argv.insert(run.argv.begin(), tool);
    run.program = tool;
    run.workDir = dir.path();
    run.outPath = dir.aside("stdout");
    run.errPath = dir.aside("stderr");
    run.user = user;
    return launch(run);
}

}  // namespace

TEST(FolderAsImage, EachTreeGivesWhatItsFilesGiveOneByOne)
{
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        if (row.asOtherUser && (!isSuperuser() || !launchHasPosixOptions())) {
            std::printf("note: row '%s' left out: it needs root, to run as another user\n", row.name);
            continue;
        }
        ScratchDir dir;
        const std::string coll = nativeSeparators(dir.aside("coll"));
        if (!row.build(dir.aside("coll"))) {
            std::printf("note: row '%s' left out: the system cannot make its tree here\n", row.name);
            continue;
        }
        std::string tool = toolPath();
        unsigned user = 0;
        std::optional<SharedCopies> shared;
        if (row.asOtherUser) {
            // The other user owns the working directory and may pass through the tree; a copy of
            // the tool it may run, wherever the checkout lies.
            ASSERT_TRUE(giveToUser(dir.path(), kOtherUser));
            fs::permissions(fs::u8path(dir.aside("")), fs::perms::owner_all | fs::perms::group_read |
                                                           fs::perms::group_exec | fs::perms::others_read |
                                                           fs::perms::others_exec);
            shared.emplace();
            tool = shared->add(toolPath());
            user = kOtherUser;
        }
        std::vector<std::string> byName = {"-o", "by-name"};
        for (const std::string& file : row.order)
            byName.push_back(nativeSeparators(coll + "/" + file));
        const ToolRun given = runAs(byName, dir, tool, user);
        const ToolRun folder = runAs({"-o", "folder", coll}, dir, tool, user);

        EXPECT_EQ(folder.status, row.status);
        EXPECT_EQ(folder.out, withoutEmptyHeadings(given.out));
        std::string err = folder.err;
        for (const auto& own : row.own) {
            const std::string line = textLines(nativeSeparators(coll + "/" + own.first) + own.second);
            const size_t at = err.find(line);
            EXPECT_NE(at, std::string::npos) << line;
            if (at != std::string::npos)
                err.erase(at, line.size());
        }
        // Both end with their verdict (but a run given one file), the folder's in its closing count's line.
        const std::string givenErr = row.order.size() > 1 ? beforeVerdict(given.err) : given.err;
        EXPECT_EQ(beforeVerdict(err), givenErr + textLines(countLine(row.filesRead, row.filesFound) + "\n"));
        EXPECT_TRUE(filesIn(dir.file("folder")) == filesIn(dir.file("by-name")));
        EXPECT_FALSE(filesIn(dir.file("folder")).empty());
        if (row.asOtherUser) {
            fs::permissions(fs::u8path(dir.aside("coll/locked.d88")), fs::perms::owner_read | fs::perms::owner_write);
            fs::permissions(fs::u8path(dir.aside("coll/private")), fs::perms::owner_all);
        }
    }
}

// The walk's order is the names' bytes, whatever the locale or --encoding: what the merge depends on.
TEST(FolderAsImage, TheOrderDependsOnTheNamesAlone)
{
    ScratchDir dir;
    put(dir.aside("coll/b/x.d88"), neitherImage());
    put(dir.aside("coll/B.d88"), programImage(1));
    put(dir.aside("coll/a.d88"), programImage(2));
    put(dir.aside("coll/\xC3\xA9.d88"), programImage(3));  // é: after every ASCII name
    const std::string coll = nativeSeparators(dir.aside("coll"));
    const ToolRun plain = runTool({toolPath(), "--json", coll}, dir);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--encoding=utf-8", "--json", coll}, {"--encoding=shift_jis", "--json", coll}}) {
        std::vector<std::string> full = {toolPath()};
        full.insert(full.end(), args.begin(), args.end());
        EXPECT_EQ(runTool(full, dir).out, plain.out);
    }
    const size_t upper = plain.out.find("B.d88");
    const size_t lower = plain.out.find("a.d88");
    const size_t accent = plain.out.find("\xC3\xA9.d88");
    const size_t nested = plain.out.find("x.d88");
    EXPECT_LT(upper, lower);
    EXPECT_LT(lower, accent);
    EXPECT_LT(accent, nested);
    EXPECT_EQ(plain.status, 0);
}

// Extraction looks at each member's first 64 KiB before unpacking the rest: a member that is one
// disk of neither kind is passed over there; one that holds a disk of the game is unpacked whole.
TEST(FolderAsImage, AMemberThatHoldsNeitherDiskIsNotUnpackedPastItsFirstLook)
{
    ScratchDir dir;
    const Bytes neither = neitherImage();
    put(dir.aside("neither.zip"), fixture::zipArchive({{"disk.d88", neither}}));
    put(dir.aside("program.zip"), fixture::zipArchive({{"disk.d88", programImage()}}));
    static ::Run run(nullptr, nullptr);
    struct Case {
        const char* name;
        const char* archive;
        bool list;
        int64_t unpacked;
    };
    const Case cases[] = {
        {"neither disk: the first look alone", "neither.zip", false, 65536},
        {"neither disk, listed: unpacked whole", "neither.zip", true, int64_t(neither.size())},
        {"the program disk: unpacked whole", "program.zip", false, int64_t(programImage().size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run.setStreams(std::fopen(dir.aside("out").c_str(), "w"), std::fopen(dir.aside("err").c_str(), "w"));
        std::vector<std::string> args = {"d88extract", "-o", dir.path(), dir.aside(c.archive)};
        if (c.list)
            args = {"d88extract", "--list", dir.aside(c.archive)};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int status = runTool(run, int(args.size()), argv.data());
        std::fclose(run.out.stream());
        std::fclose(run.err.stream());
        run.setStreams(nullptr, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(run.job.archive.unpackedBytes(), c.unpacked);
        const Bytes err = fixture::readFile(dir.aside("err"));
        // An archive's members are several images: extraction ends with its verdict, and nothing else.
        EXPECT_EQ(c.list ? std::string(err.begin(), err.end()) : beforeVerdict(std::string(err.begin(), err.end())), "");
        if (!c.list) {
            EXPECT_EQ(fixture::readFile(dir.aside("out")).empty(), c.archive == std::string("neither.zip"));
        }
    }
}

// The progress line: on a terminal, once the run has taken a second (strace holds each open after
// the folder's for 0.45 s), rewritten in place and erased before the closing count, its names
// shown safe; never in a file.
TEST(FolderAsImage, ProgressIsShownOnATerminalAlone)
{
    if (!launchHasPosixOptions())
        GTEST_SKIP() << "no pseudo-terminals here: the Windows console is checked by .ci/windows-console";
    ScratchDir dir;
    // The last file's name would retitle the terminal, were it written raw.
    for (const char* name : {"a.d88", "b.d88", "c.d88", "d.d88", "e\x1B]0;OWNED\x07.d88"})
        put(dir.aside(std::string("coll/") + name), neitherImage());
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal ? "standard error a terminal" : "standard error a file");
        Launch run;
        run.argv = {toolPath(), "-o", "out", dir.aside("coll")};
        run.program = toolPath();
        run.workDir = dir.path();
        run.outPath = dir.aside("stdout");
        run.errPath = dir.aside("stderr");
        run.errTerminal = terminal;
        run.strace = {"-f", "-qq", "-o", "/dev/null", "-e", "trace=openat", "-e", "inject=openat:delay_exit=450000:when=2+"};
        // The sanitizer build's leak check cannot work under ptrace; the rest of its checks do.
        run.environment = {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:exitcode=86", "NO_COLOR=1"};
        const ToolRun result = launch(run);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "");
        const std::string count = countLine(5, 0) + "; no disk of the game found; nothing written\n";
        ASSERT_GE(result.err.size(), count.size());
        EXPECT_EQ(result.err.substr(result.err.size() - count.size()), count);
        // Once a second has passed, some file of the last two: 1.39 or 1.74 MB read.
        const bool drawn = result.err.find("\r4 files read, 0 found, 1 MB: ") != std::string::npos ||
                           result.err.find("\r5 files read, 0 found, 1 MB: ") != std::string::npos;
        EXPECT_EQ(drawn, terminal) << result.err;
        EXPECT_EQ(result.err.find('\r') != std::string::npos, terminal) << result.err;
        EXPECT_EQ(result.err.find("\x1B]"), std::string::npos) << result.err;
    }
}

// An interrupt or a termination signal that comes while the progress line is on the terminal
// erases it before the process ends as the signal ends it: the terminal's last line is left blank,
// the cursor at its start, for the shell's prompt. Sent as soon as the line begins to appear (its
// name may not have come yet), during an extraction that writes no file (so the handlers come with
// the line, not with an output file) and during a listing, which writes none; on a terminal 600
// columns wide, with a folder whose path fills the line, too. A signal the run was started ignoring
// (nohup) stays ignored: the run goes on to its end.
TEST(FolderAsImage, ASignalErasesTheProgressLine)
{
    if (!launchHasPosixOptions())
        GTEST_SKIP() << "no pseudo-terminals here";
    ScratchDir dir;
    // More files than the line needs to appear: the signal comes well before the run's end. Each
    // open of one is held for 0.45 s (strace -P: those files' opens alone, not the loader's).
    const std::string coll = dir.aside("coll");
    std::string wide = dir.aside("wide");  // past 600 bytes, in folders of 100
    while (wide.size() < 600)
        wide += "/" + std::string(99, 'w');
    std::vector<std::string> held = {"-f", "-qq", "-o", "/dev/null"};
    for (const std::string& folder : {coll, wide}) {
        for (const char* name : {"a.d88", "b.d88", "c.d88", "d.d88", "e.d88", "f.d88", "g.d88", "h.d88"}) {
            put(folder + "/" + name, neitherImage());
            held.insert(held.end(), {"-P", folder + "/" + name});
        }
    }
    held.insert(held.end(), {"-e", "trace=openat", "-e", "inject=openat:delay_exit=450000"});
    struct Case {
        const char* name;
        int signal;
        bool list;
        bool ignored;  // started ignoring the signal
        int columns;   // the terminal's width; 0: it says none (80 are taken)
    };
    const Case cases[] = {
        {"SIGINT during an extraction", SIGINT, false, false, 0},
        {"SIGTERM during an extraction", SIGTERM, false, false, 0},
        {"SIGINT during a listing", SIGINT, true, false, 0},
        {"SIGTERM, started ignored, during an extraction", SIGTERM, false, true, 0},
        {"SIGINT, a line 599 columns wide", SIGINT, false, false, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& folder = c.columns > 0 ? wide : coll;
        Launch run;
        run.argv = {toolPath(), "-o", "out", folder};
        if (c.list)
            run.argv = {toolPath(), "--list", folder};
        run.program = toolPath();
        run.workDir = dir.path();
        run.outPath = dir.aside("stdout");
        run.errPath = dir.aside("stderr");
        run.errTerminal = true;
        run.terminalColumns = c.columns;
        run.defaultSignals = true;
        // For the wide row a whole line, its name too (the widest part, cut at its start to fit).
        run.signalOnText = c.columns > 0 ? ".d88\r" : " files read, 0 found, ";
        run.signalToSend = c.signal;
        if (c.ignored)
            run.ignoredSignals = {c.signal};
        run.strace = held;
        // The sanitizer build's leak check cannot work under ptrace; the rest of its checks do.
        run.environment = {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:exitcode=86", "NO_COLOR=1"};
        const ToolRun result = launch(run);
        EXPECT_EQ(result.status, c.ignored ? 0 : 128 + c.signal) << result.err;
        ASSERT_NE(result.err.find(run.signalOnText), std::string::npos) << result.err;
        // The closing count, and on the same line what came of the run.
        const bool counted = result.err.find(countLine(8, 0) + "; no disk of the game found") != std::string::npos;
        EXPECT_EQ(counted, c.ignored) << "only a run left to its end closes with the count:\n" << result.err;
        const ScreenLine last = lastScreenLine(result.err);
        EXPECT_EQ(last.shown.find_first_not_of(' '), std::string::npos) << "the line left: " << last.shown;
        EXPECT_EQ(last.cursor, 0u) << result.err;
        if (c.columns > 0) {
            // The widest line drawn, the erase's spaces apart: all the room but the last column.
            size_t widest = 0;
            std::istringstream lines(result.err);
            for (std::string line; std::getline(lines, line, '\r');)
                if (line.find_first_not_of(' ') != std::string::npos)
                    widest = std::max(widest, line.size());
            EXPECT_EQ(widest, size_t(c.columns - 1)) << result.err;
        }
        const fs::path out = fs::u8path(dir.file("out"));
        EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out)) << "no file written";
    }
}

// Each folder is read once: two links to each of 30 nested folders would make 2^30 paths, and the
// walk names each second path instead of reading it again, and ends.
TEST(FolderAsImage, EachFolderIsReadOnce)
{
    ScratchDir dir;
    std::string folder = dir.aside("tree");
    put(folder + "/d1/readme.txt", {'h', 'i'});
    bool linked = true;
    for (int k = 1; k <= 30 && linked; ++k) {
        folder += "/d" + std::to_string(k);
        const std::string next = "d" + std::to_string(k + 1);
        fs::create_directories(fs::u8path(folder + "/" + next));
        linked = link(next, folder + "/la") && link(next, folder + "/lb");
    }
    if (!linked)
        GTEST_SKIP() << "this system makes no folder links here";
    put(folder + "/d31/game.d88", programImage());
    const ToolRun run = runTool({toolPath(), "-o", "out", "../tree"}, dir);
    EXPECT_EQ(run.status, 0);
    std::string d = "../tree/d1";
    EXPECT_NE(run.err.find(textLines(d + "/la: not read: the folder already read as " + d + "/d2\n")), std::string::npos)
        << run.err;
    size_t seen = 0;
    for (size_t at = run.err.find("already read as"); at != std::string::npos; at = run.err.find("already read as", at + 1))
        ++seen;
    EXPECT_EQ(seen, 60u) << run.err;
    EXPECT_NE(run.out.find("cutting ... OP"), std::string::npos);
}

// Below a folder whose path nears the system's bound, an entry whose path would pass it is named
// by its own path, cut in the middle so that its name shows, and not its folder's.
TEST(FolderAsImage, AnEntryTooLongIsNamedByItsOwnPath)
{
    if (!launchHasPosixOptions())
        GTEST_SKIP() << "a path past 4,096 bytes is POSIX's; Windows' bound is another";
    ScratchDir dir;
    const std::string part(200, 'p');
    const std::string last = std::string(240, 'e') + ".d88";
    // Made from within, one folder at a time: the whole path is longer than open() takes.
    std::string script = "mkdir deep && cd deep";
    for (int k = 0; k < 19; ++k)
        script += " && mkdir " + part + " && cd " + part;
    // 3,977 bytes of the folder's path, 4,222 with the entry's name.
    script += " && mkdir " + part.substr(50) + " && cd " + part.substr(50);
    script += " && : > short.d88 && : > " + last;
    Launch make;
    make.argv = {"sh", "-c", script};
    make.workDir = dir.path();
    make.outPath = dir.aside("make.out");
    make.errPath = dir.aside("make.err");
    ASSERT_EQ(launch(make).status, 0) << readText(dir.aside("make.err"));
    const ToolRun run = runTool({toolPath(), "-o", "out", "deep"}, dir);
    EXPECT_EQ(run.status, 1);
    const std::string tail = ".../" + last + ": cannot open: File name too long\n";
    ASSERT_GE(run.err.size(), tail.size()) << run.err;
    EXPECT_EQ(run.err.rfind(textLines("deep/" + part + "/"), 0), 0u) << run.err;
    EXPECT_NE(run.err.find(textLines(tail)), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.find(textLines(tail)) + tail.size() - 1) << "one line only:\n" << run.err;
}

// A closed pipe ends no extraction: standard output's reader has gone before the first line, and
// the run goes on to its end, every file written, with status 1 and no word of the pipe.
TEST(FolderAsImage, AClosedPipeEndsNoExtraction)
{
    if (!launchHasPosixOptions())
        GTEST_SKIP() << "a pipe closed under the tool is the shell's; the Windows console is checked by .ci/windows-console";
    ScratchDir dir;
    put(dir.aside("game.d88"), Image{}.add(fixture::programDisk(1)).add(fixture::dataDisk(2)).bytes());
    // Sixty links to one image: some 15 KB of lines, past the buffers of standard output and the pipe.
    fs::create_directories(fs::u8path(dir.aside("coll")));
    for (int k = 0; k < 60; ++k)
        ASSERT_TRUE(linkFile("../game.d88", dir.aside("coll/" + std::to_string(100 + k) + ".d88")));
    Launch run;
    run.argv = {"sh", "-c", "{ sleep 0.3; \"$0\" ../coll 2>../err; echo $? >../status; } | true", toolPath()};
    run.workDir = dir.path();
    run.outPath = dir.aside("stdout");
    run.errPath = dir.aside("stderr");
    run.defaultSignals = true;
    ASSERT_EQ(launch(run).status, 0);
    EXPECT_EQ(readText(dir.aside("status")), "1\n");
    const std::string err = readText(dir.aside("err"));
    EXPECT_EQ(err.find("standard output"), std::string::npos) << err;
    const std::string count = countLine(60, 60) + "; 11 files written, all complete; 11 files unchanged by later dumps\n";
    ASSERT_GE(err.size(), count.size()) << err;
    EXPECT_EQ(err.substr(err.size() - count.size()), count);
    EXPECT_EQ(dir.files().size(), 11u);
}
