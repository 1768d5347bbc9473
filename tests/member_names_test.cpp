// Members' names as each format stores them, read back through the archive reader in-process: a
// table of names (0 to 3 ASCII bytes, then 1 to 64 of one character of each UTF-8 length, with an
// extension and without), one archive for each way a format stores them, each name coming out as
// the UTF-8 of what was stored, on every system alike. libarchive turns some names into wide
// characters and back (every LHA name) in our character set: the names' lengths meet its buffers at
// every offset, which the sanitizer build checks, and on Windows a name of characters (UTF-16, a
// stated code page) is never taken for stored bytes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "tests/archive_builder.h"
#include "tests/process.h"

using fixture::Bytes;
using fixture::LzhMember;
using fixture::RarMember;
using fixture::ZipMember;

namespace {

// A character of the names: UTF-8, and Shift_JIS where code page 932 holds it.
struct Character {
    const char* utf8;
    const char* shiftJis;  // nullptr: none
};
const Character kCharacters[] = {
    {"x", "x"},
    {"Ω", "\x83\xB6"},  // 2 bytes in UTF-8: Greek,
    {"Ж", "\x84\x47"},  // Cyrillic,
    {"×", "\x81\x7E"},  // and Latin-1 (U+00D7)
    {"ア", "\x83\x41"},  // 3 bytes: kana
    {"漢", "\x8A\xBF"},  // and kanji
    {"𠮷", nullptr},     // 4 bytes (U+20BB7), two units in UTF-16
};

struct Name {
    std::string utf8;
    std::string shiftJis;  // empty when code page 932 cannot hold it
};

std::vector<Name> tableOfNames()
{
    std::vector<Name> names;
    for (const char* prefix : {"", "a", "ab", "abc"})
        for (const Character& character : kCharacters)
            for (int count = 1; count <= 64; ++count)
                for (const char* extension : {"", ".d88"}) {
                    Name name{prefix, prefix};
                    for (int k = 0; k < count; ++k) {
                        name.utf8 += character.utf8;
                        name.shiftJis += character.shiftJis != nullptr ? character.shiftJis : "";
                    }
                    name.utf8 += extension;
                    name.shiftJis = character.shiftJis != nullptr ? name.shiftJis + extension : "";
                    names.push_back(name);
                }
    return names;
}

// The members' names in order as the reader gives them, each passed over unread (as members not
// asked for are); a step that is no such member fails the test.
std::vector<std::string> namesRead(const std::string& path, ArchiveFormat format)
{
    static const char kNoMember[] = "/";
    std::vector<std::string> names;
    auto buffers = std::make_unique<ArchiveReader::Buffers>();
    ArchiveReader reader(*buffers);
    if (!reader.open(path.c_str(), format)) {
        ADD_FAILURE() << "cannot open: " << reader.reason();
        return names;
    }
    for (;;) {
        const ArchiveReader::Step step = reader.next(kNoMember);
        if (step == ArchiveReader::Step::Ended)
            break;
        if (step != ArchiveReader::Step::Skipped) {
            ADD_FAILURE() << "after " << names.size() << " names: step " << int(step) << ", " << reader.reason();
            break;
        }
        names.emplace_back(reader.name());
    }
    return names;
}

// `read` against `expected`: the first few names that differ are shown.
void expectNames(const std::vector<std::string>& read, const std::vector<std::string>& expected)
{
    ASSERT_EQ(read.size(), expected.size());
    size_t wrong = 0;
    for (size_t k = 0; k < read.size(); ++k)
        if (read[k] != expected[k] && ++wrong <= 5)
            ADD_FAILURE() << "\"" << expected[k] << "\" came out as \"" << read[k] << "\"";
    EXPECT_EQ(wrong, 0u) << "of " << read.size() << " names";
}

// An LHA archive of empty members named `names`, each with `extended` headers (level 2).
Bytes lzh(const std::vector<std::string>& names, int level, std::vector<std::pair<uint8_t, Bytes>> extended = {})
{
    std::vector<LzhMember> members;
    for (const std::string& name : names)
        members.push_back({name, {}, extended});
    return fixture::lzhArchive(members, level);
}

}  // namespace

