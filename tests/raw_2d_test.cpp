// Raw 2D images: a file (or an archive's member) named *.2d of exactly 327,680 bytes is one 2D disk
// with no header, and gives exactly what the same disk gives stored as a D88 image; any other file
// is a D88 image whatever its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "image/d88_image.h"
#include "tests/archive_builder.h"
#include "tests/d88_builder.h"
#include "tests/json_parser.h"
#include "tests/process.h"
#include "tests/tool_invariants.h"

using fixture::Bytes;
using fixture::Disk;
using fixture::Image;
using fixture::ZipMember;

namespace {

constexpr size_t kRawSize = 327680;

// The disks the equivalence is shown on: the two the tool looks for, one that is neither, and
// ones whose files hold what a wrong offset would show (a program disk whose last file leaves the
// data disk's signature in the staging buffer, a data disk whose sectors are all alike but one).
std::vector<std::pair<std::string, Disk>> disks()
{
    Disk stale = fixture::programDisk(5);
    std::copy(fixture::kDataSignature, fixture::kDataSignature + 17, stale.track(3).sector(1).data.begin() + 1);
    Disk alike = fixture::dataDisk(6);
    for (auto& [index, track] : alike.tracks)
        for (fixture::Sector& sector : track.sectors)
            if (index != 0 || sector.r != 1)
                sector.data.assign(256, 0x11);
    alike.track(29).sector(16).data[255] = 0x22;
    return {{"program disk", fixture::programDisk(1)},
            {"data disk", fixture::dataDisk(2)},
            {"neither", Disk::standard2D(3)},
            {"stale signature after the program disk's files", stale},
            {"data disk with one odd byte", alike}};
}

std::string jsonText(const JsonValue& object, const char* name)
{
    const JsonValue* value = object.find(name);
    return value != nullptr ? value->text : "(missing)";
}

// A run of the tool in `dir` and the files it left there, which are removed afterwards, so that
// the next run starts in an empty directory (one scratch directory serves a test).
struct Outcome {
    ToolRun run;
    std::map<std::string, Bytes> files;
};
Outcome runAndClear(const std::vector<std::string>& args, const ScratchDir& dir)
{
    Outcome outcome{runTool(args, dir), dir.files()};
    for (const auto& entry : outcome.files)
        std::filesystem::remove(std::filesystem::u8path(dir.file(entry.first)));
    return outcome;
}

void expectSameRun(const Outcome& actual, const Outcome& expected)
{
    EXPECT_EQ(actual.run.status, expected.run.status);
    EXPECT_EQ(actual.run.out, expected.run.out);
    EXPECT_EQ(actual.run.err, expected.run.err);
    EXPECT_TRUE(actual.files == expected.files) << actual.files.size() << " files against " << expected.files.size();
}

// The image element of a --json run over one image.
JsonValue onlyImage(const ToolRun& run)
{
    JsonValue document;
    std::string error;
    EXPECT_TRUE(parseJson(run.out, document, error)) << error << "\n" << run.out;
    const JsonValue* images = document.find("images");
    if (images == nullptr || images->items.size() != 1) {
        ADD_FAILURE() << "not one image: " << run.out;
        return JsonValue{};
    }
    return images->items[0];
}

}  // namespace

