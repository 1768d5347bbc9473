// The tool's own words in Japanese or English: every message in both tables with the same
// conversions, the language as the environment decides it, and runs in each beside the fixed lines,
// which no language changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "platform/platform.h"
#include "report/messages.h"
#include "report/report.h"
#include "tests/d88_builder.h"
#include "tests/process.h"
#include "text/shift_jis.h"

using fixture::Image;

namespace {

// The printf conversions of a format, in order ("%s %ld %lld %02X"), "%%" left out.
std::string conversions(const char* format)
{
    std::string found;
    for (const char* at = format; *at != '\0'; ++at) {
        if (*at != '%')
            continue;
        if (at[1] == '%') {
            ++at;
            continue;
        }
        const char* end = at + 1;
        while (*end != '\0' && std::string("diouxXcsp").find(*end) == std::string::npos)
            ++end;
        found.append(at, end + (*end != '\0' ? 1 : 0));
        found += ' ';
        at = *end != '\0' ? end : end - 1;
    }
    return found;
}

// Shift_JIS text (what the tool writes into a pipe) as UTF-8, each byte that is no character as
// "\xNN".
std::string shiftJisAsUtf8(const std::string& text)
{
    std::string out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t at = 0; at < text.size();) {
        const sjis::Character c = sjis::decode(bytes + at, text.size() - at);
        if (c.code == sjis::kNoCharacter || c.length == 0) {
            out += "\\x??";
            ++at;
            continue;
        }
        uint8_t utf8[4];
        out.append(reinterpret_cast<const char*>(utf8), sjis::toUtf8(c.code, utf8));
        at += c.length;
    }
    return out;
}

// The environment's language settings, set for this process and put back to the suite's English.
class LanguageSettings {
public:
    LanguageSettings() = default;
    LanguageSettings(const LanguageSettings&) = delete;
    LanguageSettings& operator=(const LanguageSettings&) = delete;
    ~LanguageSettings()
    {
        set({"", "", "", ""});
        set("LANGUAGE", "en");
    }
    static void set(const char* name, const char* value)
    {
#ifdef _WIN32
        _putenv_s(name, value);
#else
        if (*value == '\0') {
            unsetenv(name);
        } else {
            setenv(name, value, 1);
        }
#endif
    }
    void set(const std::vector<const char*>& values)
    {
        const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
        for (size_t k = 0; k < 4; ++k)
            set(names[k], values[k]);
    }
};

}  // namespace

TEST(Messages, EveryMessageHasItsJapaneseWithTheSameConversions)
{
    for (size_t k = 0; k < kMessageCount; ++k) {
        const Message message = Message(k);
        const char* english = tableWords(message, Language::English);
        const char* japanese = tableWords(message, Language::Japanese);
        ASSERT_NE(english, nullptr) << "message " << k;
        EXPECT_NE(japanese, nullptr) << "message " << k << " has no Japanese: \"" << english << "\"";
        if (japanese == nullptr)
            continue;
        // The same arguments in the same order: a format that differs would read the wrong ones.
        EXPECT_EQ(conversions(japanese), conversions(english)) << english;
        // Whole characters: the build made it Shift_JIS from UTF-8.
        EXPECT_EQ(shiftJisAsUtf8(japanese).find("\\x??"), std::string::npos) << english;
    }
    EXPECT_EQ(conversions("%s: %ld of %lld, 0x%02X, 100%%"), "%s %ld %lld %02X ");
}

