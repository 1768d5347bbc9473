// Damaged and hostile inputs, one table row each: the exit status, standard output, standard error
// and files of the built tool, the same again from an in-process run, the run invariants, and a
// bound on the reader's work.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "image/d88_format.h"
#include "tests/archive_builder.h"
#include "tests/d88_builder.h"
#include "tests/inspector.h"
#include "tests/process.h"
#include "tests/tool_invariants.h"
#include "report/messages.h"
#include "cli/tool.h"


using fixture::Bytes;
using fixture::Disk;
using fixture::Image;
using fixture::Sector;

namespace fs = std::filesystem;

namespace {

// What a row hands to the tool as its image.
enum class Input { Image, Missing, Directory, Fifo, Device };

struct Row {
    const char* name;
    Input input = Input::Image;
    Bytes image;
    int status = 0;
    std::string out;
    std::map<std::string, Bytes> files;
    std::string err;
    int64_t maxHeadersRead = -1;  // a tighter bound than the invariant's, where the row is about work
};

Row imageRow(const char* name, const Bytes& image, int status = 0)
{
    Row row;
    row.name = name;
    row.image = image;
    row.status = status;
    return row;
}

// A row whose input cannot be opened as an image.
Row unopenableRow(const char* name, Input input)
{
    Row row;
    row.name = name;
    row.input = input;
    row.status = 1;
    row.err = kOpenFailedMessage;
    return row;
}

// A sector of a file that the image lacks, whole or in part: its track index and R, and the
// bytes of it that are missing (its last ones; 256 for a sector not found).
struct Gap {
    int track;
    int r;
    int bytes = 256;
};
using Gaps = std::map<std::string, std::vector<Gap>>;

// The sectors of `gaps` as the tool names them.
std::string sectorRanges(const std::vector<Gap>& gaps)
{
    std::vector<std::array<int64_t, 3>> sectors;
    for (const Gap& gap : gaps)
        sectors.push_back({gap.track >> 1, gap.track & 1, gap.r});
    return fixture::sectorRanges(sectors);
}

// The short-read line of a file that lacks `gaps`: the bytes, then the sectors not found and those
// stored short.
std::string shortRead(const std::string& name, const std::vector<Gap>& gaps, int length)
{
    int missing = 0;
    std::vector<Gap> lacking, cut;
    for (const Gap& gap : gaps) {
        missing += gap.bytes;
        (gap.bytes == 256 ? lacking : cut).push_back(gap);
    }
    std::string sectors;
    if (!lacking.empty())
        sectors = sectorRanges(lacking) + " missing";
    if (!cut.empty())
        sectors += (sectors.empty() ? "" : ", ") + sectorRanges(cut) + " short";
    return name + ": " + std::to_string(missing) + " of " + std::to_string(length) + " bytes could not be read (" +
           sectors + "); written as zeros\n";
}

// Adds what one recognised standard disk with tag `tag` produces; `gaps` names the sectors each
// file lacks: those bytes are zeros, every other byte is the disk's.
void expectDisk(Row& row, bool program, int tag, const Gaps& gaps = {})
{
    row.out += program ? kProgramDiskMessage : kDataDiskMessage;
    for (const CatalogueFile& file : program ? programFiles() : dataFiles()) {
        row.out += std::string("cutting ... ") + file.name + "\n";
        Bytes bytes = fixture::standardRun(tag, file.track, file.r, file.length);
        const auto found = gaps.find(file.name);
        if (found != gaps.end()) {
            for (const Gap& gap : found->second) {
                const int sector = (gap.track - file.track) * 16 + gap.r - file.r;
                const auto sectorEnd = bytes.begin() + (sector + 1) * 256;
                std::fill(sectorEnd - gap.bytes, sectorEnd, 0);
            }
            row.err += shortRead(file.name, found->second, file.length);
        }
        row.files[file.name] = bytes;
    }
}

// Every sector of the file, missing.
std::vector<Gap> whole(const char* name)
{
    std::vector<Gap> gaps;
    for (const CatalogueFile& file : programFiles())
        if (std::string(file.name) == name)
            for (int s = 0; s < file.length / 256; ++s)
                gaps.push_back(Gap{file.track + (file.r - 1 + s) / 16, (file.r - 1 + s) % 16 + 1});
    return gaps;
}

Gaps everythingMissing()
{
    Gaps gaps;
    for (const CatalogueFile& file : programFiles())
        gaps[file.name] = whole(file.name);
    return gaps;
}

Bytes header(int32_t size)
{
    Bytes bytes(kDiskHeaderSize, 0);
    fixture::putLe32(bytes.data() + kDiskSizeOffset, size);
    return bytes;
}

// A program disk whose tracks 1..3, 42 and 43 all start at one stretch of `junk` sector records
// that never match and never end a walk (count 65535, no data), followed by those tracks' own
// sectors. Without a bound on a walk, each of the program disk's 65 sector lookups reads the whole
// stretch.
Bytes junkAheadOfTracks(int junk)
{
    const int tracks[] = {1, 2, 3, 42, 43};
    Disk disk = fixture::programDisk(1);
    fixture::Track shared;
    shared.sectors = fixture::endlessRecords(junk);
    for (int track : tracks)
        for (const Sector& s : disk.track(track).sectors)
            shared.add(s);
    for (auto it = disk.tracks.begin(); it != disk.tracks.end();)
        it = it->first == 0 ? std::next(it) : disk.tracks.erase(it);
    disk.tracks[100] = shared;
    const Bytes laidOut = disk.bytes();
    const int32_t start = readLe32(laidOut.data() + kTrackTableOffset + 4 * 100);
    for (int track : tracks)
        disk.trackOffsetField[track] = start;
    disk.trackOffsetField[100] = 0;
    return disk.bytes();
}

std::vector<Row> rows()
{
    std::vector<Row> table;
    table.push_back(unopenableRow("the image does not exist", Input::Missing));
    {
        // A folder of images, with none in it: read, and counted.
        Row row = unopenableRow("the image is a directory: an empty folder", Input::Directory);
        row.status = 0;
        char count[128];
        std::snprintf(count, sizeof count, words(Message::CollectionReadMessage, Language::English), 0LL, "files", 0LL);
        row.err = std::string(count) + "; no disk of the game found; nothing written\n";
        table.push_back(row);
    }
    table.push_back(unopenableRow("the image is a FIFO with no writer (must not wait for one)", Input::Fifo));
    table.push_back(unopenableRow("the image is a device (/dev/null)", Input::Device));
    table.push_back(imageRow("an empty file", {}));
    table.push_back(imageRow("shorter than a disk header", Bytes(687, 0x41)));

    {
        Disk disk = fixture::programDisk(1);
        disk.sizeField = 0;
        table.push_back(
            imageRow("a program disk whose size is 0: 64 disks of no size, no track inside them", disk.bytes()));
    }
    {
        Disk disk = fixture::programDisk(1);
        disk.sizeField = -1;
        table.push_back(imageRow("a program disk of negative size", disk.bytes()));
    }
    {
        Row row = imageRow("a second disk whose size carries past INT32_MAX",
                           Image{}.add(fixture::programDisk(1)).append(header(INT32_MAX)).bytes());
        expectDisk(row, true, 1);
        table.push_back(row);
    }
    {
        Row row = imageRow("a data disk followed by 700 stray bytes",
                           Image{}.add(fixture::dataDisk(2)).append(Bytes(700, 0x07)).bytes());
        expectDisk(row, false, 2);
        table.push_back(row);
    }
    {
        Disk disk = fixture::programDisk(1);
        const int32_t size = int32_t(disk.bytes().size());
        disk.trackOffsetField[42] = -16;           // before the disk
        disk.trackOffsetField[43] = INT32_MAX;     // far past it
        disk.trackOffsetField[1] = size + 1;       // just past it
        disk.trackOffsetField[2] = INT32_MIN;
        Row row = imageRow("track offsets outside the disk", disk.bytes(), 1);
        Gaps gaps = everythingMissing();
        gaps.erase("MUS104F");
        expectDisk(row, true, 1, gaps);
        table.push_back(row);
    }
    {
        Disk disk = fixture::programDisk(1);
        disk.track(0).sector(1).setCount(0);
        table.push_back(imageRow("a boot sector record with a sector count of 0", disk.bytes()));
    }
    {
        Disk disk = fixture::programDisk(1);
        disk.track(0).sector(1).n = 2;
        table.push_back(imageRow("a boot sector of another size code", disk.bytes()));
    }
    {
        Disk disk = fixture::programDisk(1);
        disk.track(1).sector(3).setDataSizeField(0xFFFF);  // its successors are skipped over
        Row row = imageRow("a data size that leaps past the rest of the track", disk.bytes(), 1);
        // R 3 itself is still read (256 of its claimed 65535 bytes); R 4 onward are lost.
        expectDisk(row, true, 1, {{"VOICE", {{1, 4}}}, {"MUS101F", whole("MUS101F")}, {"MUS102F", whole("MUS102F")},
                                  {"MUS103F", whole("MUS103F")}});
        table.push_back(row);
    }
    // A sector the image lacks costs that sector alone; one stored short keeps what it holds.
    {
        Disk disk = fixture::programDisk(1);
        disk.track(42).remove(6);
        Row row = imageRow("OP lacks C21 H0 R6", disk.bytes(), 1);
        expectDisk(row, true, 1, {{"OP", {{42, 6}}}});
        table.push_back(row);
    }
    {
        Disk disk = fixture::programDisk(1);
        disk.track(42).remove(1);
        disk.track(43).sector(5).truncateTo(200);
        Row row = imageRow("OP lacks its first sector, and C21 H1 R5 is stored with 200 bytes", disk.bytes(), 1);
        expectDisk(row, true, 1, {{"OP", {{42, 1}, {43, 5, 56}}}});
        table.push_back(row);
    }
    {
        Disk disk = fixture::programDisk(1);
        disk.track(1).sector(2).n = 2;  // another ID: the sector asked for is not there
        Row row = imageRow("C0 H1 R2 of another size code", disk.bytes(), 1);
        expectDisk(row, true, 1, {{"VOICE", {{1, 2}}}});
        table.push_back(row);
    }
    {
        Disk disk = fixture::programDisk(1);
        disk.track(0).remove(1);
        table.push_back(imageRow("a program disk without its boot sector: nothing is recognised", disk.bytes()));
    }
    // Two disks of one image giving the same files: the later replaces the earlier whole, as a lone
    // image's disks always have; an earlier disk's gap still counts in the status.
    {
        Disk lacking = fixture::programDisk(1);
        lacking.track(42).remove(6);
        Row row = imageRow("a program disk, then one that lacks C21 H0 R6",
                           Image{}.add(fixture::programDisk(1)).add(lacking).bytes(), 1);
        expectDisk(row, true, 1);
        expectDisk(row, true, 1, {{"OP", {{42, 6}}}});
        table.push_back(row);
    }
    {
        Disk lacking = fixture::programDisk(1);
        lacking.track(42).remove(6);
        Row row = imageRow("a program disk that lacks C21 H0 R6, then a whole one",
                           Image{}.add(lacking).add(fixture::programDisk(1)).bytes(), 1);
        expectDisk(row, true, 1, {{"OP", {{42, 6}}}});
        expectDisk(row, true, 1);
        table.push_back(row);
    }
    {
        Disk disk = fixture::programDisk(1);
        for (auto it = disk.tracks.begin(); it != disk.tracks.end();)
            it = it->first > 43 ? disk.tracks.erase(it) : std::next(it);
        Bytes bytes = disk.bytes();
        bytes.resize(bytes.size() - 100);  // track 43, R 16 keeps 156 of its 256 bytes
        Row row = imageRow("the image ends inside OP's last sector: it keeps what it has", bytes, 1);
        expectDisk(row, true, 1, {{"OP", {{43, 16, 100}}}});
        table.push_back(row);
    }
    {
        Disk disk = fixture::programDisk(1);
        for (auto& entry : disk.tracks)
            entry.second.setCount(0xFFFF);  // no record ends a walk: only the bound and the file do
        disk.track(43).remove(9);
        Row row = imageRow("records that all claim 65535 sectors, and a missing sector", disk.bytes(), 1);
        expectDisk(row, true, 1, {{"OP", {{43, 9}}}});
        table.push_back(row);
    }
    {
        Row row = imageRow("20000 junk records ahead of every wanted sector: the walk gives up after the bound",
                           junkAheadOfTracks(20000), 1);
        expectDisk(row, true, 1, everythingMissing());
        // The boot sector is the first record of track 0; each file's run gives up after
        // kMaxSectorRecords records, and then each of its sectors' lookups does. Unbounded, 73
        // lookups would read 20000+ each.
        row.maxHeadersRead = 1 + (8 + 65) * int64_t(kMaxSectorRecords);
        table.push_back(row);
    }
    {
        // The last wanted record is then record 179 of the walk, inside the bound.
        Row row = imageRow("100 junk records ahead of every wanted sector: still found", junkAheadOfTracks(100));
        expectDisk(row, true, 1);
        table.push_back(row);
    }
    {
        // The program disk's last file leaves the data-disk signature in the staging buffer; the next
        // disk's boot sector is gone, and its stale bytes must not recognise it.
        Disk program = fixture::programDisk(1);
        std::copy(fixture::kDataSignature, fixture::kDataSignature + 17,
                  program.track(3).sector(1).data.begin() + 1);
        Disk noBoot = Disk::standard2D(2);
        noBoot.track(0).remove(1);
        Row row = imageRow("a disk without a boot sector after the program disk",
                           Image{}.add(program).add(noBoot).bytes());
        expectDisk(row, true, 1);
        row.files["MUS104F"] = fixture::standardRun(1, 3, 1, 1792);
        std::copy(fixture::kDataSignature, fixture::kDataSignature + 17, row.files["MUS104F"].begin() + 1);
        table.push_back(row);
    }
    return table;
}

// Runs the tool in this process, as the fuzz harness does, with a run of its own whose streams go to
// files (text streams, as the standard ones are) and whose files go to `dir` (-o).
ToolOutcome runInProcess(const std::string& image, const ScratchDir& dir)
{
    static Run run(nullptr, nullptr);
    ToolOutcome outcome;
    const std::string outPath = dir.aside("inprocess-stdout");
    const std::string errPath = dir.aside("inprocess-stderr");
    run.setStreams(std::fopen(outPath.c_str(), "w"), std::fopen(errPath.c_str(), "w"));
    if (run.out.stream() == nullptr || run.err.stream() == nullptr) {
        ADD_FAILURE() << "cannot make the run's streams";
        return outcome;
    }
    std::memset(run.staging, 0xA5, sizeof run.staging);  // stale bytes must never reach a file

    std::string imageArgument = image;
    std::string directory = dir.path();
    char programName[] = "d88extract";
    char option[] = "-o";
    char* argv[] = {programName, option, directory.data(), imageArgument.data(), nullptr};
    outcome.status = runTool(run, 4, argv);
    outcome.disks = run.image.diskCount();
    outcome.headersRead = D88ImageInspector(run.image).headersRead();
    run.image.open(nullptr);

    std::fclose(run.out.stream());
    std::fclose(run.err.stream());
    const Bytes outBytes = fixture::readFile(outPath);
    const Bytes errBytes = fixture::readFile(errPath);
    outcome.out.assign(outBytes.begin(), outBytes.end());
    outcome.err.assign(errBytes.begin(), errBytes.end());
    outcome.files = dir.files();
    return outcome;
}

void expectRow(const Row& row, int status, const std::string& out, const std::string& err,
               const std::map<std::string, Bytes>& files)
{
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(out, textLines(row.out));
    EXPECT_EQ(err, textLines(row.err));
    std::set<std::string> names, expectedNames;
    for (const auto& entry : files)
        names.insert(entry.first);
    for (const auto& entry : row.files)
        expectedNames.insert(entry.first);
    ASSERT_EQ(names, expectedNames);
    for (const auto& entry : row.files)
        EXPECT_TRUE(files.at(entry.first) == entry.second) << entry.first << " differs";
}


}  // namespace

