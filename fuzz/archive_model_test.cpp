// The archive target's model of archives: it gives back what it takes apart byte for byte, and an
// archive whose member got a longer name and other data reads through ArchiveReader once written,
// every check of its format holding.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "archive/archive_reader.h"
#include "fuzz/archive_model.h"
#include "tests/archive_builder.h"
#include "tests/process.h"

using archive_model::Archive;
using fixture::Bytes;

namespace {

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

struct Case {
    const char* name;
    ArchiveFormat format;
    Bytes archive;
    bool utf8Names;  // else Shift_JIS
};

std::vector<Case> cases()
{
    const Bytes first(3000, 0x11);
    const Bytes second(700, 0x22);
    using fixture::lzhArchive;
    return {
        {"lzh0", ArchiveFormat::Lzh, lzhArchive({{"A.D88", first}, {"B.D88", second}}, 0), false},
        {"lzh1", ArchiveFormat::Lzh, lzhArchive({{"A.D88", first}, {"B.D88", second}}, 1), false},
        {"lzh2", ArchiveFormat::Lzh,
         lzhArchive({{"a.d88", first, {{0x46, fixture::lzhCodePage(932)}}}, {"b.d88", second}}, 2), false},
        {"zip", ArchiveFormat::Zip,
         fixture::zipArchive({fixture::ZipMember("a.d88", first), fixture::ZipMember("b.d88", second).stored()}), false},
        {"rar4", ArchiveFormat::Rar,
         fixture::rar4Archive({fixture::RarMember("a.d88", first), fixture::RarMember("b.d88", second)}), false},
        {"rar5", ArchiveFormat::Rar,
         fixture::rar5Archive({fixture::RarMember("a.d88", first), fixture::RarMember("b.d88", second)}), true},
        {"tar", ArchiveFormat::Tar, fixture::tarArchive({{"a.d88", first}, {"b.d88", second}}), true},
        {"tar-gz", ArchiveFormat::Gzip, fixture::gzipFile(fixture::tarArchive({{"a.d88", first}, {"b.d88", second}})), true},
    };
}

// Archives whose first entry is a folder's, as archivers write them: LHA's -lhd- at each level (at
// levels 1 and 2 the folder named in a directory header, as are the members in it, one of them
// with its name's header after it), a ZIP name that ends in '/', a tar entry of type 5; and
// archives in archives: a ZIP holding an LZH, a tar holding a .d88.gz.
std::vector<Case> foldersAndNesting()
{
    const Bytes image(900, 0x33);
    const Bytes folder = bytesOf("GAME\xFF");
    using fixture::lzhArchive;
    using fixture::ZipMember;
    return {
        {"lzh0-folder", ArchiveFormat::Lzh, lzhArchive({{"GAME\\", {}, {}, true}, {"GAME\\A.D88", image}}, 0), false},
        {"lzh1-folder", ArchiveFormat::Lzh, lzhArchive({{"", {}, {{0x02, folder}}, true}, {"A.D88", image, {{0x02, folder}}}}, 1), false},
        {"lzh2-folder", ArchiveFormat::Lzh,
         lzhArchive({{"", {}, {{0x02, folder}}, true}, {"a.d88", image, {{0x02, folder}}}, {"", image, {{0x02, folder}, {0x01, bytesOf("b.d88")}}}}, 2),
         false},
        {"zip-folder", ArchiveFormat::Zip, fixture::zipArchive({ZipMember("GAME/", {}).stored(), ZipMember("GAME/a.d88", image)}), false},
        {"tar-folder", ArchiveFormat::Tar, fixture::tarArchive({{"GAME/", {}}, {"GAME/a.d88", image}}), true},
        {"zip-lzh", ArchiveFormat::Zip, fixture::zipArchive({ZipMember("GAME.LZH", lzhArchive({{"A.D88", image}}, 1))}), false},
        {"tar-d88-gz", ArchiveFormat::Tar, fixture::tarArchive({{"a.d88.gz", fixture::gzipFile(image, "a.d88")}}), true},
    };
}

TEST(ArchiveModel, WritesBackWhatItReads)
{
    std::vector<Case> rows = cases();
    for (Case& row : foldersAndNesting())
        rows.push_back(std::move(row));
    for (const Case& row : rows) {
        SCOPED_TRACE(row.name);
        Archive archive;
        ASSERT_TRUE(archive_model::parse(row.archive.data(), row.archive.size(), archive));
        EXPECT_EQ(archive.members.empty(), false);
        EXPECT_EQ(archive_model::write(archive), row.archive);
        // The archive in a member too, and the folders are told from the files.
        const bool folders = std::string(row.name).find("-folder") != std::string::npos;
        for (const archive_model::Member& member : archive.members) {
            EXPECT_EQ(archive_model::isFolder(archive, member), folders && &member == &archive.members[0]);
            Archive inner;
            Bytes plain;
            if (archive_model::innerArchive(archive, member, inner) && archive_model::plainData(archive, member, plain)) {
                EXPECT_EQ(archive_model::write(inner), plain);
            }
        }
    }
}

// The second member's name made longer than a tar header holds (a kanji, "日本" repeated) and its
// data changed: written again, the archive reads through, with the new name and data.
TEST(ArchiveModel, ChangedMemberReadsThrough)
{
    const std::string kanji = "\xE6\x97\xA5\xE6\x9C\xAC";  // in UTF-8
    const std::string kanjiShiftJis = "\x93\xFA\x96\x7B";
    std::string utf8Name = "b";
    std::string storedName = "b";
    for (int k = 0; k < 40; ++k) {
        utf8Name += kanji;
        storedName += kanjiShiftJis;
    }
    utf8Name += ".d88";
    storedName += ".d88";
    const Bytes newData(1234, 0x5A);

    auto buffers = std::make_unique<ArchiveReader::Buffers>();
    for (const Case& row : cases()) {
        SCOPED_TRACE(row.name);
        Archive archive;
        ASSERT_TRUE(archive_model::parse(row.archive.data(), row.archive.size(), archive));
        Archive* holder = &archive;
        Archive inner;  // the tarball in the gzip file
        if (archive.kind == archive_model::Kind::Gzip) {
            Bytes plain;
            ASSERT_TRUE(archive_model::plainData(archive, archive.members[0], plain));
            ASSERT_TRUE(archive_model::parse(plain.data(), plain.size(), inner));
            holder = &inner;
        }
        // The last member with a name (RAR's end header follows it).
        size_t last = holder->members.size() - 1;
        while (!holder->members[last].named)
            --last;
        archive_model::Member& member = holder->members[last];
        member.name = bytesOf(row.utf8Names ? utf8Name : storedName);
        archive_model::setPlainData(*holder, member, newData);
        if (holder != &archive)
            archive_model::setPlainData(archive, archive.members[0], archive_model::write(inner));

        ScratchDir dir("model");
        const std::string path = dir.aside("archive");
        fixture::writeFile(path, archive_model::write(archive));
        ArchiveReader reader(*buffers);
        ASSERT_TRUE(reader.open(path.c_str(), row.format)) << reader.reason();
        ASSERT_EQ(reader.next(), ArchiveReader::Step::Member) << reader.reason();
        ASSERT_EQ(reader.next(), ArchiveReader::Step::Member) << reader.reason();
        EXPECT_EQ(std::string(reader.name()), utf8Name);
        ASSERT_EQ(reader.size(), int64_t(newData.size()));
        EXPECT_EQ(Bytes(reader.chunks()[0], reader.chunks()[0] + newData.size()), newData);
        EXPECT_EQ(reader.next(), ArchiveReader::Step::Ended) << reader.reason();
    }
}

// A folder's entry made by the model, inserted first, with the last member moved into it, then
// renamed: written again, the archive reads through, the folder passed over as no file, by its
// new name, and the members read after it.
TEST(ArchiveModel, FolderInsertedFirstAndRenamedReadsThrough)
{
    const std::string kanji = "\xE6\x97\xA5\xE6\x9C\xAC";  // in UTF-8
    const std::string kanjiShiftJis = "\x93\xFA\x96\x7B";
    auto buffers = std::make_unique<ArchiveReader::Buffers>();
    for (const Case& row : cases()) {
        if (row.format == ArchiveFormat::Rar || row.format == ArchiveFormat::Gzip)
            continue;  // no folders of theirs here
        SCOPED_TRACE(row.name);
        Archive archive;
        ASSERT_TRUE(archive_model::parse(row.archive.data(), row.archive.size(), archive));
        const std::string stored = row.utf8Names ? kanji : kanjiShiftJis;
        archive_model::Member folder;
        ASSERT_TRUE(archive_model::makeFolder(archive, archive.members[1], bytesOf("old"), folder));
        ASSERT_TRUE(archive_model::isFolder(archive, folder));
        EXPECT_EQ(archive_model::folderName(archive, folder), bytesOf("old"));
        archive_model::setFolderName(archive, folder, bytesOf(stored));
        EXPECT_EQ(archive_model::folderName(archive, folder), bytesOf(stored));
        archive_model::setFolderOf(archive, archive.members[1], bytesOf(stored));
        EXPECT_EQ(archive_model::folderOf(archive, archive.members[1]), bytesOf(stored));
        archive.members.insert(archive.members.begin(), folder);

        ScratchDir dir("model-folder");
        const std::string path = dir.aside("archive");
        fixture::writeFile(path, archive_model::write(archive));
        ArchiveReader reader(*buffers);
        ASSERT_TRUE(reader.open(path.c_str(), row.format)) << reader.reason();
        ASSERT_EQ(reader.next(), ArchiveReader::Step::Skipped) << reader.reason();
        EXPECT_EQ(std::string(reader.name()), kanji + "/");
        ASSERT_EQ(reader.next(), ArchiveReader::Step::Member) << reader.reason();
        ASSERT_EQ(reader.next(), ArchiveReader::Step::Member) << reader.reason();
        EXPECT_EQ(std::string(reader.name()).rfind(kanji + "/", 0), 0u) << reader.name();
        EXPECT_EQ(reader.next(), ArchiveReader::Step::Ended) << reader.reason();
    }
}

// Data wrapped in an archive of each kind, and each form, reads through as its one member; in a
// ZIP, an LZH whose member was renamed and changed reads through, and so does the LZH taken out.
TEST(ArchiveModel, ArchiveInAnArchiveReadsThrough)
{
    const Bytes lzh = fixture::lzhArchive({{"A.D88", Bytes(3000, 0x11)}}, 2);
    const std::pair<archive_model::Kind, ArchiveFormat> kinds[] = {
        {archive_model::Kind::Lzh, ArchiveFormat::Lzh}, {archive_model::Kind::Zip, ArchiveFormat::Zip},
        {archive_model::Kind::Rar4, ArchiveFormat::Rar}, {archive_model::Kind::Rar5, ArchiveFormat::Rar},
        {archive_model::Kind::Tar, ArchiveFormat::Tar}, {archive_model::Kind::Gzip, ArchiveFormat::Gzip}};
    auto buffers = std::make_unique<ArchiveReader::Buffers>();
    ScratchDir dir("model-nested");
    const std::string path = dir.aside("archive");
    for (const auto& [kind, format] : kinds) {
        for (unsigned form = 0; form < 3; ++form) {
            SCOPED_TRACE(std::to_string(int(kind)) + " " + std::to_string(form));
            const Bytes wrapped = archive_model::wrap(kind, bytesOf("game.lzh"), lzh, form);
            Archive archive;
            ASSERT_TRUE(archive_model::parse(wrapped.data(), wrapped.size(), archive));
            ASSERT_EQ(archive.kind, kind);
            EXPECT_EQ(archive_model::write(archive), wrapped);
            // RAR's main header comes first; a gzip file's one member may have no name.
            const auto member = std::find_if(archive.members.begin(), archive.members.end(),
                                             [kind = kind](const archive_model::Member& m) { return m.named || kind == archive_model::Kind::Gzip; });
            ASSERT_NE(member, archive.members.end());
            Archive inner;
            ASSERT_TRUE(archive_model::innerArchive(archive, *member, inner));
            EXPECT_EQ(archive_model::write(inner), lzh);

            fixture::writeFile(path, wrapped);
            ArchiveReader reader(*buffers);
            ASSERT_TRUE(reader.open(path.c_str(), format)) << reader.reason();
            ASSERT_EQ(reader.next(), ArchiveReader::Step::Member) << reader.reason();
            if (kind != archive_model::Kind::Gzip) {  // named after the file
                EXPECT_EQ(std::string(reader.name()), "game.lzh");
            }
            ASSERT_EQ(reader.size(), int64_t(lzh.size()));
            EXPECT_EQ(Bytes(reader.chunks()[0], reader.chunks()[0] + lzh.size()), lzh);
            EXPECT_EQ(reader.next(), ArchiveReader::Step::Ended) << reader.reason();
        }
    }

    const std::string name = "\x93\xFA\x96\x7B.d88";  // in Shift_JIS
    const Bytes newData(1234, 0x5A);
    const Bytes zip = fixture::zipArchive({fixture::ZipMember("GAME.LZH", lzh), fixture::ZipMember("b.d88", Bytes(500, 0x22))});
    Archive archive;
    Archive inner;
    ASSERT_TRUE(archive_model::parse(zip.data(), zip.size(), archive));
    ASSERT_TRUE(archive_model::innerArchive(archive, archive.members[0], inner));
    EXPECT_FALSE(archive_model::innerArchive(archive, archive.members[1], inner));
    ASSERT_TRUE(archive_model::innerArchive(archive, archive.members[0], inner));
    inner.members[0].name = bytesOf(name);
    archive_model::setPlainData(inner, inner.members[0], newData);
    const Bytes changed = archive_model::write(inner);
    archive_model::setPlainData(archive, archive.members[0], changed);
    fixture::writeFile(path, archive_model::write(archive));
    {
        ArchiveReader reader(*buffers);
        ASSERT_TRUE(reader.open(path.c_str(), ArchiveFormat::Zip)) << reader.reason();
        ASSERT_EQ(reader.next(), ArchiveReader::Step::Member) << reader.reason();
        ASSERT_EQ(reader.size(), int64_t(changed.size()));
        EXPECT_EQ(Bytes(reader.chunks()[0], reader.chunks()[0] + changed.size()), changed);
    }
    fixture::writeFile(path, changed);
    ArchiveReader reader(*buffers);
    ASSERT_TRUE(reader.open(path.c_str(), ArchiveFormat::Lzh)) << reader.reason();
    ASSERT_EQ(reader.next(), ArchiveReader::Step::Member) << reader.reason();
    EXPECT_EQ(std::string(reader.name()), "\xE6\x97\xA5\xE6\x9C\xAC.d88");
    ASSERT_EQ(reader.size(), int64_t(newData.size()));
    EXPECT_EQ(Bytes(reader.chunks()[0], reader.chunks()[0] + newData.size()), newData);
}

}  // namespace