// The reader presents a raw 2D image as the one disk of a D88 image: every lookup, found or not,
// gives the same bytes, count and marks.
TEST(Raw2DImages, ReadAsTheSameDiskInAD88Image)
{
    const Disk disk = fixture::programDisk(7);
    ScratchDir dir;
    fixture::writeFile(dir.aside("disk.d88"), Image{}.add(disk).bytes());
    fixture::writeFile(dir.aside("disk.2D"), disk.raw2D());
    D88Image d88;
    D88Image raw;
    ASSERT_TRUE(d88.open(dir.aside("disk.d88").c_str()));
    ASSERT_TRUE(raw.open(dir.aside("disk.2D").c_str()));
    EXPECT_EQ(d88.format(), D88Image::Format::D88);
    EXPECT_EQ(raw.format(), D88Image::Format::Raw2D);
    EXPECT_EQ(raw.diskCount(), 1);
    EXPECT_EQ(raw.fileSize(), int64_t(kRawSize));
    EXPECT_EQ(raw.leadingByteCount(), 0);
    uint8_t sector[256];
    EXPECT_EQ(raw.readSector(0, 0, 0, 1, 1, sector, 256), 0);  // no disk current yet
    EXPECT_FALSE(raw.selectDisk(1));
    EXPECT_FALSE(raw.selectDisk(-1));
    EXPECT_EQ(raw.readSector(0, 0, 0, 1, 1, sector, 256), 0);
    ASSERT_TRUE(d88.selectDisk(0));
    ASSERT_TRUE(raw.selectDisk(0));
    EXPECT_EQ(raw.mediaType(), 0x00);
    EXPECT_EQ(raw.writeProtection(), 0x00);
    EXPECT_STREQ(raw.diskName(), "");
    EXPECT_EQ(raw.currentDiskSize(), int32_t(kRawSize));

    for (int track = -1; track <= 165; ++track) {
        for (int c : {track / 2, track / 2 + 1, 255}) {
            for (int h : {0, 1}) {
                for (int r : {0, 1, 9, 16, 17}) {
                    for (int n : {0, 1, 2}) {
                        SCOPED_TRACE(std::to_string(track) + ": " + std::to_string(c) + " " + std::to_string(h) +
                                     " " + std::to_string(r) + " " + std::to_string(n));
                        uint8_t fromD88[300] = {};
                        uint8_t fromRaw[300] = {};
                        SectorMark d88Mark{};
                        SectorMark rawMark{};
                        const int capacity = r == 9 ? 100 : 300;
                        ASSERT_EQ(raw.readSector(track, c, h, r, n, fromRaw, capacity, &rawMark),
                                  d88.readSector(track, c, h, r, n, fromD88, capacity, &d88Mark));
                        EXPECT_EQ(Bytes(fromRaw, fromRaw + 300), Bytes(fromD88, fromD88 + 300));
                        EXPECT_EQ(rawMark.c, d88Mark.c);
                        EXPECT_EQ(rawMark.marked(), d88Mark.marked());
                    }
                }
            }
        }
        uint8_t idsD88[80] = {};
        uint8_t idsRaw[80] = {};
        ASSERT_EQ(raw.readTrackIds(track, idsRaw, 62), d88.readTrackIds(track, idsD88, 62));
        EXPECT_EQ(Bytes(idsRaw, idsRaw + 80), Bytes(idsD88, idsD88 + 80));
    }
    // Runs across tracks and cylinders, to the end of the disk and past it.
    raw.setSectorRange(1, 16);
    d88.setSectorRange(1, 16);
    for (int track : {0, 1, 41, 78, 79}) {
        SCOPED_TRACE(track);
        std::vector<uint8_t> fromD88(40000, 0);
        std::vector<uint8_t> fromRaw(40000, 0);
        RunMarks marks{};
        const int32_t got = raw.readSectors(track, track / 2, track % 2, 3, 1, fromRaw.data(), 40000, &marks);
        EXPECT_EQ(got, d88.readSectors(track, track / 2, track % 2, 3, 1, fromD88.data(), 40000));
        EXPECT_EQ(marks.total, 0);
        fromRaw.resize(size_t(got));
        fromD88.resize(size_t(got));
        EXPECT_EQ(fromRaw, fromD88);
    }
    EXPECT_EQ(raw.readError(), 0);

    // Closed: nothing is read, and the next open decides afresh.
    raw.close();
    EXPECT_EQ(raw.format(), D88Image::Format::D88);
    EXPECT_EQ(raw.selectDisk(0), false);
}

