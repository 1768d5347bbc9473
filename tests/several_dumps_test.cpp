// Several dumps of one disk in one run: a file that a later image gives again is built sector by
// sector from the best copy any of them holds (held unmarked, then held but marked, then lacking;
// the later image's of two as good), unless two images hold a sector unmarked in both with other
// bytes, when the later image's file is kept whole. Each row runs the built tool over two or three
// dumps made from one disk, and states the files, the lines, the status and the JSON "files".
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/archive_builder.h"
#include "tests/d88_builder.h"
#include "tests/json_parser.h"
#include "tests/process.h"
#include "tests/tool_invariants.h"
#include "report/messages.h"

using fixture::Bytes;
using fixture::Disk;
using fixture::Image;

namespace fs = std::filesystem;

namespace {

// The fileLine function prints status and deleted-mark values in decimal, so these two constants
// appear in the expected JSON lines as 176 and 16.
constexpr uint8_t kDataCrcError = 0xB0;
constexpr uint8_t kDeletedData = 0x10;

// A sector read badly: marked with a data CRC error, and bytes other than the disk's.
void readBadly(Disk& disk, int track, int r, uint8_t garble)
{
    // The mark and the changed bytes go together: the mark lets the tool rank this copy below an
    // unmarked one, and the changed bytes let the test see which copy was used.
    fixture::Sector& sector = disk.track(track).sector(r).setStatus(kDataCrcError);
    // XOR with a nonzero value guarantees a byte different from the disk's own, whatever was
    // there; a garble of 0 would leave a marked sector with good data. Two dumps given different
    // garbles also differ from each other. The garbled function changes the same two offsets, so
    // the two must stay in step.
    sector.data[7] ^= garble;
    sector.data[200] ^= garble;
}

// Sector data depends on the tag, so two dumps with the same tag agree byte for byte wherever
// neither was damaged, while another tag stands for a different disk. The default of 1 is the tag
// that opWith and garbled build their expected bytes from.
Disk programDump(int tag = 1)
{
    return fixture::programDisk(tag);
}

// The dumps, all of the program disk tagged 1 (but "other.d88", another disk), by name.
std::map<std::string, Bytes> dumps()
{
    // Each damaged dump starts from a fresh programDump and is changed before add serialises it,
    // so no damage carries over from one image to the next. The names are the keys that the rows
    // list and that expand looks for between braces, so renaming one here means renaming it in the
    // rows too.
    std::map<std::string, Bytes> images;
    const auto add = [&](const std::string& name, const Disk& disk) { images[name] = Image{}.add(disk).bytes(); };
    add("good.d88", programDump());
    add("copy.d88", programDump());
    add("other.d88", programDump(3));
    Disk crcR5 = programDump();
    readBadly(crcR5, 42, 5, 0xFF);
    add("crcR5.d88", crcR5);
    Disk lackR10 = programDump();
    lackR10.track(42).remove(10);
    add("lackR10.d88", lackR10);
    Disk lackH1R3 = programDump();
    lackH1R3.track(43).remove(3);
    add("lackH1R3.d88", lackH1R3);
    Disk lackR2 = programDump();
    lackR2.track(42).remove(2);
    add("lackR2.d88", lackR2);
    Disk lackR16 = programDump();
    // One byte less than 256 is enough: the rows expect this sector to count as not held at all,
    // just as if it had been removed, and so to be taken from another dump.
    lackR16.track(42).sector(16).truncateTo(255);  // stored short: lacking as well
    add("lackR16.d88", lackR16);
    Disk lackH1R7 = programDump();
    lackH1R7.track(43).remove(7);
    add("lackH1R7.d88", lackH1R7);
    Disk crcH1R9 = programDump();
    // This garble differs from the 0x22 used for the same sector in crcR5H1R9.d88. When both dumps
    // hold C21 H1 R9 marked, the bytes in OP then show which copy was kept; with equal garbles the
    // row could not tell the later copy from the earlier one.
    readBadly(crcH1R9, 43, 9, 0x11);
    add("crcH1R9.d88", crcH1R9);
    Disk crcR5H1R9 = programDump();
    readBadly(crcR5H1R9, 42, 5, 0x22);
    readBadly(crcR5H1R9, 43, 9, 0x22);
    add("crcR5H1R9.d88", crcR5H1R9);
    Disk deletedR5 = programDump();
    // Only the deleted-data mark is set; the status stays 0 and the bytes are the disk's own. The
    // rows expect such a copy to rank level with an unmarked one, so a later deletedR5.d88
    // supplies the sector even after good.d88, yet the summary still counts the file as holding
    // marked sectors.
    deletedR5.track(42).sector(5).setDeleted(kDeletedData);
    add("deletedR5.d88", deletedR5);
    // Disk 0 has R5 marked and disk 1 lacks R10, so the two could complete each other. The row
    // using this image expects that they do not, because both disks are in one image.
    images["twoDisks.d88"] = Image{}.add(crcR5).add(lackR10).bytes();
    // The member holds the same dump as lackR10.d88, so the zipped row has the same gap to fill as
    // the plain ones.
    images["dumps.zip"] = fixture::zipArchive({{"first.d88", Image{}.add(lackR10).bytes()}});
    return images;
}

// OP as the disk tagged 1 holds it, with some sectors changed: by sector index along the run
// (track 42 R 1..16 are 0..15, track 43 R 1..16 are 16..31).
Bytes opWith(const std::map<int, Bytes>& changed)
{
    // OP is 8192 bytes, which is 32 sectors of 256: all of tracks 42 and 43.
    Bytes op = fixture::standardRun(1, 42, 1, 8192);
    // The index times 256 is the offset in the file. C21 H1 R9 is on track 43, so its index is 16
    // + 8 = 24 and its bytes start at 6144; C21 H0 R10 is index 9, at 2304. Nothing checks the
    // bounds, so an index must be from 0 to 31 and its bytes must fit in what remains of the 8192.
    for (const auto& [index, bytes] : changed)
        std::copy(bytes.begin(), bytes.end(), op.begin() + index * 256);
    return op;
}

// The expected bytes of a sector that readBadly damaged, built from the tag 1 data without going
// through a Disk. It flips the same two offsets, 7 and 200, so a row passes the garble of the dump
// whose copy should win, such as 0x22 for crcR5H1R9.d88.
Bytes garbled(int track, int r, uint8_t garble)
{
    Bytes sector = fixture::sectorData(1, track, r, 256);
    sector[7] ^= garble;
    sector[200] ^= garble;
    return sector;
}

// What a missing sector looks like in the written file: the tool fills the gap with zeros, so the
// sectors after it keep their offsets.
Bytes zeros(size_t count)
{
    return Bytes(count, 0);
}

// The program disk's files from the disk tagged `tag`, OP as given.
std::map<std::string, Bytes> programFilesWith(int tag, const Bytes& op)
{
    std::map<std::string, Bytes> files;
    for (const CatalogueFile& file : programFiles())
        files[file.name] = fixture::standardRun(tag, file.track, file.r, file.length);
    // This comes after the loop because the catalogue includes OP too; assigned earlier, it would
    // be overwritten by the undamaged run. The map has no other entries, so comparing it with the
    // directory's files also catches a file too many or too few.
    files["OP"] = op;
    return files;
}

// A null value, or one that is not an integer, records a failure and gives -1. The failure does
// not stop the test, so the caller can finish its line, where the -1 shows which number was wrong.
int64_t integerOf(const JsonValue* value)
{
    int64_t number = -1;
    if (value == nullptr || !value->integer(number))
        ADD_FAILURE() << "not an integer";
    return number;
}

// One element of the document's "files" in a line: "OP 8192 complete 0 marked[C21 H1 R9 176 0
// data CRC error] from[0/0: C21 H0 R5; 1/0: ...]". Checks its keys on the way.
std::string fileLine(const JsonValue& file)
{
    // The keys are compared as a vector, so their order in the output matters as well as their
    // presence. The key "missing" is checked only here: its content is not printed, but a missing
    // sector shows as a gap in the ranges after "from".
    EXPECT_EQ(file.keys(),
              (std::vector<std::string>{"name", "length", "complete", "unreadableBytes", "marked", "missing", "from"}));
    const JsonValue* name = file.find("name");
    const JsonValue* complete = file.find("complete");
    const JsonValue* marked = file.find("marked");
    const JsonValue* from = file.find("from");
    // These four are dereferenced below, so a file without them gives a fixed text that cannot
    // equal an expected line. The two numeric values need no such check, because integerOf accepts
    // null.
    if (name == nullptr || complete == nullptr || marked == nullptr || from == nullptr)
        return "(keys missing)";
    std::string line = name->text + " " + std::to_string(integerOf(file.find("length"))) +
                       (complete->boolean ? " complete " : " incomplete ") +
                       std::to_string(integerOf(file.find("unreadableBytes"))) + " marked[";
    // Each mark ends with a semicolon, even the last or only one, as in "marked[C21 H1 R9 176 0
    // data CRC error;]". The parts of "from" are instead separated by "; " with nothing after the
    // last. The expected strings in the rows rely on both forms.
    for (const JsonValue& mark : marked->items) {
        line += "C" + std::to_string(integerOf(mark.find("c"))) + " H" + std::to_string(integerOf(mark.find("h"))) +
                " R" + std::to_string(integerOf(mark.find("r"))) + " " +
                std::to_string(integerOf(mark.find("status"))) + " " +
                std::to_string(integerOf(mark.find("deleted"))) + " " + mark.find("what")->text + ";";
    }
    line += "] from[";
    bool first = true;
    for (const JsonValue& part : from->items) {
        EXPECT_EQ(part.keys(), (std::vector<std::string>{"image", "disk", "sectors"}));
        std::vector<std::array<int64_t, 3>> sectors;
        for (const JsonValue& sector : part.find("sectors")->items)
            sectors.push_back({integerOf(sector.find("c")), integerOf(sector.find("h")), integerOf(sector.find("r"))});
        // Image and disk are both counted from 0, so "1/0" is the first disk of the second image.
        // Consecutive sectors on one side are folded into a range, so a whole OP reads "C21 H0
        // R1-R16, C21 H1 R1-R16" and one sector taken from elsewhere splits a range in two.
        line += (first ? "" : "; ") + std::to_string(integerOf(part.find("image"))) + "/" +
                std::to_string(integerOf(part.find("disk"))) + ": " + fixture::sectorRanges(sectors);
        first = false;
    }
    return line + "]";
}

// A file's sectors as C, H and R, in the file's order.
std::vector<std::array<int64_t, 3>> sectorsOf(const CatalogueFile& file)
{
    std::vector<std::array<int64_t, 3>> sectors;
    int track = file.track;
    int r = file.r;
    // A track number holds the cylinder in its upper bits and the side in its lowest: track 42 is
    // C21 H0 and track 43 is C21 H1. Both track and r are advanced by stepToNextSector, so they
    // must be recorded before the call. The count is a whole division, so a length that is not a
    // multiple of 256 would lose its last part.
    for (int k = 0; k < file.length / 256; ++k) {
        sectors.push_back({track >> 1, track & 1, r});
        fixture::stepToNextSector(track, r);
    }
    return sectors;
}

// The program disk's files but OP, each whole from one image's disk, as fileLine writes them.
std::vector<std::string> othersFrom(int image, int disk)
{
    // These files are undamaged in every dump, so the rule that the later of two equally good
    // copies wins gives each of them whole to one image, normally the last. OP is left out because
    // each row states its line separately.
    std::vector<std::string> lines;
    for (const CatalogueFile& file : programFiles()) {
        if (std::string(file.name) == "OP")
            continue;
        lines.push_back(std::string(file.name) + " " + std::to_string(file.length) + " complete 0 marked[] from[" +
                        std::to_string(image) + "/" + std::to_string(disk) + ": " + fixture::sectorRanges(sectorsOf(file)) + "]");
    }
    return lines;
}

const std::string kAllOfOp = "C21 H0 R1-R16, C21 H1 R1-R16";

// The rows fill this by position, so a new field must go at the end or every row must change. The
// last two have defaults; a row that sets disksOfLast has to spell out otherTag as well, as the
// two-disk row does with "1, 2".
struct Row {
    const char* name;
    std::vector<std::string> images;  // the arguments, by dump name; "dumps.zip" gives "dumps.zip#first.d88"
    std::string err;                  // with {dump} for each dump's path as given
    int status;
    Bytes op;                         // the other files are the disk's own
    std::string opJson;               // OP's element of "files", as fileLine writes it
    std::vector<std::string> othersJson;
    int otherTag = 1;                 // the disk the other files come from
    int disksOfLast = 1;              // program disks in the last image
};

// Fills in paths known only at run time, since the scratch directory's location is not fixed. The
// archive is passed as a plain path, but the tool names the member it read, hence the added
// "#first.d88". The search resumes after the inserted path, so inserted text is never scanned
// again. A placeholder for an image not in the row's list stays as it is and makes the comparison
// fail.
std::string expand(std::string text, const ScratchDir& dir, const std::vector<std::string>& images)
{
    for (const std::string& image : images) {
        const std::string key = "{" + image + "}";
        const std::string path = image == "dumps.zip" ? dir.aside(image) + "#first.d88" : dir.aside(image);
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + path.size()))
            text.replace(at, key.size(), path);
    }
    return text;
}

