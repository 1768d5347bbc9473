// Several images in one run: each image must give what a run of its own with the same options
// gives (after an `IMAGE:` line), files written again from a later image must say so on standard
// error, and the files left must be the last writer's, unless the later image lacks what an
// earlier dump of the same disk holds (several_dumps_test.cpp has those runs).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/d88_builder.h"
#include "tests/process.h"

using fixture::Bytes;
using fixture::Disk;
using fixture::Image;

namespace fs = std::filesystem;

namespace {

// The images beside the working directory, by name. A name given to the tool that is not here is
// missing.
std::map<std::string, Bytes> inputs()
{
    Disk sampleProgram = fixture::programDisk(1);
    sampleProgram.name = "SAMPLE PROGRAM";
    Disk damaged = fixture::programDisk(4);
    damaged.track(43).remove(3);                   // OP: 3584 bytes missing
    damaged.track(1).sector(2).truncateTo(100);    // VOICE: 768 bytes missing
    damaged.tracks.erase(3);                       // MUS103F, MUS104F: from R 1 on
    return {
        {"program.d88", Image{}.add(fixture::programDisk(1)).bytes()},
        {"program3.d88", Image{}.add(fixture::programDisk(3)).bytes()},
        {"data.d88", Image{}.add(fixture::dataDisk(2)).bytes()},
        {"sample.d88", Image{}.add(sampleProgram).add(fixture::dataDisk(5)).bytes()},
        {"damaged.d88", Image{}.add(damaged).bytes()},
        {"empty.d88", {}},
    };
}

// `text` in lines, each with its line end.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, next - at));
        at = next;
    }
    return lines;
}

// The files a run wrote, in order, from its "cutting ... NAME" lines.
std::vector<std::string> writtenFiles(const std::string& out)
{
    const std::string cutting = "cutting ... ";
    std::vector<std::string> names;
    for (std::string line : linesOf(out)) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.compare(0, cutting.size(), cutting) == 0)
            names.push_back(line.substr(cutting.size()));
    }
    return names;
}

// What a later image says of a file an earlier one gave, when that is not the replaced-by line:
// the lines in its place, with {later} and {earlier} for the two images' paths; they stand for
// all of the later image's own lines about the file. These images are dumps of different disks
// (tagged 1, 3, 4, and 2 or 5 for the data disks), so a file two of them hold is no merge: the
// later one is kept, and the line says in how many sectors they differ.
using AgainLines = std::map<std::string, std::string>;

std::string differs(const std::string& file, int sectors, const std::string& before = "")
{
    return before + file + ": {later} differs from {earlier} in " + std::to_string(sectors) + " sector" +
           (sectors == 1 ? "" : "s") + " that both hold unmarked; {later}'s file is kept\n";
}

// The program disk tagged 1 after the damaged one, or the other way round: every sector both hold
// differs. The damaged disk lacks MUS104F's track, so no sector of it is held by both: after the
// damaged disk the good one's copy is taken (`mus104f`, its line), before it the good one's stays.
AgainLines damagedAndGood(const std::string& op, const std::string& voice, const std::string& mus104f)
{
    AgainLines lines = {{"OP", differs("OP", 31, op)},      {"VOICE", differs("VOICE", 3, voice)},
                        {"MUS100P", differs("MUS100P", 5)}, {"MUS100F", differs("MUS100F", 8)},
                        {"MUS101F", differs("MUS101F", 4)}, {"MUS102F", differs("MUS102F", 4)},
                        {"MUS103F", differs("MUS103F", 1)}};
    if (!mus104f.empty())
        lines["MUS104F"] = mus104f;  // else the replaced-by line: the damaged disk gave nothing of it
    return lines;
}

