// No name from outside reaches a stream raw: a name read from a folder or an archive is shown safe on
// every stream, in every line that names it (the IMAGE: heading, the merge lines, the listing and its
// part on files several images give, an archive's failure), and a path given on the command line
// on a terminal; into a pipe, a path given is written as given, as ls writes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/archive_builder.h"
#include "tests/d88_builder.h"
#include "tests/process.h"
#include "tests/system.h"

using fixture::Bytes;
using fixture::Image;
using fixture::ZipMember;

namespace {

struct Hostile {
    const char* name;
    std::string raw;       // in a name of a folder or a member
    std::string shown;     // as the tool shows it on every stream
    std::string onScreen;  // as it shows it on a terminal, where that differs
};

// Three dumps of the program disk: the first whole, the second lacking a sector (taken from the
// first), the third another disk (which differs from both): every line of a merge names an
// earlier image.
std::vector<Bytes> threeDumps()
{
    // The second fills the first's gaps and lacks a sector the first holds: OP is built from both
    // (taken from the first), VOICE is the second's (replacing the first's); the third is another disk.
    fixture::Disk first = fixture::programDisk(1);
    first.track(42).remove(6);
    first.track(1).remove(2);
    fixture::Disk second = fixture::programDisk(1);
    second.track(42).remove(5);
    return {Image{}.add(first).bytes(), Image{}.add(second).bytes(), Image{}.add(fixture::programDisk(7)).bytes()};
}

ToolRun runWith(const ScratchDir& dir, const std::vector<std::string>& args, bool terminal)
{
    return runOnTerminal(dir, args, terminal, terminal, {"LC_ALL=C.UTF-8"});
}

}  // namespace

TEST(HostileNames, NoByteOfANameReachesAStreamRaw)
{
    if (!launchHasPosixOptions())
        GTEST_SKIP() << "names with control bytes and pseudo-terminals are POSIX's; the Windows console is checked by "
                        ".ci/windows-console";
    const std::vector<Hostile> names = {
        {"CSI", "\x1B[31m", "\\x1B[31m", ""},
        {"OSC ended by BEL", "\x1B]0;OWNED\x07", "\\x1B]0;OWNED\\x07", ""},
        {"a lone C1 byte", "\x9B" "2J", "\\x9B2J", ""},
        {"C1 as a character", "\xC2\x9B" "2J", "\\x9B2J", ""},
        {"invalid UTF-8", "\xFF\xFE", "\\xFF\\xFE", ""},
        {"right-to-left override", "\xE2\x80\xAE" "txt", "\xE2\x80\xAE" "txt", "\\u202Etxt"},
        {"a newline", "a\nb", "a\\x0Ab", ""},
    };
    const std::vector<Bytes> dumps = threeDumps();
    for (const Hostile& hostile : names) {
        SCOPED_TRACE(hostile.name);
        ScratchDir dir;
        const std::string bad = "1" + hostile.raw;
        // A folder whose first dump lies below a hostile name, beside an archive that fails, and the
        // same dumps as members of a ZIP.
        std::filesystem::create_directories(dir.file("fc/" + bad));
        std::filesystem::create_directories(dir.file("fc/2"));
        std::filesystem::create_directories(dir.file("fc/3"));
        fixture::writeFile(dir.file("fc/" + bad + "/a.d88"), dumps[0]);
        fixture::writeFile(dir.file("fc/" + bad + "/broken.zip"), Bytes{'P', 'K', 3, 4, 0, 0});
        fixture::writeFile(dir.file("fc/2/b.d88"), dumps[1]);
        fixture::writeFile(dir.file("fc/3/c.d88"), dumps[2]);
        fixture::writeFile(dir.file("game.zip"), fixture::zipArchive({ZipMember(bad + "/a.d88", dumps[0]),
                                                                      ZipMember("2/b.d88", dumps[1]),
                                                                      ZipMember("3/c.d88", dumps[2])}));
        fixture::writeFile(dir.file(bad + ".d88"), dumps[0]);

        for (const bool terminal : {false, true}) {
            SCOPED_TRACE(terminal ? "on a terminal" : "into a pipe");
            const std::string shown = terminal && !hostile.onScreen.empty() ? hostile.onScreen : hostile.shown;
            const auto expectSafe = [&](const ToolRun& run, const std::string& where, const char* what) {
                const std::string all = run.out + run.err;
                EXPECT_NE(all.find(where), std::string::npos) << what << ": not named as " << where << ":\n" << all;
                if (hostile.raw != hostile.shown || terminal) {
                    EXPECT_EQ(all.find(hostile.raw), std::string::npos) << what << ": raw:\n" << all;
                }
            };
            // The heading, the taken-from, replaced-by and differs-from lines, and the failure.
            const ToolRun folder = runWith(dir, {"-o", "out", "fc"}, terminal);
            EXPECT_EQ(folder.status, 1);
            expectSafe(folder, "fc/1" + shown + "/a.d88:\n", "the heading");
            expectSafe(folder, "taken from fc/1" + shown + "/a.d88 (", "the taken-from line");
            expectSafe(folder, "(also given by fc/1" + shown + "/a.d88)", "the replaced-by line");
            expectSafe(folder, "differs from fc/1" + shown + "/a.d88, fc/2/b.d88 in ", "the differs-from line");
            expectSafe(folder, "fc/1" + shown + "/broken.zip: cannot read: ", "the archive's failure");
            // The listing's part on the files several images give: where each file's sectors come from.
            const ToolRun list = runWith(dir, {"--list", "fc/2", "fc/" + bad}, terminal);
            expectSafe(list, " sectors from fc/1" + shown + "/a.d88, disk 0: ", "the listing's part on several images");
            ToolRun json = runWith(dir, {"--json", "fc"}, terminal);
            json.out.clear();  // the document's strings are JSON's, escaped as JSON escapes them
            expectSafe(json, "fc/1" + shown + "/broken.zip: cannot read: ", "--json's standard error");

            const ToolRun members = runWith(dir, {"-o", "out", "game.zip"}, terminal);
            expectSafe(members, "game.zip#1" + shown + "/a.d88:\n", "a member's heading");
            expectSafe(members, "taken from game.zip#1" + shown + "/a.d88 (", "a member in the taken-from line");

            // A path given: shown safe on a terminal, written as given into a pipe.
            const ToolRun given = runWith(dir, {"-o", "out", bad + ".d88", "fc/2/b.d88"}, terminal);
            const std::string givenShown = terminal ? "1" + shown + ".d88:\n" : bad + ".d88:\n";
            EXPECT_NE(given.out.find(givenShown), std::string::npos) << given.out;
            if (terminal) {
                EXPECT_EQ((given.out + given.err).find(hostile.raw), std::string::npos) << given.out << given.err;
            }
        }
    }
}