// The reasons the archive reader gives in the tool's own words are said in the run's language; the
// JSON listing and anything else keep them as they are.
TEST(Messages, TheArchiveReadersOwnReasonsInJapanese)
{
    struct Row {
        const char* reason;
        const char* japanese;  // UTF-8
    };
    const Row rows[] = {
        {"a symbolic link", "シンボリックリンクです"},
        {"damaged archive", "アーカイブが壊れています"},
        {kNeedsMoreMemory, "256 MiB のイメージに許されるより多くのメモリが要ります"},
        {"Damaged tar archive: 4096 bytes passed over", "Damaged tar archive: 4096 バイトを飛ばしました"},
        {"Truncated input file (needed 1024 bytes, only 0 available)",
         "Truncated input file (needed 1024 bytes, only 0 available)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        EXPECT_EQ(shiftJisAsUtf8(ownReason(row.reason, Language::Japanese)), row.japanese);
        EXPECT_STREQ(ownReason(row.reason, Language::English), row.reason);
    }
}

TEST(Language, TheFirstSettingThatIsSetDecides)
{
    LanguageSettings settings;
    struct Row {
        const char* name;
        std::vector<const char*> values;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG ("": not set)
        bool japanese;
    };
    const Row rows[] = {
        {"LANG alone", {"", "", "", "ja_JP.UTF-8"}, true},
        {"LANG in EUC-JP", {"", "", "", "ja_JP.eucJP"}, true},
        {"LANGUAGE before the locale", {"en", "", "", "ja_JP.UTF-8"}, false},
        {"LANGUAGE's list, Japanese first", {"ja:en", "en_US.UTF-8", "", ""}, true},
        {"LC_ALL before LANG", {"", "en_US.UTF-8", "", "ja_JP.UTF-8"}, false},
        {"LC_MESSAGES before LANG", {"", "", "ja_JP.UTF-8", "en_GB.UTF-8"}, true},
        {"an empty LANGUAGE is not set", {"", "ja", "", ""}, true},
        {"the C locale is English whatever LANGUAGE says", {"ja", "C", "", ""}, false},
        {"POSIX too", {"ja", "", "", "POSIX"}, false},
        {"C.UTF-8 is a character set, not a language", {"ja", "", "", "C.UTF-8"}, true},
        {"English otherwise", {"", "", "", "de_DE.UTF-8"}, false},
        {"a language that only starts with j", {"jv", "", "", ""}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        settings.set(row.values);
        EXPECT_EQ(platform::readsJapanese(), row.japanese);
    }
#ifndef _WIN32
    settings.set({"", "", "", ""});
    EXPECT_FALSE(platform::readsJapanese()) << "nothing set: English (Windows asks the interface language)";
#endif
}

// A dump that lacks C21 H0 R6, and holds a marked VOICE sector, run in each language: standard
// output keeps its fixed lines byte for byte; the tool's own words follow the language, in the
// stream's encoding.
TEST(Language, JapaneseOrEnglishBesideTheFixedLines)
{
    if (!launchHasPosixOptions())
        GTEST_SKIP() << "the environment of a run is set on POSIX systems; Windows is checked by .ci/windows-console";
    fixture::Disk program = fixture::programDisk(1);
    program.track(42).remove(6);
    program.track(1).sector(2).setStatus(0xB0);
    ScratchDir dir;
    fixture::writeFile(dir.file("dump.d88"), Image{}.add(program).add(fixture::dataDisk(2)).bytes());

    const ToolRun english = runOnTerminal(dir, {"dump.d88"}, false, false, {});
    ASSERT_EQ(english.status, 1);
    EXPECT_EQ(english.err,
              "OP: 256 of 8192 bytes could not be read (C21 H0 R6 missing); written as zeros\n"
              "VOICE: 1 sector marked in the image: C0 H1 R2 (data CRC error); written as stored\n");
    const std::string japaneseErr =
        "OP: 256 バイト (全 8192 バイト中) を読み取れません (C21 H0 R6 が欠落)。0 で埋めて書き出しました\n"
        "VOICE: 1 セクタがイメージでマーク付きです: C0 H1 R2 (データの CRC エラー)。記録どおり書き出しました\n";
    const std::vector<std::string> unset = {"LANGUAGE", "LC_ALL", "LC_MESSAGES"};
    struct Row {
        const char* name;
        std::string setting;
        bool japanese;
    };
    const Row rows[] = {
        {"LANG=ja_JP.UTF-8", "LANG=ja_JP.UTF-8", true},
        {"LANGUAGE=ja", "LANGUAGE=ja", true},
        {"LANG=C", "LANG=C", false},
        {"LANGUAGE=en over LANG=ja_JP.UTF-8", "LANGUAGE=en", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> environment = unset;
        environment.push_back("LANG=ja_JP.UTF-8");
        environment.push_back(row.setting);
        const ToolRun run = runOnTerminal(dir, {"dump.d88"}, false, false, environment);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, english.out);  // the recognition lines and "cutting ..." as ever
        if (row.japanese) {
            EXPECT_EQ(shiftJisAsUtf8(run.err), japaneseErr);  // Shift_JIS into a pipe, as the fixed lines
        } else {
            EXPECT_EQ(run.err, english.err);
        }
    }

    // The JSON listing is for programs: the same in every language.
    const ToolRun json = runOnTerminal(dir, {"--json", "--map", "dump.d88", "missing.d88"}, false, false, {});
    const ToolRun jsonJapanese =
        runOnTerminal(dir, {"--json", "--map", "dump.d88", "missing.d88"}, false, false, {"LANGUAGE=ja"});
    EXPECT_EQ(jsonJapanese.out, json.out);
    EXPECT_NE(json.out.find("\"what\": \"data CRC error\""), std::string::npos) << json.out;

    // On a UTF-8 terminal the Japanese words are UTF-8, and the verdict closes the run.
    const ToolRun screen = runOnTerminal(dir, {"dump.d88"}, true, true,
                                         {"LANGUAGE=ja", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(screen.err, japaneseErr +
                              "d88extract: 11 個のファイルを書き出しました。完全なものは 10 個です。OP は C21 H0 R6 "
                              "が欠けています (0 で埋めました)。1 個のファイルにマーク付きのセクタがあります (記録どおり書き出しました)\n");
    EXPECT_EQ(screen.out.find("Program Disk を認識しました.\ncutting ... OP\n"), 0u) << screen.out;

    // The usage line stays as it is; the hint after it on a terminal, and an option error, are
    // Japanese.
    const ToolRun usage = runOnTerminal(dir, {}, true, true, {"LANGUAGE=ja", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(usage.err, "Usage: " + toolPath() + " [d88file]\n詳しくは '" + toolPath() + " --help' を実行してください。\n");
    const ToolRun option = runOnTerminal(dir, {"--color=sometimes", "dump.d88"}, false, false, {"LANGUAGE=ja"});
    EXPECT_EQ(option.status, 1);
    EXPECT_EQ(shiftJisAsUtf8(option.err).find(toolPath() + ": 不明な色の指定 'sometimes': auto、always、never のどれかを指定してください\n"
                                              "Usage: " + toolPath() + " [d88file]\n"),
              0u)
        << shiftJisAsUtf8(option.err);
}

// Japanese --help keeps to one screen: 40 lines of 80 columns at most. Into a pipe it is Shift_JIS,
// whose bytes are the columns a terminal gives it (a full-width character two, ASCII one).
TEST(Language, JapaneseHelpKeepsToOneScreen)
{
    if (!launchHasPosixOptions())
        GTEST_SKIP() << "the environment of a run is set on POSIX systems";
    ScratchDir dir;
    const ToolRun run = runOnTerminal(dir, {"--help"}, false, false, {"LANGUAGE=ja"});
    EXPECT_EQ(run.status, 0);
    const std::string help = shiftJisAsUtf8(run.out);
    EXPECT_EQ(help.rfind("使い方: d88extract [オプション]... イメージ...\n", 0), 0u) << help;
    for (const char* part : {"-o, --output-dir DIR", "--color=WHEN", "--map", "OP VOICE MUS100P", "終了ステータス",
                             "README.ja.txt"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
    int lines = 0;
    for (size_t at = 0; at < run.out.size(); ++lines) {
        size_t end = run.out.find('\n', at);
        if (end == std::string::npos)
            end = run.out.size();
        EXPECT_LE(end - at, 80u) << shiftJisAsUtf8(run.out.substr(at, end - at));
        at = end + 1;
    }
    EXPECT_LE(lines, 40);
}
