// Images as collections hand them out: inside ZIP, LHA, 7z, RAR, tar and gzip archives. Each member is an
// image of its own, named ARCHIVE#MEMBER, and gives exactly what it gives unpacked; what cannot be
// read says so; nothing an archive claims holds the tool past its bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tests/archive_builder.h"
#include "tests/d88_builder.h"
#include "tests/process.h"
#include "tests/tool_invariants.h"
#include "report/messages.h"

using fixture::Bytes;
using fixture::Image;
using fixture::LzhMember;
using fixture::RarMember;
using fixture::ZipMember;

namespace {

Bytes programImage()
{
    return Image{}.add(fixture::programDisk(1)).bytes();
}

Bytes dataImage()
{
    return Image{}.add(fixture::dataDisk(2)).bytes();
}

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// What a run over `images`, each given alone in turn (unpacked), says and leaves: the reference
// for the same images as members of an archive named `archive`. A member whose run says nothing
// on standard output has no heading.
struct Reference {
    std::string out, err;
    int status = 0;
    std::map<std::string, Bytes> files;
};
Reference unpacked(const std::string& archive, const std::vector<std::pair<std::string, Bytes>>& images)
{
    ScratchDir dir("unpacked");
    Reference reference;
    for (const auto& [name, bytes] : images) {
        fixture::writeFile(dir.aside("member"), bytes);
        const ToolRun run = runTool({toolPath(), dir.aside("member")}, dir);
        if (!run.out.empty())
            reference.out += shownInMessages(archive) + "#" + shownInMessages(name) + textLines(":\n") + run.out;
        reference.err += run.err;
        reference.status |= run.status;
    }
    reference.files = dir.files();
    return reference;
}

// The lines of a run over the program disk or the data disk (or both), as "\n"-ended text.
std::string sampleOut(bool program, bool data)
{
    std::string out;
    if (program) {
        out += kProgramDiskMessage;
        for (const CatalogueFile& file : programFiles())
            out += std::string("cutting ... ") + file.name + "\n";
    }
    if (data) {
        out += kDataDiskMessage;
        for (const CatalogueFile& file : dataFiles())
            out += std::string("cutting ... ") + file.name + "\n";
    }
    return out;
}

struct Expected {
    int status;
    std::string out, err;
};

}  // namespace

