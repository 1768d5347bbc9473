// The command line beside the one-argument run: option parsing, --help, --version, -o and --list.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/d88_builder.h"
#include "tests/process.h"
#include "tests/tool_invariants.h"
#include "cli/command_line.h"

using fixture::Bytes;
using fixture::Disk;
using fixture::Image;

namespace fs = std::filesystem;

namespace {

// Runs parseCommandLine as main would, with the program name put before the arguments. The result
// points into the static strings below, so it holds good until the next call of parse, which
// replaces them.
ParsedCommandLine parse(std::vector<std::string> args)
{
    // Static, so that the strings outlive this call; with locals, the pointers in the returned
    // settings would dangle.
    static std::vector<std::string> kept;  // the parse keeps pointers into the arguments
    kept = std::move(args);
    kept.insert(kept.begin(), "d88extract");
    static std::vector<char*> argv;
    argv.clear();
    // The pointers are taken after the insert above, because inserting at the front moves the
    // strings, and a short string may carry its characters along inside the object.
    for (std::string& arg : kept)
        argv.push_back(&arg[0]);
    // argv ends with a null pointer, as main's does, but the count passed on leaves it out: {"-l",
    // "a.d88"} gives a count of 3 and four pointers.
    argv.push_back(nullptr);
    return parseCommandLine(int(kept.size()), argv.data());
}

// A null pointer becomes the text "(null)", which the tables below use for a directory that was
// not given. Building a std::string straight from null would be undefined.
std::string text(const char* value)
{
    return value != nullptr ? value : "(null)";
}

// What the tool writes for a program disk and a data disk, from the catalogue.
std::map<std::string, Bytes> sampleFiles(const Disk& program, const Disk& data)
{
    // The expected bytes are joined from the builder's sectors and not taken from the tool, so the
    // comparison is independent of the extraction code. Both disks must hold the sectors that the
    // catalogue names: at() throws where one is lacking.
    std::map<std::string, Bytes> files;
    for (const auto* table : {&programFiles(), &dataFiles()}) {
        // The table's address tells which disk its rows belong to, so both accessors have to
        // return the same object at every call.
        const Disk& disk = table == &programFiles() ? program : data;
        for (const CatalogueFile& row : *table) {
            Bytes run;
            int track = row.track;
            int r = row.r;
            // Whole sectors are joined until the length is reached: VOICE, 1024 bytes, takes four
            // of 256. A length that is no multiple of the sector size overshoots here and is cut
            // by the resize below.
            while (int(run.size()) < row.length) {
                // R counts from 1 and the vector from 0. The sector is found by position and not
                // by its R, so the track must still hold its sectors in the order R 1, 2, 3 and so
                // on.
                const Bytes& sector = disk.tracks.at(track).sectors.at(size_t(r - 1)).data;
                run.insert(run.end(), sector.begin(), sector.end());
                // Moves track and r on together, so a file can run past the end of its first
                // track.
                fixture::stepToNextSector(track, r);
            }
            run.resize(size_t(row.length));
            files[row.name] = run;
        }
    }
    return files;
}

// A disk takes 348848 bytes: a header of 688, then 80 tracks of 16 sectors, each with 16 bytes of
// header and 256 of data (80 * 16 * 272 = 348160). The second disk's offset is therefore the first
// one's size.
const std::string kListOfSample =
    "disk 0: offset 0, 348848 bytes, media 2D, writable, name \"SAMPLE PROGRAM\": program disk\n"
    "  OP: 8192 bytes, complete\n"
    "  VOICE: 1024 bytes, complete\n"
    "  MUS100P: 1280 bytes, complete\n"
    "  MUS100F: 2048 bytes, complete\n"
    "  MUS101F: 1024 bytes, complete\n"
    "  MUS102F: 1024 bytes, complete\n"
    "  MUS103F: 256 bytes, complete\n"
    "  MUS104F: 1792 bytes, complete\n"
    "disk 1: offset 348848, 348848 bytes, media 2D, write-protected, name \"SAMPLE DATA\": data disk\n"
    "  VOICE2: 1024 bytes, complete\n"
    "  MUS201F: 1024 bytes, complete\n"
    "  MUS202F: 256 bytes, complete\n"
    "2 disks found, 2 recognised\n";

// The image that kListOfSample describes: names, order of the disks and the protected second disk
// must stay in step with that text.
Bytes sampleImage()
{
    Disk program = fixture::programDisk(1);
    program.name = "SAMPLE PROGRAM";
    Disk data = fixture::dataDisk(2);
    data.name = "SAMPLE DATA";
    Bytes image = Image{}.add(program).add(data).bytes();
    // Patched into the finished image because Disk::bytes leaves byte 26 of the header at zero.
    // The first term is the size of the program disk, thus the start of the second header; it must
    // change if the first disk's size does.
    image[348848 + 26] = 0x10;  // the data disk is write-protected
    return image;
}

}  // namespace

