// End-to-end runs of the built d88extract: standard output, standard error, exit status and every
// file it leaves, compared byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "tests/d88_builder.h"
#include "tests/process.h"
#include "tests/tool_invariants.h"

using fixture::Bytes;
using fixture::Disk;
using fixture::Image;

namespace {

// The bytes are written as hex escapes, so what the tests expect does not hang on the encoding
// this source is compiled in. The line feed is the plain one; expectRun turns it into the
// platform's line end through textLines.
const std::string kOpenFailed =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5\x82\xAB\x82\xDC"
    "\x82\xB9\x82\xF1.\n";
// The full stop after the last escape is not a hex digit, so it ends the escape and stands as a
// character of its own.
const std::string kProgramLine = "Program Disk \x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";
const std::string kDataLine = "Data Disk \x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";

// The bytes of a run of 256-byte sectors as the fixture stored them: R 1..16 per track, then the
// next track index. A sector the disk lacks reads as zeros from there on.
Bytes expectedRun(Disk disk, int track, int r, int length)
{
    // Each sector by its own ID: one the disk lacks is zeros, one stored short its bytes and zeros.
    Bytes out;
    // Whole sectors are appended until the length is reached. OP starts at track 42, R 1 with 8192
    // bytes, which takes 32 rounds: R 1..16 of track 42, then R 1..16 of track 43.
    while (int(out.size()) < length) {
        const fixture::Sector* sector = nullptr;
        const auto found = disk.tracks.find(track);
        // The ID has to agree in full, not R alone. Track 43 asks for C 21 (43 >> 1), H 1 (43 & 1)
        // and size code 1, so a sector stored on the track under another size code counts as
        // lacking. The first match in stored order is taken.
        if (found != disk.tracks.end())
            for (const fixture::Sector& s : found->second.sectors)
                if (s.r == r && s.c == (track >> 1) && s.h == (track & 1) && s.n == 1) {
                    sector = &s;
                    break;
                }
        // Starting from 256 zeros gives both fallbacks at once: a lacking sector leaves them
        // untouched, and one stored with 100 bytes covers the first 100 and leaves 156 zeros.
        // Longer data is cut at 256.
        Bytes bytes(256, 0);
        if (sector != nullptr)
            std::copy(sector->data.begin(), sector->data.begin() + std::min<size_t>(256, sector->data.size()),
                      bytes.begin());
        out.insert(out.end(), bytes.begin(), bytes.end());
        fixture::stepToNextSector(track, r);
    }
    // Trims the last sector when a length is no multiple of 256. The catalogue's lengths are
    // multiples, so for them this changes nothing.
    out.resize(size_t(length), 0);
    return out;
}

std::string cuttingLine(const std::string& name)
{
    return "cutting ... " + name + "\n";
}

// The files and output of one recognised disk.
void addProgramDisk(const Disk& disk, std::map<std::string, Bytes>& files, std::string& out)
{
    // Appends to both results, so calls have to follow the order of the disks in the image. The
    // text grows with each disk, while a file name seen before has its bytes replaced, which is
    // how a later disk wins.
    out += kProgramLine;
    for (const CatalogueFile& row : programFiles()) {
        out += cuttingLine(row.name);
        files[row.name] = expectedRun(disk, row.track, row.r, row.length);
    }
}

void addDataDisk(const Disk& disk, std::map<std::string, Bytes>& files, std::string& out)
{
    out += kDataLine;
    for (const CatalogueFile& row : dataFiles()) {
        out += cuttingLine(row.name);
        files[row.name] = expectedRun(disk, row.track, row.r, row.length);
    }
}

void expectRun(const ToolRun& run, int status, const std::string& out, const std::string& err)
{
    // The three checks do not stop at the first mismatch, so a wrong status still shows the text
    // that explains it. Expected text is given with plain line feeds and converted here; text
    // already holding the platform's line end must not be passed in.
    EXPECT_EQ(run.status, status);
    EXPECT_EQ(run.out, textLines(out));
    EXPECT_EQ(run.err, textLines(err));
}

void expectFiles(const std::string& dir, const std::map<std::string, Bytes>& expected)
{
    // Names are compared before contents, so an extra or absent file is shown as a difference
    // between two lists. Both maps are ordered by name, which makes the lists comparable as they
    // stand.
    const std::map<std::string, Bytes> actual = filesIn(dir);
    std::vector<std::string> actualNames, expectedNames;
    for (const auto& entry : actual)
        actualNames.push_back(entry.first);
    for (const auto& entry : expected)
        expectedNames.push_back(entry.first);
    // A failure here leaves this helper, not the test that called it. It has to come before the
    // loop below, where at() would throw for a file that was not written.
    ASSERT_EQ(actualNames, expectedNames);
    // Comparing inside EXPECT_TRUE keeps thousands of bytes out of the failure text; the file name
    // is printed instead.
    for (const auto& entry : expected)
        EXPECT_TRUE(actual.at(entry.first) == entry.second) << entry.first << " differs";
}

void expectFiles(const ScratchDir& dir, const std::map<std::string, Bytes>& expected)
{
    expectFiles(dir.path(), expected);
}

ToolRun runOnImage(const ScratchDir& dir, const Bytes& image)
{
    // The image goes to the aside path, which the listing of the working directory does not
    // include. The callers can therefore demand an empty directory, or exactly the extracted
    // files, without allowing for the image.
    fixture::writeFile(dir.aside("image.d88"), image);
    return runToolOn(dir.aside("image.d88"), dir);
}

}  // namespace