TEST(DamagedImages, EachRowKeepsItsStatusOutputAndFilesWithinTheInvariants)
{
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        ScratchDir dir;
        std::string path = dir.aside("image.d88");
        switch (row.input) {
        case Input::Image:
            fixture::writeFile(path, row.image);
            break;
        case Input::Missing:
            break;
        case Input::Directory:
            fs::create_directory(path);
            break;
        case Input::Fifo:
            if (!makeFifo(path))
                continue;  // no FIFOs on this system
            break;
        case Input::Device:
            path = nullDevicePath();
            if (path.empty())
                continue;
            break;
        }

        FifoRescue rescue(row.input == Input::Fifo ? path : "");
        const ToolRun run = runToolOn(path, dir);
        EXPECT_FALSE(rescue.finish()) << "opening a FIFO waited for a writer";
        expectRow(row, run.status, run.out, run.err, dir.files());
        EXPECT_TRUE(dir.entries().size() == row.files.size()) << "the run left entries that are not files";
        if (row.input != Input::Image)
            continue;

        // The same run in-process, where the reader's work can be counted.
        for (const std::string& name : dir.entries())
            fs::remove_all(dir.file(name));
        const ToolOutcome outcome = runInProcess(path, dir);
        expectRow(row, outcome.status, outcome.out, outcome.err, outcome.files);
        EXPECT_EQ(checkToolInvariants(outcome), "");
        if (row.maxHeadersRead >= 0) {
            EXPECT_LE(outcome.headersRead, row.maxHeadersRead);
        }

        // The same image given twice: a second dump of the same disks, which can only supply what
        // the first lacked.
        for (const std::string& name : dir.entries())
            fs::remove_all(dir.file(name));
        const ToolRun twice = runTool({toolPath(), path, path}, dir);
        ToolOutcome alone;
        alone.status = run.status;
        alone.out = run.out;
        alone.err = run.err;
        alone.files = row.files;
        ToolOutcome again;
        again.status = twice.status;
        again.out = twice.out;
        again.err = twice.err;
        again.files = dir.files();
        EXPECT_EQ(checkSameImageTwice(alone, again, textLines(shownInMessages(path) + ":\n")), "");

        // The same image as the one member of a ZIP file, read from memory: the same run, its
        // messages headed by the member's name once a disk is recognised.
        for (const std::string& name : dir.entries())
            fs::remove_all(dir.file(name));
        const std::string zip = dir.aside("image.zip");
        fixture::writeFile(zip, fixture::zipArchive({fixture::ZipMember("image.d88", row.image)}));
        Row zipped = row;
        if (!row.out.empty())
            zipped.out = shownInMessages(zip) + "#image.d88:\n" + row.out;
        const ToolRun member = runToolOn(zip, dir);
        // An archive's members are several images: the run ends with its verdict, whose words
        // the tables of several images check.
        const size_t verdict = member.err.rfind("d88extract: ");
        EXPECT_TRUE(verdict != std::string::npos && member.err.find('\n', verdict) == member.err.size() - 1)
            << member.err;
        expectRow(zipped, member.status, member.out, member.err.substr(0, verdict), dir.files());
    }
}

