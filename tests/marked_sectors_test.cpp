// Sectors the image itself marks as read badly (the status and deleted-data bytes of their record,
// or a later record with the same ID and other data): each file holding one is written as stored,
// and one line on standard error, one clause of --list and the JSON listing say which sectors.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "tests/d88_builder.h"
#include "tests/process.h"
#include "tests/tool_invariants.h"

using fixture::Bytes;
using fixture::Disk;
using fixture::Image;

namespace {

// A hex escape takes in every hex digit that follows it, so each one here must end at a backslash
// or the full stop. A digit or a letter from A to F put straight after one would change the byte.
const std::string kProgramLine = "Program Disk \x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";
const std::string kDataLine = "Data Disk \x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";

// The standard output of a run over a program disk and a data disk.
std::string bothDisksOut()
{
    // The program disk comes first because the test adds it to the image first, and the whole
    // output is compared, so order counts.
    std::string out = kProgramLine;
    for (const CatalogueFile& file : programFiles())
        out += "cutting ... " + std::string(file.name) + "\n";
    out += kDataLine;
    for (const CatalogueFile& file : dataFiles())
        out += "cutting ... " + std::string(file.name) + "\n";
    return out;
}

// The files of fixture::programDisk(1) and fixture::dataDisk(2) as the tool writes them: marks
// change no byte.
std::map<std::string, Bytes> unmarkedFiles()
{
    // The first argument of standardRun has to match the number its disk is built with, 1 for the
    // program disk and 2 for the data disk, or every comparison of files fails.
    std::map<std::string, Bytes> files;
    for (const CatalogueFile& file : programFiles())
        files[file.name] = fixture::standardRun(1, file.track, file.r, file.length);
    for (const CatalogueFile& file : dataFiles())
        files[file.name] = fixture::standardRun(2, file.track, file.r, file.length);
    return files;
}

// One case: mark alters fresh copies of the two disks, and err is the whole of standard error, so
// an empty string means that the tool must say nothing. No row sets status, since marks alone
// leave the exit status at 0.
struct Row {
    const char* name;
    std::function<void(Disk& program, Disk& data)> mark;
    std::string err;  // standard error of the extraction
    int status = 0;
};

}  // namespace

TEST(MarkedSectors, EachMarkIsNamedAfterItsFileAndNothingElseChanges)
{
    // The inner lambda captures by value because it runs long after this call has returned and its
    // parameters are gone. A track number is twice the cylinder plus the head: track 3 is reported
    // as C1 H1.
    auto status = [](int track, int r, uint8_t value) {
        return [=](Disk& program, Disk&) { program.track(track).sector(r).setStatus(value); };
    };
    const Row rows[] = {
        {"data CRC error", status(1, 5, 0xB0),
         "MUS101F: 1 sector marked in the image: C0 H1 R5 (data CRC error); written as stored\n"},
        {"data CRC error with low bits", status(1, 6, 0xB4),
         "MUS101F: 1 sector marked in the image: C0 H1 R6 (data CRC error); written as stored\n"},
        {"ID CRC error", status(1, 9, 0xA0),
         "MUS102F: 1 sector marked in the image: C0 H1 R9 (ID CRC error); written as stored\n"},
        {"no address mark", status(1, 1, 0xE0),
         "VOICE: 1 sector marked in the image: C0 H1 R1 (no address mark); written as stored\n"},
        {"no data mark", status(1, 13, 0xF0),
         "MUS103F: 1 sector marked in the image: C0 H1 R13 (no data mark); written as stored\n"},
        {"deleted data in the status", status(2, 9, 0x10),
         "MUS100P: 1 sector marked in the image: C1 H0 R9 (deleted data); written as stored\n"},
        {"another status", status(3, 2, 0x40),
         "MUS104F: 1 sector marked in the image: C1 H1 R2 (status 0x40); written as stored\n"},
        {"outside every run", status(1, 16, 0xB0), ""},
        {"the boot sector", status(0, 1, 0xB0), ""},
        {"deleted mark alone", [](Disk& program, Disk&) { program.track(2).sector(3).setDeleted(0x10); },
         "MUS100F: 1 sector marked in the image: C1 H0 R3 (deleted data); written as stored\n"},
        {"deleted mark and deleted status say it once",
         [](Disk& program, Disk&) { program.track(2).sector(3).setDeleted(0x10).setStatus(0x10); },
         "MUS100F: 1 sector marked in the image: C1 H0 R3 (deleted data); written as stored\n"},
        {"identical copies",
         [](Disk& program, Disk&) {
             // The extra record is a 17th on the track, so the count is set to match. A repeat
             // with the same data is no mark, hence the empty text.
             fixture::Track& track = program.track(1);
             track.add(track.sector(7)).setCount(17);
         },
         ""},
        {"differing copies",
         [](Disk& program, Disk&) {
             fixture::Track& track = program.track(1);
             // The copy is a separate value, so changing it leaves the first record intact.
             // Flipping all bits of one byte makes the two differ whatever the disk holds there,
             // and the files expected below still carry the first record's data.
             fixture::Sector copy = track.sector(7);
             copy.data[100] ^= 0xFF;
             track.add(copy).setCount(17);
         },
         "MUS101F: 1 sector marked in the image: C0 H1 R7 (stored twice, copies differ); written as stored\n"},
        {"copies of different sizes",
         [](Disk& program, Disk&) {
             fixture::Track& track = program.track(1);
             fixture::Sector copy = track.sector(7);
             copy.truncateTo(128);
             track.add(copy).setCount(17);
         },
         "MUS101F: 1 sector marked in the image: C0 H1 R7 (stored twice, copies differ); written as stored\n"},
        {"several marks in one file",
         [](Disk& program, Disk&) {
             // The run of OP crosses from track 42 (C21 H0) to track 43 (C21 H1), yet gives one
             // line: sectors are parted by semicolons, and two reasons for one sector by a comma.
             // A deleted mark of 1 reads the same as 0x10.
             program.track(42).sector(3).setStatus(0xB0);
             program.track(43).sector(16).setStatus(0xA0).setDeleted(1);
         },
         "OP: 2 sectors marked in the image: C21 H0 R3 (data CRC error); C21 H1 R16 (ID CRC error, deleted data); "
         "written as stored\n"},
        {"marks on both disks",
         [](Disk& program, Disk& data) {
             program.track(3).sector(1).setStatus(0xE0);
             data.track(29).sector(16).setStatus(0xF0);
         },
         "MUS104F: 1 sector marked in the image: C1 H1 R1 (no address mark); written as stored\n"
         "MUS202F: 1 sector marked in the image: C14 H1 R16 (no data mark); written as stored\n"},
    };
    const Disk program = fixture::programDisk(1);
    const Disk data = fixture::dataDisk(2);
    const std::map<std::string, Bytes> files = unmarkedFiles();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row gets the same path, made from the test's name and the process number, so the
        // directory has to be destroyed at the end of each pass for the next row to start empty.
        ScratchDir dir;
        Disk markedProgram = program;
        Disk markedData = data;
        row.mark(markedProgram, markedData);
        // The image goes beside the working directory, not into it, or it would be counted among
        // the files the tool wrote.
        fixture::writeFile(dir.aside("image.d88"), Image{}.add(markedProgram).add(markedData).bytes());
        const ToolRun run = runToolOn(dir.aside("image.d88"), dir);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.out, textLines(bothDisksOut()));
        EXPECT_EQ(run.err, textLines(row.err));
        // Comparing inside EXPECT_TRUE keeps a failure from printing the bytes of every file.
        EXPECT_TRUE(dir.files() == files) << "the files differ from the unmarked disk's";
    }
}