std::string substitute(std::string text, const std::string& key, const std::string& value)
{
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

// Standard error of one image's run with the replaced-file lines added: each after the lines about
// its file, before those about the next file written; or, for a file in `again`, its lines there
// in place of the image's own about it.
std::string withReplacedLines(const std::string& err, const std::vector<std::string>& written,
                              const std::map<std::string, std::string>& earlierWriter, const std::string& image,
                              const AgainLines& again, const std::set<std::string>& unchanged)
{
    std::string result;
    size_t flushed = 0;
    const auto instead = [&](const std::string& file) {
        return earlierWriter.count(file) != 0 && unchanged.count(file) == 0 ? again.find(file) : again.end();
    };
    const auto flushUpTo = [&](size_t end) {
        for (; flushed < end; ++flushed) {
            const auto earlier = earlierWriter.find(written[flushed]);
            const auto lines = instead(written[flushed]);
            if (lines != again.end()) {
                result += textLines(
                    substitute(substitute(lines->second, "{later}", image), "{earlier}", earlier->second));
            } else if (earlier != earlierWriter.end() && unchanged.count(written[flushed]) == 0) {
                result += textLines(written[flushed] + ": replaced by " + image + " (also given by " +
                                    earlier->second + ")\n");
            }
        }
    };
    for (const std::string& line : linesOf(err)) {
        bool own = false;
        for (size_t k = flushed; k < written.size(); ++k) {
            if (line.compare(0, written[k].size() + 2, written[k] + ": ") == 0) {
                flushUpTo(k);
                // A file given again with the same bytes is not spoken of.
                own = instead(written[k]) != again.end() || unchanged.count(written[k]) != 0;
                break;
            }
        }
        if (!own)
            result += line;
    }
    flushUpTo(written.size());
    return result;
}

void clearDirectory(const ScratchDir& dir)
{
    for (const std::string& entry : dir.entries())
        fs::remove_all(fs::u8path(dir.file(entry)));
}

struct Outcome {
    ToolRun run;
    std::map<std::string, Bytes> files;
};

// Runs the tool in an empty working directory; `output` is where its files land, relative to it.
Outcome runInEmpty(const std::vector<std::string>& args, const ScratchDir& dir, const std::string& output)
{
    clearDirectory(dir);
    Outcome outcome;
    outcome.run = runTool(args, dir);
    const std::string outputDir = output.empty() ? dir.path() : dir.file(output);
    if (fs::is_directory(fs::u8path(outputDir)))
        outcome.files = filesIn(outputDir);
    return outcome;
}

}  // namespace