TEST(Options, ParseTable)
{
    // Which fields are compared depends on kind: images, directory and list for Run, problem for
    // OptionError, and kind alone for the rest. The empty strings in the other rows are fillers.
    struct Case {
        std::vector<std::string> args;
        CommandKind kind;
        std::string image;       // for Run: the images, separated by " "
        std::string directory;   // for Run: "(null)" when none
        bool list;
        std::string problem;     // for OptionError: before + option + after
    };
    // The rows pin down who wins. An option that needs a value takes the next argument even if it
    // starts with a dash, so "-o -l" names a directory "-l" and leaves list off. After "--"
    // everything is an image, and a lone "-" is one too. Help beats version in either case shown,
    // but an unknown option beats help. "-j" turns list on by itself, and an option without an
    // image is WrongCount.
    const Case cases[] = {
        {{"a.d88"}, CommandKind::Run, "a.d88", "(null)", false, ""},
        {{"-l", "a.d88"}, CommandKind::Run, "a.d88", "(null)", true, ""},
        {{"a.d88", "--list"}, CommandKind::Run, "a.d88", "(null)", true, ""},
        {{"-o", "out", "a.d88"}, CommandKind::Run, "a.d88", "out", false, ""},
        {{"a.d88", "--output-dir", "out"}, CommandKind::Run, "a.d88", "out", false, ""},
        {{"--output-dir=out dir", "a.d88"}, CommandKind::Run, "a.d88", "out dir", false, ""},
        {{"-oout", "a.d88"}, CommandKind::Run, "a.d88", "out", false, ""},
        {{"-lo", "out", "a.d88"}, CommandKind::Run, "a.d88", "out", true, ""},
        {{"-o", "-l", "a.d88"}, CommandKind::Run, "a.d88", "-l", false, ""},
        {{"--", "-l"}, CommandKind::Run, "-l", "(null)", false, ""},
        {{"-l", "--", "--help"}, CommandKind::Run, "--help", "(null)", true, ""},
        {{"-"}, CommandKind::Run, "-", "(null)", false, ""},
        {{"-h"}, CommandKind::Help, "", "", false, ""},
        {{"a.d88", "--help"}, CommandKind::Help, "", "", false, ""},
        {{"--version", "--help"}, CommandKind::Help, "", "", false, ""},
        {{"--version"}, CommandKind::Version, "", "", false, ""},
        {{}, CommandKind::WrongCount, "", "", false, ""},
        {{"a.d88", "b.d88"}, CommandKind::Run, "a.d88 b.d88", "(null)", false, ""},
        {{"a.d88", "-o", "out", "b.d88", "--", "-c.d88"}, CommandKind::Run, "a.d88 b.d88 -c.d88", "out", false, ""},
        {{"-j", "a.d88"}, CommandKind::Run, "a.d88", "(null)", true, ""},
        {{"a.d88", "--json", "-l"}, CommandKind::Run, "a.d88", "(null)", true, ""},
        {{"-j"}, CommandKind::WrongCount, "", "", false, ""},
        {{"-l"}, CommandKind::WrongCount, "", "", false, ""},
        {{"--bogus", "a.d88"}, CommandKind::OptionError, "", "", false, "unknown option '--bogus'"},
        {{"-lx", "a.d88"}, CommandKind::OptionError, "", "", false, "unknown option '-lx'"},
        {{"--out", "d", "a.d88"}, CommandKind::OptionError, "", "", false, "unknown option '--out'"},
        {{"a.d88", "-o"}, CommandKind::OptionError, "", "", false, "option '-o' needs a directory"},
        {{"a.d88", "--output-dir"}, CommandKind::OptionError, "", "", false, "option '--output-dir' needs a directory"},
        {{"--list=yes", "a.d88"}, CommandKind::OptionError, "", "", false, "option '--list=yes' takes no value"},
        {{"--help", "--bogus"}, CommandKind::OptionError, "", "", false, "unknown option '--bogus'"},
    };
    for (const Case& c : cases) {
        std::string line;
        // The brackets show where an argument starts and ends, which matters for one with a space
        // in it, such as "--output-dir=out dir".
        for (const std::string& arg : c.args)
            line += " [" + arg + "]";
        SCOPED_TRACE("arguments:" + line);
        const ParsedCommandLine parsed = parse(c.args);
        // ASSERT and not EXPECT: the fields read below depend on the kind, so a wrong kind ends
        // the whole test, later rows included. The casts make a failure print plain numbers.
        ASSERT_EQ(int(parsed.kind), int(c.kind));
        if (c.kind == CommandKind::Run) {
            // The images are joined in the order they were given, so "a.d88 -o out b.d88 --
            // -c.d88" must yield "a.d88 b.d88 -c.d88", with the option and its value gone from
            // between them.
            std::string images;
            for (int k = 0; k < parsed.settings.imageCount; ++k)
                images += (k > 0 ? " " : "") + text(parsed.settings.images[k]);
            EXPECT_EQ(images, c.image);
            EXPECT_EQ(text(parsed.settings.outputDirectory), c.directory);
            EXPECT_EQ(parsed.settings.list, c.list);
        }
        if (c.kind == CommandKind::OptionError) {
            // The message is held in three parts around the offending argument. A part left null
            // would show up as "(null)" in the joined text and fail the comparison.
            EXPECT_EQ(text(parsed.problemBefore) + text(parsed.option) + text(parsed.problemAfter), c.problem);
        }
    }
}