// What standard output holds for one program disk. It does not depend on damage or merging: the
// rows expect the same lines for a dump with gaps as for a good one, and everything about sectors
// goes to standard error.
std::string programBlock()
{
    std::string block = kProgramDiskMessage;
    for (const CatalogueFile& file : programFiles())
        block += "cutting ... " + std::string(file.name) + "\n";
    return block;
}

}  // namespace

TEST(SeveralDumps, EachSectorComesFromTheBestCopy)
{
    const std::string shortOp10 = "OP: 5888 of 8192 bytes could not be read; written as zeros\n";
    const std::string crcR5Line = "OP: 1 sector marked in the image: C21 H0 R5 (data CRC error); written as stored\n";
    // The counts follow from which sectors both sides hold unmarked. Against crcR5.d88, other.d88
    // differs in 31 of OP's 32 sectors, because the marked R5 is not compared; once lackR10.d88
    // has supplied R5, all 32 count. Sources are chosen again with each image: with lackR2,
    // lackR16 and lackH1R7, R16 first comes from lackR2, but the third dump holds it too and,
    // being later, supplies it. Only C21 H1 R7 then comes from another dump, so the last line says
    // "from 2 dumps" although three were read.
    const std::vector<Row> rows = {
        {"marked in the earlier dump, unmarked in the later", {"crcR5.d88", "good.d88"},
         "OP: 1 sector marked in the image: C21 H0 R5 (data CRC error); written as stored\n"
         "OP: replaced by {good.d88} (also given by {crcR5.d88})\n"
         "d88extract: 8 files written, all complete; 7 files unchanged by later dumps\n",
         0, opWith({}), "OP 8192 complete 0 marked[] from[1/0: " + kAllOfOp + "]", othersFrom(1, 0)},
        {"unmarked in the earlier dump, marked in the later", {"good.d88", "crcR5.d88"},
         "d88extract: 8 files written, all complete; 8 files unchanged by later dumps\n", 0, opWith({}),
         "OP 8192 complete 0 marked[] from[0/0: C21 H0 R5; 1/0: C21 H0 R1-R4, C21 H0 R6-R16, C21 H1 R1-R16]",
         othersFrom(1, 0)},
        {"a sector missing in the later dump", {"good.d88", "lackR10.d88"},
         "d88extract: 8 files written, all complete; 8 files unchanged by later dumps\n", 0,
         opWith({}), "OP 8192 complete 0 marked[] from[0/0: C21 H0 R10; 1/0: C21 H0 R1-R9, C21 H0 R11-R16, C21 H1 R1-R16]",
         othersFrom(1, 0)},
        {"a sector missing in the earlier dump: the later one gives all, and the status is 0", {"lackR10.d88", "good.d88"},
         "OP: 256 of 8192 bytes could not be read (C21 H0 R10 missing); written as zeros\n"
         "OP: replaced by {good.d88} (also given by {lackR10.d88})\n"
         "d88extract: 8 files written, all complete; 7 files unchanged by later dumps\n",
         0, opWith({}), "OP 8192 complete 0 marked[] from[1/0: " + kAllOfOp + "]", othersFrom(1, 0)},
        {"two dumps each lacking a different sector: the one after the gap comes from the dump that lacks the "
         "earlier one",
         {"lackR10.d88", "lackH1R3.d88"},
         "OP: 256 of 8192 bytes could not be read (C21 H0 R10 missing); written as zeros\n"
         "OP: 1 sector taken from {lackR10.d88} (C21 H1 R3)\n"
         "d88extract: 8 files written, all complete; OP from 2 dumps (1 sector from {lackR10.d88}); 7 files unchanged by later dumps\n",
         0, opWith({}), "OP 8192 complete 0 marked[] from[0/0: C21 H1 R3; 1/0: C21 H0 R1-R16, C21 H1 R1-R2, C21 H1 R4-R16]",
         othersFrom(1, 0)},
        {"a sector marked in every dump: the later copy, and no failure", {"crcH1R9.d88", "crcR5H1R9.d88"},
         "OP: 1 sector marked in the image: C21 H1 R9 (data CRC error); written as stored\n"
         "OP: 1 sector taken from {crcH1R9.d88} (C21 H0 R5); marked in every dump: C21 H1 R9 (data CRC error)\n"
         "d88extract: 8 files written, all complete; 1 file holds marked sectors (written as stored); OP from 2 dumps (1 sector from {crcH1R9.d88}); 7 files unchanged by later dumps\n",
         0, opWith({{24, garbled(43, 9, 0x22)}}),
         "OP 8192 complete 0 marked[C21 H1 R9 176 0 data CRC error;] from[0/0: C21 H0 R5; 1/0: C21 H0 R1-R4, "
         "C21 H0 R6-R16, C21 H1 R1-R16]",
         othersFrom(1, 0)},
        {"a deleted-data mark alone, in the later dump: unmarked, the later copy", {"good.d88", "deletedR5.d88"},
         "d88extract: 8 files written, all complete; 1 file holds marked sectors (written as stored); 8 files unchanged by later dumps\n",
         0, opWith({}), "OP 8192 complete 0 marked[C21 H0 R5 0 16 deleted data;] from[1/0: " + kAllOfOp + "]",
         othersFrom(1, 0)},
        {"a deleted-data mark alone, in the earlier dump: better than a CRC error", {"deletedR5.d88", "crcR5.d88"},
         "OP: 1 sector marked in the image: C21 H0 R5 (deleted data); written as stored\n"
         "d88extract: 8 files written, all complete; 1 file holds marked sectors (written as stored); 8 files unchanged by later dumps\n",
         0, opWith({}),
         "OP 8192 complete 0 marked[C21 H0 R5 0 16 deleted data;] from[0/0: C21 H0 R5; 1/0: C21 H0 R1-R4, "
         "C21 H0 R6-R16, C21 H1 R1-R16]",
         othersFrom(1, 0)},
        {"two disks whose unmarked sectors differ: nothing is mixed", {"crcR5.d88", "other.d88"},
         "OP: 1 sector marked in the image: C21 H0 R5 (data CRC error); written as stored\n"
         "OP: {other.d88} differs from {crcR5.d88} in 31 sectors that both hold unmarked; {other.d88}'s file is kept\n"
         "VOICE: {other.d88} differs from {crcR5.d88} in 4 sectors that both hold unmarked; {other.d88}'s file is kept\n"
         "MUS100P: {other.d88} differs from {crcR5.d88} in 5 sectors that both hold unmarked; {other.d88}'s file is kept\n"
         "MUS100F: {other.d88} differs from {crcR5.d88} in 8 sectors that both hold unmarked; {other.d88}'s file is kept\n"
         "MUS101F: {other.d88} differs from {crcR5.d88} in 4 sectors that both hold unmarked; {other.d88}'s file is kept\n"
         "MUS102F: {other.d88} differs from {crcR5.d88} in 4 sectors that both hold unmarked; {other.d88}'s file is kept\n"
         "MUS103F: {other.d88} differs from {crcR5.d88} in 1 sector that both hold unmarked; {other.d88}'s file is kept\n"
         "MUS104F: {other.d88} differs from {crcR5.d88} in 7 sectors that both hold unmarked; {other.d88}'s file is kept\n"
         "d88extract: 8 files written, all complete; 8 files are from two different disks (the later image's kept)\n",
         0, fixture::standardRun(3, 42, 1, 8192), "OP 8192 complete 0 marked[] from[1/0: " + kAllOfOp + "]",
         othersFrom(1, 0), 3},
        {"another disk after a copy built from two dumps: both named", {"lackR10.d88", "crcR5.d88", "other.d88"},
         "OP: 256 of 8192 bytes could not be read (C21 H0 R10 missing); written as zeros\n"
         "OP: 1 sector taken from {lackR10.d88} (C21 H0 R5)\n"
         "OP: {other.d88} differs from {lackR10.d88}, {crcR5.d88} in 32 sectors that both hold unmarked; {other.d88}'s file is kept\n"
         "VOICE: {other.d88} differs from {crcR5.d88} in 4 sectors that both hold unmarked; {other.d88}'s file is kept\n"
         "MUS100P: {other.d88} differs from {crcR5.d88} in 5 sectors that both hold unmarked; {other.d88}'s file is kept\n"
         "MUS100F: {other.d88} differs from {crcR5.d88} in 8 sectors that both hold unmarked; {other.d88}'s file is kept\n"
         "MUS101F: {other.d88} differs from {crcR5.d88} in 4 sectors that both hold unmarked; {other.d88}'s file is kept\n"
         "MUS102F: {other.d88} differs from {crcR5.d88} in 4 sectors that both hold unmarked; {other.d88}'s file is kept\n"
         "MUS103F: {other.d88} differs from {crcR5.d88} in 1 sector that both hold unmarked; {other.d88}'s file is kept\n"
         "MUS104F: {other.d88} differs from {crcR5.d88} in 7 sectors that both hold unmarked; {other.d88}'s file is kept\n"
         "d88extract: 8 files written, all complete; 8 files are from two different disks (the later image's kept)\n",
         0, fixture::standardRun(3, 42, 1, 8192), "OP 8192 complete 0 marked[] from[2/0: " + kAllOfOp + "]",
         othersFrom(2, 0), 3},
        {"three dumps each lacking a different sector: complete", {"lackR2.d88", "lackR16.d88", "lackH1R7.d88"},
         "OP: 256 of 8192 bytes could not be read (C21 H0 R2 missing); written as zeros\n"
         "OP: 1 sector taken from {lackR2.d88} (C21 H0 R16)\n"
         "d88extract: 8 files written, all complete; OP from 2 dumps (1 sector from {lackR16.d88}); 7 files unchanged by later dumps\n",
         0, opWith({}), "OP 8192 complete 0 marked[] from[1/0: C21 H1 R7; 2/0: C21 H0 R1-R16, C21 H1 R1-R6, C21 H1 R8-R16]",
         othersFrom(2, 0)},
        {"the same dump twice: replaced, as ever", {"good.d88", "copy.d88"},
         "d88extract: 8 files written, all complete; 8 files unchanged by later dumps\n", 0, opWith({}),
         "OP 8192 complete 0 marked[] from[1/0: " + kAllOfOp + "]", othersFrom(1, 0)},
        {"a zipped dump beside a plain one", {"dumps.zip", "crcR5.d88"},
         "OP: 256 of 8192 bytes could not be read (C21 H0 R10 missing); written as zeros\n"
         "OP: 1 sector taken from {dumps.zip} (C21 H0 R5)\n"
         "d88extract: 8 files written, all complete; OP from 2 dumps (1 sector from {dumps.zip}); 7 files unchanged by later dumps\n", 0,
         opWith({}), "OP 8192 complete 0 marked[] from[0/0: C21 H0 R5; 1/0: C21 H0 R1-R4, C21 H0 R6-R16, C21 H1 R1-R16]",
         othersFrom(1, 0)},
        {"two disks of one image give the file: the later replaces it, as in a run of its own",
         {"good.d88", "twoDisks.d88"},
         "OP: 256 of 8192 bytes could not be read (C21 H0 R10 missing); written as zeros\n"
         "d88extract: 8 files written, 7 complete; OP lacks C21 H0 R10 (written as zeros); 8 files unchanged by later dumps\n", 1,
         opWith({{9, zeros(256)}}),
         "OP 8192 incomplete 256 marked[] from[1/1: C21 H0 R1-R9, C21 H0 R11-R16, C21 H1 R1-R16]", othersFrom(1, 1), 1,
         2},
    };

    ScratchDir dir;
    // The dumps go beside the working directory, not into it, so what the test later finds there
    // was put there by the tool alone.
    for (const auto& [name, bytes] : dumps())
        fixture::writeFile(dir.aside(name), bytes);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = {toolPath()};
        std::string out;
        for (size_t k = 0; k < row.images.size(); ++k) {
            const std::string& image = row.images[k];
            args.push_back(dir.aside(image));
            // Each image is headed by its name once, followed by one block for each program disk
            // in it. That is why the two-disk image gets a second block without a second heading.
            out += expand("{" + image + "}:\n", dir, row.images) + programBlock();
            if (k + 1 == row.images.size() && row.disksOfLast == 2)
                out += programBlock();
        }
        // The rows share one scratch directory, so whatever the previous row left must go first;
        // an old file would otherwise be counted among this run's outputs. Going through entries
        // rather than files removes subdirectories as well.
        for (const std::string& entry : dir.entries())
            fs::remove_all(fs::u8path(dir.file(entry)));
        const ToolRun run = runTool(args, dir);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.out, textLines(out));
        EXPECT_EQ(run.err, textLines(expand(row.err, dir, row.images)));
        const std::map<std::string, Bytes> files = dir.files();
        // Both maps are compared inside EXPECT_TRUE, so a mismatch does not print thousands of
        // bytes.
        EXPECT_TRUE(files == programFilesWith(row.otherTag, row.op));
        // OP is checked a second time so that a failure can be placed: if only the comparison
        // above fails, the fault is in one of the other files or in the set of names.
        const auto op = files.find("OP");
        EXPECT_TRUE(op != files.end() && op->second == row.op);

        // The listing says what the run wrote, and writes nothing.
        for (const std::string& entry : dir.entries())
            fs::remove_all(fs::u8path(dir.file(entry)));
        std::vector<std::string> list = {toolPath(), "--list", "--json"};
        // The first argument is the tool itself and is already in the list, so copying starts at
        // the second. The images are thus the same ones in the same order, which matters because
        // the later image wins ties.
        list.insert(list.end(), args.begin() + 1, args.end());
        const ToolRun json = runTool(list, dir);
        // The listing reports the status that the extraction would have, so the row whose OP stays
        // incomplete expects 1 here too, both as the exit status and as the document's "status".
        EXPECT_EQ(json.status, row.status);
        EXPECT_TRUE(dir.entries().empty());
        JsonValue document;
        std::string error;
        // An ASSERT leaves the whole test, not just this row, because the lines below dereference
        // what they find in the document.
        ASSERT_TRUE(parseJson(json.out, document, error)) << error;
        EXPECT_EQ(document.keys(), (std::vector<std::string>{"format", "version", "images", "files", "status"}));
        // OP comes first because the "files" array is expected in catalogue order, in which OP is
        // the first entry; othersFrom keeps that order for the rest.
        std::vector<std::string> expected = {row.opJson};
        expected.insert(expected.end(), row.othersJson.begin(), row.othersJson.end());
        std::vector<std::string> got;
        for (const JsonValue& file : document.find("files")->items)
            got.push_back(fileLine(file));
        EXPECT_EQ(got, expected);
        EXPECT_EQ(integerOf(document.find("status")), row.status);
    }
}

