// The archive target's model of archives: it gives back what it takes apart byte for byte, and an
// archive whose member got a longer name and other data reads through ArchiveReader once written,
// every check of its format holding.
#include <gtest/gtest.h>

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

TEST(ArchiveModel, WritesBackWhatItReads)
{
    for (const Case& row : cases()) {
        SCOPED_TRACE(row.name);
        Archive archive;
        ASSERT_TRUE(archive_model::parse(row.archive.data(), row.archive.size(), archive));
        EXPECT_EQ(archive.members.empty(), false);
        EXPECT_EQ(archive_model::write(archive), row.archive);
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

}  // namespace
