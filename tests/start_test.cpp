// A start from Explorer: the decision over the start-up facts, the folder that dropped images'
// files go to, and the words of the window that closes when the tool ends. The runs are in-process,
// with the facts given as the platform would gather them in Explorer, and the system's real
// temporary folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/d88_builder.h"
#include "tests/process.h"
#include "cli/command_line.h"
#include "report/messages.h"
#include "cli/run.h"
#include "cli/start.h"
#include "cli/tool.h"

namespace fs = std::filesystem;

namespace {

// The bytes after the ASCII part are written as escapes, so the comparison doesn't depend on how
// this source is encoded. A hex escape takes in every hex digit that follows it; here each one
// ends at a backslash or the full stop, and an edit has to keep that.
const std::string kProgramLine = "Program Disk \x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";
const std::string kDataLine = "Data Disk \x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";
const std::string kOpenFailed =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5\x82\xAB\x82\xDC"
    "\x82\xB9\x82\xF1.\n";
// Ends standard output in the runs that wait. In most expectations below a separate "\n" goes
// before it for the blank line.
const std::string kPressAnyKey = "Press any key to close this window.\n";
// The order matters: bothDisksOutput takes indexes 0 to 7, OP to MUS104F, for the program disk and
// 8 to 10 for the data disk. The length is the 11 in the expected verdicts.
const char* const kFileNames[] = {"OP",      "VOICE",   "MUS100P", "MUS100F", "MUS101F", "MUS102F",
                                  "MUS103F", "MUS104F", "VOICE2",  "MUS201F", "MUS202F"};

// The three facts are all true here; StartDecision.Table copies this value and clears one at a
// time.
constexpr platform::StartFacts kExplorer = {true, true, true};

// Lines end in a bare "\n", so a caller passes the finished text through textLines before it
// compares it with a run's output.
std::string bothDisksOutput()
{
    std::string out = kProgramLine;
    for (int i = 0; i < 8; ++i)
        out += std::string("cutting ... ") + kFileNames[i] + "\n";
    out += kDataLine;
    for (int i = 8; i < 11; ++i)
        out += std::string("cutting ... ") + kFileNames[i] + "\n";
    return out;
}

// A folder as the tool names it: the system's own separators.
std::string shownFolder(const std::string& folder)
{
    // On Windows this turns "a/My Games" into "a\My Games"; on POSIX systems, where '/' is the
    // preferred separator, the text stays as it is.
    return fs::u8path(folder).make_preferred().u8string();
}

// Writes an image with the program disk and the data disk to `path`, its folders made first.
void writeBothDisks(const std::string& path)
{
    fs::create_directories(fs::u8path(path).parent_path());
    // The program disk goes in first: bothDisksOutput expects its lines before the data disk's.
    fixture::writeFile(path, fixture::Image{}.add(fixture::programDisk()).add(fixture::dataDisk()).bytes());
}

// The status starts at -1, which stays when the streams can't be made, so a test that expects 0 or
// 1 fails then as well.
struct StartedRun {
    int status = -1;
    std::string out;
    std::string err;
    bool waitsForKey = false;
};

// Runs the tool in this process with `startup` as its start-up facts and `args` after argv[0],
// its streams into files beside the scratch directory (text streams, as the standard ones are).
StartedRun runStarted(const Startup& startup, const std::vector<std::string>& args, const ScratchDir& dir)
{
    // One Run serves each call in this process, so what a call sets in it is still there at the
    // next. The streams are therefore set anew at the start, and the start-up facts and the image
    // are reset at the end.
    static Run run(nullptr, nullptr);
    StartedRun result;
    const std::string outPath = dir.aside("started-stdout");
    const std::string errPath = dir.aside("started-stderr");
    // "w" empties what an earlier run with the same scratch directory left in these files. On
    // Windows it also makes them text streams that write "\r\n" for "\n", which is why the
    // expected texts go through textLines.
    run.setStreams(std::fopen(outPath.c_str(), "w"), std::fopen(errPath.c_str(), "w"));
    // ADD_FAILURE records the failure and goes on. The ASSERT macros can't be used here, because
    // they return without a value and this function has to return one.
    if (run.out.stream() == nullptr || run.err.stream() == nullptr) {
        ADD_FAILURE() << "cannot make the run's streams";
        return result;
    }
    run.startup = startup;
    std::vector<std::string> arguments = {"d88extract"};
    arguments.insert(arguments.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `arguments`, so the vector has to be complete before
    // this loop; adding to it later could move the strings and leave argv pointing at freed
    // memory.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // As for main, argv ends with a null pointer that the count leaves out: one image gives a
    // count of 2 and three entries in argv.
    argv.push_back(nullptr);
    result.status = runTool(run, int(arguments.size()), argv.data());
    result.waitsForKey = run.waitsForKey;
    // The Run outlives this call, but the caller's strings behind the folders in `startup` may
    // not, so a default Startup takes their place.
    run.startup = Startup{};
    run.image.open(nullptr);
    // Closing flushes the streams' buffers; read before this, the files could lack the end of the
    // output.
    std::fclose(run.out.stream());
    std::fclose(run.err.stream());
    result.out = readText(outPath);
    result.err = readText(errPath);
    return result;
}

// Checks that the 11 names are there and lets other files be, since the image itself often lies in
// the same folder. Tests that need to know that nothing else was written compare the size of
// filesIn instead.
void expectAllFilesIn(const std::string& folder)
{
    const auto files = filesIn(folder);
    for (const char* name : kFileNames)
        EXPECT_EQ(files.count(name), 1u) << name << " is not in " << folder;
}

}  // namespace

// One answer for each case: only a start with every fact of Explorer changes anything.
TEST(StartDecision, Table)
{
    constexpr platform::StartFacts kWineTerminal = {true, false, true};  // Wine from a terminal
    constexpr platform::StartFacts kCommandPrompt = {false, false, true};
    constexpr platform::StartFacts kExplorerRedirected = {true, true, false};
    constexpr platform::StartFacts kExplorerShared = {false, true, true};  // its console shared
    // `name` is there for the trace of a failing row. `toDesktop` is true in a single row: images
    // only, with Explorer's facts and the temporary folder.
    struct Row {
        const char* name;
        platform::StartFacts facts;
        ArgumentShape shape;
        bool inTemporaryFolder;
        StartMode mode;
        bool toDesktop;
    };
    // The temporary folder counts just for dropped images: the same flag leaves the double-click
    // and the shortcut with options unchanged. The later rows each lack at least one fact, and the
    // mode is Console whatever else they hold.
    const Row rows[] = {
        {"dropped", kExplorer, ArgumentShape::ImagesOnly, false, StartMode::Dropped, false},
        {"dropped from a zip's folder", kExplorer, ArgumentShape::ImagesOnly, true, StartMode::Dropped, true},
        {"double-clicked", kExplorer, ArgumentShape::None, false, StartMode::Opened, false},
        {"double-clicked, temporary ignored", kExplorer, ArgumentShape::None, true, StartMode::Opened, false},
        {"a shortcut with options", kExplorer, ArgumentShape::WithOption, false, StartMode::ChosenOptions, false},
        {"options, an image in the temporary folder", kExplorer, ArgumentShape::WithOption, true,
         StartMode::ChosenOptions, false},
        {"Wine from a terminal, images", kWineTerminal, ArgumentShape::ImagesOnly, false, StartMode::Console, false},
        {"Wine from a terminal, nothing", kWineTerminal, ArgumentShape::None, false, StartMode::Console, false},
        {"Command Prompt, images in the temporary folder", kCommandPrompt, ArgumentShape::ImagesOnly, true,
         StartMode::Console, false},
        {"Command Prompt, nothing", kCommandPrompt, ArgumentShape::None, false, StartMode::Console, false},
        {"Explorer, output redirected", kExplorerRedirected, ArgumentShape::ImagesOnly, false, StartMode::Console,
         false},
        {"Explorer's child on a shared console", kExplorerShared, ArgumentShape::None, false, StartMode::Console,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const StartDecision decision = decideStart(row.facts, row.shape, row.inTemporaryFolder);
        // The casts make a failure print two plain numbers, whether or not the test library can
        // print the enumeration.
        EXPECT_EQ(int(decision.mode), int(row.mode));
        EXPECT_EQ(decision.toDesktop, row.toDesktop);
    }

    // Any one fact missing: a console's run, whatever the arguments.
    for (bool platform::StartFacts::*missing : {&platform::StartFacts::consoleOfItsOwn,
                                                &platform::StartFacts::parentIsExplorer,
                                                &platform::StartFacts::standardStreamsAreConsole}) {
        // Each pass starts from a fresh copy with the three facts true and clears one through the
        // member pointer. With three shapes and two folder answers that makes 3 x 3 x 2 = 18
        // decisions, each of them Console and not the Desktop.
        platform::StartFacts facts = kExplorer;
        facts.*missing = false;
        for (ArgumentShape shape : {ArgumentShape::None, ArgumentShape::ImagesOnly, ArgumentShape::WithOption}) {
            for (bool inTemporaryFolder : {false, true}) {
                const StartDecision decision = decideStart(facts, shape, inTemporaryFolder);
                EXPECT_EQ(int(decision.mode), int(StartMode::Console));
                EXPECT_FALSE(decision.toDesktop);
            }
        }
    }
}

// The arguments go through the real parser first, since argumentShape judges the parsed command
// together with the argument count. A row can therefore fail through either function.
TEST(StartDecision, ArgumentShape)
{
    struct Row {
        std::vector<std::string> args;
        ArgumentShape shape;
    };
    // One option anywhere makes the shape WithOption, also after the image, as in "game.d88
    // --list", or with no image at all, as in "-o out". A bare "--" and the unknown "-x" count as
    // options too.
    const Row rows[] = {
        {{}, ArgumentShape::None},
        {{"C:\\Games\\game.d88"}, ArgumentShape::ImagesOnly},
        {{"C:\\Games\\disk 1.d88", "C:\\Games\\disk 2.d88", "C:\\Games\\game.zip"}, ArgumentShape::ImagesOnly},
        {{"-o", "out", "game.d88"}, ArgumentShape::WithOption},
        {{"game.d88", "--list"}, ArgumentShape::WithOption},
        {{"--", "game.d88"}, ArgumentShape::WithOption},
        {{"--help"}, ArgumentShape::WithOption},
        {{"--version"}, ArgumentShape::WithOption},
        {{"-x", "game.d88"}, ArgumentShape::WithOption},
        {{"-o", "out"}, ArgumentShape::WithOption},
    };
    for (const Row& row : rows) {
        std::vector<std::string> arguments = {"d88extract"};
        arguments.insert(arguments.end(), row.args.begin(), row.args.end());
        // These rows have no names, so the joined arguments tell which one failed, for example
        // "d88extract --help ".
        std::string trace;
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            trace += argument + " ";
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        SCOPED_TRACE(trace);
        const ParsedCommandLine command = parseCommandLine(int(arguments.size()), argv.data());
        EXPECT_EQ(int(argumentShape(int(arguments.size()), command)), int(row.shape));
    }
}

// Both functions are checked on the text of paths alone: the test makes none of these folders, and
// Windows and POSIX forms are tried on whichever system runs it.
TEST(StartDecision, FolderOfAnImage)
{
    struct Inside {
        const char* path;
        const char* folder;
        bool inside;
    };
    // Letter case, the kind of slash and a separator at the folder's end make no difference. The
    // match has to end at a separator, so "Temporary" isn't inside "Temp". A folder isn't inside
    // itself, and an empty folder name holds nothing.
    const Inside insideRows[] = {
        {"C:\\Users\\Ann\\AppData\\Local\\Temp\\Temp1_game.zip\\game.d88", "C:\\Users\\Ann\\AppData\\Local\\Temp", true},
        {"c:\\users\\ann\\appdata\\local\\temp\\game.d88", "C:\\Users\\Ann\\AppData\\Local\\Temp", true},
        {"C:/Users/Ann/AppData/Local/Temp/game.d88", "C:\\Users\\Ann\\AppData\\Local\\Temp\\", true},
        {"C:\\Users\\Ann\\AppData\\Local\\Temporary\\game.d88", "C:\\Users\\Ann\\AppData\\Local\\Temp", false},
        {"C:\\Users\\Ann\\AppData\\Local\\Temp", "C:\\Users\\Ann\\AppData\\Local\\Temp", false},
        {"C:\\Users\\Ann\\AppData\\Local\\Temp\\", "C:\\Users\\Ann\\AppData\\Local\\Temp", false},
        {"C:\\Users\\Ann\\Downloads\\game.d88", "C:\\Users\\Ann\\AppData\\Local\\Temp", false},
        {"D:\\Temp\\game.d88", "C:\\Temp", false},
        {"C:\\game.d88", "C:\\", true},
        {"/tmp/zip/game.d88", "/tmp", true},
        {"/game.d88", "/", true},
        {"/tmp/game.d88", "", false},
    };
    for (const Inside& row : insideRows) {
        SCOPED_TRACE(std::string(row.path) + " in " + row.folder);
        EXPECT_EQ(isInsideFolder(row.path, row.folder), row.inside);
    }

    struct Folder {
        const char* path;
        const char* folder;  // null: none
    };
    // The separator after the folder is dropped except at a root: "C:\game.d88" gives "C:\",
    // because "C:" alone would mean the current directory of that drive, and "/game.d88" gives
    // "/". A bare file name has no folder, and the answer is false.
    const Folder folderRows[] = {
        {"C:\\Games\\PC-88\\game.d88", "C:\\Games\\PC-88"},
        {"C:\\game.d88", "C:\\"},
        {"\\\\server\\share\\game.d88", "\\\\server\\share"},
        {"/home/ann/game.d88", "/home/ann"},
        {"/game.d88", "/"},
        {"game.d88", nullptr},
    };
    for (const Folder& row : folderRows) {
        SCOPED_TRACE(row.path);
        char folder[platform::kMaxPath];
        // An assertion, not an expectation: after a wrong answer `folder` may never have been
        // filled, and the comparison below would read it.
        ASSERT_EQ(folderOf(row.path, folder, sizeof folder), row.folder != nullptr);
        if (row.folder != nullptr) {
            EXPECT_STREQ(folder, row.folder);
        }
    }
    // "C:\Games" has 8 characters and needs 9 bytes with its terminator, so this buffer is one
    // byte short and the call has to report failure, not a shortened folder.
    char small[8];
    EXPECT_FALSE(folderOf("C:\\Games\\game.d88", small, sizeof small));
}

// Images dropped on the program: the files go beside the first image, never into the current
// folder; one in the temporary folder (dragged out of a zip that Explorer shows as a folder) sends
// them to d88extract on the Desktop. Each run ends with its verdict (on standard error, the same
// console), a blank line and the line that asks for a key.
TEST(StartedFromExplorer, DroppedImages)
{
    ScratchDir dir;
    char temporary[platform::kMaxPath];
    ASSERT_TRUE(platform::temporaryFolder(temporary, sizeof temporary));
    const std::string desktop = shownFolder(dir.file("Desktop"));  // as the system gives it
    // The test makes the Desktop itself, but leaves the d88extract folder in it to the tool.
    fs::create_directories(fs::u8path(desktop));
    // A temporary folder elsewhere, for the drops from an ordinary folder: the scratch directory
    // itself is in the system's.
    const std::string otherTemporary = dir.file("Local/Temp");
    // The two differ just in the temporary folder. With this one an image in the scratch directory
    // counts as an ordinary file; with the next, the system's real folder decides.
    const Startup explorer = {kExplorer, otherTemporary.c_str(), desktop.c_str()};
    const Startup explorerRealTemporary = {kExplorer, temporary, desktop.c_str()};

    {
        SCOPED_TRACE("both disks, from an ordinary folder");
        const std::string folder = dir.file("My Games");
        writeBothDisks(folder + "/game.d88");
        const StartedRun run = runStarted(explorer, {folder + "/game.d88"}, dir);
        EXPECT_EQ(run.status, 0);
        // A run with one image has no heading line. The runs below with two images expect a line
        // "<path>:" before each image's output.
        EXPECT_EQ(run.out, textLines(bothDisksOutput() + "\n" + kPressAnyKey));
        EXPECT_EQ(run.err, textLines("d88extract: 11 files written to " + shownFolder(folder) + ", all complete\n"));
        EXPECT_TRUE(run.waitsForKey);
        expectAllFilesIn(folder);
    }
    {
        SCOPED_TRACE("from the temporary folder");
        // The process number keeps test processes that run at the same time out of each other's
        // folders, as the system's temporary folder is shared.
        const std::string zipFolder =
            (fs::u8path(temporary) / ("Temp1_game-" + std::to_string(processId()) + ".zip")).u8string();
        writeBothDisks(zipFolder + "/game.d88");
        const std::string second = dir.file("second.d88");
        // This image has no disk of the game. The total stays at the 11 files of the first image,
        // and the second shows up just as a heading in the output.
        fixture::writeFile(second, fixture::Image{}.add(fixture::Disk::standard2D(3)).bytes());
        const StartedRun run = runStarted(explorerRealTemporary, {zipFolder + "/game.d88", second}, dir);
        // This folder isn't below the scratch directory, so the test removes it itself, and does
        // so before the checks.
        removeTree(zipFolder);
        const std::string onDesktop = shownFolder(desktop + "/d88extract");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, textLines(zipFolder + "/game.d88:\n" + bothDisksOutput() + second + ":\n" + "\n" + kPressAnyKey));
        EXPECT_EQ(run.err, textLines("d88extract: 11 files written to " + onDesktop + ", all complete\n"));
        expectAllFilesIn(desktop + "/d88extract");
    }
    {
        SCOPED_TRACE("from the temporary folder, a file in the way on the Desktop");
        const std::string zipFolder =
            (fs::u8path(temporary) / ("Temp2_game-" + std::to_string(processId()) + ".zip")).u8string();
        writeBothDisks(zipFolder + "/game.d88");
        const std::string blocked = shownFolder(dir.file("Blocked"));
        fs::create_directories(fs::u8path(blocked));
        // A regular file takes the name that the output folder would have, so that folder can't be
        // made.
        fixture::writeFile(blocked + "/d88extract", {'x'});
        const Startup blockedDesktop = {kExplorer, temporary, blocked.c_str()};
        const StartedRun run = runStarted(blockedDesktop, {zipFolder + "/game.d88"}, dir);
        // Listed before the tree is removed, to show below that the tool didn't fall back to the
        // image's folder.
        const auto left = filesIn(zipFolder);
        removeTree(zipFolder);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, textLines("\n" + kPressAnyKey));
        // rfind with position 0 can match only at the start, so this checks the beginning of the
        // message and leaves open the system's reason after the colon.
        EXPECT_EQ(run.err.rfind(textLines(shownFolder(blocked + "/d88extract") + ": cannot use as output directory: ")), 0u) << run.err;
        // The one file is the image itself; the one on the Desktop, checked next, is the file that
        // was in the way.
        EXPECT_EQ(left.size(), 1u);
        EXPECT_EQ(filesIn(blocked).size(), 1u);
    }
    {
        SCOPED_TRACE("from the temporary folder, no Desktop known");
        const std::string zipFolder =
            (fs::u8path(temporary) / ("Temp3_game-" + std::to_string(processId()) + ".zip")).u8string();
        writeBothDisks(zipFolder + "/game.d88");
        const Startup noDesktop = {kExplorer, temporary, nullptr};
        const StartedRun run = runStarted(noDesktop, {zipFolder + "/game.d88"}, dir);
        const auto left = filesIn(zipFolder);
        removeTree(zipFolder);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, textLines(bothDisksOutput() + "\n" + kPressAnyKey));
        EXPECT_EQ(run.err, textLines("d88extract: 11 files written to " + shownFolder(zipFolder) + ", all complete\n"));
        // 12 is the image and its 11 files.
        EXPECT_EQ(left.size(), 12u);  // beside the image rather than nowhere
    }
    {
        SCOPED_TRACE("a folder: its files go beside it, into the folder that holds it");
        const std::string holder = shownFolder(dir.file("Collections"));
        const std::string folder = shownFolder(holder + "/Games");
        writeBothDisks(folder + "/Game/game.d88");
        // One image lies directly in the dropped folder and the other a level deeper, so the run
        // has to go down into subfolders to find both.
        fixture::writeFile(shownFolder(folder + "/other.d88"), fixture::Image{}.add(fixture::Disk::standard2D(4)).bytes());
        const StartedRun run = runStarted(explorer, {folder}, dir);
        EXPECT_EQ(run.status, 0);
        // The heading appears although one argument was given, as the folder held several files.
        // other.d88 gets no heading here and shows just in the verdict's count of 2 files read.
        EXPECT_EQ(run.out, textLines(shownFolder(folder + "/Game/game.d88") + ":\n" + bothDisksOutput() + "\n" +
                                     kPressAnyKey));
        EXPECT_EQ(run.err, textLines("d88extract: 2 files read, 1 with a recognised disk; 11 files written to " + holder +
                                     ", all complete\n"));
        expectAllFilesIn(holder);
    }
    {
        SCOPED_TRACE("no disk of the game");
        const std::string folder = dir.file("Other");
        fs::create_directories(fs::u8path(folder));
        fixture::writeFile(folder + "/other.d88", fixture::Image{}.add(fixture::Disk::standard2D(4)).bytes());
        const StartedRun run = runStarted(explorer, {folder + "/other.d88"}, dir);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, textLines("\n" + kPressAnyKey));
        // The verdict repeats the image's path as it was passed, '/' included, while the folder in
        // "written to" has the system's separators.
        EXPECT_EQ(run.err, textLines("d88extract: " + folder + "/other.d88 holds neither disk of the game; nothing written\n"));
        EXPECT_TRUE(run.waitsForKey);
        EXPECT_EQ(filesIn(folder).size(), 1u);
    }
    {
        SCOPED_TRACE("an image that cannot be opened, after one that gave files");
        const std::string folder = dir.file("Broken");
        writeBothDisks(folder + "/game.d88");
        // The missing image comes second, to show that its failure sets status 1 without undoing
        // or hiding the 11 files already written.
        const StartedRun run = runStarted(explorer, {folder + "/game.d88", folder + "/missing.d88"}, dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, textLines(folder + "/game.d88:\n" + bothDisksOutput() + folder + "/missing.d88:\n" + "\n" +
                                     kPressAnyKey));
        EXPECT_EQ(run.err, textLines(kOpenFailed + "d88extract: 11 files written to " + shownFolder(folder) +
                                     ", all complete; 1 image could not be read\n"));
        EXPECT_TRUE(run.waitsForKey);
        expectAllFilesIn(folder);
    }
}