TEST(Options, HelpVersionAndOptionErrorsTouchNothing)
{
    // One directory serves all rows, since none of them may leave anything in it; the check at the
    // end of the loop would blame the first row that does.
    ScratchDir dir;
    const std::string tool = toolPath();
    const std::string version = std::string("d88extract ") + D88_VERSION + "\n" +
                                "MIT License. Copyright (c) 2026 the d88extract authors.\n";
    // Expected after every option error. The error rows start the tool as "d88x", and that name
    // must come back in the message and in both lines of the hint, while the help text is expected
    // to say "d88extract" though it is run by its path.
    const std::string hint = "Usage: d88x [d88file]\nTry 'd88x --help' for more information.\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;  // "HELP": the help text, checked by its parts
        std::string err;
    };
    const Case cases[] = {
        {{tool, "--help"}, 0, "HELP", ""},
        {{tool, "-h", "image.d88"}, 0, "HELP", ""},
        {{tool, "--version"}, 0, version, ""},
        {{"d88x", "--bogus", "image.d88"}, 1, "", "d88x: unknown option '--bogus'\n" + hint},
        {{"d88x", "image.d88", "-o"}, 1, "", "d88x: option '-o' needs a directory\n" + hint},
        {{"d88x", "--encoding=latin1", "image.d88"}, 1, "",
         "d88x: unknown encoding 'latin1': use auto, shift_jis or utf-8\n" + hint},
        {{"d88x", "image.d88", "--encoding"}, 1, "",
         "d88x: option '--encoding' needs an encoding: auto, shift_jis or utf-8\n" + hint},
        {{"d88x", "--color=sometimes", "image.d88"}, 1, "",
         "d88x: unknown colour choice 'sometimes': use auto, always or never\n" + hint},
    };
    for (const Case& c : cases) {
        // Every row therefore needs at least two arguments: the program and one option.
        SCOPED_TRACE(c.args[1]);
        const ToolRun run = runTool(c.args, dir);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, textLines(c.err));
        if (c.out == "HELP") {
            // rfind with position 0 can match at the very start alone, so this tests that the help
            // begins with the usage line, without searching the rest.
            EXPECT_EQ(run.out.rfind(textLines("Usage: d88extract [OPTION]... IMAGE...\n"), 0), 0u) << run.out;
            for (const char* part : {"-o, --output-dir DIR", "-l, --list", "-j, --json", "-m, --map", "--color=WHEN", "--encoding=ENC", "-h, --help",
                                     "--version", "OP VOICE MUS100P", "VOICE2 MUS201F MUS202F", "Exit status:",
                                     "see 'man d88extract' (on Windows: README.txt)"})
                EXPECT_NE(run.out.find(part), std::string::npos) << part;
            // One screen: at most 40 lines of at most 80 columns (bytes: the help is ASCII).
            int lines = 0;
            // Walks the text line by line, counting in the loop header. A last line without a
            // newline is taken to end at the end of the text and still counts, so "a\nb" is two
            // lines.
            for (size_t at = 0; at < run.out.size(); ++lines) {
                size_t end = run.out.find('\n', at);
                if (end == std::string::npos)
                    end = run.out.size();
                // A carriage return before the newline is not a column: "ab\r\n" has width 2. The
                // test end > at keeps an empty line from looking at the byte before it.
                const size_t width = end - at - (end > at && run.out[end - 1] == '\r' ? 1 : 0);
                EXPECT_LE(width, 80u) << run.out.substr(at, end - at);
                at = end + 1;
            }
            EXPECT_LE(lines, 40) << run.out;
        } else {
            EXPECT_EQ(run.out, textLines(c.out));
        }
        // Checked for every row, so help, version and errors alike must leave the working
        // directory empty, even where an image was named.
        EXPECT_TRUE(dir.entries().empty());
    }
}