// The text listing ends, after the images, with the files that several images give: where each
// sector would come from and what would stay missing. A lone image has no such part.
TEST(SeveralDumps, TheListingSaysWhereSectorsWouldComeFrom)
{
    ScratchDir dir;
    for (const auto& [name, bytes] : dumps())
        fixture::writeFile(dir.aside(name), bytes);
    // Each dump lacks one sector of OP that the other holds, so the merged file is complete and
    // the status is 0, though either image alone would give 1.
    const ToolRun run = runTool({toolPath(), "--list", dir.aside("lackR10.d88"), dir.aside("lackR2.d88")}, dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Only R2 comes from the first dump, since the second lacks it; the other 31 sectors, R10
    // among them, come from the second. This is searched for within the output rather than
    // compared whole, because the images' own listings come before it and more files follow.
    const std::string part = "files that several images give:\n"
                             "  OP: 8192 bytes, complete\n"
                             "    1 sector from {lackR10.d88}, disk 0: C21 H0 R2\n"
                             "    31 sectors from {lackR2.d88}, disk 0: C21 H0 R1, C21 H0 R3-R16, C21 H1 R1-R16\n"
                             "  VOICE: 1024 bytes, complete\n"
                             "    4 sectors from {lackR2.d88}, disk 0: C0 H1 R1-R4\n";
    EXPECT_NE(run.out.find(textLines(expand(part, dir, {"lackR10.d88", "lackR2.d88"}))), std::string::npos) << run.out;

    const ToolRun both = runTool({toolPath(), "--list", dir.aside("lackR10.d88"), dir.aside("lackH1R3.d88")}, dir);
    // Taken alone, each of the two images lists OP with 256 bytes that could not be read, so this
    // line can only come from the closing part on merged files.
    const std::string missing = "  OP: 8192 bytes, complete\n";
    EXPECT_NE(both.out.find(textLines(missing)), std::string::npos) << both.out;

    // With no second dump to fill the gap, R10 stays missing and the status is 1. The word
    // "several" belongs to the heading of the closing part, so its absence shows that the part was
    // left out.
    const ToolRun lone = runTool({toolPath(), "--list", dir.aside("lackR10.d88")}, dir);
    EXPECT_EQ(lone.status, 1);
    EXPECT_EQ(lone.out.find("several"), std::string::npos) << lone.out;
    EXPECT_TRUE(dir.entries().empty());
}

namespace {

// Three dumps of the disk tagged 1 that lack different sectors: the first C21 H1 R9, the second
// C21 H0 R2, the third C21 H0 R2 and R16. Merged, OP holds a sector of each of them.
std::vector<Bytes> namingDumps()
{
    Disk first = programDump();
    first.track(43).remove(9);
    Disk second = programDump();
    second.track(42).remove(2);
    // Copying the second dump makes the third lack R2 as well, which leaves the first as the only
    // source of R2. R16 is held by the first and the second, and the later of those supplies it.
    // The remaining 30 sectors come from the third.
    Disk third = second;
    third.track(42).remove(16);
    return {Image{}.add(first).bytes(), Image{}.add(second).bytes(), Image{}.add(third).bytes()};
}

// `text` with {1}, {2}, {3} replaced by the images' names.
std::string named(std::string text, const std::vector<std::string>& images)
{
    // Placeholders count from 1 while the vector counts from 0, so {1} is images[0]. In a row with
    // two images a {3} would stay in the text and fail the comparison.
    for (size_t k = 0; k < images.size(); ++k) {
        const std::string key = "{" + std::to_string(k + 1) + "}";
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + images[k].size()))
            text.replace(at, key.size(), images[k]);
    }
    return text;
}