TEST(CommandLine, WrongArgumentCountPrintsUsageAndTouchesNothing)
{
    ScratchDir dir;
    // A valid program disk lies ready, so an empty directory afterwards shows that the tool did
    // not go looking for an image by itself.
    fixture::writeFile(dir.aside("image.d88"), Image{}.add(fixture::programDisk()).bytes());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string usage;
    };
    // The first argument is the program name, and the usage line has to repeat it as given: with
    // its folder, without shortening it and without quoting its spaces.
    const Case cases[] = {
        {"no argument", {toolPath()}, "Usage: " + toolPath() + " [d88file]\n"},
        {"a renamed tool", {"./renamed-tool"}, "Usage: ./renamed-tool [d88file]\n"},
        {"a program name with spaces", {"my tools/d88extract"}, "Usage: my tools/d88extract [d88file]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRun(runTool(c.args, dir), 1, "", c.usage);
        EXPECT_TRUE(dir.entries().empty());
    }
}

TEST(CommandLine, ImageThatCannotBeOpened)
{
    // A directory is a folder of images (FolderAsImage).
    ScratchDir dir;
    // Neither path is created beforehand. The message holds no path, so both cases expect the same
    // bytes; the second shows that spaces in the name make no difference.
    for (const std::string& path : {dir.aside("missing.d88"), dir.aside("no such image.d88")}) {
        SCOPED_TRACE(path);
        expectRun(runToolOn(path, dir), 1, "", kOpenFailed);
        EXPECT_TRUE(dir.entries().empty());
    }
}

TEST(CommandLine, ImagePathWithSpaces)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir.aside("disk images"));
    const std::string path = dir.aside("disk images/program and data.d88");
    const Disk program = fixture::programDisk(1);
    const Disk data = fixture::dataDisk(2);
    fixture::writeFile(path, Image{}.add(program).add(data).bytes());
    std::map<std::string, Bytes> files;
    std::string out;
    // The data disk follows the program disk, as in the image, because the expected text is
    // compared as one string.
    addProgramDisk(program, files, out);
    addDataDisk(data, files, out);
    expectRun(runToolOn(path, dir), 0, out, "");
    expectFiles(dir, files);
}