TEST(OutputDirectory, FilesLandThereAsInAPlainRun)
{
    // Different tags give the two disks different sector bytes, so a file cut from the wrong disk
    // cannot pass for the right one.
    const Disk program = fixture::programDisk(1);
    const Disk data = fixture::dataDisk(2);
    const std::map<std::string, Bytes> expected = sampleFiles(program, data);
    const Bytes image = Image{}.add(program).add(data).bytes();
    const std::string recognised = "\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";
    // The messages must come in this order: the program disk and its files in catalogue order,
    // then the data disk and its files. Naming an output directory must not change them.
    std::string out = "Program Disk " + recognised;
    for (const CatalogueFile& row : programFiles())
        out += std::string("cutting ... ") + row.name + "\n";
    out += "Data Disk " + recognised;
    for (const CatalogueFile& row : dataFiles())
        out += std::string("cutting ... ") + row.name + "\n";

    struct Case {
        const char* name;
        std::vector<std::string> options;  // before the image
        std::string directory;              // relative to the working directory
        bool existsBefore;
    };
    // The second row has no options before the image, which makes the loop put "--output-dir" and
    // the directory after it. In the third, the option ends in a slash while the directory that is
    // checked does not.
    const Case cases[] = {
        {"missing: created", {"-o", "out"}, "out", false},
        {"nested, after the image", {}, "a/b c/d", false},
        {"existing, with a trailing slash", {"--output-dir=ready/"}, "ready", true},
        // A letter of the name on Linux, where the files go inside the directory so named; two
        // folders on Windows.
        {"a backslash in its name and at its end", {"-o", "back\\slash\\"}, "back\\slash\\", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each row, so that files of an earlier row cannot stand in for
        // those a later one failed to write.
        ScratchDir dir;
        fixture::writeFile(dir.aside("image.d88"), image);
        if (c.existsBefore)
            fs::create_directory(dir.file(c.directory));
        std::vector<std::string> args = {toolPath()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir.aside("image.d88"));
        if (c.options.empty()) {
            args.push_back("--output-dir");
            args.push_back(c.directory);
        }
        const ToolRun run = runTool(args, dir);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, textLines(out));
        EXPECT_EQ(run.err, "");
        // The maps are compared whole, so a file that is lacking, extra or different fails the
        // row. EXPECT_TRUE keeps a failure from printing thousands of bytes.
        EXPECT_TRUE(filesIn(dir.file(c.directory)) == expected);
    }
}