// One image's part of the listing: OP lacking what `missing` says, the other files complete.
std::string listedImage(const std::string& name, const Bytes& dump, const std::string& missing)
{
    // Every image here holds a single unnamed disk, so the disk starts at offset 0 and its size is
    // that of the whole image. The text in `missing` is passed without a line end, which is added
    // below.
    std::string part = name + ":\ndisk 0: offset 0, " + std::to_string(dump.size()) +
                       " bytes, media 2D, writable, name \"\": program disk\n";
    for (const CatalogueFile& file : programFiles()) {
        part += "  " + std::string(file.name) + ": " + std::to_string(file.length) + " bytes, " +
                (std::string(file.name) == "OP" ? missing + "\n" : "complete\n");
    }
    return part + "1 disk found, 1 recognised\n";
}

// The program disk's files but OP in the listing's part on files several images give, each whole
// from image {`last`}.
std::string listedOthers(const std::string& last)
{
    std::string lines;
    for (const CatalogueFile& file : programFiles()) {
        if (std::string(file.name) == "OP")
            continue;
        // One sector needs the singular: a file of 256 bytes gives "1 sector", one of 1024 bytes
        // "4 sectors". The image is left as a placeholder such as {3}, so the result must still go
        // through the named function.
        const int sectors = file.length / 256;
        lines += "  " + std::string(file.name) + ": " + std::to_string(file.length) + " bytes, complete\n    " +
                 std::to_string(sectors) + (sectors == 1 ? " sector" : " sectors") + " from {" + last +
                 "}, disk 0: " + fixture::sectorRanges(sectorsOf(file)) + "\n";
    }
    return lines;
}

}  // namespace