TEST(DamagedImages, ReaderWalksStopAtTheRecordBound)
{
    // One track of 1000 records that never match and never end a walk: the odd ones' count of 7
    // would end a walk at index 6, but index 6 holds an even one.
    Disk disk = Disk::blank();
    for (int k = 0; k < 1000; ++k) {
        Sector s;
        s.r = uint8_t(k);
        s.c = 0xEE;
        s.count = k % 2 == 0 ? 0xFFFF : 7;
        disk.track(0).add(s);
    }
    ScratchDir dir;
    fixture::writeFile(dir.aside("image.d88"), disk.bytes());
    D88Image image;
    ASSERT_TRUE(image.open(dir.aside("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    const D88ImageInspector inspect(image);
    uint8_t buffer[4 * 1000];

    EXPECT_EQ(image.readSector(0, 0, 0, 1, 1, buffer, 256), 0);
    EXPECT_EQ(inspect.headersRead(), kMaxSectorRecords);

    EXPECT_EQ(image.readTrackIds(0, buffer, sizeof buffer), 4 * kMaxSectorRecords);
    EXPECT_EQ(inspect.headersRead(), 2 * kMaxSectorRecords);

    std::vector<uint8_t> run(8192);
    EXPECT_EQ(image.readSectors(0, 0, 0, 1, 1, run.data(), 8192), 0);
    EXPECT_EQ(inspect.headersRead(), 3 * kMaxSectorRecords);
}