TEST(OutputDirectory, OneThatCannotBeUsedIsReportedAndNothingIsWritten)
{
    ScratchDir dir;
    fixture::writeFile(dir.aside("image.d88"), Image{}.add(fixture::programDisk(1)).bytes());
    // An ordinary file under the name that the first two rows use, once as the output directory
    // itself and once as its parent.
    fixture::writeFile(dir.file("a-file"), Bytes{1, 2, 3});
    struct Case {
        const char* name;
        std::string directory;
        std::string reason;
        bool needsPermissions;
    };
    const Case cases[] = {
        {"a file in the way", "a-file", "Not a directory", false},
        {"a file as a parent", "a-file/out", "Not a directory", false},
        {"a parent the user may not write", "locked/out", "Permission denied", true},
    };
    fs::create_directory(dir.file("locked"));
    // Read and search rights without write: "locked" can be entered and listed, but nothing can be
    // created in it.
    fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Where write permission is not enforced, as for root on Linux, "locked/out" could be
        // created and the row would fail for no fault of the tool.
        if (c.needsPermissions && !directoryPermissionsApply())
            continue;
        const ToolRun run = runTool({toolPath(), "-o", c.directory, dir.aside("image.d88")}, dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, textLines(c.directory + ": cannot use as output directory: " + c.reason + "\n"));
        // The image lies aside and so is not among the entries. The two names are those set up
        // above; a third would be something the tool left behind on its way to the error.
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a-file", "locked"}));
        EXPECT_TRUE(fs::is_empty(dir.file("locked")));
    }
    // Gives the owner full rights again before dir goes out of scope. The EXPECT checks above do
    // not leave the function, so this is reached even after one has failed.
    fs::permissions(dir.file("locked"), fs::perms::owner_all);
}

TEST(List, SaysWhatEachDiskIsAndWritesNothing)
{
    Disk damagedProgram = fixture::programDisk(1);
    damagedProgram.name = "DAMAGED";
    // Track 43 is cylinder 21, head 1 (43 = 2 * 21 + 1), hence "C21 H1 R3" in the listing. The
    // image shrinks by 272 bytes here, as the sector's header goes too, and by 156 in the next
    // line: 348848 - 272 - 156 = 348420.
    damagedProgram.track(43).remove(3);              // OP: 256 bytes missing
    damagedProgram.track(1).sector(2).truncateTo(100);  // VOICE: 156 bytes missing
    // Two cylinders are four tracks: 688 + 4 * 16 * 272 = 18096 bytes, the size expected below.
    Disk oddName = Disk::standard2D(3, 2);
    // Tells two backslash bytes apart. The one after B stands alone and is escaped; the 0x5C after
    // 0x83 is the second half of a Shift_JIS character and must come out as it is. The control
    // byte and the stray 0xFF are written as \x01 and \xFF.
    oddName.name = std::string("A\"B\\\x01\x83\x5C\xFF", 8);
    oddName.media = 0x30;
    // One real image among them, when the real images are there (the case is left out otherwise).
    const std::string realImages = realImagesDir();
    const Bytes published = realImages.empty() ? Bytes() : fixture::readFile(realImages + "/sosweb_SOS_TEST.d88");
    // Outlives the table, which keeps a pointer to its characters. The loop compares by content,
    // because one side of that comparison is a std::string.
    const std::string kPublishedCase = "an unrecognised published image";
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Longer than the 688 bytes of a header, so the file is read as a disk and not turned away as
    // too short. The filler explains the listing: a size of 0x5A5A5A5A is 1515870810, and the name
    // is the eight bytes of the signature and eight times Z.
    png.resize(800, 0x5A);

    struct Case {
        const char* name;
        Bytes image;
        int status;
        std::string out;
    };
    // The status is 1 where a recognised disk lacks bytes; disks that are not recognised, or no
    // disk at all, still give 0.
    const Case cases[] = {
        {"the sample image", sampleImage(), 0, kListOfSample},
        {"a damaged program disk", Image{}.add(damagedProgram).bytes(), 1,
         "disk 0: offset 0, 348420 bytes, media 2D, writable, name \"DAMAGED\": program disk\n"
         "  OP: 8192 bytes, 256 bytes could not be read (C21 H1 R3 missing)\n"
         "  VOICE: 1024 bytes, 156 bytes could not be read (C0 H1 R2 short)\n"
         "  MUS100P: 1280 bytes, complete\n  MUS100F: 2048 bytes, complete\n  MUS101F: 1024 bytes, complete\n"
         "  MUS102F: 1024 bytes, complete\n  MUS103F: 256 bytes, complete\n  MUS104F: 1792 bytes, complete\n"
         "1 disk found, 1 recognised\n"},
        {kPublishedCase.c_str(), published, 0,
         "disk 0: offset 0, 348848 bytes, media 2D, writable, name \"\": neither\n1 disk found, 0 recognised\n"},
        {"a name with quotes, a control byte and Shift_JIS", oddName.bytes(), 0,
         "disk 0: offset 0, 18096 bytes, media 0x30, writable, name \"A\\\"B\\\\\\x01\x83\x5C\\xFF\": neither\n"
         "1 disk found, 0 recognised\n"},
        {"an empty file", {}, 0, "no disk found: the file is shorter than a 688-byte disk header\n0 disks found, 0 recognised\n"},
        // 0x89 'P' is a Shift_JIS character: it passes as it is.
        {"not a disk image", png, 0,
         "disk 0: offset 0, 1515870810 bytes, media 0x5A, write-protect 0x5A, name \"\x89PNG\\x0D\\x0A\\x1A\\x0AZZZZZZZZ\": "
         "neither\n1 disk found, 0 recognised\n"},
    };
    for (const Case& c : cases) {
        if (realImages.empty() && c.name == kPublishedCase)
            continue;
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        fixture::writeFile(dir.aside("image.d88"), c.image);
        // The option is tried before and after the image, in its long and its short form. The
        // second run also names an output directory, which a listing must not create.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{toolPath(), "--list", dir.aside("image.d88")},
              std::vector<std::string>{toolPath(), dir.aside("image.d88"), "-l", "-o", "never-made"}}) {
            const ToolRun run = runTool(args, dir);
            EXPECT_EQ(run.status, c.status);
            EXPECT_EQ(run.out, textLines(c.out));
            EXPECT_EQ(run.err, "");
            EXPECT_TRUE(dir.entries().empty());
        }
    }
}