// For each disk, a raw 2D image gives what its D88 image gives: files, messages and status, alone
// or among other images, and the listing differs only in the disk's line.
TEST(Raw2DImages, GiveWhatTheSameDiskGivesAsD88)
{
    ScratchDir dir;
    for (const auto& [name, disk] : disks()) {
        SCOPED_TRACE(name);
        fixture::writeFile(dir.aside("game.d88"), Image{}.add(disk).bytes());
        const Bytes raw = disk.raw2D();
        ASSERT_EQ(raw.size(), kRawSize);
        const Outcome fromD88 = runAndClear({toolPath(), "../game.d88"}, dir);
        const Outcome listD88 = runAndClear({toolPath(), "--list", "../game.d88"}, dir);
        for (const char* rawName : {"game.2d", "GAME.2D", "game.d88.2D"}) {
            SCOPED_TRACE(rawName);
            fixture::writeFile(dir.aside(rawName), raw);
            const Outcome fromRaw = runAndClear({toolPath(), std::string("../") + rawName}, dir);
            expectSameRun(fromRaw, fromD88);

            ToolOutcome outcome;
            outcome.status = fromRaw.run.status;
            outcome.out = fromRaw.run.out;
            outcome.err = fromRaw.run.err;
            outcome.files = fromRaw.files;
            outcome.disks = 1;
            EXPECT_EQ(checkToolInvariants(outcome), "");

            // The listing: the disk's line says what a raw image is, and the rest is the same.
            const Outcome listRaw = runAndClear({toolPath(), "--list", std::string("../") + rawName}, dir);
            EXPECT_EQ(listRaw.run.status, listD88.run.status);
            EXPECT_EQ(listRaw.run.err, listD88.run.err);
            EXPECT_TRUE(listRaw.files.empty());
            const std::string& d88Lines = listD88.run.out;
            const std::string& rawLines = listRaw.run.out;
            const size_t d88LineEnd = d88Lines.find(':', d88Lines.find("name "));
            const size_t rawLineEnd = rawLines.find(':', 7);
            ASSERT_NE(d88LineEnd, std::string::npos);
            ASSERT_NE(rawLineEnd, std::string::npos);
            EXPECT_EQ(rawLines.substr(0, rawLineEnd), "disk 0: raw 2D image, 327680 bytes, media 2D");
            EXPECT_EQ(rawLines.substr(rawLineEnd), d88Lines.substr(d88LineEnd));
        }
    }

    // Two raw images in one run: each headed by its path, as D88 images are.
    fixture::writeFile(dir.aside("1.d88"), Image{}.add(fixture::programDisk(1)).bytes());
    fixture::writeFile(dir.aside("2.d88"), Image{}.add(fixture::dataDisk(2)).bytes());
    fixture::writeFile(dir.aside("1.2d"), fixture::programDisk(1).raw2D());
    fixture::writeFile(dir.aside("2.2d"), fixture::dataDisk(2).raw2D());
    Outcome both = runAndClear({toolPath(), "../1.d88", "../2.d88"}, dir);
    const Outcome bothRaw = runAndClear({toolPath(), "../1.2d", "../2.2d"}, dir);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"../1.d88", "../1.2d"}, {"../2.d88", "../2.2d"}})
        both.run.out.replace(both.run.out.find(from), from.size(), to);
    expectSameRun(bothRaw, both);
    EXPECT_EQ(bothRaw.files.size(), 11u);
}