// Double-clicked: what the tool does in place of the usage line, status 0. With options (a
// shortcut's): as in a console, then the line that asks for a key. Without Explorer's facts,
// nothing changes and nothing waits.
TEST(StartedFromExplorer, OpenedAndOptions)
{
    ScratchDir dir;
    // Neither folder is made here: the last check in this test relies on the Desktop still not
    // existing after the runs.
    const std::string desktop = dir.file("Desktop");
    const std::string temporary = dir.file("Temp");
    const Startup explorer = {kExplorer, temporary.c_str(), desktop.c_str()};
    {
        SCOPED_TRACE("double-clicked");
        const StartedRun run = runStarted(explorer, {}, dir);
        EXPECT_EQ(run.status, 0);
        // The expected text comes from the message table itself, so a change of wording doesn't
        // break this check. The two searches after it make sure that the text still names the
        // program and its page.
        EXPECT_EQ(run.out, textLines(std::string(words(Message::OpenedText, Language::English)) + kPressAnyKey));
        EXPECT_NE(run.out.find("d88extract.exe"), std::string::npos);
        EXPECT_NE(run.out.find("d88extract.html"), std::string::npos);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.waitsForKey);
    }
    {
        SCOPED_TRACE("a shortcut with -o");
        // The image lies beside the scratch directory and -o names a folder inside it, so files
        // found in `output` got there through the option.
        const std::string image = dir.aside("game.d88");
        writeBothDisks(image);
        const std::string output = dir.file("chosen");
        const StartedRun run = runStarted(explorer, {"-o", output, image}, dir);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, textLines(bothDisksOutput() + "\n" + kPressAnyKey));
        EXPECT_TRUE(run.waitsForKey);
        expectAllFilesIn(output);
    }
    {
        SCOPED_TRACE("an option error");
        const StartedRun run = runStarted(explorer, {"-x"}, dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, textLines("\n" + kPressAnyKey));
        EXPECT_NE(run.err.find("unknown option '-x'"), std::string::npos);
    }
    for (const platform::StartFacts facts :
         {platform::StartFacts{}, platform::StartFacts{true, false, true}, platform::StartFacts{true, true, false}}) {
        SCOPED_TRACE("not from Explorer");
        const Startup console = {facts, temporary.c_str(), desktop.c_str()};
        const StartedRun none = runStarted(console, {}, dir);
        EXPECT_EQ(none.status, 1);
        EXPECT_EQ(none.out, "");
        // The same empty command line that gives status 0 and a text on standard output after a
        // double-click gives status 1 and the usage line on standard error here.
        EXPECT_EQ(none.err, textLines("Usage: d88extract [d88file]\n"));
        EXPECT_FALSE(none.waitsForKey);

        const std::string image = dir.aside("console.d88");
        writeBothDisks(image);
        const StartedRun extracted = runStarted(console, {"-o", dir.file("console"), image}, dir);
        // The output stops after the last file: the blank line and the request for a key belong to
        // runs that wait.
        EXPECT_EQ(extracted.out, textLines(bothDisksOutput()));
        EXPECT_FALSE(extracted.waitsForKey);
        EXPECT_FALSE(fs::exists(fs::u8path(desktop)));
    }
}

// The facts of this test process, as the platform gathers them: whatever runs the tests, it is not
// Explorer, so a run of the tool from here never waits.
TEST(StartedFromExplorer, NotThisProcess)
{
    EXPECT_FALSE(startedFromExplorer(platform::startFacts()));
}
