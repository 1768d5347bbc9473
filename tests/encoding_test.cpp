// Messages in the characters of the screen they reach: the tool's Japanese words, a disk's name and
// a path, on a terminal in the locale's character set, in the tool's Shift_JIS bytes wherever the
// output is not a screen, and as --encoding says. The decoder's table is checked against the
// system's own converter.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/d88_builder.h"
#include "tests/process.h"
#include "tests/tool_invariants.h"
#include "text/shift_jis.h"
#include "report/messages.h"

using fixture::Bytes;
using fixture::Disk;
using fixture::Image;

namespace {

// The lines of a run over the program disk and the data disk, the recognition lines given.
std::string sampleLines(const std::string& program, const std::string& data)
{
    std::string out = program;
    for (const CatalogueFile& file : programFiles())
        out += std::string("cutting ... ") + file.name + "\n";
    out += data;
    for (const CatalogueFile& file : dataFiles())
        out += std::string("cutting ... ") + file.name + "\n";
    return out;
}

// The tool's words in the three encodings a stream may have.
struct Words {
    std::string program, data, openFailed;
};
const Words kShiftJis = {kProgramDiskMessage, kDataDiskMessage, kOpenFailedMessage};
const Words kUtf8 = {"Program Disk を認識しました.\n", "Data Disk を認識しました.\n", "ファイルをオープンできません.\n"};

Words eucJp()
{
    return {systemEucJp(kShiftJis.program).value_or(""), systemEucJp(kShiftJis.data).value_or(""),
            systemEucJp(kShiftJis.openFailed).value_or("")};
}

// A disk name of Shift_JIS "データ" (data), a control byte, and two bytes that code page 932 leaves
// undefined.
const char kDiskName[] = "\x83\x66\x81\x5B\x83\x5E\x01\x85\x40";

void writeImages(const ScratchDir& dir)
{
    Disk program = fixture::programDisk(1);
    program.name = kDiskName;
    const Bytes image = Image{}.add(program).add(fixture::dataDisk(2)).bytes();
    fixture::writeFile(dir.file("sample.d88"), image);
    fixture::writeFile(dir.file("ゲーム.d88"), image);  // "game"
}

}  // namespace

TEST(Encoding, EachStreamInTheCharactersOfWhatItReaches)
{
    if (!launchHasPosixOptions())
        GTEST_SKIP() << "no pseudo-terminals here: the Windows console is checked by .ci/windows-console";
    ScratchDir dir;
    writeImages(dir);
    const std::vector<std::string> utf8Locale = {"LC_ALL=C.UTF-8"};
    const auto extraction = [](const Words& words) {
        return "sample.d88:\n" + sampleLines(words.program, words.data) + "missing.d88:\n";
    };
    struct Row {
        const char* name;
        std::vector<std::string> environment;
        bool outTerminal, errTerminal;
        std::vector<std::string> args;
        std::string out, err;
    };
    // Each extraction ends with its verdict, in ASCII; a listing on a terminal with what it found.
    const std::string verdict = "d88extract: 11 files written, all complete; 1 image could not be read\n";
    std::vector<Row> rows = {
        {"UTF-8 terminal", utf8Locale, true, true, {"sample.d88", "missing.d88"}, extraction(kUtf8), kUtf8.openFailed + verdict},
        {"a Japanese path as itself", utf8Locale, true, true, {"ゲーム.d88", "ない.d88"},
         "ゲーム.d88:\n" + sampleLines(kUtf8.program, kUtf8.data) + "ない.d88:\n", kUtf8.openFailed + verdict},
        {"standard output piped, standard error a terminal", utf8Locale, false, true, {"sample.d88", "missing.d88"},
         extraction(kShiftJis), kUtf8.openFailed + verdict},
        {"standard output a terminal, standard error piped", utf8Locale, true, false, {"sample.d88", "missing.d88"},
         extraction(kUtf8), kShiftJis.openFailed + verdict},
        {"C locale: UTF-8", {"LC_ALL=C"}, true, true, {"sample.d88", "missing.d88"}, extraction(kUtf8), kUtf8.openFailed + verdict},
        {"no locale at all: UTF-8", {"LC_ALL", "LC_CTYPE", "LANG"}, true, true, {"sample.d88", "missing.d88"},
         extraction(kUtf8), kUtf8.openFailed + verdict},
        {"--encoding=utf-8 through pipes", {}, false, false, {"--encoding=utf-8", "sample.d88", "missing.d88"},
         extraction(kUtf8), kUtf8.openFailed + verdict},
        {"--encoding=shift_jis on terminals", utf8Locale, true, true, {"--encoding=shift_jis", "sample.d88", "missing.d88"},
         extraction(kShiftJis), kShiftJis.openFailed + verdict},
        {"--list: a Japanese path, open failure", utf8Locale, true, true, {"--list", "ない.d88"}, "",
         "ない.d88: cannot open: No such file or directory\nd88extract: 1 image listed, 0 disks recognised; no disk of the game "
         "found\n"},
    };
    const std::string locales = buildLocale(dir.aside("locales"), "ja_JP.EUC-JP");
    if (locales.empty()) {
        std::cout << "[ SKIPPED  ] the EUC-JP row: localedef cannot build ja_JP.EUC-JP here (install locales)\n";
    } else {
        // The language unpinned: the tool's own words are Japanese too, in EUC-JP as the fixed lines.
        const std::string japaneseVerdict =
            systemEucJpFromUtf8("d88extract: 11 個のファイルを書き出しました。すべて完全です。1 個のイメージを読み込めませんでした\n")
                .value_or("");
        rows.push_back({"EUC-JP terminal", {"LOCPATH=" + locales, "LC_ALL=ja_JP.EUC-JP", "LANGUAGE"}, true, true,
                        {"sample.d88", "missing.d88"}, extraction(eucJp()), eucJp().openFailed + japaneseVerdict});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ToolRun run = runOnTerminal(dir, row.args, row.outTerminal, row.errTerminal, row.environment);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, row.out);
        EXPECT_EQ(run.err, row.err);
    }
}