// What a file is read as depends on its name and size only: a raw 2D image is *.2d (any case) of
// exactly 327,680 bytes; any other file is read as the D88 image it is, or is not.
TEST(Raw2DImages, OnlyANameEndingIn2DAndTheExactSize)
{
    const Bytes raw = fixture::programDisk(1).raw2D();
    Bytes truncated = raw;
    truncated.pop_back();
    Bytes longer = raw;
    longer.push_back(0);
    // A D88 image of exactly the raw size: the program disk, padded.
    Disk padded = fixture::programDisk(1);
    for (int track = 44; track < 80; ++track)
        padded.tracks.erase(track);
    padded.trailer.assign(kRawSize - padded.bytes().size(), 0xE5);
    const Bytes d88OfRawSize = Image{}.add(padded).bytes();
    ASSERT_EQ(d88OfRawSize.size(), kRawSize);
    const Bytes sample = Image{}.add(fixture::programDisk(1)).add(fixture::dataDisk(2)).bytes();

    struct Row {
        const char* name;
        std::string file;
        Bytes bytes;
        const char* format;  // what the JSON listing says it was read as
    };
    const std::vector<Row> rows = {
        {"raw", "disk.2d", raw, "2d"},
        {"raw, the name in capitals", "DISK.2D", raw, "2d"},
        {"raw, a name of mixed case", "disk.2D", raw, "2d"},
        {"a truncated raw image", "disk.2d", truncated, "d88"},
        {"a raw image with a byte more", "disk.2d", longer, "d88"},
        {"raw bytes named otherwise", "disk.d88", raw, "d88"},
        {"a name ending in 2d without the dot", "disk2d", raw, "d88"},
        {"a name with .2d inside it", "disk.2d.img", raw, "d88"},
        {"a D88 image of the raw size named .d88", "disk.d88", d88OfRawSize, "d88"},
        {"a D88 image named .d77", "disk.d77", sample, "d88"},
        {"a D88 image named .D88", "DISK.D88", sample, "d88"},
    };
    ScratchDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fixture::writeFile(dir.aside(row.file), row.bytes);
        const ToolRun json = runTool({toolPath(), "--json", "../" + row.file}, dir);
        const JsonValue image = onlyImage(json);
        EXPECT_EQ(jsonText(image, "imageFormat"), row.format);
        EXPECT_EQ(jsonText(image, "size"), std::to_string(row.bytes.size()));
        if (std::string(row.format) == "2d")
            continue;
        // Read as D88: the run is the run of the same bytes named image.d88, byte for byte.
        fixture::writeFile(dir.aside("image.d88"), row.bytes);
        for (const char* option : {"", "--list"}) {
            SCOPED_TRACE(option);
            std::vector<std::string> args = {toolPath(), "../" + row.file};
            std::vector<std::string> referenceArgs = {toolPath(), "../image.d88"};
            if (option[0] != '\0') {
                args.insert(args.begin() + 1, option);
                referenceArgs.insert(referenceArgs.begin() + 1, option);
            }
            expectSameRun(runAndClear(args, dir), runAndClear(referenceArgs, dir));
        }
    }
}

// A raw 2D image inside an archive is read as one when its member's name says so and its size is
// right, and gives what it gives unpacked.
TEST(Raw2DImages, AsMembersOfAnArchive)
{
    const Bytes program = fixture::programDisk(1).raw2D();
    const Bytes data = fixture::dataDisk(2).raw2D();
    Bytes truncated = data;
    truncated.resize(kRawSize - 256);
    ScratchDir dir;
    fixture::writeFile(dir.aside("game.zip"),
                       fixture::zipArchive({ZipMember("Game/Disk 1.2D", program), ZipMember("disk2.2d", data).stored(),
                                            ZipMember("short.2d", truncated), ZipMember("disk1.d88", program)}));
    const Outcome run = runAndClear({toolPath(), "../game.zip"}, dir);

    // The reference: each member unpacked under a name of the same kind, run alone.
    std::map<std::string, Bytes> files;
    std::string out;
    std::string err;
    int status = 0;
    const std::vector<std::pair<std::string, const Bytes*>> members = {
        {"Game/Disk 1.2D", &program}, {"disk2.2d", &data}, {"short.2d", &truncated}, {"disk1.d88", &program}};
    for (const auto& [member, bytes] : members) {
        const std::string file = member.substr(member.rfind('/') + 1);
        fixture::writeFile(dir.aside(file), *bytes);
        const Outcome alone = runAndClear({toolPath(), "../" + file}, dir);
        if (!alone.run.out.empty())
            out += shownInMessages("../game.zip#" + member) + textLines(":\n") + alone.run.out;
        err += alone.run.err;
        status |= alone.run.status;
        for (const auto& entry : alone.files)
            files[entry.first] = entry.second;
    }
    // The archive's run ends with its verdict; disk1.d88 gives the program disk's files again, with
    // the same bytes, and nothing is said of them.
    Outcome asMembers = run;
    asMembers.run.err = beforeVerdict(run.run.err);
    expectSameRun(asMembers, Outcome{ToolRun{status, out, err}, files});
    EXPECT_EQ(run.files.size(), 11u);

    const ToolRun list = runTool({toolPath(), "--list", "../game.zip#disk2.2d"}, dir);
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, textLines(shownInMessages("../game.zip#disk2.2d:\n") +
                                  "disk 0: raw 2D image, 327680 bytes, media 2D: data disk\n"
                                  "  VOICE2: 1024 bytes, complete\n"
                                  "  MUS201F: 1024 bytes, complete\n"
                                  "  MUS202F: 256 bytes, complete\n"
                                  "1 disk found, 1 recognised\n"));
    EXPECT_EQ(list.err, "");

    JsonValue document;
    std::string error;
    const ToolRun json = runTool({toolPath(), "--json", "../game.zip"}, dir);
    ASSERT_TRUE(parseJson(json.out, document, error)) << error;
    const JsonValue& images = *document.find("images");
    ASSERT_EQ(images.items.size(), 4u);
    const char* formats[] = {"2d", "2d", "d88", "d88"};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(jsonText(images.items[k], "imageFormat"), formats[k]) << k;
}