// The lines on a merge name the image that gave each sector, however the images were given: an
// ARCHIVE#MEMBER argument's archive path lasts only until the next such argument is split, and a
// member's name only while its archive is read; a name may be as long as the archive reader keeps.
TEST(SeveralDumps, TheMergeLinesNameTheImageThatGaveEachSector)
{
    // 4091 letters and the four characters of ".d88" make 4,095 bytes. The name is used only for a
    // member inside an archive; no file on disk is given it.
    const std::string longName = std::string(4091, 'n') + ".d88";  // 4,095 bytes
    struct NamingRow {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> images;  // as the tool names them: the first dump's, the second's (the third's)
    };
    // The arguments and images of a row need not match in number: both.zip is one argument that
    // gives two images. The paths start with "../" because the tool runs in a subdirectory of the
    // place where the inputs are written, and it names images by the path as given.
    const std::vector<NamingRow> rows = {
        {"ARCHIVE#MEMBER arguments", {"../a.zip#d.d88", "../b.zip#d.d88"}, {"../a.zip#d.d88", "../b.zip#d.d88"}},
        {"archives", {"../a.zip", "../b.zip"}, {"../a.zip#d.d88", "../b.zip#d.d88"}},
        {"two members of one archive, the first named in 4,095 bytes", {"../both.zip"},
         {"../both.zip#" + longName, "../both.zip#d.d88"}},
        {"plain files", {"../a.d88", "../b.d88"}, {"../a.d88", "../b.d88"}},
        {"ARCHIVE#MEMBER arguments of three archives", {"../a.zip#d.d88", "../b.zip#d.d88", "../c.zip#d.d88"},
         {"../a.zip#d.d88", "../b.zip#d.d88", "../c.zip#d.d88"}},
    };

    ScratchDir dir;
    // This local variable hides the dumps function within the test; the images here are the three
    // from namingDumps.
    const std::vector<Bytes> dumps = namingDumps();
    const char* const letters[] = {"a", "b", "c"};
    for (size_t k = 0; k < dumps.size(); ++k) {
        fixture::writeFile(dir.aside(letters[k] + std::string(".d88")), dumps[k]);
        // Every archive uses the same member name, so only the archive's path tells the images
        // apart. A merge line that named the wrong archive, or had lost its path, would therefore
        // differ from the expected text.
        fixture::writeFile(dir.aside(letters[k] + std::string(".zip")), fixture::zipArchive({{"d.d88", dumps[k]}}));
    }
    fixture::writeFile(dir.aside("both.zip"), fixture::zipArchive({{longName, dumps[0]}, {"d.d88", dumps[1]}}));
    // Indexed like the dumps: entry k is what image k lacks when listed by itself. The third lacks
    // two sectors, hence 512 bytes.
    const std::string missing[] = {"256 bytes could not be read (C21 H1 R9 missing)",
                                   "256 bytes could not be read (C21 H0 R2 missing)",
                                   "512 bytes could not be read (C21 H0 R2, C21 H0 R16 missing)"};

    for (const NamingRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Decided by the number of images, not of arguments, since one archive can supply two.
        const bool three = row.images.size() == 3;
        std::vector<std::string> args = {toolPath()};
        args.insert(args.end(), row.arguments.begin(), row.arguments.end());
        std::string out;
        for (const std::string& image : row.images)
            out += image + ":\n" + programBlock();
        // The third dump changes nothing: it is not spoken of.
        std::string err = "OP: 256 of 8192 bytes could not be read (C21 H1 R9 missing); written as zeros\n"
                          "OP: 1 sector taken from {1} (C21 H0 R2)\n";
        // With three dumps, R2 still comes from the first and R16 now comes from the second, hence
        // "2 sectors from 2 others". With two, only R2 comes from elsewhere and that one source is
        // named.
        err += three ? "d88extract: 8 files written, all complete; OP from 3 dumps (2 sectors from 2 others); 7 files "
                       "unchanged by later dumps\n"
                     : "d88extract: 8 files written, all complete; OP from 2 dumps (1 sector from {1}); 7 files "
                       "unchanged by later dumps\n";

        for (const std::string& entry : dir.entries())
            fs::remove_all(fs::u8path(dir.file(entry)));
        const ToolRun run = runTool(args, dir);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, textLines(out));
        EXPECT_EQ(run.err, textLines(named(err, row.images)));
        // Each sector is held undamaged by at least one dump, so the merged OP must equal the
        // disk's own in every row.
        EXPECT_TRUE(dir.files() == programFilesWith(1, opWith({})));

        // The extraction's files are removed before the listing runs, so that the check for an
        // empty directory at the end of the row speaks of the listing alone.
        for (const std::string& entry : dir.entries())
            fs::remove_all(fs::u8path(dir.file(entry)));
        std::string listing;
        for (size_t k = 0; k < row.images.size(); ++k)
            listing += listedImage(row.images[k], dumps[k], missing[k]);
        listing += "files that several images give:\n"
                   "  OP: 8192 bytes, complete\n"
                   "    1 sector from {1}, disk 0: C21 H0 R2\n";
        listing += three ? "    1 sector from {2}, disk 0: C21 H0 R16\n"
                           "    30 sectors from {3}, disk 0: C21 H0 R1, C21 H0 R3-R15, C21 H1 R1-R16\n" +
                               listedOthers("3")
                         : "    31 sectors from {2}, disk 0: C21 H0 R1, C21 H0 R3-R16, C21 H1 R1-R16\n" +
                               listedOthers("2");
        // This changes args in place, which is possible only because the extraction has already
        // run; each row builds its own list.
        args.insert(args.begin() + 1, "--list");
        const ToolRun list = runTool(args, dir);
        EXPECT_EQ(list.status, 0);
        EXPECT_EQ(list.out, textLines(named(listing, row.images)));
        EXPECT_EQ(list.err, "");
        EXPECT_TRUE(dir.entries().empty());
    }
}

