// Nothing in an archive passes unread or unnamed: whatever an archive holds (a folder first, a
// member that fails before good ones, a damaged header, a link, a device, a piece of a volume set,
// an archive inside it) is read or named, beside what another reader of the same file reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "report/messages.h"
#include "tests/archive_builder.h"
#include "tests/d88_builder.h"
#include "tests/process.h"
#include "tests/system.h"
#include "tests/tool_invariants.h"

using fixture::Bytes;
using fixture::Image;
using fixture::LzhMember;
using fixture::RarMember;
using fixture::TarEntry;
using fixture::ZipMember;

namespace {

// The lines of a run over the program disk or the data disk, under the member's heading.
std::string extracted(const std::string& name, bool program)
{
    std::string out = shownInMessages(name) + ":\n" + (program ? kProgramDiskMessage : kDataDiskMessage);
    for (const CatalogueFile& file : program ? programFiles() : dataFiles())
        out += std::string("cutting ... ") + file.name + "\n";
    return out;
}

// Runs of blanks as one space, each line trimmed: another reader's report, as compared here.
std::string squeezed(const std::string& text)
{
    std::string out;
    bool blank = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            blank = !out.empty() && out.back() != '\n';
            continue;
        }
        if (c == '\n' && !out.empty() && out.back() == ' ')
            out.pop_back();
        if (blank && c != '\n')
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Runs `argv` (an archiver or another reader) in `folder`; its status, and standard output and
// error as it wrote them, one after the other, squeezed. Status 127 when it is not installed.
ToolRun runOther(const std::vector<std::string>& argv, const std::string& folder, const ScratchDir& scratch)
{
    Launch other;
    other.argv = {"sh", "-c", "exec \"$@\" 2>&1", "sh"};
    other.argv.insert(other.argv.end(), argv.begin(), argv.end());
    other.workDir = folder;
    other.outPath = scratch.aside("other.out");
    other.errPath = scratch.aside("other.err");
    ToolRun run = launch(other);
    run.out = squeezed(readText(scratch.aside("other.out")));
    return run;
}

}  // namespace