// Published 2D images, copied with a signature written into their boot sector and made raw by a walk
// of their own bytes: the raw image gives exactly what the D88 image gives.
namespace {

// Where the data of the sector (track / 2, track % 2, r, 1) of `track` in the first disk of `image`
// starts, or 0 when the track does not hold it with 256 bytes.
size_t publishedSectorAt(const Bytes& image, int track, int r)
{
    const auto le = [&image](size_t at, int bytes) {
        size_t value = 0;
        for (int k = bytes - 1; k >= 0; --k)
            value = value << 8 | image.at(at + size_t(k));
        return value;
    };
    size_t pos = le(32 + 4 * size_t(track), 4);
    for (int record = 0; pos != 0 && record < 64 && pos + 16 <= image.size(); ++record) {
        const size_t size = le(pos + 14, 2);
        if (image[pos] == track / 2 && image[pos + 1] == track % 2 && image[pos + 2] == r && image[pos + 3] == 1)
            return size == 256 && pos + 16 + size <= image.size() ? pos + 16 : 0;
        pos += 16 + size;
    }
    return 0;
}

}  // namespace

TEST(Raw2DImages, PublishedImagesGiveWhatTheirD88Gives)
{
    const std::string realImages = realImagesDir();
    if (realImages.empty())
        return;
    int compared = 0;
    ScratchDir dir;
    for (const char* name : {"d88dmp_CPM_Format_2D_turboCPM_X1turbo.d88", "d88dmp_HuBASIC_Format_2D.d88",
                             "sosweb_SOS_TEST.d88"}) {
        const Bytes published = fixture::readFile(realImages + "/" + name);
        Bytes raw;
        for (int track = 0; track < 80; ++track) {
            for (int r = 1; r <= 16; ++r) {
                const size_t at = publishedSectorAt(published, track, r);
                if (at != 0)
                    raw.insert(raw.end(), published.begin() + long(at), published.begin() + long(at) + 256);
            }
        }
        if (raw.size() != kRawSize)
            continue;  // not a standard 2D disk of 256-byte sectors throughout
        for (const bool isProgram : {true, false}) {
            SCOPED_TRACE(std::string(name) + (isProgram ? " as program disk" : " as data disk"));
            const char* signature = isProgram ? fixture::kProgramSignature : fixture::kDataSignature;
            Bytes d88 = published;
            std::copy(signature, signature + 17, d88.begin() + long(publishedSectorAt(published, 0, 1)) + 1);
            std::copy(signature, signature + 17, raw.begin() + 1);
            fixture::writeFile(dir.aside("published.d88"), d88);
            fixture::writeFile(dir.aside("published.2d"), raw);
            const Outcome fromD88 = runAndClear({toolPath(), "../published.d88"}, dir);
            const Outcome fromRaw = runAndClear({toolPath(), "../published.2d"}, dir);
            expectSameRun(fromRaw, fromD88);
            EXPECT_EQ(fromRaw.run.status, 0);
            EXPECT_EQ(fromRaw.files.size(), isProgram ? 8u : 3u);
            ++compared;
        }
    }
    EXPECT_GT(compared, 0) << "no published image is a standard 2D disk";
}
