// What a run says of itself as it ends: the verdict after more than one image, and, on a terminal,
// after any run, with the lines that explain the terse ones; into a pipe, a run of one image says
// what it always said.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/archive_builder.h"
#include "tests/d88_builder.h"
#include "tests/process.h"
#include "report/messages.h"

using fixture::Bytes;
using fixture::Disk;
using fixture::Image;

namespace fs = std::filesystem;

namespace {

// Two dumps of one disk, each lacking another sector of OP (and the second VOICE's C0 H1 R2 too).
Bytes dumpLacking(int track, int r, bool voiceToo = false)
{
    Disk program = fixture::programDisk(1);
    program.track(track).remove(r);
    if (voiceToo)
        program.track(1).remove(2);
    return Image{}.add(program).add(fixture::dataDisk(2)).bytes();
}

const std::string kOpenFailed = kOpenFailedMessage;

}  // namespace

// On a terminal each run ends with a line that says what came of it; the same run into a pipe
// says, byte for byte, what it always said.
TEST(Verdict, OnATerminalEveryRunSaysWhatCameOfItAndAPipeKeepsItsLines)
{
    if (!launchHasPosixOptions())
        GTEST_SKIP() << "no pseudo-terminals here: the Windows console is checked by .ci/windows-console";
    ScratchDir dir;
    fixture::writeFile(dir.aside("game.d88"), Image{}.add(fixture::programDisk(1)).add(fixture::dataDisk(2)).bytes());
    fixture::writeFile(dir.aside("lackR6.d88"), dumpLacking(42, 6));
    fixture::writeFile(dir.aside("readme.txt"), Bytes(2000, 'x'));
    fixture::writeFile(dir.aside("note.txt"), Bytes{'h', 'i', '\n'});
    fixture::writeFile(dir.aside("other.d88"), Image{}.add(Disk::standard2D(3)).bytes());
    const std::string shortOp = "OP: 256 of 8192 bytes could not be read (C21 H0 R6 missing); written as zeros\n";
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string piped;     // standard error into a pipe
        std::string terminal;  // standard error on a terminal
    };
    const Row rows[] = {
        {"no image", {}, 1, "Usage: " + toolPath() + " [d88file]\n",
         "Usage: " + toolPath() + " [d88file]\nTry '" + toolPath() + " --help' for more information.\n"},
        {"an image that does not exist", {"../missing.d88"}, 1, kOpenFailed,
         kOpenFailed + "d88extract: cannot open ../missing.d88: No such file or directory\n"},
        {"a folder's path with a file in the way", {"../game.d88/x.d88"}, 1, kOpenFailed,
         kOpenFailed + "d88extract: cannot open ../game.d88/x.d88: Not a directory\n"},
        {"a text file", {"../readme.txt"}, 0, "", "d88extract: ../readme.txt is not a D88 image; nothing written\n"},
        {"a file shorter than a disk header", {"../note.txt"}, 0, "",
         "d88extract: ../note.txt holds no disk (it is shorter than a 688-byte disk header); nothing written\n"},
        {"an image of neither disk", {"../other.d88"}, 0, "",
         "d88extract: ../other.d88 holds neither disk of the game; nothing written\n"},
        {"a good image", {"../game.d88"}, 0, "", "d88extract: 11 files written, all complete\n"},
        {"a good image, -o", {"-o", "out", "../game.d88"}, 0, "", "d88extract: 11 files written to out, all complete\n"},
        {"a dump that lacks a sector", {"../lackR6.d88"}, 1, shortOp,
         shortOp + "d88extract: 11 files written, 10 complete; OP lacks C21 H0 R6 (written as zeros)\n"},
        {"--list of a good image", {"--list", "../game.d88"}, 0, "",
         "d88extract: 1 image listed, 2 disks recognised; 11 files would be written, all complete\n"},
        {"--list of a dump that lacks a sector", {"--list", "../lackR6.d88"}, 1, "",
         "d88extract: 1 image listed, 2 disks recognised; 11 files would be written, 10 complete; OP lacks C21 H0 R6\n"},
        {"--json: no verdict", {"--json", "../game.d88"}, 0, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool terminal : {false, true}) {
            SCOPED_TRACE(terminal ? "on a terminal" : "into a pipe");
            for (const std::string& entry : dir.entries())
                fs::remove_all(dir.file(entry));
            const ToolRun run = runOnTerminal(dir, row.args, false, terminal, {"LC_ALL=C.UTF-8"});
            EXPECT_EQ(run.status, row.status);
            // The open failure's Japanese words in the terminal's characters, the pipe's Shift_JIS.
            std::string expected = terminal ? row.terminal : row.piped;
            if (terminal && expected.rfind(kOpenFailed, 0) == 0)
                expected.replace(0, kOpenFailed.size(), "ファイルをオープンできません.\n");
            EXPECT_EQ(run.err, expected);
        }
    }
}