TEST(CommandLine, ImagesWithoutARecognisedDiskSucceedSilently)
{
    // A disk name in the header must not lead to recognition; that depends on the boot sector
    // alone.
    Disk named = Disk::standard2D(1, 2);
    named.name = "NOT A GAME DISK";
    const struct {
        const char* name;
        Bytes image;
    } cases[] = {
        {"empty file", {}},
        {"shorter than a disk header", Bytes(500, 0x41)},
        {"three plain disks", Image{}.add(named).add(Disk::blank()).add(Disk::standard2D(2)).bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        expectRun(runOnImage(dir, c.image), 0, "", "");
        EXPECT_TRUE(dir.entries().empty());
    }
}

// Every message as bytes: the Shift_JIS words pass through unconverted, and the line feed ending
// each line comes out as the platform's line end (CR LF on Windows) and nothing else changes.
TEST(Messages, ShiftJisBytesAndLineEndsAsWritten)
{
    // Here the expected text is put together from line contents and the platform's line end, not
    // from strings that already contain line feeds. A line feed altered inside a message would
    // therefore show up.
    const std::string lineEnd = textLines("\n");
    const std::string recognised = "\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x2E";
    // The lines are spelled out and not taken from programFiles() and dataFiles(), so a wrong name
    // or order in those tables cannot hide here. Eight files follow the program disk's line and
    // three the data disk's.
    const std::string runLines[] = {
        "Program Disk " + recognised,
        "cutting ... OP", "cutting ... VOICE", "cutting ... MUS100P", "cutting ... MUS100F",
        "cutting ... MUS101F", "cutting ... MUS102F", "cutting ... MUS103F", "cutting ... MUS104F",
        "Data Disk " + recognised,
        "cutting ... VOICE2", "cutting ... MUS201F", "cutting ... MUS202F",
    };
    std::string out;
    for (const std::string& line : runLines)
        out += line + lineEnd;
    const std::string openFailed = "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93"
                                   "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x2E";

    ScratchDir dir;
    fixture::writeFile(dir.aside("image.d88"), Image{}.add(fixture::programDisk(1)).add(fixture::dataDisk(2)).bytes());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"program and data disk", {toolPath(), dir.aside("image.d88")}, 0, out, ""},
        {"missing image", {toolPath(), dir.aside("missing.d88")}, 1, "", openFailed + lineEnd},
        {"no argument", {"d88extract"}, 1, "", "Usage: d88extract [d88file]" + lineEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runTool(c.args, dir);
        // Compared directly, since the expectations already carry the platform's line end and
        // expectRun would send them through textLines a second time.
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

// A path or the program name in a message is shown as the Shift_JIS messages are read: on Windows
// in the code page the console shows (the ANSI one without a console), elsewhere as given.
TEST(Messages, NamesShownInTheConsoleCodePage)
{
    const unsigned codePage = messageCodePage();
    // When the variable is set, the run has to be under that code page. Without this check a
    // wrongly set up run would skip the test or pass with the expectations of another page.
    if (const char* expected = std::getenv("D88_EXPECTED_CODE_PAGE")) {
        ASSERT_EQ(std::to_string(codePage), expected) << "Windows (Wine) is not set to the code page of this run";
    }
    // Code page 0 is not skipped: it falls through to the names as given.
    if (codePage != 0 && codePage != 932 && codePage != 1252)
        GTEST_SKIP() << "no expectations for code page " << codePage;
    // One name in the three forms in which a message may show it. The arguments always use the
    // first form; the expected text picks one through the lambda below.
    struct Shown {
        std::string asGiven;  // UTF-8
        std::string cp932;
        std::string cp1252;
    };
    const auto shown = [&](const Shown& name) {
        return codePage == 932 ? name.cp932 : codePage == 1252 ? name.cp1252 : name.asGiven;
    };
    // A character the code page lacks is shown as one question mark. The first name has four
    // characters and needs all four marks in 1252; the other two have two characters, which
    // substr(2) provides. The Hangul name is lacking in 932 as well, so both of its columns hold
    // marks.
    const std::string q4(4, '?');
    const Shown disk = {"ディスク", "\x83\x66\x83\x42\x83\x58\x83\x4E", q4};
    const Shown output = {"出力", "\x8F\x6F\x97\xCD", q4.substr(2)};
    const Shown hangul = {"한글", q4.substr(2), q4.substr(2)};
    const std::string tool = toolPath();

    ScratchDir dir;
    fixture::writeFile(dir.aside("image.d88"), Image{}.add(fixture::programDisk(1)).bytes());
    // This ordinary file stands where the third case names its output directory. It also is the
    // one entry the directory may hold after each run.
    fixture::writeFile(dir.file(output.asGiven + ".txt"), Bytes(10, 0x55));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    // Each case puts a name into a different message: the usage line, a path that cannot be
    // opened, a path that cannot be used for output, and an option quoted back. In the second case
    // one path mixes two scripts, so under 932 half of it is readable and half is question marks.
    const Case cases[] = {
        {"program name", {disk.asGiven + "/d88extract"}, "Usage: " + shown(disk) + "/d88extract [d88file]\n"},
        {"image that cannot be opened, listed",
         {tool, "--list", disk.asGiven + "-" + hangul.asGiven + ".d88"},
         shown(disk) + "-" + shown(hangul) + ".d88: cannot open: No such file or directory\n"},
        {"output directory that is a file",
         {tool, "-o", output.asGiven + ".txt", dir.aside("image.d88")},
         shown(output) + ".txt: cannot use as output directory: Not a directory\n"},
        {"unknown option",
         {tool, "--" + disk.asGiven},
         tool + ": unknown option '--" + shown(disk) + "'\nUsage: " + tool + " [d88file]\nTry '" + tool +
             " --help' for more information.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRun(runTool(c.args, dir), 1, "", c.err);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{output.asGiven + ".txt"});
    }
}

// Image, working directory and output directory named in any script, and an output directory
// longer than the plain form of a Windows path holds. On Windows the arguments come from the wide
// command line and every path goes through the wide interfaces: the suite runs under an English
// and a Japanese code page, and each lacks some of these names (Japanese in 1252; Hangul, an
// accented letter and a character beyond the Basic Multilingual Plane in 932, where "Café" would
// become "Cafe": a different image lies there, to be passed over).
TEST(FileNames, ImagesAndDirectoriesNamedInAnyScript)
{
    const Disk program = fixture::programDisk(1);
    const Disk data = fixture::dataDisk(2);
    std::map<std::string, Bytes> files;
    std::string out;
    addProgramDisk(program, files, out);
    addDataDisk(data, files, out);
    // Three parts of 100 characters and two separators make 302, so the path is over 260 before
    // the working directory is put in front. The single parts stay short enough for common file
    // systems, which limit a name to about 255.
    const std::string longFolder = std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(100, 'c');
    struct Case {
        const char* name;
        std::string workName;   // the working directory's name
        std::string imagePath;  // relative to the working directory, given with the platform's separators
        std::string outputDir;  // given with -o when set, relative to the working directory
        std::string twin;       // where another image lies
    };
    const Case cases[] = {
        {"Japanese folder and file name", "work", "ゲーム/ディスク.d88", "", ""},
        {"Hangul", "work", "한국어/디스크.d88", "", ""},
        {"accented Latin letter", "work", "disks/Café.d88", "", "disks/Cafe.d88"},
        {"a character beyond the Basic Multilingual Plane", "work", "𠮷/𠮷.d88", "", ""},
        {"Japanese working directory", "作業フォルダ", "../ディスク.d88", "", ""},
        {"output directory and its parent made, in Japanese", "work", "ゲーム/ディスク.d88", "出力/セーブ", ""},
        {"output directory longer than 260 characters", "work", "disks/disk.d88", longFolder + "/out", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir(c.workName);
        // The twin holds a lone program disk. If the tool opened it in place of the wanted image,
        // the data disk's lines and files would be absent and the case would fail.
        for (const auto& placed : {std::make_pair(c.imagePath, Image{}.add(program).add(data).bytes()),
                                   std::make_pair(c.twin, Image{}.add(fixture::programDisk(3)).bytes())}) {
            if (placed.first.empty())
                continue;
            // The path is built from the working directory, so a name starting with "../" puts the
            // image beside that directory. The tool gets the same relative name and must resolve
            // it to the same place.
            const std::string path = dir.path() + "/" + placed.first;
            // The names are UTF-8. u8path says so, whereas a path made from a plain string would
            // be read in the code page on Windows and could name another folder.
            std::filesystem::create_directories(std::filesystem::u8path(path).parent_path());
            fixture::writeFile(path, placed.second);
        }
        std::vector<std::string> args = {toolPath()};
        if (!c.outputDir.empty())
            args.insert(args.end(), {"-o", nativeSeparators(c.outputDir)});
        args.push_back(nativeSeparators(c.imagePath));
        expectRun(runTool(args, dir), 0, out, "");
        // With no output directory set, this is the working directory itself. In several cases the
        // image's folder lies there too, so the comparison relies on filesIn leaving subfolders
        // out.
        expectFiles(dir.path() + "/" + c.outputDir, files);
        if (!c.outputDir.empty()) {
            // With -o set, nothing may be written beside the requested directory.
            EXPECT_TRUE(dir.files().empty());
        }
    }
}

TEST(Extraction, RecognisedDisksInAnyOrder)
{
    const Disk program = fixture::programDisk(1);
    const Disk data = fixture::dataDisk(2);
    const Disk programAgain = fixture::programDisk(3);
    const Disk other = Disk::standard2D(4);
    struct Case {
        const char* name;
        // The disks are held by address, and the loop below tells their kind by comparing
        // addresses. A disk added to the cases needs a branch there, or it is expected to yield
        // nothing, as the plain one is.
        std::vector<const Disk*> disks;
    };
    const Case cases[] = {
        {"program disk alone", {&program}},
        {"data disk alone", {&data}},
        {"program then data", {&program, &data}},
        {"data, another disk, then program", {&data, &other, &program}},
        {"the program disk twice: the second one's data wins", {&program, &programAgain}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        std::map<std::string, Bytes> files;
        std::string out;
        // Image, files and text are built in one pass, so they share one order. With data, other,
        // program, the data disk's lines come first and the middle disk adds none.
        for (const Disk* disk : c.disks) {
            image.add(*disk);
            if (disk == &program || disk == &programAgain)
                addProgramDisk(*disk, files, out);
            else if (disk == &data)
                addDataDisk(*disk, files, out);
        }
        ScratchDir dir;
        expectRun(runOnImage(dir, image.bytes()), 0, out, "");
        expectFiles(dir, files);
    }
}

TEST(Extraction, ReplacesExistingLargerFiles)
{
    ScratchDir dir;
    // 20000 bytes are more than the largest output, OP with 8192, so a file overwritten in place
    // without being shortened would keep a tail of 0xCC. The remaining names do not exist yet, so
    // one run covers both replacing and creating.
    for (const char* name : {"OP", "VOICE", "MUS103F", "VOICE2", "MUS202F"})
        fixture::writeFile(dir.file(name), Bytes(20000, 0xCC));
    const Disk program = fixture::programDisk(1);
    const Disk data = fixture::dataDisk(2);
    std::map<std::string, Bytes> files;
    std::string out;
    addProgramDisk(program, files, out);
    addDataDisk(data, files, out);
    expectRun(runOnImage(dir, Image{}.add(program).add(data).bytes()), 0, out, "");
    expectFiles(dir, files);
}

TEST(Extraction, SignatureMustMatchBytes1To17Exactly)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas capture nothing.
        void (*shape)(Bytes& boot);
        bool recognised;
    };
    const Case cases[] = {
        {"byte 17 is not a space", [](Bytes& b) { b[17] = '_'; }, false},
        {"lower-case letter", [](Bytes& b) { b[1] = 'b'; }, false},
        {"signature one byte early", [](Bytes& b) { std::copy(b.begin() + 1, b.begin() + 18, b.begin()); }, false},
        {"byte 0 and bytes past 17 hold anything",
         [](Bytes& b) {
             b[0] = 0xFF;
             std::fill(b.begin() + 18, b.end(), 0x00);
         },
         true},
        {"boot sector of exactly 18 bytes", [](Bytes& b) { b.resize(18); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Disk disk = fixture::programDisk(1);
        // The boot sector lies on track 0, which no catalogue row reads, so these changes decide
        // whether the disk is recognised and leave the expected files alone.
        c.shape(disk.track(0).sector(1).data);
        std::map<std::string, Bytes> files;
        std::string out;
        if (c.recognised)
            addProgramDisk(disk, files, out);
        ScratchDir dir;
        expectRun(runOnImage(dir, disk.bytes()), 0, out, "");
        expectFiles(dir, files);
    }
}

TEST(Extraction, LayoutDoesNotChangeTheFiles)
{
    struct Case {
        const char* name;
        void (*shape)(Disk&);
    };
    const Case cases[] = {
        {"sectors stored interleaved",
         [](Disk& d) {
             // The list names R 1..16 once each, with consecutive numbers five places apart. A
             // reader that took sectors by position would put R 14 second.
             for (auto& entry : d.tracks)
                 entry.second.reorder({1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3, 16, 13, 10, 7, 4});
         }},
        {"tracks stored in reverse order",
         [](Disk& d) {
             // The tracks keep their indexes; what is reversed is the order in which their data is
             // laid down in the image. A reader has to go by the offset table.
             for (auto it = d.tracks.rbegin(); it != d.tracks.rend(); ++it)
                 d.storeOrder.push_back(it->first);
         }},
        {"only the tracks the catalogue names",
         [](Disk& d) {
             // Track 0 stays for the boot sector, 1 to 3 and 42 to 43 for the program files, and
             // 29 for the data files. erase returns the following element, so the loop header does
             // not advance.
             for (auto it = d.tracks.begin(); it != d.tracks.end();)
                 it = (it->first <= 3 || it->first == 29 || it->first == 42 || it->first == 43) ? std::next(it)
                                                                                              : d.tracks.erase(it);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Disk program = fixture::programDisk(1);
        Disk data = fixture::dataDisk(2);
        // The shape is applied before the expectations are computed. expectedRun looks sectors up
        // by ID, so it gives the same bytes whatever the layout.
        c.shape(program);
        c.shape(data);
        std::map<std::string, Bytes> files;
        std::string out;
        addProgramDisk(program, files, out);
        addDataDisk(data, files, out);
        ScratchDir dir;
        expectRun(runOnImage(dir, Image{}.add(program).add(data).bytes()), 0, out, "");
        expectFiles(dir, files);
    }
}

TEST(Extraction, StaleStagingBytesNeverRecogniseADisk)
{
    // The program disk's last file (track 3, R 1..7) leaves the data-disk signature at bytes 1..17
    // of the staging buffer. The next disk has no readable boot sector of its own.
    Disk program = fixture::programDisk(1);
    std::copy(fixture::kDataSignature, fixture::kDataSignature + 17, program.track(3).sector(1).data.begin() + 1);
    Disk noBootSector = Disk::standard2D(2);
    // The three disks lack a readable boot sector in different ways: the sector is gone, it holds
    // 17 bytes and so ends before byte 17, or the whole track is gone. In the second, a leftover
    // byte 17 would complete a genuine start of the signature.
    noBootSector.track(0).remove(1);
    Disk shortBootSector = fixture::dataDisk(3);
    shortBootSector.track(0).sector(1).truncateTo(17);
    Disk bootTrackMissing = Disk::standard2D(4);
    bootTrackMissing.tracks.erase(0);

    std::map<std::string, Bytes> files;
    std::string out;
    addProgramDisk(program, files, out);
    ScratchDir dir;
    // The program disk comes before each of the three, so the leftover signature is put back every
    // time. Had it been placed once, a later disk could pass merely because the buffer had
    // changed.
    const Bytes image = Image{}.add(program).add(noBootSector).add(program).add(shortBootSector).add(program)
                            .add(bootTrackMissing).bytes();
    // Three blocks of text, one for each time the program disk appears. A disk recognised by
    // mistake would add a data disk line here and files such as VOICE2 below.
    expectRun(runOnImage(dir, image), 0, out + out + out, "");
    expectFiles(dir, files);
}

TEST(Extraction, UnreadableSectorsAreWrittenAsZerosAndReported)
{
    struct Case {
        const char* name;
        void (*shape)(Disk&);
        std::string err;
    };
    // The counts follow from 256-byte sectors. A sector cut to 100 bytes lacks 156; without track
    // 2, R 9..13 lose 5 * 256 = 1280 bytes and R 1..8 lose 2048. Those two lines come in catalogue
    // order, MUS100P first, not in order of R.
    const Case cases[] = {
        {"a missing sector inside OP", [](Disk& d) { d.track(43).remove(3); },
         "OP: 256 of 8192 bytes could not be read (C21 H1 R3 missing); written as zeros\n"},
        {"a short sector inside VOICE", [](Disk& d) { d.track(1).sector(2).truncateTo(100); },
         "VOICE: 156 of 1024 bytes could not be read (C0 H1 R2 short); written as zeros\n"},
        {"a missing first sector", [](Disk& d) { d.track(1).remove(13); },
         "MUS103F: 256 of 256 bytes could not be read (C0 H1 R13 missing); written as zeros\n"},
        {"a missing track", [](Disk& d) { d.tracks.erase(2); },
         "MUS100P: 1280 of 1280 bytes could not be read (C1 H0 R9-R13 missing); written as zeros\n"
         "MUS100F: 2048 of 2048 bytes could not be read (C1 H0 R1-R8 missing); written as zeros\n"},
        {"two gaps in OP, and its first sector of another size code",
         [](Disk& d) {
             // With size code 2 the sector no longer answers to the wanted ID, so it counts as
             // missing although its data is there. Together with R 7, R 8 and a sector cut to one
             // byte that makes 3 * 256 + 255 = 1023. Neighbouring sectors are joined as R7-R8,
             // while R1 stands by itself.
             d.track(42).sector(1).n = 2;
             d.track(42).remove(7).remove(8);
             d.track(43).sector(16).truncateTo(1);
         },
         "OP: 1023 of 8192 bytes could not be read (C21 H0 R1, C21 H0 R7-R8 missing, C21 H1 R16 short); "
         "written as zeros\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Disk program = fixture::programDisk(1);
        c.shape(program);
        const Disk data = fixture::dataDisk(2);
        std::map<std::string, Bytes> files;
        std::string out;
        addProgramDisk(program, files, out);
        addDataDisk(data, files, out);
        ScratchDir dir;
        // Unreadable sectors make the status 1 but stop nothing: standard output is the same as
        // for a whole disk, and the files keep their full length with zeros in the gaps.
        expectRun(runOnImage(dir, Image{}.add(program).add(data).bytes()), 1, out, c.err);
        expectFiles(dir, files);
    }
}

TEST(Extraction, ImageEndingInsideAWantedSector)
{
    Disk data = fixture::dataDisk(2);
    // Cut the image 56 bytes into MUS202F's sector (track 29, R 16), the last wanted sector.
    for (auto it = data.tracks.begin(); it != data.tracks.end();)
        it = it->first > 29 ? data.tracks.erase(it) : std::next(it);
    Bytes image = data.bytes();
    image.resize(image.size() - 200);
    // The image bytes are taken before this step, so the truncation affects just the expectation:
    // 56 bytes and then 200 zeros. Done earlier, it would shorten the sector in the image as well,
    // and the cut would reach further back.
    data.track(29).sector(16).truncateTo(56);

    std::map<std::string, Bytes> files;
    std::string out;
    addDataDisk(data, files, out);
    ScratchDir dir;
    expectRun(runOnImage(dir, image), 1, out,
              "MUS202F: 200 of 256 bytes could not be read (C14 H1 R16 short); written as zeros\n");
    expectFiles(dir, files);
}

TEST(Extraction, OutputThatCannotBeWrittenIsReportedAndTheRestGoesOn)
{
    ScratchDir dir;
    // A directory occupying the output name makes the write fail, whatever rights the user has.
    std::filesystem::create_directory(dir.file("VOICE"));
    const Disk program = fixture::programDisk(1);
    std::map<std::string, Bytes> files;
    std::string out;
    addProgramDisk(program, files, out);
    // Removed from the files but not from the text: the tool announces VOICE before it finds that
    // it cannot write it. The directory itself is not listed as a file.
    files.erase("VOICE");
    const ToolRun run = runOnImage(dir, Image{}.add(program).bytes());
    expectRun(run, 1, out, "VOICE: cannot write: " + directoryWriteError() + "\n");
    expectFiles(dir, files);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("VOICE")));
}

// An existing file at an output name that may not be replaced is refused and kept, and the run
// goes on with the other files, leaving no temporary: a file the user may not write, and on
// Windows one that another program holds open without sharing it for deletion (a plain rename
// there would fail on any existing file: this is the one case left that refuses).
TEST(Extraction, OutputFileThatMayNotBeReplacedIsKept)
{
    namespace fs = std::filesystem;
    const Disk program = fixture::programDisk(1);
    std::map<std::string, Bytes> files;
    std::string out;
    addProgramDisk(program, files, out);
    const Bytes old(300, 0xCC);
    // The old content becomes the expected content, so a file that was emptied or partly
    // overwritten fails the comparison.
    files["VOICE"] = old;
    // Taken from the map, the names are in sorted order. Comparing them with every entry of the
    // directory is what reveals a temporary left behind.
    std::vector<std::string> names;
    for (const auto& entry : files)
        names.push_back(entry.first);
    const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

    for (const bool heldOpen : {false, true}) {
        SCOPED_TRACE(heldOpen ? "held open by another program" : "read-only");
        ScratchDir dir;
        fixture::writeFile(dir.aside("image.d88"), Image{}.add(program).bytes());
        fixture::writeFile(dir.file("VOICE"), old);
        const fs::path voice = fs::u8path(dir.file("VOICE"));
        // Declared after the directory, so it is destroyed first and the file is let go before the
        // directory is cleaned up, also when the loop continues early.
        std::unique_ptr<HeldOpen> holder;
        if (heldOpen) {
            holder = std::make_unique<HeldOpen>(dir.file("VOICE"));
            if (!holder->held())
                continue;  // no system but Windows keeps a file from being replaced this way
        } else if (!makeReadOnly(dir.file("VOICE"))) {
            // Write permission is given back before the directory goes out of scope, because
            // Windows refuses to delete a read-only file.
            fs::permissions(voice, writable, fs::perm_options::add);
            continue;  // this user may write any file (root): nothing is refused
        }
        expectRun(runToolOn(dir.aside("image.d88"), dir), 1, out, "VOICE: cannot write: Permission denied\n");
        // The holder has to go before the contents are read back below, since it may still bar
        // others from the file.
        holder.reset();
        fs::permissions(voice, writable, fs::perm_options::add);
        expectFiles(dir, files);
        EXPECT_EQ(dir.entries(), names);
    }
}

TEST(Extraction, StandardOutputThatCannotBeWrittenFailsTheRun)
{
    if (fullDevicePath().empty())
        GTEST_SKIP() << "this system has no device that always reports a full disk";
    ScratchDir dir;
    fixture::writeFile(dir.aside("image.d88"), Image{}.add(fixture::programDisk(1)).bytes());
    const ToolRun run = runTool({toolPath(), dir.aside("image.d88")}, dir, fullDevicePath());
    EXPECT_EQ(run.status, 1);
    // Losing standard output fails the run but does not end it: the program disk's eight files are
    // there.
    EXPECT_EQ(dir.entries().size(), 8u);
}

// Published disk images, copied with a signature written into their boot sector: the files must
// hold exactly the sectors the catalogue names, found by an independent walk of the image bytes.
namespace {

// Offset of the data of the sector with this ID in the first disk of `image`, or 0.
size_t findSector(const Bytes& image, int track, int c, int h, int r, int n)
{
    // The header's offset table starts at byte 32 with four bytes per track, lowest byte first.
    // The entry for track 43 is at 32 + 4 * 43 = 204.
    size_t pos = size_t(image[32 + 4 * track]) | size_t(image[33 + 4 * track]) << 8 |
                 size_t(image[34 + 4 * track]) << 16 | size_t(image[35 + 4 * track]) << 24;
    // A zero entry means that the track is not in the image. Zero can also serve as the answer for
    // "not found", since a sector's data lies behind at least one 16-byte header.
    if (pos == 0)
        return 0;
    // The walk goes from header to header using the data size each one states, until the ID
    // matches or no complete header fits. The track's sector count does not limit it, so the match
    // rests on the whole ID.
    while (pos + 16 <= image.size()) {
        const uint8_t* h16 = &image[pos];
        const size_t count = size_t(h16[4]) | size_t(h16[5]) << 8;
        const size_t size = size_t(h16[14]) | size_t(h16[15]) << 8;
        if (h16[0] == c && h16[1] == h && h16[2] == r && h16[3] == n)
            return pos + 16;
        pos += 16 + size;
        if (count == 0)
            return 0;
    }
    return 0;
}

Bytes sectorsFrom(const Bytes& image, int track, int r, int length)
{
    Bytes out;
    while (int(out.size()) < length) {
        const size_t at = findSector(image, track, track >> 1, track & 1, r, 1);
        // A failure is recorded without leaving the function, because the ASSERT macros need a
        // function that returns nothing. The short result returned below then differs from the
        // extracted file too.
        if (at == 0)
            ADD_FAILURE() << "the image lacks track " << track << " R " << r;
        if (at == 0)
            return out;
        // The lookup asked for size code 1, so 256 bytes are taken for each sector.
        out.insert(out.end(), image.begin() + long(at), image.begin() + long(at) + 256);
        fixture::stepToNextSector(track, r);
    }
    out.resize(size_t(length));
    return out;
}

}  // namespace

TEST(RealImages, ExtractExactlyTheCataloguedSectors)
{
    const std::string realImages = realImagesDir();
    // Without a directory of images the test passes without checking anything.
    if (realImages.empty())
        return;
    const char* names[] = {"d88dmp_CPM_Format_2D_turboCPM_X1turbo.d88", "d88dmp_HuBASIC_Format_2D.d88",
                           "sosweb_SOS_TEST.d88"};
    for (const char* name : names) {
        const Bytes published = fixture::readFile(realImages + "/" + name);
        const size_t boot = findSector(published, 0, 0, 0, 1, 1);
        // The signature is written relative to this offset. An offset of 0 would put it into the
        // disk header, so the test stops here.
        ASSERT_NE(boot, 0u) << name;
        for (const bool isProgram : {true, false}) {
            SCOPED_TRACE(std::string(name) + (isProgram ? " as program disk" : " as data disk"));
            // A fresh copy for each kind, so that one signature does not remain under the other.
            Bytes copy = published;
            const char* signature = isProgram ? fixture::kProgramSignature : fixture::kDataSignature;
            std::copy(signature, signature + 17, copy.begin() + long(boot) + 1);

            std::map<std::string, Bytes> files;
            std::string out = isProgram ? kProgramLine : kDataLine;
            for (const CatalogueFile& row : isProgram ? programFiles() : dataFiles()) {
                out += cuttingLine(row.name);
                // Read from the same copy the tool receives. Status 0 and an empty standard error
                // below also require that the image holds the catalogued sectors complete.
                files[row.name] = sectorsFrom(copy, row.track, row.r, row.length);
            }
            ScratchDir dir;
            expectRun(runOnImage(dir, copy), 0, out, "");
            expectFiles(dir, files);
        }
    }
}
