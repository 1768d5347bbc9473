// The map of a disk: the JSON listing's tracks against the image's own bytes, --map's drawing of one
// damaged disk and of two dumps, and when colour is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/d88_builder.h"
#include "tests/json_parser.h"
#include "tests/process.h"

using fixture::Bytes;
using fixture::Disk;
using fixture::Image;
using fixture::Sector;

namespace {

int32_t le16(const Bytes& bytes, size_t at)
{
    return at + 2 <= bytes.size() ? int32_t(bytes[at]) | (int32_t(bytes[at + 1]) << 8) : 0;
}

int64_t le32(const Bytes& bytes, size_t at)
{
    return at + 4 <= bytes.size() ? int64_t(le16(bytes, at)) | (int64_t(le16(bytes, at + 2)) << 16) : 0;
}

// One disk's tracks as the JSON listing should give them, read here from the image's bytes: every
// slot that holds a track and every slot of the 2D layout, its records as a lookup walks them, each
// "C H R N size status deleted state", then the layout's R it lacks.
std::vector<std::string> tracksOf(const Bytes& image, size_t diskAt)
{
    const int64_t diskSize = le32(image, diskAt + 0x1C);
    std::vector<std::string> tracks;
    for (int t = 0; t < 164; ++t) {
        const int64_t entry = le32(image, diskAt + 0x20 + 4 * size_t(t));
        const bool holds = entry != 0 && entry <= diskSize;
        if (!holds && t >= 80)
            continue;
        std::string line = std::to_string(t) + ":";
        bool present[17] = {};
        size_t at = holds ? diskAt + size_t(entry) : image.size();
        for (int k = 0; k < 256 && at + 16 <= image.size(); ++k) {
            const int count = le16(image, at + 4);
            if (count == 0)
                break;
            const int c = image[at], h = image[at + 1], r = image[at + 2], n = image[at + 3];
            const int deleted = image[at + 7], status = image[at + 8];
            const int size = le16(image, at + 14);
            const size_t held = std::min<size_t>(size_t(size), image.size() - (at + 16));
            // A later record with this ID and other bytes marks this one.
            bool differs = false;
            size_t later = at + 16 + size_t(size);
            for (int j = k + 1; j < 256 && k != count - 1 && later + 16 <= image.size(); ++j) {
                const int laterCount = le16(image, later + 4);
                const int laterSize = le16(image, later + 14);
                if (laterCount == 0)
                    break;
                if (std::equal(image.begin() + long(later), image.begin() + long(later) + 4, image.begin() + long(at)))
                    differs = differs || laterSize != size ||
                              !std::equal(image.begin() + long(at) + 16, image.begin() + long(at) + 16 + size,
                                          image.begin() + long(later) + 16);
                if (j == laterCount - 1)
                    break;
                later += 16 + size_t(laterSize);
            }
            const bool inLayout = t < 80 && c == t / 2 && h == t % 2 && r >= 1 && r <= 16 && n == 1;
            const char* state = !inLayout                                       ? "extra"
                                : held < 256 || size < 256                      ? "short"
                                : differs || (status != 0 && (status & 0xF0) != 0x10) ? "marked"
                                : deleted != 0 || status != 0                   ? "deleted"
                                                                                : "good";
            if (inLayout)
                present[r] = true;
            line += " " + std::to_string(c) + " " + std::to_string(h) + " " + std::to_string(r) + " " +
                    std::to_string(n) + " " + std::to_string(size) + " " + std::to_string(status) + " " +
                    std::to_string(deleted) + " " + state + ";";
            if (k == count - 1)
                break;
            at += 16 + size_t(size);
        }
        line += " missing";
        for (int r = 1; r <= 16 && t < 80; ++r)
            if (!present[r])
                line += " " + std::to_string(r);
        tracks.push_back(line);
    }
    return tracks;
}

int64_t integerOf(const JsonValue& object, const char* key)
{
    const JsonValue* value = object.find(key);
    int64_t number = -1;
    if (value == nullptr || !value->integer(number))
        ADD_FAILURE() << "no integer " << key;
    return number;
}

// The same from the JSON listing's disk.
std::vector<std::string> tracksIn(const JsonValue& disk)
{
    std::vector<std::string> tracks;
    const JsonValue* list = disk.find("tracks");
    if (list == nullptr) {
        ADD_FAILURE() << "a disk without tracks";
        return tracks;
    }
    for (const JsonValue& track : list->items) {
        EXPECT_EQ(track.keys(), (std::vector<std::string>{"index", "sectors", "missing"}));
        std::string line = std::to_string(integerOf(track, "index")) + ":";
        for (const JsonValue& sector : track.find("sectors")->items) {
            EXPECT_EQ(sector.keys(), (std::vector<std::string>{"c", "h", "r", "n", "size", "status", "deleted", "state"}));
            for (const char* key : {"c", "h", "r", "n", "size", "status", "deleted"})
                line += " " + std::to_string(integerOf(sector, key));
            line += " " + sector.find("state")->text + ";";
        }
        line += " missing";
        for (const JsonValue& id : track.find("missing")->items) {
            EXPECT_EQ(integerOf(id, "c"), integerOf(track, "index") / 2);
            EXPECT_EQ(integerOf(id, "h"), integerOf(track, "index") % 2);
            EXPECT_EQ(integerOf(id, "n"), 1);
            line += " " + std::to_string(integerOf(id, "r"));
        }
        tracks.push_back(line);
    }
    return tracks;
}

// The first line of `text` after its first that starts with `start`, without its line end.
std::string lineStarting(const std::string& text, const std::string& start)
{
    const std::string lineEnd = textLines("\n");
    const size_t at = text.find(lineEnd + start);
    if (at == std::string::npos)
        return "";
    const size_t from = at + lineEnd.size();
    const size_t end = text.find(lineEnd, from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// A program disk with one of each thing a track can hold.
Disk damagedDisk()
{
    Disk disk = fixture::programDisk(1);
    disk.track(1).sector(2).setStatus(0xB0);     // a data CRC error
    disk.track(1).sector(6).setDeleted(0x10);    // deleted data
    disk.track(2).sector(3).truncateTo(100);     // short
    disk.track(42).remove(6);                    // missing
    Sector extra = disk.track(43).sector(1);
    extra.r = 0x27;                              // another ID, a 17th record
    disk.track(43).add(extra).setCount(17);
    Sector twice = disk.track(3).sector(4);      // stored twice, the copies differ
    twice.data[0] ^= 0xFF;
    disk.track(3).add(twice).setCount(17);
    disk.track(5).reorder({1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 8, 16});
    disk.track(7).sector(5).setCount(5);         // a header that says the track ends with it
    disk.tracks.erase(60);                       // a track the table lacks
    return disk;
}

}  // namespace

TEST(DiskMap, TheJsonTracksAreTheImagesOwnRecords)
{
    ScratchDir dir;
    const Bytes damaged = Image{}.add(damagedDisk()).add(fixture::dataDisk(2)).bytes();
    fixture::writeFile(dir.aside("damaged.d88"), damaged);
    struct Row {
        const char* name;
        std::string path;
        Bytes bytes;
        std::vector<std::string> options;
    };
    std::vector<Row> rows = {{"a damaged disk, and a data disk after it", dir.aside("damaged.d88"), damaged, {"--json"}}};
    const std::string realImages = realImagesDir();
    if (!realImages.empty()) {
        // Neither disk: --map walks every disk's tracks.
        const std::string path = realImages + "/d88dmp_CPM_Format_2D_turboCPM_X1turbo.d88";
        rows.push_back({"a published image, its sectors interleaved", path, fixture::readFile(path), {"--json", "--map"}});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = {toolPath()};
        args.insert(args.end(), row.options.begin(), row.options.end());
        args.push_back(row.path);
        const ToolRun run = runTool(args, dir);
        JsonValue document;
        std::string error;
        ASSERT_TRUE(parseJson(run.out, document, error)) << error;
        const JsonValue& disks = *document.find("images")->items[0].find("disks");
        ASSERT_FALSE(disks.items.empty());
        for (const JsonValue& disk : disks.items)
            EXPECT_EQ(tracksIn(disk), tracksOf(row.bytes, size_t(integerOf(disk, "offset"))));
    }

    // What the damaged disk's states are, named: the reference above could share a mistake.
    const ToolRun run = runTool({toolPath(), "--json", dir.aside("damaged.d88")}, dir);
    JsonValue document;
    std::string error;
    ASSERT_TRUE(parseJson(run.out, document, error)) << error;
    const std::vector<std::string> tracks = tracksIn(document.find("images")->items[0].find("disks")->items[0]);
    ASSERT_GE(tracks.size(), 80u);
    const auto has = [&](int t, const std::string& part) {
        EXPECT_NE(tracks[size_t(t)].find(part), std::string::npos) << tracks[size_t(t)];
    };
    has(1, " 0 1 2 1 256 176 0 marked;");
    has(1, " 0 1 6 1 256 0 16 deleted;");
    has(2, " 1 0 3 1 100 0 0 short;");
    has(42, " missing 6");
    has(43, " 21 1 39 1 256 0 0 extra;");
    has(3, " 1 1 4 1 256 0 0 marked;");
    has(5, "5: 2 1 1 1 256 0 0 good; 2 1 9 1 256 0 0 good;");
    has(7, " 3 1 5 1 256 0 0 good; missing 6 7 8 9 10 11 12 13 14 15 16");
    has(60, "60: missing 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16");
}

TEST(DiskMap, TheMapDrawsEachSectorAndTheBestCopyNamesItsImage)
{
    ScratchDir dir;
    fixture::writeFile(dir.aside("damaged.d88"), Image{}.add(damagedDisk()).bytes());
    Disk second = fixture::programDisk(1);
    second.track(43).remove(3);
    fixture::writeFile(dir.aside("second.d88"), Image{}.add(second).bytes());
    const ToolRun run = runTool({toolPath(), "--map", dir.aside("damaged.d88")}, dir);
    EXPECT_EQ(run.status, 1);
    const std::string& out = run.out;
    const auto line = [&](const std::string& start) { return lineStarting(out, start); };
    EXPECT_EQ(line("  OP: "), "  OP: 8192 bytes, 256 bytes could not be read (C21 H0 R6 missing), C21 H0 R1 to C21 H1 R16");
    EXPECT_EQ(line("  MUS103F: "), "  MUS103F: 256 bytes, complete, C0 H1 R13");
    EXPECT_EQ(line("map of disk 0:"), "map of disk 0:");
    EXPECT_EQ(line("  . good"), "  . good  d deleted  B marked  s short  X missing  + other ID, or a copy");
    // Cylinders as columns: C0 H1 (column 0) holds the marked R2 and the deleted R6, C1 H0 the
    // short R3, C21 H0 lacks R6, C30 H0 is gone; C1 H1's R4 is marked, for its second copy (good
    // in itself, on the row after R16) differs, and C21 H1 holds another ID there.
    const std::string good40(40, '.');
    const auto row = [&](const std::string& head, const std::string& cells) {
        EXPECT_EQ(line(head), head + cells) << out;
    };
    row("  cyl.    ", "0         1         2         3");
    row("          ", "0123456789012345678901234567890123456789");
    row("  H1 R2   ", "B" + good40.substr(1));
    row("  H1 R4   ", ".B" + good40.substr(2));
    row("  H0 R3   ", "." "s" + good40.substr(2, 28) + "X" + good40.substr(31));
    row("  H0 R6   ", good40.substr(0, 21) + "X" + good40.substr(22, 8) + "X" + good40.substr(31));
    row("  H1 +1   ", " ." + std::string(19, ' ') + "+" + std::string(18, ' '));
    // C3 H1 (track 7) ends with its R5: R6 on are missing.
    row("  H1 R6   ", "d..X" + good40.substr(4));
    for (const std::string& drawn : {std::string("  H0 R1   "), std::string("  H1 R16  ")})
        EXPECT_LE(line(drawn).size(), 80u);

    // A track past the 2D layout's (C40 H0): a second band, whose layout rows lack nothing, and what
    // the track holds after them.
    Disk wider = fixture::programDisk(1);
    for (int r : {1, 2}) {
        Sector sector;
        sector.c = 40;
        sector.r = uint8_t(r);
        sector.count = 2;
        sector.data = Bytes(256, 0x40);
        wider.track(80).add(sector);
    }
    fixture::writeFile(dir.aside("wider.d88"), Image{}.add(wider).bytes());
    const ToolRun band = runTool({toolPath(), "--map", dir.aside("wider.d88")}, dir);
    const size_t secondBand = band.out.find(textLines("  cyl.    4\n"));
    ASSERT_NE(secondBand, std::string::npos) << band.out;
    const std::string tail40 = band.out.substr(secondBand);
    EXPECT_EQ(lineStarting(tail40, "  H0 R1   "), "  H0 R1    ");
    EXPECT_EQ(lineStarting(tail40, "  H0 +1   "), "  H0 +1   +");
    EXPECT_EQ(lineStarting(tail40, "  H0 +2   "), "  H0 +2   +");

    // Two dumps: the best copy, each file sector by the image it comes from.
    const ToolRun two = runTool({toolPath(), "--map", dir.aside("damaged.d88"), dir.aside("second.d88")}, dir);
    EXPECT_NE(two.out.find(textLines("the files several images give, each sector by the image it comes from:\n")),
              std::string::npos) << two.out;
    const size_t best = two.out.find("the files several images give");
    const std::string tail = two.out.substr(best == std::string::npos ? 0 : best);
    // OP's C21 H0 R6 comes from the second dump, its C21 H1 R3 from the first; of two as good,
    // the later's. MUS104F's C1 H1 R4, marked in the first, is the second's.
    const auto bestRow = [&](const std::string& head) {
        std::string text = lineStarting(tail, head);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    };
    // VOICE (C0 H1), MUS100F and MUS100P (C1 H0), MUS104F (C1 H1), OP (C21): the second dump's,
    // but where it lacks OP's C21 H1 R3, and the first's marked C1 H1 R4 (the second's is unmarked).
    EXPECT_EQ(bestRow("  H0 R6   "), "  H0 R6    2                   2") << tail;
    EXPECT_EQ(bestRow("  H1 R3   "), "  H1 R3   22                   1") << tail;
    EXPECT_EQ(bestRow("  H1 R4   "), "  H1 R4   22                   2") << tail;
    EXPECT_NE(tail.find(textLines("  1  ") + dir.aside("damaged.d88")), std::string::npos) << tail;
    EXPECT_NE(tail.find(textLines("  2  ") + dir.aside("second.d88")), std::string::npos) << tail;
}

// Colour on a terminal unless NO_COLOR is set; never in a pipe unless asked; --color wins.
TEST(DiskMap, ColourOnATerminalOnlyUnlessAsked)
{
    if (!launchHasPosixOptions())
        GTEST_SKIP() << "no pseudo-terminals here: the Windows console is checked by .ci/windows-console";
    ScratchDir dir;
    fixture::writeFile(dir.aside("damaged.d88"), Image{}.add(damagedDisk()).bytes());
    struct Row {
        const char* name;
        std::vector<std::string> environment;  // after NO_COLOR=1
        std::vector<std::string> options;
        bool terminal;
        bool coloured;
    };
    const Row rows[] = {
        {"a terminal", {"NO_COLOR"}, {}, true, true},
        {"a terminal, NO_COLOR set", {}, {}, true, false},
        {"a terminal, NO_COLOR empty", {"NO_COLOR="}, {}, true, true},
        {"a terminal, NO_COLOR set, --color=always", {}, {"--color=always"}, true, true},
        {"a terminal, --color=never", {"NO_COLOR"}, {"--color=never"}, true, false},
        {"a pipe", {"NO_COLOR"}, {}, false, false},
        {"a pipe, --color=always", {"NO_COLOR"}, {"--color=always"}, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> withOptions = row.options;
        withOptions.insert(withOptions.end(), {"--map", "../damaged.d88"});
        const ToolRun coloured = runOnTerminal(dir, withOptions, row.terminal, row.terminal, row.environment);
        EXPECT_EQ(coloured.status, 1);
        EXPECT_EQ(coloured.out.find("\x1b[") != std::string::npos, row.coloured) << coloured.out.substr(0, 400);
        // Colour carries nothing alone: without it, the same characters.
        std::string plain = coloured.out;
        for (size_t at = plain.find("\x1b["); at != std::string::npos; at = plain.find("\x1b[", at))
            plain.erase(at, plain.find('m', at) + 1 - at);
        const ToolRun never = runOnTerminal(dir, {"--color=never", "--map", "../damaged.d88"}, row.terminal, row.terminal,
                                            row.environment);
        EXPECT_EQ(plain, never.out);
    }
}