// After several dumps, an archive or a folder, the last line says what came of the run, into a pipe
// too; a file that a later dump gives with the same bytes is not spoken of.
TEST(Verdict, SeveralDumpsEndWithOneLineThatSaysWhatCameOfThem)
{
    ScratchDir dir;
    const Bytes a = dumpLacking(42, 6);
    const Bytes b = dumpLacking(43, 3);
    fixture::writeFile(dir.aside("a.d88"), a);
    fixture::writeFile(dir.aside("b.d88"), b);
    fixture::writeFile(dir.aside("c.d88"), dumpLacking(42, 6, true));
    fixture::writeFile(dir.aside("dumps.zip"), fixture::zipArchive({{"a.d88", a}, {"b.d88", b}}));
    fs::create_directories(dir.aside("coll/Game (dump a)"));
    fs::create_directories(dir.aside("coll/Game (dump b)"));
    fixture::writeFile(dir.aside("coll/Game (dump a)/game.d88"), a);
    fixture::writeFile(dir.aside("coll/Game (dump b)/game.d88"), b);
    fixture::writeFile(dir.aside("coll/readme.txt"), Bytes(100, 'x'));
    fixture::writeFile(dir.aside("neither.d88"), Image{}.add(Disk::standard2D(3)).bytes());
    const std::string shortA = "OP: 256 of 8192 bytes could not be read (C21 H0 R6 missing); written as zeros\n";
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Row rows[] = {
        {"two dumps, each lacking another sector", {"../a.d88", "../b.d88"}, 0,
         shortA + "OP: 1 sector taken from ../a.d88 (C21 H1 R3)\n"
                  "d88extract: 11 files written, all complete; OP from 2 dumps (1 sector from ../a.d88); 10 files "
                  "unchanged by later dumps\n"},
        {"the same two as members of an archive, -o", {"-o", "out", "../dumps.zip"}, 0,
         shortA + "OP: 1 sector taken from ../dumps.zip#a.d88 (C21 H1 R3)\n"
                  "d88extract: 11 files written to out, all complete; OP from 2 dumps (1 sector from ../dumps.zip#a.d88); "
                  "10 files unchanged by later dumps\n"},
        {"the same two in a folder: the closing count and the verdict in one line", {"-o", "out", "../coll"}, 0,
         "OP: 256 of 8192 bytes could not be read (C21 H0 R6 missing); written as zeros\n"
         "OP: 1 sector taken from ../coll/Game (dump a)/game.d88 (C21 H1 R3)\n"
         "d88extract: 3 files read, 2 with a recognised disk; 11 files written to out, all complete; OP from 2 dumps "
         "(1 sector from ../coll/Game (dump a)/game.d88); 10 files unchanged by later dumps\n"},
        // The second dump lacks what the first lacks, and VOICE's C0 H1 R2, which the first gives:
        // nothing changes, and nothing is said of it.
        {"a sector missing in every dump, named", {"../a.d88", "../c.d88"}, 1,
         shortA + "d88extract: 11 files written, 10 complete; OP lacks C21 H0 R6 in every dump (written as zeros); 11 "
                  "files unchanged by later dumps\n"},
        {"an image that cannot be opened, and one of neither disk", {"../missing.d88", "../neither.d88", "../b.d88"}, 1,
         kOpenFailed +
             "OP: 256 of 8192 bytes could not be read (C21 H1 R3 missing); written as zeros\n"
             "d88extract: 11 files written, 10 complete; OP lacks C21 H1 R3 (written as zeros); 1 image could not be "
             "read\n"},
        {"no disk of the game", {"../neither.d88", "../neither.d88"}, 0,
         "d88extract: no disk of the game found; nothing written\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const std::string& entry : dir.entries())
            fs::remove_all(dir.file(entry));
        std::vector<std::string> args = {toolPath()};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const ToolRun run = runTool(args, dir);
        EXPECT_EQ(run.status, row.status);
        // The paths in the characters of the messages; the open failure's words are Shift_JIS already.
        const bool openFailed = row.err.rfind(kOpenFailed, 0) == 0;
        EXPECT_EQ(run.err, textLines(openFailed ? kOpenFailed + shownInMessages(row.err.substr(kOpenFailed.size()))
                                                : shownInMessages(row.err)));
    }
}