TEST(ArchiveWalk, EveryMemberIsReadOrNamed)
{
    if (!launchHasPosixOptions())
        GTEST_SKIP() << "the archivers run on the build machine; this build's tests run elsewhere";
    const Bytes program = Image{}.add(fixture::programDisk(1)).bytes();
    const Bytes data = Image{}.add(fixture::dataDisk(2)).bytes();
    const Bytes lzh = fixture::lzhArchive({{"Game\\", {}, {}, true}, {"Game\\Disk1.d88", program}, {"Game\\Disk2.d88", data}}, 0);
    const Bytes nestedZip = fixture::zipArchive({ZipMember("game.lzh", lzh).stored()});
    Bytes truncatedZip = fixture::zipArchive({ZipMember("a.d88", program).stored()});
    truncatedZip.resize(30 + 5 + program.size() / 2);
    std::string dataCuts;
    for (const CatalogueFile& file : dataFiles())
        dataCuts += std::string("cutting ... ") + file.name + "\n";

    // A tar whose second header is damaged (a byte of its name turned over, so that its checksum
    // fails): libarchive passes block by block over it and over b.d88's data.
    Bytes damagedTar = fixture::tarArchive({{"a.d88", program}, {"b.d88", data}, {"c.d88", data}});
    const size_t second = 512 + (program.size() + 511) / 512 * 512;
    damagedTar[second + 1] ^= 0x40;

    struct Row {
        const char* name;
        std::string file;
        Bytes bytes;                       // empty: made by `make`
        std::vector<std::string> make;     // run in a folder holding Game/Disks.d88 (both disks),
                                           // Disk1.d88.zip (a ZIP of the program disk) and nested.zip
        std::string argument;              // "": the file
        int status;
        std::string out, err;              // with ARCHIVE for the path given
        std::vector<std::string> other;    // another reader, run on the file (ARCHIVE)
        std::vector<std::string> otherSays;  // lines of its report, squeezed, in order
        bool damage = false;  // a byte of the program disk's data turned over in the archive made
    };
    const std::vector<Row> rows = {
        {"an LZH whose first entry is a folder (-lhd-, then -lh0-)", "game.lzh", lzh, {}, "", 0,
         extracted("ARCHIVE#Game/Disk1.d88", true) + extracted("ARCHIVE#Game/Disk2.d88", false), "",
         {"bsdtar", "tf", "ARCHIVE"}, {"Game/", "Game/Disk1.d88", "Game/Disk2.d88"}},
        {"an LZH of a folder made by Debian's lha (-lhd-, then -lh5-)", "game.lzh", {}, {"lha", "aq", "ARCHIVE", "Game"}, "",
         0, extracted("ARCHIVE#Game/Disks.d88", true) + std::string(kDataDiskMessage) + dataCuts, "",
         {"bsdtar", "tvf", "ARCHIVE"}, {"drwx", " Game/", "-rw-", " Game/Disks.d88"}},
        {"an LZH whose first member's method is not read (-lh1-)", "game.lzh",
         fixture::lzhArchive({{"a.d88", program, {}, false, "-lh1-"}, {"b.d88", data}}, 1), {}, "", 1,
         extracted("ARCHIVE#b.d88", false), "ARCHIVE#a.d88: cannot read: Unsupported lzh compression method -lh1-\n",
         {"bsdtar", "tf", "ARCHIVE"}, {"a.d88", "b.d88"}},
        {"a ZIP of a folder whose first image fails its CRC", "game.zip",
         fixture::zipArchive({ZipMember("Game/", {}).stored(), ZipMember("Game/Disk1.d88", program).stored().badCrc(),
                              ZipMember("Game/Disk2.d88", data)}),
         {}, "", 1, extracted("ARCHIVE#Game/Disk2.d88", false),
         "ARCHIVE#Game/Disk1.d88: cannot read: ZIP bad CRC: 0xfe8731cc should be 0xfe8731cd\n", {"unzip", "-t", "ARCHIVE"},
         {"testing: Game/ OK", "testing: Game/Disk1.d88 bad CRC fe8731cc (should be fe8731cd)", "testing: Game/Disk2.d88 OK",
          "At least one error was detected in ARCHIVE."}},
        {"a ZIP whose first member is encrypted", "game.zip",
         fixture::zipArchive({ZipMember("a.d88", program).encrypt(), ZipMember("b.d88", data)}), {}, "", 1,
         extracted("ARCHIVE#b.d88", false), "ARCHIVE#a.d88: cannot read: Passphrase required for this entry\n",
         {"bsdtar", "tf", "ARCHIVE"}, {"a.d88", "b.d88"}},
        {"a ZIP whose first member's method is not read (bzip2)", "game.zip",
         fixture::zipArchive({ZipMember("a.d88", {}).claiming(Bytes(100, 0x42), program.size()).method(12),
                              ZipMember("b.d88", data)}),
         {}, "", 1, extracted("ARCHIVE#b.d88", false),
         "ARCHIVE#a.d88: cannot read: Unsupported ZIP compression method (12: bzip)\n",
         {"bsdtar", "tf", "ARCHIVE"}, {"a.d88", "b.d88"}},
        // Its first header reads: an archive, for the listing as for extraction, whose one member is cut.
        {"a stored ZIP cut short in its first member", "game.zip", truncatedZip, {}, "", 1, "",
         "ARCHIVE#a.d88: cannot read: Truncated ZIP file data\nARCHIVE: cannot read: Truncated ZIP file data\n",
         {"unzip", "-t", "ARCHIVE"},
         {"End-of-central-directory signature not found."}},
        {"a ZIP holding an LZH", "nested.zip", nestedZip, {}, "", 0,
         extracted("ARCHIVE#game.lzh#Game/Disk1.d88", true) + extracted("ARCHIVE#game.lzh#Game/Disk2.d88", false), "",
         {"bsdtar", "tf", "ARCHIVE"}, {"game.lzh"}},
        {"a ZIP holding a gzip file", "game.zip", fixture::zipArchive({ZipMember("Disk1.d88.gz", fixture::gzipFile(program))}),
         {}, "", 0, extracted("ARCHIVE#Disk1.d88.gz#Disk1.d88", true), "", {"unzip", "-t", "ARCHIVE"},
         {"testing: Disk1.d88.gz OK", "No errors detected in compressed data of ARCHIVE."}},
        {"a 7z holding a ZIP that holds an LZH", "game.7z", {}, {"7zz", "a", "-bso0", "-t7z", "ARCHIVE", "nested.zip"}, "", 1,
         "", "ARCHIVE#nested.zip#game.lzh: not read: an archive inside an archive inside an archive\n",
         {"7zz", "t", "-bsp0", "ARCHIVE"}, {"Everything is Ok"}},
        {"a 7z holding a ZIP that holds images", "game.7z", {},
         {"7zz", "a", "-bso0", "-t7z", "-m0=copy", "ARCHIVE", "Disk1.d88.zip"}, "", 0,
         extracted("ARCHIVE#Disk1.d88.zip#Disk1.d88", true), "", {"7zz", "t", "-bsp0", "ARCHIVE"}, {"Everything is Ok"}},
        // Each member packed on its own (not solid), the program disk's data damaged.
        {"a 7z whose first member is damaged", "game.7z", {},
         {"7zz", "a", "-bso0", "-t7z", "-m0=copy", "-ms=off", "ARCHIVE", "Disk1.d88", "Disk2.d88"}, "", 1,
         extracted("ARCHIVE#Disk2.d88", false), "ARCHIVE#Disk1.d88: cannot read: 7-Zip bad CRC: 0x%08x should be 0x%08x\n",
         {"7zz", "t", "-bsp0", "ARCHIVE"}, {"ERROR: CRC Failed : Disk1.d88", "Sub items Errors: 1"}, true},
        {"a tar whose second header is damaged", "game.tar", damagedTar, {}, "", 1,
         extracted("ARCHIVE#a.d88", true) + extracted("ARCHIVE#c.d88", false),
         "ARCHIVE: cannot read: Damaged tar archive: " + std::to_string(512 + (data.size() + 511) / 512 * 512) +
             " bytes passed over\n",
         {"bsdtar", "tf", "ARCHIVE"}, {"a.d88", "bsdtar: Damaged tar archive", "bsdtar: Retrying...", "c.d88"}},
        {"a tar whose device carries data", "game.tar",
         fixture::tarEntries({{"a.d88", program}, {"dev/fd0", Bytes(1024, 'x'), '3'}, {"b.d88", data}}), {}, "", 1,
         extracted("ARCHIVE#a.d88", true) + extracted("ARCHIVE#b.d88", false),
         "ARCHIVE#dev/fd0: not read: a device\nARCHIVE: cannot read: Damaged tar archive: 1024 bytes passed over\n",
         {"bsdtar", "tf", "ARCHIVE"}, {"a.d88", "dev/fd0", "bsdtar: Damaged tar archive", "bsdtar: Retrying...", "b.d88"}},
        // libarchive warns of the member's header and reads it all the same.
        {"a tar whose member has a malformed PAX header", "game.tar",
         fixture::tarEntries({{"PaxHeaders/a.d88", {'9', '9', '9', ' ', 'x', '\n'}, 'x'}, {"a.d88", program}}), {}, "", 0,
         extracted("ARCHIVE#a.d88", true), "ARCHIVE#a.d88: warning: Ignoring malformed pax extended attribute\n",
         {"bsdtar", "tf", "ARCHIVE"}, {"bsdtar: Ignoring malformed pax extended attribute", "a.d88"}},
        {"a tar of a folder, a hard link and a symbolic link", "links.tar",
         fixture::tarEntries({{"Game/", {}, '5'}, {"Game/a.d88", program}, {"hard.d88", {}, '1', "Game/a.d88"},
                              {"soft.d88", {}, '2', "Game/a.d88"}}),
         {}, "", 0, extracted("ARCHIVE#Game/a.d88", true),
         "ARCHIVE#hard.d88: not read: a hard link to Game/a.d88\nARCHIVE#soft.d88: not read: a symbolic link to Game/a.d88\n",
         {"bsdtar", "tvf", "ARCHIVE"}, {" Game/a.d88", " hard.d88 link to Game/a.d88", " soft.d88 -> Game/a.d88"}},
        {"a member of the archive inside asked for", "nested.zip", nestedZip, {}, "ARCHIVE#game.lzh#Game/Disk2.d88", 0,
         extracted("ARCHIVE#game.lzh#Game/Disk2.d88", false), "", {}, {}},
        {"a member of the archive inside asked for that is not there", "nested.zip", nestedZip, {},
         "ARCHIVE#game.lzh#Game/Disk3.d88", 1, "", "ARCHIVE#game.lzh#Game/Disk3.d88: cannot open: no such member\n", {}, {}},
        // The second of three volumes, given alone: the piece that continues the first volume's last
        // member, a member wholly inside, and one that goes on in the third.
        {"the second volume of a RAR 4 set, alone", "game.part2.rar",
         fixture::rar4Archive({RarMember("a.d88", program).continuesBefore(1000), RarMember("b.d88", data),
                               RarMember("c.d88", program).continuesAfter(1000)},
                              false, 2),
         {}, "", 1, extracted("ARCHIVE#b.d88", false),
         "ARCHIVE#a.d88: not read: begins in an earlier volume\nARCHIVE#c.d88: not read: goes on in a later volume\n",
         {"bsdtar", "tf", "ARCHIVE"}, {"a.d88", "b.d88", "c.d88"}},
        {"the second volume of a RAR 5 set, alone", "game.part2.rar",
         fixture::rar5Archive({RarMember("a.d88", program).continuesBefore(1000), RarMember("b.d88", data),
                               RarMember("c.d88", program).continuesAfter(1000)},
                              false, 2),
         {}, "", 1, extracted("ARCHIVE#b.d88", false),
         "ARCHIVE#a.d88: not read: begins in an earlier volume\nARCHIVE#c.d88: not read: goes on in a later volume\n",
         {"bsdtar", "tf", "ARCHIVE"}, {"b.d88"}},
        {"a GNU tar volume that begins with the rest of a member", "game.tar",
         fixture::tarArchive({{"a.d88", Bytes(program.begin() + 4096, program.end())}, {"b.d88", data}}, fixture::TarFormat::Gnu,
                             4096),
         {}, "", 1, extracted("ARCHIVE#b.d88", false), "ARCHIVE#a.d88: not read: begins in an earlier volume\n",
         {"bsdtar", "tf", "ARCHIVE"}, {"a.d88", "b.d88"}},
        {"a hard link asked for", "links.tar", fixture::tarEntries({{"a.d88", program}, {"hard.d88", {}, '1', "a.d88"}}), {},
         "ARCHIVE#hard.d88", 0, "", "ARCHIVE#hard.d88: not read: a hard link to a.d88\n", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string given = "../" + row.file;
        const auto named = [&given](std::string text) {
            for (size_t at = text.find("ARCHIVE"); at != std::string::npos; at = text.find("ARCHIVE", at + given.size()))
                text.replace(at, 7, given);
            return text;
        };
        Bytes archive = row.bytes;
        if (archive.empty()) {
            ScratchDir maker("maker");
            const std::string folder = maker.path();
            std::filesystem::create_directories(folder + "/Game");
            fixture::writeFile(folder + "/Game/Disks.d88", Image{}.add(fixture::programDisk(1)).add(fixture::dataDisk(2)).bytes());
            fixture::writeFile(folder + "/Disk1.d88.zip", fixture::zipArchive({ZipMember("Disk1.d88", program)}));
            fixture::writeFile(folder + "/nested.zip", nestedZip);
            fixture::writeFile(folder + "/Disk1.d88", program);
            fixture::writeFile(folder + "/Disk2.d88", data);
            std::vector<std::string> make = row.make;
            std::replace(make.begin(), make.end(), std::string("ARCHIVE"), maker.aside(row.file));
            const ToolRun made = runOther(make, folder, maker);
            if (made.status == 127) {
                std::cout << "[ SKIPPED  ] " << row.name << ": " << make[0] << " is not installed (make deps installs it)\n";
                continue;
            }
            ASSERT_EQ(made.status, 0) << made.out;
            archive = fixture::readFile(maker.aside(row.file));
        }
        std::string err = row.err;
        if (row.damage) {
            const size_t middle = program.size() / 2;
            const auto at = std::search(archive.begin(), archive.end(), program.begin() + long(middle) - 512,
                                        program.begin() + long(middle) + 512);
            ASSERT_NE(at, archive.end());
            at[512] ^= 0x01;
            Bytes damaged = program;
            damaged[middle] ^= 0x01;
            char line[256];
            std::snprintf(line, sizeof line, row.err.c_str(), fixture::crc32(damaged), fixture::crc32(program));
            err = line;
        }
        ScratchDir dir;  // after the maker's, which takes the folder beside it when it goes
        fixture::writeFile(dir.aside(row.file), archive);
        const ToolRun run = runTool({toolPath(), row.argument.empty() ? given : named(row.argument)}, dir);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.out, textLines(named(row.out)));
        EXPECT_EQ(beforeVerdict(run.err), textLines(shownInMessages(named(err))));
        // The listing reads and names the same members, and says the same of them.
        const ToolRun list = runTool({toolPath(), "--list", row.argument.empty() ? given : named(row.argument)}, dir);
        EXPECT_EQ(list.status, row.status);
        EXPECT_EQ(list.err, beforeVerdict(run.err));

        if (row.other.empty())
            continue;
        std::vector<std::string> other = row.other;
        std::replace(other.begin(), other.end(), std::string("ARCHIVE"), given);
        const ToolRun says = runOther(other, dir.path(), dir);
        if (says.status == 127) {
            std::cout << "[ SKIPPED  ] " << row.name << ": " << other[0] << " is not installed (make deps installs it)\n";
            continue;
        }
        size_t at = 0;
        for (const std::string& line : row.otherSays) {
            const size_t found = says.out.find(named(line), at);
            EXPECT_NE(found, std::string::npos) << other[0] << " says:\n" << says.out << "\nnot: " << line;
            at = found == std::string::npos ? at : found + line.size();
        }
    }
}

