// Several images in one run: each image must give what a run of its own with the same options
// gives (after an `IMAGE:` line), files written again from a later image must say so on standard
// error, and the files left must be the last writer's.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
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
// missing; "folder.d88" is a directory.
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

// Standard error of one image's run with the replaced-file lines added: each after the lines about
// its file, before those about the next file written.
std::string withReplacedLines(const std::string& err, const std::vector<std::string>& written,
                              const std::map<std::string, std::string>& earlierWriter, const std::string& image)
{
    std::string result;
    size_t flushed = 0;
    const auto flushUpTo = [&](size_t end) {
        for (; flushed < end; ++flushed) {
            const auto earlier = earlierWriter.find(written[flushed]);
            if (earlier != earlierWriter.end())
                result += textLines(written[flushed] + ": replaced by " + image + " (also given by " +
                                    earlier->second + ")\n");
        }
    };
    for (const std::string& line : linesOf(err)) {
        for (size_t k = flushed; k < written.size(); ++k) {
            if (line.compare(0, written[k].size() + 2, written[k] + ": ") == 0) {
                flushUpTo(k);
                break;
            }
        }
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
    };
    const Case cases[] = {
        {"a program disk and a data disk, one image each", {}, {"program.d88", "data.d88"}, "", 0},
        {"two program disks", {}, {"program.d88", "program3.d88"}, "", 8},
        {"images that cannot be opened or hold no disk between good ones", {},
         {"program.d88", "missing.d88", "folder.d88", "empty.d88", "data.d88"}, "", 0},
        {"a damaged program disk after a good one", {}, {"program.d88", "damaged.d88", "data.d88"}, "", 8},
        {"a good program disk after a damaged one", {}, {"damaged.d88", "sample.d88"}, "", 8},
        {"the same path twice", {}, {"sample.d88", "sample.d88"}, "", 11},
        {"--list over three", {"--list"}, {"sample.d88", "missing.d88", "damaged.d88"}, "", 0},
        {"-o with several, the first missing", {"-o", "out/sub"},
         {"missing.d88", "program.d88", "sample.d88", "data.d88"}, "out/sub", 11},
    };
    ScratchDir dir;
    for (const auto& input : inputs())
        fixture::writeFile(dir.aside(input.first), input.second);
    fs::create_directory(fs::u8path(dir.aside("folder.d88")));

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
            err += withReplacedLines(alone.run.err, written, lastWriter, dir.aside(image));
            status |= alone.run.status;
            for (const auto& file : alone.files)
                files[file.first] = file.second;
            for (const std::string& name : written)
                lastWriter[name] = dir.aside(image);
        }
        for (const std::string& image : c.images)
            args.push_back(dir.aside(image));
        const Outcome together = runInEmpty(args, dir, c.output);
        EXPECT_EQ(together.run.status, status);
        EXPECT_EQ(together.run.out, out);
        EXPECT_EQ(together.run.err, err);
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