TEST(List, MissingBytesMatchWhatExtractionReports)
{
    Disk program = fixture::programDisk(1);
    // Takes away whole files, while the next line leaves one partly readable, so both kinds of
    // loss are compared.
    program.tracks.erase(2);                        // MUS100P and MUS100F: wholly missing
    program.track(3).sector(5).truncateTo(10);      // MUS104F: short from R 5 on
    ScratchDir dir;
    fixture::writeFile(dir.aside("image.d88"), Image{}.add(program).bytes());
    const ToolRun list = runTool({toolPath(), "-l", dir.aside("image.d88")}, dir);
    const ToolRun extract = runToolOn(dir.aside("image.d88"), dir);
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(extract.status, 1);
    // "NAME: N of M bytes could not be read (SECTORS); written as zeros" against "  NAME: M bytes, N bytes
    // could not be read (SECTORS)".
    std::string fromExtraction;
    size_t at = 0;
    const std::string err = extract.err;
    while (at < err.size()) {
        const size_t end = err.find('\n', at);
        const std::string line = err.substr(at, end - at);
        char name[16] = {};
        long missing = 0;
        long length = 0;
        // open is the blank before the list of sectors and close its closing bracket, so the piece
        // copied below has both brackets. "VOICE: 156 of 1024 bytes could not be read (C0 H1 R2
        // short); written as zeros" becomes "  VOICE: 1024 bytes, 156 bytes could not be read (C0
        // H1 R2 short)".
        const size_t open = line.find(" (");
        const size_t close = line.rfind("); written as zeros");
        // Lines of any other form fail one of the three tests and are passed over. The limit of 15
        // characters leaves room in name for the terminating zero.
        if (std::sscanf(line.c_str(), "%15[^:]: %ld of %ld", name, &missing, &length) == 3 && open != std::string::npos &&
            close != std::string::npos)
            fromExtraction += "  " + std::string(name) + ": " + std::to_string(length) + " bytes, " +
                              std::to_string(missing) + " bytes could not be read" +
                              line.substr(open, close + 1 - open) + "\n";
        at = end + 1;
    }
    std::string fromList;
    at = 0;
    const std::string out = list.out;
    while (at < out.size()) {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        // Complete files, the disk's own line and the totals are left out, since the extraction's
        // error lines have no counterpart for them.
        if (line.find("could not be read") != std::string::npos)
            fromList += (line.back() == '\r' ? line.substr(0, line.size() - 1) : line) + "\n";
        at = end + 1;
    }
    EXPECT_EQ(fromList, fromExtraction);
    // Without the count, two empty texts would be equal and the test would pass with nothing
    // compared. Three files are damaged: MUS100P, MUS100F and MUS104F.
    EXPECT_EQ(std::count(fromList.begin(), fromList.end(), '\n'), 3);
}

// The listing must not print totals for an image it could not read: standard output stays empty
// and the reason goes to the error stream.
TEST(List, ImageThatCannotBeOpened)
{
    ScratchDir dir;
    const ToolRun run = runTool({toolPath(), "-l", dir.aside("missing.d88")}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, textLines(dir.aside("missing.d88") + ": cannot open: No such file or directory\n"));
}