TEST(Archives, EachMemberGivesWhatItGivesUnpacked)
{
    const Bytes program = programImage();
    const Bytes data = dataImage();
    const Bytes both = Image{}.add(fixture::programDisk(3)).add(fixture::dataDisk(4)).bytes();
    const Bytes readme = bytesOf("Disk 1 first.\r\n");
    // A D88 image whose disk name begins like a ZIP file: a D88 image all the same.
    fixture::Disk zipNamed = fixture::programDisk(5);
    zipNamed.name = "PK\x03\x04 disk";
    const Bytes zipLike = Image{}.add(zipNamed).bytes();

    struct Row {
        const char* name;
        std::string file;   // the archive's name
        Bytes bytes;
        std::vector<std::pair<std::string, Bytes>> members;  // as unpacked, in order, names as shown
    };
    const std::string game = "ゲーム";  // "game"
    const std::vector<Row> rows = {
        {"two disks in one zip", "game.zip",
         fixture::zipArchive({ZipMember("Game (Disk 1).d88", program), ZipMember("Game (Disk 2).d88", data)}),
         {{"Game (Disk 1).d88", program}, {"Game (Disk 2).d88", data}}},
        {"one member, stored, a readme beside it", "game.zip",
         fixture::zipArchive({ZipMember("readme.txt", readme).stored(), ZipMember("game/both.d88", both).stored()}),
         {{"readme.txt", readme}, {"game/both.d88", both}}},
        {"UTF-8 names, flagged and not", game + ".zip",
         fixture::zipArchive({ZipMember(game + "/1.d88", program).utf8(), ZipMember(game + "/2.d88", data)}),
         {{game + "/1.d88", program}, {game + "/2.d88", data}}},
        {"Shift_JIS names in a zip, with a backslash", "sjis.zip",
         fixture::zipArchive({ZipMember("\x83\x51\x81\x5B\x83\x80\\\x83\x5C\x83\x74\x83\x67.d88", both)}),
         {{game + "/ソフト.d88", both}}},
        {"lzh, level 0, Shift_JIS names", "game.lzh",
         fixture::lzhArchive({{"\x83\x51\x81\x5B\x83\x80\\1.d88", program}, {"\x83\x5C\x83\x74\x83\x67.d88", data}}, 0),
         {{game + "/1.d88", program}, {"ソフト.d88", data}}},
        {"lzh, level 1", "game.lzh", fixture::lzhArchive({{"GAME.D88", both}}, 1), {{"GAME.D88", both}}},
        // Names in a code page the archive states (header 0x46): CP932 converted, a byte that is no
        // character kept and shown as \xNN; an unknown code page keeps the bytes, read as any
        // stored name; a UTF-16 name (0x44) wins over a code page, before it or after it.
        {"lzh, code page 932, a byte that is no character", "cp932.lzh",
         fixture::lzhArchive({{"\x83\x41\xFF\x83\x43.d88", program, {{0x46, fixture::lzhCodePage(932)}}},
                              {"\x83\x51\x81\x5B\x83\x80.d88", data, {{0x46, fixture::lzhCodePage(932)}}}},
                             2),
         {{"ア\\xFFイ.d88", program}, {game + ".d88", data}}},
        {"lzh, an unknown code page", "cp12345.lzh",
         fixture::lzhArchive({{"\x83\x5C\x83\x74\x83\x67.d88", both, {{0x46, fixture::lzhCodePage(12345)}}}}, 2),
         {{"ソフト.d88", both}}},
        {"lzh, a UTF-16 name, then a code page", "utf16.lzh",
         fixture::lzhArchive({{"", program, {{0x44, fixture::utf16le(game + " 1.d88")}, {0x46, fixture::lzhCodePage(932)}}}}, 2),
         {{game + " 1.d88", program}}},
        {"lzh, a code page, then a UTF-16 name", "utf16.lzh",
         fixture::lzhArchive({{"", data, {{0x46, fixture::lzhCodePage(932)}, {0x44, fixture::utf16le(game + " 2.d88")}}}}, 2),
         {{game + " 2.d88", data}}},
        {"rar 4, stored", "game.rar",
         fixture::rar4Archive({RarMember("Game (Disk 1).d88", program), RarMember("\x83\x51\x81\x5B\x83\x80\\2.d88", data)}),
         {{"Game (Disk 1).d88", program}, {game + "/2.d88", data}}},
        {"rar 5, stored", "game.rar",
         fixture::rar5Archive({RarMember(game + "/1.d88", program), RarMember("readme.txt", readme), RarMember("2.d88", data)}),
         {{game + "/1.d88", program}, {"readme.txt", readme}, {"2.d88", data}}},
        {"a gzip file", "game.d88.gz", fixture::gzipFile(both, "game.d88"), {{"game.d88", both}}},
        {"a gzip file named otherwise", "GAME.D88.GZ", fixture::gzipFile(both), {{"GAME.D88", both}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The archive lies beside the working directory, named as given.
        const std::string given = "../" + row.file;
        const Reference reference = unpacked(given, row.members);
        ScratchDir dir;
        fixture::writeFile(dir.aside(row.file), row.bytes);
        const ToolRun run = runTool({toolPath(), given}, dir);
        EXPECT_EQ(run.status, reference.status);
        EXPECT_EQ(run.out, reference.out);
        EXPECT_EQ(beforeVerdict(run.err), reference.err);
        EXPECT_EQ(dir.files(), reference.files);
    }

    // The D88 image that begins like a ZIP file is read as one.
    ScratchDir dir;
    fixture::writeFile(dir.aside("zip-like.d88"), zipLike);
    const ToolRun plain = runTool({toolPath(), dir.aside("zip-like.d88")}, dir);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out.rfind("Program Disk ", 0), 0u) << plain.out;
    EXPECT_EQ(plain.err, "");
}

// Archives made by Debian's own archivers, where they are installed: 7z with LZMA and LZMA2,
// LHA's -lh5- (jlha-utils), tar, plain and with gzip. Each gives what its images give unpacked.
TEST(Archives, MadeByTheArchiversOfTheSystem)
{
    if (!launchHasPosixOptions())
        GTEST_SKIP() << "the archivers run on the build machine; this build's tests run elsewhere";
    const Bytes program = programImage();
    const Bytes data = dataImage();
    struct Row {
        const char* name;
        std::string archive;
        std::vector<std::string> command;  // run in a folder holding the two images; the archive last
        std::string first, second;         // the images' names
    };
    // Debian's lha writes every name byte above 7F as '?': its names are ASCII.
    const Row rows[] = {
        {"7z, LZMA2", "game.7z", {"7zz", "a", "-bso0", "-t7z", "-m0=lzma2"}, "ゲーム 1.d88", "ゲーム 2.d88"},
        {"7z, LZMA", "game.7z", {"7zz", "a", "-bso0", "-t7z", "-m0=lzma"}, "ゲーム 1.d88", "ゲーム 2.d88"},
        {"LHA -lh5-", "game.lzh", {"lha", "aq5"}, "GAME1.D88", "GAME2.D88"},
        {"tar", "game.tar", {"tar", "cf"}, "ゲーム 1.d88", "ゲーム 2.d88"},
        {"tar, gzip", "game.tar.gz", {"tar", "czf"}, "ゲーム 1.d88", "ゲーム 2.d88"},
        {"tar, gzip, .tgz", "GAME.TGZ", {"tar", "czf"}, "GAME1.D88", "GAME2.D88"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes archive;
        {
            ScratchDir maker("maker");
            const std::string folder = maker.path();
            fixture::writeFile(folder + "/" + row.first, program);
            fixture::writeFile(folder + "/" + row.second, data);
            Launch archiver;
            archiver.argv = row.command;
            archiver.argv.insert(archiver.argv.end(), {maker.aside(row.archive), row.first, row.second});
            archiver.workDir = folder;
            archiver.outPath = maker.aside("archiver.out");
            archiver.errPath = maker.aside("archiver.err");
            const ToolRun made = launch(archiver);
            if (made.status == 127) {
                std::cout << "[ SKIPPED  ] " << row.name << ": " << row.command[0]
                          << " is not installed (make deps installs it)\n";
                continue;
            }
            ASSERT_EQ(made.status, 0) << made.err;
            archive = fixture::readFile(maker.aside(row.archive));
        }
        const Reference reference = unpacked("../" + row.archive, {{row.first, program}, {row.second, data}});
        ScratchDir dir;
        fixture::writeFile(dir.aside(row.archive), archive);
        const ToolRun run = runTool({toolPath(), "../" + row.archive}, dir);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, reference.out);
        EXPECT_EQ(beforeVerdict(run.err), "");
        EXPECT_EQ(dir.files(), reference.files);
    }
}

TEST(Archives, WhatCannotBeReadSaysSo)
{
    const Bytes program = programImage();
    const Bytes data = dataImage();
    const std::string lineEnd = textLines("\n");
    const std::string programOut = textLines(sampleOut(true, false));
    const std::string dataOut = textLines(sampleOut(false, true));
    const Bytes good = fixture::zipArchive({ZipMember("a.d88", program), ZipMember("b.d88", data)});
    Bytes truncated = good;
    truncated.resize(30 + 5 + program.size() + 30 + 5 + 1000);  // into b.d88's data, no directory left
    constexpr uint64_t kMiB = uint64_t(1) << 20;

    struct Row {
        const char* name;
        Bytes bytes;
        std::string argument;  // "" for ../game.zip
        Expected expected;
    };
    const std::string zip = "../game.zip";
    const std::vector<Row> rows = {
        {"a damaged member after a good one", truncated, "",
         {1, zip + "#a.d88:\n" + sampleOut(true, false),
          zip + "#b.d88: cannot read: ZIP decompression failed (-5)\n" + zip +
              ": cannot read: ZIP decompression failed (-5)\n"}},
        {"a good member, then one whose CRC does not match, then a good one",
         fixture::zipArchive({ZipMember("a.d88", program), ZipMember("b.d88", data).badCrc(), ZipMember("c.d88", data)}),
         "",
         {1, zip + "#a.d88:\n" + sampleOut(true, false) + zip + "#c.d88:\n" + sampleOut(false, true),
          zip + "#b.d88: cannot read: ZIP bad CRC: 0x56c9f1c0 should be 0x56c9f1c1\n"}},
        {"an encrypted member after a good one",
         fixture::zipArchive({ZipMember("a.d88", program), ZipMember("b.d88", data).encrypt()}), "",
         {1, zip + "#a.d88:\n" + sampleOut(true, false), zip + "#b.d88: cannot read: Passphrase required for this entry\n"}},
        {"a member claiming more than 256 MiB, then a good one",
         fixture::zipArchive({ZipMember("big.d88", {}).claiming(fixture::deflateZeros(1000), 300 * kMiB),
                              ZipMember("b.d88", data)}),
         "", {0, zip + "#b.d88:\n" + sampleOut(false, true), zip + "#big.d88: not read: larger than 256 MiB\n"}},
        // liblzma would ask for 4 GiB: refused, and libarchive's ZIP reader ends the archive there.
        {"an LZMA member stating a 4 GiB dictionary, between good ones",
         fixture::zipArchive({ZipMember("a.d88", program), ZipMember("big.d88", {}).claiming(fixture::zipLzma(0xFFFFFFFF, 16), kMiB).method(14),
                              ZipMember("b.d88", data)}),
         "",
         {1, zip + "#a.d88:\n" + sampleOut(true, false),
          zip + "#big.d88: cannot read: needs more memory than a 256 MiB image may\n" + zip +
              ": cannot read: needs more memory than a 256 MiB image may\n"}},
        {"a name with control bytes", fixture::zipArchive({ZipMember("evil\x1B[31m\x07.d88", program)}), "",
         {0, zip + "#evil\\x1B[31m\\x07.d88:\n" + sampleOut(true, false), ""}},
        {"one member asked for", good, zip + "#b.d88", {0, zip + "#b.d88:\n" + sampleOut(false, true), ""}},
        {"a member asked for that is not there", good, zip + "#c.d88",
         {1, "", zip + "#c.d88: cannot open: no such member\n"}},
        {"a damaged first member: no archive after all, and no disk either",
         fixture::zipArchive({ZipMember("a.d88", program).stored().badCrc()}), "",
         {1, "", zip + "#a.d88: cannot read: ZIP bad CRC: 0xfe8731cc should be 0xfe8731cd\n"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchDir dir;
        fixture::writeFile(dir.aside("game.zip"), row.bytes);
        const ToolRun run = runTool({toolPath(), row.argument.empty() ? zip : row.argument}, dir);
        EXPECT_EQ(run.status, row.expected.status);
        EXPECT_EQ(run.out, textLines(row.expected.out));
        EXPECT_EQ(beforeVerdict(run.err), textLines(row.expected.err));
    }
}

// Bombs and claims: a member is read up to 256 MiB, an archive up to 1 GiB unpacked; past that a
// line says what was not read, and the status stays.
TEST(Archives, NothingIsReadPastTheBounds)
{
    constexpr uint64_t kMiB = uint64_t(1) << 20;
    const Bytes zeros(230 * kMiB, 0);
    const uint32_t zerosCrc = fixture::crc32(zeros);
    std::vector<ZipMember> many;
    for (int k = 1; k <= 5; ++k)
        many.push_back(ZipMember("zeros" + std::to_string(k), {}).claiming(fixture::deflateZeros(zeros.size()), zeros.size()));
    many.back().packed = fixture::deflateZeros(zeros.size());
    for (ZipMember& member : many)
        member.crcXor = zerosCrc;  // the claimed data's CRC
    many.push_back(ZipMember("game.d88", programImage()));

    ScratchDir dir;
    fixture::writeFile(dir.aside("big.d88.gz"),
                       fixture::gzipPacked(fixture::deflateZeros(258 * kMiB), 0, uint32_t(258 * kMiB)));
    fixture::writeFile(dir.aside("many.zip"), fixture::zipArchive(many));
    struct Row {
        const char* name;
        std::string argument;
        std::string err;
    };
    const Row rows[] = {
        {"a gzip file unpacking to more than 256 MiB", "../big.d88.gz",
         "../big.d88.gz#big.d88: not read: larger than 256 MiB\n"},
        {"an archive of more than 1 GiB", "../many.zip", "../many.zip: not read: more than 1 GiB unpacked\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ToolRun run = runTool({toolPath(), row.argument}, dir);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(beforeVerdict(run.err), textLines(shownInMessages(row.err)));
        EXPECT_TRUE(dir.entries().empty());
    }
}

// One byte of a stored member's data turned over, in every kind of archive that checks its data
// (a tar has no such check): the member is refused by its archive's check, and nothing of it is
// written.
TEST(Archives, DamagedDataIsRefusedInEveryKind)
{
    const Bytes program = programImage();
    struct Row {
        const char* kind;
        std::string archive;
        Bytes bytes;  // empty: made by Debian's 7zz
        std::string reason;
        bool endsArchive = false;
    };
    const std::vector<Row> rows = {
        {"zip", "game.zip", fixture::zipArchive({ZipMember("a.d88", program).stored()}), "ZIP bad CRC: 0x%08x should be 0x%08x"},
        {"lzh", "game.lzh", fixture::lzhArchive({{"a.d88", program}}, 2), "LHa data CRC error"},
        {"7z", "game.7z", {}, "7-Zip bad CRC: 0x%08x should be 0x%08x"},
        // libarchive's RAR readers end the archive at a member whose check fails: said of the archive
        // too, as nothing after it is read.
        {"rar 4", "game.rar", fixture::rar4Archive({RarMember("a.d88", program)}), "File CRC error", true},
        {"rar 5", "game.rar", fixture::rar5Archive({RarMember("a.d88", program)}), "Checksum error: CRC32", true},
        {"gzip", "a.d88.gz", fixture::gzipFile(program), "gzip CRC error"},
    };
    const size_t damaged = program.size() / 2;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        Bytes archive = row.bytes;
        if (archive.empty()) {
            if (!launchHasPosixOptions())
                continue;  // the archivers run on the build machine
            ScratchDir maker("maker");
            fixture::writeFile(maker.path() + "/a.d88", program);
            Launch archiver;
            archiver.argv = {"7zz", "a", "-bso0", "-t7z", "-m0=copy", maker.aside(row.archive), "a.d88"};
            archiver.workDir = maker.path();
            archiver.outPath = maker.aside("archiver.out");
            archiver.errPath = maker.aside("archiver.err");
            ASSERT_EQ(launch(archiver).status, 0);
            archive = fixture::readFile(maker.aside(row.archive));
        }
        // Every member is stored: the image's bytes are in the archive as they are (gzip's in
        // blocks of its own).
        const auto around = program.begin() + long(damaged) - 512;
        const auto at = std::search(archive.begin(), archive.end(), around, around + 1024);
        ASSERT_NE(at, archive.end());
        at[512] ^= 0x01;
        Bytes damagedImage = program;
        damagedImage[damaged] ^= 0x01;
        char reason[128];
        std::snprintf(reason, sizeof reason, row.reason.c_str(), fixture::crc32(damagedImage), fixture::crc32(program));
        ScratchDir dir;
        fixture::writeFile(dir.aside(row.archive), archive);
        const ToolRun run = runTool({toolPath(), "../" + row.archive}, dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        const std::string line = ": cannot read: " + std::string(reason) + "\n";
        EXPECT_EQ(beforeVerdict(run.err), textLines("../" + row.archive + "#a.d88" + line + (row.endsArchive ? "../" + row.archive + line : "")));
        EXPECT_TRUE(dir.entries().empty());
    }
}

TEST(Archives, ListedMemberByMember)
{
    ScratchDir dir;
    const Bytes program = programImage();
    fixture::writeFile(dir.aside("game.lzh"),
                       fixture::lzhArchive({{"\x83\x51\x81\x5B\x83\x80\\1.d88", program}, {"readme.txt", bytesOf("hi")}}, 0));
    const ToolRun list = runTool({toolPath(), "--list", "../game.lzh"}, dir);
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.err, "");
    const std::string member = shownInMessages("../game.lzh#ゲーム/1.d88:\n");
    EXPECT_EQ(list.out.rfind(textLines(member + "disk 0: offset 0, "), 0), 0u) << list.out;
    EXPECT_NE(list.out.find(textLines(shownInMessages("../game.lzh#readme.txt:\nno disk found:"))), std::string::npos)
        << list.out;

    const ToolRun json = runTool({toolPath(), "--json", "../game.lzh", "../nothere.zip"}, dir);
    EXPECT_EQ(json.status, 1);
    for (const char* part : {"{\"path\": \"../game.lzh#ゲーム/1.d88\", \"size\": ",
                             "\"archive\": {\"path\": \"../game.lzh\", \"member\": \"ゲーム/1.d88\", \"format\": \"lzh\", \"inner\": null}",
                             "\"archive\": {\"path\": \"../game.lzh\", \"member\": \"readme.txt\", \"format\": \"lzh\", \"inner\": null}",
                             "\"path\": \"../nothere.zip\", \"size\": null, \"error\": {\"kind\": \"open\"",
                             "\"archive\": null"})
        EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;
}

// RAR as it is met: a member of a solid archive picked by name (those before it are unpacked to be
// passed over), an encrypted RAR 4 member refused before its data is read while those after it are
// read, and the format named in the listing.
TEST(Archives, RarMembersAsTheyAreStored)
{
    const Bytes program = programImage();
    const Bytes data = dataImage();
    const std::string rar = "../game.rar";
    struct Row {
        const char* name;
        Bytes bytes;
        std::string argument;
        Expected expected;
    };
    const std::vector<Row> rows = {
        {"a member of a solid RAR 4 picked by name",
         fixture::rar4Archive({RarMember("1.d88", program), RarMember("2.d88", data), RarMember("3.d88", program)}, true),
         rar + "#2.d88", {0, rar + "#2.d88:\n" + sampleOut(false, true), ""}},
        {"a member of a solid RAR 5 picked by name",
         fixture::rar5Archive({RarMember("1.d88", program), RarMember("2.d88", data)}, true), rar + "#2.d88",
         {0, rar + "#2.d88:\n" + sampleOut(false, true), ""}},
        // libarchive 3.6.2 reads no RAR 4 member whose header says it continues the one before.
        {"a RAR 4 member flagged as continuing the one before",
         fixture::rar4Archive({RarMember("1.d88", program), RarMember("2.d88", data).solidData()}, true), rar,
         {1, rar + "#1.d88:\n" + sampleOut(true, false), rar + ": cannot read: RAR solid archive support unavailable.\n"}},
        {"the first volume of a RAR 4 set, alone",
         fixture::rar4Archive({RarMember("a.d88", program), RarMember("b.d88", data).continuesAfter(1000)}, false, 1), rar,
         {1, rar + "#a.d88:\n" + sampleOut(true, false), rar + "#b.d88: not read: goes on in a later volume\n"}},
        {"the first volume of a RAR 5 set, alone",
         fixture::rar5Archive({RarMember("a.d88", program), RarMember("b.d88", data).continuesAfter(1000)}, false, 1), rar,
         {1, rar + "#a.d88:\n" + sampleOut(true, false), rar + "#b.d88: not read: goes on in a later volume\n"}},
        {"an encrypted RAR 5 member between good ones",
         fixture::rar5Archive({RarMember("a.d88", program), RarMember("b.d88", data).encrypt(), RarMember("c.d88", data)}),
         rar,
         {1, rar + "#a.d88:\n" + sampleOut(true, false) + rar + "#c.d88:\n" + sampleOut(false, true),
          rar + "#b.d88: cannot read: encrypted\n"}},
        // The encryption record past 512 bytes of the extra area, after a record of another kind.
        {"an encrypted RAR 5 member whose encryption record follows a long record",
         fixture::rar5Archive({RarMember("a.d88", program), RarMember("b.d88", data).encrypt().recordBefore(0x07, 600),
                               RarMember("c.d88", data)}),
         rar,
         {1, rar + "#a.d88:\n" + sampleOut(true, false) + rar + "#c.d88:\n" + sampleOut(false, true),
          rar + "#b.d88: cannot read: encrypted\n"}},
        {"an encrypted RAR 4 member between good ones",
         fixture::rar4Archive({RarMember("a.d88", program), RarMember("b.d88", data).encrypt(), RarMember("c.d88", data)}),
         rar,
         {1, rar + "#a.d88:\n" + sampleOut(true, false) + rar + "#c.d88:\n" + sampleOut(false, true),
          rar + "#b.d88: cannot read: encrypted\n"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchDir dir;
        fixture::writeFile(dir.aside("game.rar"), row.bytes);
        const ToolRun run = runTool({toolPath(), row.argument}, dir);
        EXPECT_EQ(run.status, row.expected.status);
        EXPECT_EQ(run.out, textLines(row.expected.out));
        EXPECT_EQ(beforeVerdict(run.err), textLines(row.expected.err));
    }

    ScratchDir dir;
    fixture::writeFile(dir.aside("game.rar"), fixture::rar5Archive({RarMember("1.d88", program)}));
    fixture::writeFile(dir.aside("game.d88.gz"), fixture::gzipFile(program));
    const ToolRun json = runTool({toolPath(), "--json", rar, "../game.d88.gz"}, dir);
    EXPECT_EQ(json.status, 0);
    for (const char* part : {"\"archive\": {\"path\": \"../game.rar\", \"member\": \"1.d88\", \"format\": \"rar\", \"inner\": null}",
                             "\"archive\": {\"path\": \"../game.d88.gz\", \"member\": \"game.d88\", \"format\": \"gzip\", \"inner\": null}"})
        EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;
}