TEST(SeveralImages, EachGivesWhatItsOwnRunGives)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> images;
        std::string output;     // where files land, relative to the working directory
        int replacedLines;      // how many of the lines that say a file was written again
        AgainLines again = {};  // files written again whose lines are not the replaced-by line
        int status = -1;        // the run's status, where it is not that of the images' own runs
        std::map<std::string, std::string> filesFrom = {};  // files that an earlier image gives
        std::string listTail = "";  // the listing's part on files several images give
    };
    const Case cases[] = {
        {"a program disk and a data disk, one image each", {}, {"program.d88", "data.d88"}, "", 0},
        {"two program disks", {}, {"program.d88", "program3.d88"}, "", 0,
         {{"OP", differs("OP", 32)}, {"VOICE", differs("VOICE", 4)}, {"MUS100P", differs("MUS100P", 5)},
          {"MUS100F", differs("MUS100F", 8)}, {"MUS101F", differs("MUS101F", 4)}, {"MUS102F", differs("MUS102F", 4)},
          {"MUS103F", differs("MUS103F", 1)}, {"MUS104F", differs("MUS104F", 7)}}},
        {"images that cannot be opened or hold no disk between good ones", {},
         {"program.d88", "missing.d88", "empty.d88", "data.d88"}, "", 0},
        // MUS104F, which the damaged disk lacks whole, stays the good one's, unchanged and unspoken of;
        // OP stays short.
        {"a damaged program disk after a good one", {}, {"program.d88", "damaged.d88", "data.d88"}, "", 0,
         damagedAndGood("OP: 256 of 8192 bytes could not be read (C21 H1 R3 missing); written as zeros\n",
                        "VOICE: 156 of 1024 bytes could not be read (C0 H1 R2 short); written as zeros\n", ""),
         1, {{"MUS104F", "program.d88"}}},
        // What the user gets is complete: the status is 0.
        {"a good program disk after a damaged one", {}, {"damaged.d88", "sample.d88"}, "", 1,
         damagedAndGood("", "", ""), 0},
        // The second reading gives every file with the bytes the first gave: nothing is said of them.
        {"the same path twice", {}, {"sample.d88", "sample.d88"}, "", 0},
        {"--list over three", {"--list"}, {"sample.d88", "missing.d88", "damaged.d88"}, "", 0, {}, -1, {},
         "files that several images give:\n"
         "  OP: 8192 bytes, 256 bytes could not be read (C21 H1 R3 missing)\n"
         "    kept whole from {damaged.d88}: it differs from the copy before in 31 sectors that both hold unmarked\n"
         "    31 sectors from {damaged.d88}, disk 0: C21 H0 R1-R16, C21 H1 R1-R2, C21 H1 R4-R16\n"
         "  VOICE: 1024 bytes, 156 bytes could not be read (C0 H1 R2 short)\n"
         "    kept whole from {damaged.d88}: it differs from the copy before in 3 sectors that both hold unmarked\n"
         "    4 sectors from {damaged.d88}, disk 0: C0 H1 R1-R4\n"
         "  MUS100P: 1280 bytes, complete\n"
         "    kept whole from {damaged.d88}: it differs from the copy before in 5 sectors that both hold unmarked\n"
         "    5 sectors from {damaged.d88}, disk 0: C1 H0 R9-R13\n"
         "  MUS100F: 2048 bytes, complete\n"
         "    kept whole from {damaged.d88}: it differs from the copy before in 8 sectors that both hold unmarked\n"
         "    8 sectors from {damaged.d88}, disk 0: C1 H0 R1-R8\n"
         "  MUS101F: 1024 bytes, complete\n"
         "    kept whole from {damaged.d88}: it differs from the copy before in 4 sectors that both hold unmarked\n"
         "    4 sectors from {damaged.d88}, disk 0: C0 H1 R5-R8\n"
         "  MUS102F: 1024 bytes, complete\n"
         "    kept whole from {damaged.d88}: it differs from the copy before in 4 sectors that both hold unmarked\n"
         "    4 sectors from {damaged.d88}, disk 0: C0 H1 R9-R12\n"
         "  MUS103F: 256 bytes, complete\n"
         "    kept whole from {damaged.d88}: it differs from the copy before in 1 sector that both hold unmarked\n"
         "    1 sector from {damaged.d88}, disk 0: C0 H1 R13\n"
         "  MUS104F: 1792 bytes, complete\n"
         "    7 sectors from {sample.d88}, disk 0: C1 H1 R1-R7\n"},
        {"-o with several, the first missing", {"-o", "out/sub"},
         {"missing.d88", "program.d88", "sample.d88", "data.d88"}, "out/sub", 0,
         {{"VOICE2", differs("VOICE2", 4)}, {"MUS201F", differs("MUS201F", 4)}, {"MUS202F", differs("MUS202F", 1)}}},
    };
    // Each extraction's last line: what came of it.
    const std::map<std::string, std::string> verdicts = {
        {"a program disk and a data disk, one image each", "d88extract: 11 files written, all complete\n"},
        {"two program disks",
         "d88extract: 8 files written, all complete; 8 files are from two different disks (the later image's kept)\n"},
        {"images that cannot be opened or hold no disk between good ones",
         "d88extract: 11 files written, all complete; 1 image could not be read\n"},
        {"a damaged program disk after a good one",
         "d88extract: 11 files written, 9 complete; OP lacks C21 H1 R3 (written as zeros); VOICE lacks part of C0 H1 "
         "R2 (written as zeros); 7 files are from two different disks (the later image's "
         "kept); 1 file unchanged by later dumps\n"},
        {"a good program disk after a damaged one",
         "d88extract: 11 files written, all complete; 7 files are from two different disks (the later image's kept)\n"},
        {"the same path twice", "d88extract: 11 files written, all complete; 11 files unchanged by later dumps\n"},
        {"-o with several, the first missing",
         "d88extract: 11 files written to out/sub, all complete; 3 files are from two different disks (the later "
         "image's kept); 1 image could not be read; 8 files unchanged by later dumps\n"},
    };
    ScratchDir dir;
    for (const auto& input : inputs())
        fixture::writeFile(dir.aside(input.first), input.second);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {toolPath()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::string out;
        std::string err;
        int status = 0;
        std::map<std::string, Bytes> files;
        std::map<std::string, std::string> lastWriter;  // file name -> image that wrote it last
        for (const std::string& image : c.images) {
            std::vector<std::string> single = args;
            single.push_back(dir.aside(image));
            const Outcome alone = runInEmpty(single, dir, c.output);
            const std::vector<std::string> written = writtenFiles(alone.run.out);
            out += textLines(dir.aside(image) + ":\n") + alone.run.out;
            std::set<std::string> unchanged;
            for (const auto& file : alone.files) {
                const auto from = c.filesFrom.find(file.first);
                if (lastWriter.count(file.first) != 0 &&
                    (files[file.first] == file.second || (from != c.filesFrom.end() && from->second != image)))
                    unchanged.insert(file.first);
            }
            err += withReplacedLines(alone.run.err, written, lastWriter, dir.aside(image), c.again, unchanged);
            status |= alone.run.status;
            for (const auto& file : alone.files) {
                const auto from = c.filesFrom.find(file.first);
                if (from == c.filesFrom.end() || from->second == image)
                    files[file.first] = file.second;
            }
            for (const std::string& name : written)
                lastWriter[name] = dir.aside(image);
        }
        if (c.status >= 0)
            status = c.status;
        std::string tail = c.listTail;
        for (const std::string& image : c.images)
            tail = substitute(tail, "{" + image + "}", dir.aside(image));
        out += textLines(tail);
        for (const std::string& image : c.images)
            args.push_back(dir.aside(image));
        const Outcome together = runInEmpty(args, dir, c.output);
        EXPECT_EQ(together.run.status, status);
        EXPECT_EQ(together.run.out, out);
        const auto verdict = verdicts.find(c.name);
        EXPECT_EQ(together.run.err, err + textLines(verdict == verdicts.end() ? "" : verdict->second));
        EXPECT_TRUE(together.files == files);
        size_t replaced = 0;
        for (const std::string& line : linesOf(together.run.err))
            replaced += line.find(": replaced by ") != std::string::npos ? 1 : 0;
        EXPECT_EQ(replaced, size_t(c.replacedLines));
        if (c.options == std::vector<std::string>{"--list"}) {
            EXPECT_TRUE(dir.entries().empty());
        }
    }
}