TEST(Encoding, DiskNamesReadOnAScreenWithNothingHidden)
{
    if (!launchHasPosixOptions())
        GTEST_SKIP() << "no pseudo-terminals here: the Windows console is checked by .ci/windows-console";
    ScratchDir dir;
    writeImages(dir);
    struct Row {
        const char* name;
        std::vector<std::string> args;
        bool terminal;
        std::string shown;
    };
    const Row rows[] = {
        {"UTF-8 terminal", {"--list", "sample.d88"}, true, "name \"データ\\x01\\x85\\x40\": program disk\n"},
        {"a pipe: the bytes as before", {"--list", "sample.d88"}, false,
         "name \"\x83\x66\x81\x5B\x83\x5E\\x01\x85\x40\": program disk\n"},
        {"--encoding=utf-8 through a pipe", {"--encoding=utf-8", "--list", "sample.d88"}, false,
         "name \"データ\\x01\\x85\\x40\": program disk\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ToolRun run = runOnTerminal(dir, row.args, row.terminal, row.terminal, {"LC_ALL=C.UTF-8"});
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find(row.shown), std::string::npos) << run.out;
    }
}

// Every two-byte code against the system's own converter (the C library's iconv, or Windows's
// code page 932): the same character, or none where the system has none or only a private-use one.
TEST(Encoding, DecoderAgreesWithTheSystemsConverter)
{
    int characters = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const uint8_t bytes[2] = {uint8_t(lead), uint8_t(trail)};
            const sjis::Character decoded = sjis::decode(bytes, 2);
            const uint32_t system = systemCp932Character(std::string(bytes, bytes + 2));
            const bool privateUse = system >= 0xE000 && system <= 0xF8FF;
            const uint32_t expected = system == 0 || privateUse ? sjis::kNoCharacter : system;
            if (decoded.length == 2) {
                EXPECT_EQ(decoded.code, expected) << std::hex << lead << ' ' << trail;
            } else {
                // Not a lead and a trail: the system has no two-byte character there either.
                EXPECT_EQ(decoded.code, (lead >= 0xA1 && lead <= 0xDF) ? 0xFF61 + (lead - 0xA1) : sjis::kNoCharacter);
                EXPECT_TRUE(system == 0 || system == decoded.code) << std::hex << lead << ' ' << trail;
            }
            characters += decoded.code != sjis::kNoCharacter && decoded.length == 2 ? 1 : 0;
            // EUC-JP by arithmetic: what the C library's Shift_JIS converter gives, where it has one.
            const std::optional<std::string> euc = systemEucJp(std::string(bytes, bytes + 2));
            if (euc && decoded.length == 2 && decoded.code != sjis::kNoCharacter) {
                uint8_t out[2];
                const size_t length = sjis::toEucJp(bytes, 2, out);
                if (length > 0) {
                    EXPECT_EQ(std::string(out, out + length), *euc) << std::hex << lead << ' ' << trail;
                }
            }
        }
    }
    EXPECT_EQ(characters, 7724);  // code page 932's two-byte characters, its private-use area aside
}