// A file that cannot be written is no copy lost: the run keeps it, a later dump still merges with
// it, and each image says it cannot write it; the status is 1.
TEST(SeveralDumps, AFileThatCannotBeWrittenStillTakesPart)
{
    ScratchDir dir;
    for (const auto& [name, bytes] : dumps())
        fixture::writeFile(dir.aside(name), bytes);
    // A directory with the name of the output file makes writing OP fail while the other seven
    // files can still be written.
    fs::create_directory(fs::u8path(dir.file("OP")));
    const std::vector<std::string> images = {"lackR10.d88", "lackH1R3.d88"};
    const ToolRun run = runTool({toolPath(), dir.aside("lackR10.d88"), dir.aside("lackH1R3.d88")}, dir);
    // The merged OP would be complete, so the 1 comes from the failed write, not from a missing
    // sector.
    EXPECT_EQ(run.status, 1);
    const std::string cannot = "OP: cannot write: " + directoryWriteError() + "\n";
    // The write error appears twice, once for each image that gives OP, and no line about a sector
    // taken from the first dump is expected. The system's own wording of the error comes from
    // directoryWriteError.
    EXPECT_EQ(run.err, textLines(expand("OP: 256 of 8192 bytes could not be read (C21 H0 R10 missing); written as zeros\n" +
                                            cannot + cannot +
                                            "d88extract: 7 files written, all complete; 1 file could not be written; 7 "
                                            "files unchanged by later dumps\n",
                                        dir, images)));
    // The directory named OP is still in place, yet the status is 0: the JSON run describes the
    // merged file, which is complete, and the obstacle plays no part.
    const ToolRun json = runTool({toolPath(), "--json", dir.aside("lackR10.d88"), dir.aside("lackH1R3.d88")}, dir);
    EXPECT_EQ(json.status, 0);
    JsonValue document;
    std::string error;
    ASSERT_TRUE(parseJson(json.out, document, error)) << error;
    ASSERT_FALSE(document.find("files")->items.empty());
    // C21 H1 R3 comes from the first dump although that dump's OP could never be written, which
    // shows that its sectors were kept in the run and not read back from the output file.
    EXPECT_EQ(fileLine(document.find("files")->items[0]),
              "OP 8192 complete 0 marked[] from[0/0: C21 H1 R3; 1/0: C21 H0 R1-R16, C21 H1 R1-R2, C21 H1 R4-R16]");
}