TEST(MarkedSectors, AShortMarkedSectorGivesBothLinesInThatOrder)
{
    ScratchDir dir;
    Disk program = fixture::programDisk(1);
    // The sector should hold 256 bytes, so cutting it to 128 leaves 128 missing from a run of
    // seven sectors, 7 x 256 = 1792.
    program.track(3).sector(7).truncateTo(128).setStatus(0xB0);
    fixture::writeFile(dir.aside("image.d88"), Image{}.add(program).bytes());
    const ToolRun run = runToolOn(dir.aside("image.d88"), dir);
    // The missing bytes cause the 1 here; a mark without them gives 0, as in the rows above.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, textLines("MUS104F: 128 of 1792 bytes could not be read (C1 H1 R7 short); written as zeros\n"
                                 "MUS104F: 1 sector marked in the image: C1 H1 R7 (data CRC error); written as stored\n"));
}

TEST(MarkedSectors, ListAndJsonNameTheSameSectors)
{
    ScratchDir dir;
    Disk program = fixture::programDisk(1);
    // One sector is marked by its status and the next by its deleted byte, so the JSON must keep
    // the two apart: 0xB0 appears as status 176 and 0x10 as deleted 16.
    program.track(1).sector(5).setStatus(0xB0);
    program.track(1).sector(6).setDeleted(0x10);
    fixture::writeFile(dir.aside("image.d88"), Image{}.add(program).bytes());

    const ToolRun list = runTool({toolPath(), "--list", dir.aside("image.d88")}, dir);
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find(textLines("  MUS101F: 1024 bytes, complete, 2 sectors marked: C0 H1 R5 (data CRC error); "
                                      "C0 H1 R6 (deleted data)\n")),
              std::string::npos)
        << list.out;
    // VOICE lies on the same track, in the four sectors just before R5. The line break straight
    // after "complete" shows that its neighbour's marks add no clause to it.
    EXPECT_NE(list.out.find(textLines("  VOICE: 1024 bytes, complete\n")), std::string::npos) << list.out;
    EXPECT_EQ(list.err, "");

    const ToolRun json = runTool({toolPath(), "--json", dir.aside("image.d88")}, dir);
    EXPECT_EQ(json.status, 0);
    EXPECT_NE(json.out.find("{\"name\": \"MUS101F\", \"length\": 1024, \"unreadableBytes\": 0, \"complete\": true, "
                            "\"marked\": [{\"c\": 0, \"h\": 1, \"r\": 5, \"n\": 1, \"status\": 176, \"deleted\": 0, "
                            "\"copiesDiffer\": false, \"what\": \"data CRC error\"}, {\"c\": 0, \"h\": 1, \"r\": 6, "
                            "\"n\": 1, \"status\": 0, \"deleted\": 16, \"copiesDiffer\": false, \"what\": \"deleted data\"}], "
                            "\"missing\": []}"),
              std::string::npos)
        << json.out;
    // Neither listing may extract anything, and both runs shared this directory.
    EXPECT_TRUE(dir.entries().empty());
}