TEST(MemberNames, EachFormatGivesTheNamesItStores)
{
    enum class Stored { Utf8, ShiftJis };
    struct Row {
        const char* name;
        ArchiveFormat format;
        Stored stored;        // how the names are stored: UTF-8 (every name), or Shift_JIS (those it holds)
        size_t maxBytes;      // the longest name it holds, stored; 0: no bound here
        std::function<Bytes(const std::vector<std::string>&)> archive;  // of the names as stored
    };
    const auto zip = [](bool utf8) {
        return [utf8](const std::vector<std::string>& names) {
            std::vector<ZipMember> members;
            for (const std::string& name : names) {
                members.push_back(ZipMember(name, {}).stored());
                if (utf8)
                    members.back().utf8();
            }
            return fixture::zipArchive(members);
        };
    };
    const auto rar = [](bool five) {
        return [five](const std::vector<std::string>& names) {
            std::vector<RarMember> members;
            for (const std::string& name : names)
                members.emplace_back(name, Bytes{});
            return five ? fixture::rar5Archive(members) : fixture::rar4Archive(members);
        };
    };
    const auto tar = [](fixture::TarFormat format) {
        return [format](const std::vector<std::string>& names) {
            std::vector<std::pair<std::string, Bytes>> members;
            for (const std::string& name : names)
                members.emplace_back(name, Bytes{});
            return fixture::tarArchive(members, format);
        };
    };
    const Row rows[] = {
        {"zip, UTF-8 flagged", ArchiveFormat::Zip, Stored::Utf8, 0, zip(true)},
        {"zip, Shift_JIS", ArchiveFormat::Zip, Stored::ShiftJis, 0, zip(false)},
        {"7z", ArchiveFormat::SevenZip, Stored::Utf8, 0, fixture::sevenZipArchive},
        {"rar 4, Shift_JIS", ArchiveFormat::Rar, Stored::ShiftJis, 0, rar(false)},
        {"rar 5", ArchiveFormat::Rar, Stored::Utf8, 0, rar(true)},
        {"tar, ustar", ArchiveFormat::Tar, Stored::Utf8, 100, tar(fixture::TarFormat::Ustar)},
        {"tar, PAX", ArchiveFormat::Tar, Stored::Utf8, 0, tar(fixture::TarFormat::Pax)},
        {"tar, GNU", ArchiveFormat::Tar, Stored::Utf8, 0, tar(fixture::TarFormat::Gnu)},
        {"lzh, level 0, Shift_JIS", ArchiveFormat::Lzh, Stored::ShiftJis, 0,
         [](const std::vector<std::string>& names) { return lzh(names, 0); }},
        {"lzh, level 1, Shift_JIS", ArchiveFormat::Lzh, Stored::ShiftJis, 0,
         [](const std::vector<std::string>& names) { return lzh(names, 1); }},
        {"lzh, level 2, UTF-8, no code page", ArchiveFormat::Lzh, Stored::Utf8, 0,
         [](const std::vector<std::string>& names) { return lzh(names, 2); }},
        {"lzh, level 2, code page 932", ArchiveFormat::Lzh, Stored::ShiftJis, 0,
         [](const std::vector<std::string>& names) { return lzh(names, 2, {{0x46, fixture::lzhCodePage(932)}}); }},
        {"lzh, level 2, code page 65001 (UTF-8)", ArchiveFormat::Lzh, Stored::Utf8, 0,
         [](const std::vector<std::string>& names) { return lzh(names, 2, {{0x46, fixture::lzhCodePage(65001)}}); }},
        {"lzh, level 2, UTF-16 names", ArchiveFormat::Lzh, Stored::Utf8, 0,
         [](const std::vector<std::string>& names) {
             std::vector<LzhMember> members;
             for (const std::string& name : names)
                 members.push_back({"", {}, {{0x44, fixture::utf16le(name)}}});
             return fixture::lzhArchive(members, 2);
         }},
    };
    const std::vector<Name> table = tableOfNames();
    ScratchDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> stored;
        std::vector<std::string> expected;
        for (const Name& name : table) {
            const std::string& bytes = row.stored == Stored::Utf8 ? name.utf8 : name.shiftJis;
            if (bytes.empty() || (row.maxBytes != 0 && bytes.size() > row.maxBytes))
                continue;
            stored.push_back(bytes);
            expected.push_back(name.utf8);
        }
        const std::string path = dir.file("names");
        fixture::writeFile(path, row.archive(stored));
        expectNames(namesRead(path, row.format), expected);
    }
}

// LHA names as archivers on Windows write them: the code page (932) first, then the name and its
// folder as Shift_JIS ('_' for each character it lacks) and the same in UTF-16 (0x44 and 0x45,
// folders ended by FFFF), which wins: Latin letters that code page 932 lacks, kana, folders.
TEST(MemberNames, Utf16NamesAfterACodePage)
{
    struct Row {
        std::string folder, file;                  // UTF-8, folder with its '/'
        std::string shiftJisFolder, shiftJisFile;  // as the archiver wrote them, folder ended by FF
    };
    const std::string umlauts = "äöüÄÖÜ";
    const Row rows[] = {
        {"ÜÖÄüöä/", umlauts + ".txt", "______\xFF", "______.txt"},
        {"ÜÖÄüöä/", "テスト.txt", "______\xFF", "\x83\x65\x83\x58\x83\x67.txt"},
        {"テスト/", umlauts + ".txt", "\x83\x65\x83\x58\x83\x67\xFF", "______.txt"},
        {"", umlauts + ".txt", "", "______.txt"},
        {"Ωx/ア/", "×.d88", "\x83\xB6x\xFF\x83\x41\xFF", "\x81\x7E.d88"},
    };
    std::vector<LzhMember> members;
    std::vector<std::string> expected;
    for (const Row& row : rows) {
        LzhMember member{row.shiftJisFile, {'d', 'a', 't', 'a'}, {{0x46, fixture::lzhCodePage(932)}}};
        if (!row.folder.empty())
            member.extended.emplace_back(0x02, Bytes(row.shiftJisFolder.begin(), row.shiftJisFolder.end()));
        member.extended.emplace_back(0x44, fixture::utf16le(row.file));
        if (!row.folder.empty()) {
            Bytes folder = fixture::utf16le(row.folder);
            for (size_t k = 0; k < folder.size(); k += 2)
                if (folder[k] == '/' && folder[k + 1] == 0)
                    folder[k] = folder[k + 1] = 0xFF;
            member.extended.emplace_back(0x45, folder);
        }
        members.push_back(member);
        expected.push_back(row.folder + row.file);
    }
    ScratchDir dir;
    fixture::writeFile(dir.file("utf16.lzh"), fixture::lzhArchive(members, 2));
    expectNames(namesRead(dir.file("utf16.lzh"), ArchiveFormat::Lzh), expected);
}