// A directory given with -o that cannot be used ends the run before any image is read: one line,
// as a run with the first image alone gives it.
TEST(SeveralImages, AnOutputDirectoryThatCannotBeUsedEndsTheRunFirst)
{
    ScratchDir dir;
    for (const auto& input : inputs())
        fixture::writeFile(dir.aside(input.first), input.second);
    fixture::writeFile(dir.aside("blocker"), Bytes{1, 2, 3});
    const std::string output = dir.aside("blocker") + "/out";
    const ToolRun alone = runTool({toolPath(), "-o", output, dir.aside("program.d88")}, dir);
    const ToolRun together = runTool(
        {toolPath(), "-o", output, dir.aside("program.d88"), dir.aside("missing.d88"), dir.aside("data.d88")}, dir);
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(linesOf(alone.err).size(), 1u);
    EXPECT_NE(alone.err.find(output + ": cannot use as output directory: "), std::string::npos) << alone.err;
    EXPECT_EQ(together.status, 1);
    EXPECT_EQ(together.out, "");
    EXPECT_EQ(together.err, alone.err);
    EXPECT_TRUE(dir.entries().empty());
}

TEST(SeveralImages, WildcardsInAnImageArgumentAreTheToolsOwnOnlyWhereTheShellLeavesThem)
{
    ScratchDir dir;
    fs::create_directory(fs::u8path(dir.aside("images")));
    const Bytes program = Image{}.add(fixture::programDisk(1)).bytes();
    const Bytes data = Image{}.add(fixture::dataDisk(2)).bytes();
    fixture::writeFile(dir.aside("images/a.d88"), program);
    fixture::writeFile(dir.aside("images/b.d88"), data);
    const ToolRun a = runToolOn(dir.aside("images/a.d88"), dir);
    const ToolRun b = runToolOn(dir.aside("images/b.d88"), dir);
    const ToolRun nothing = runToolOn(dir.aside("images/*.nomatch"), dir);
    EXPECT_EQ(nothing.status, 1);  // a pattern that matches nothing stays a path that cannot be opened

    const ToolRun both = runToolOn(dir.aside("images/*.d88"), dir);
    if (toolExpandsWildcards()) {
        EXPECT_EQ(both.status, 0);
        EXPECT_EQ(both.out, textLines(dir.aside("images/a.d88") + ":\n") + a.out +
                                textLines(dir.aside("images/b.d88") + ":\n") + b.out);
        EXPECT_EQ(both.err, textLines("d88extract: 11 files written, all complete\n"));
    } else {
        EXPECT_EQ(both.status, nothing.status);
        EXPECT_EQ(both.out, nothing.out);
        EXPECT_EQ(both.err, nothing.err);
    }
}