// A member of an archive inside the archive in the JSON listing: its path is the chain, `archive`
// keeps the archive given and its member, and `inner` names the inner archive's member; a link's
// target is a key of its own.
TEST(ArchiveWalk, TheChainInTheJsonListing)
{
    const Bytes program = Image{}.add(fixture::programDisk(1)).bytes();
    ScratchDir dir;
    fixture::writeFile(dir.aside("nested.zip"),
                       fixture::zipArchive({ZipMember("game.lzh", fixture::lzhArchive({{"Game\\1.d88", program}}, 0))}));
    fixture::writeFile(dir.aside("links.tar"), fixture::tarEntries({{"a.d88", program}, {"b.d88", {}, '1', "a.d88"}}));
    const ToolRun json = runTool({toolPath(), "--json", "../nested.zip", "../links.tar"}, dir);
    EXPECT_EQ(json.status, 0);
    for (const char* part :
         {"{\"path\": \"../nested.zip#game.lzh#Game/1.d88\", \"size\": 348848, \"error\": null, \"archive\": {\"path\": "
          "\"../nested.zip\", \"member\": \"game.lzh\", \"format\": \"zip\", \"inner\": {\"member\": \"Game/1.d88\", "
          "\"format\": \"lzh\"}}",
          "\"recognisedAs\": \"program\"",
          "{\"path\": \"../links.tar#b.d88\", \"size\": null, \"error\": {\"kind\": \"notRead\", \"reason\": \"a hard link\", "
          "\"target\": \"a.d88\"}"})
        EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;
}
