// libFuzzer entry points of the archive target: the whole tool over archives of images (fuzzArchive),
// and a mutator that changes an archive as a whole and not its bytes. libFuzzer's own mutations
// rarely get a changed name or data past the archive's checks (a header's sum or CRC, a data CRC,
// sizes and lengths that must agree), so this one takes the archive apart (archive_model.h),
// changes one piece of it (a member's name, made longer with Shift_JIS, UTF-8 or UTF-16 characters
// among others; its data; an extended header or extra field; a header field; the members
// themselves; a folder's entry, inserted, removed or renamed; an archive among the members, changed
// the same way, or made one, and the whole input wrapped in another) and writes it again with
// every check right. Some of the time it leaves the bytes to libFuzzer, with the checks put right
// afterwards or not at all; and what does not read as an archive it leaves to libFuzzer alone.
#include <algorithm>
#include <cstring>
#include <random>

#include "fuzz/archive_model.h"
#include "fuzz/harness.h"

using archive_model::Archive;
using archive_model::Bytes;
using archive_model::Kind;
using archive_model::Member;
using archive_model::Record;

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

class Random {
public:
    explicit Random(unsigned int seed) : engine(seed) {}
    // 0 .. n-1 (0 for 0).
    size_t below(size_t n) { return n == 0 ? 0 : size_t(engine()) % n; }
    bool oneIn(size_t n) { return below(n) == 0; }

private:
    std::minstd_rand engine;
};

// libFuzzer's own mutations of `bytes` (its dictionary among them), to at most `maxSize` bytes.
void mutateBytes(Bytes& bytes, size_t maxSize)
{
    const size_t size = bytes.size();
    const size_t room = std::max<size_t>({maxSize, size, 1});
    bytes.resize(room);
    bytes.resize(LLVMFuzzerMutate(bytes.data(), size, room));
}

// A character's code: mostly kanji and kana, some from the two-byte and four-byte ranges of UTF-8.
uint32_t character(Random& random)
{
    switch (random.below(6)) {
    case 0: return 0x3041 + uint32_t(random.below(0xBE));    // kana
    case 1: return 0xA0 + uint32_t(random.below(0x760));     // two bytes in UTF-8
    case 2: return 0x1F300 + uint32_t(random.below(0x300));  // four bytes in UTF-8, a surrogate pair in UTF-16
    default: return 0x4E00 + uint32_t(random.below(0x5200));  // kanji
    }
}

void putUtf8(Bytes& out, uint32_t code)
{
    if (code < 0x80) {
        out.push_back(uint8_t(code));
    } else if (code < 0x800) {
        out.push_back(uint8_t(0xC0 | code >> 6));
        out.push_back(uint8_t(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(uint8_t(0xE0 | code >> 12));
        out.push_back(uint8_t(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(uint8_t(0x80 | (code & 0x3F)));
    } else {
        out.push_back(uint8_t(0xF0 | code >> 18));
        out.push_back(uint8_t(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(uint8_t(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(uint8_t(0x80 | (code & 0x3F)));
    }
}

// UTF-16LE; now and then a lone surrogate.
void putUtf16(Random& random, Bytes& out, uint32_t code)
{
    const auto unit = [&out](uint32_t value) {
        out.push_back(uint8_t(value));
        out.push_back(uint8_t(value >> 8));
    };
    if (random.oneIn(32)) {
        unit(0xD800 + uint32_t(random.below(0x800)));
    } else if (code >= 0x10000) {
        unit(0xD800 + ((code - 0x10000) >> 10));
        unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
        unit(code);
    }
}

// A Shift_JIS character of two bytes: mostly a kanji (lead bytes 88..9F and E0..EA), else a kana or
// a symbol (81..84); the trail byte 40..7E or 80..FC.
void putShiftJis(Random& random, Bytes& out)
{
    const size_t kind = random.below(4);
    const size_t lead = kind == 0 ? 0x81 + random.below(4) : kind == 1 ? 0xE0 + random.below(0x0B) : 0x88 + random.below(0x18);
    size_t trail = 0x40 + random.below(0xBC);
    if (trail >= 0x7F)
        ++trail;
    out.push_back(uint8_t(lead));
    out.push_back(uint8_t(trail));
}

enum class Text { Bytes, Utf16 };

// `count` characters: UTF-16 in a UTF-16 name; else all Shift_JIS or all UTF-8, or now and then a
// mixture with ASCII.
Bytes characters(Random& random, Text text, size_t count)
{
    Bytes out;
    const size_t form = random.below(5);
    for (size_t k = 0; k < count; ++k) {
        if (text == Text::Utf16) {
            putUtf16(random, out, random.oneIn(8) ? uint32_t(0x20 + random.below(0x5F)) : character(random));
        } else if (form == 4 && random.oneIn(3)) {
            out.push_back(uint8_t(0x20 + random.below(0x5F)));
        } else if (form < 2 || (form == 4 && random.oneIn(2))) {
            putShiftJis(random, out);
        } else {
            putUtf8(out, character(random));
        }
    }
    return out;
}

// A name changed: characters inserted (most often, and sometimes many), a piece of it repeated or
// removed, or libFuzzer's mutations; then cut to `limit`.
void mutateName(Random& random, Bytes& name, size_t limit, Text text)
{
    const size_t unit = text == Text::Utf16 ? 2 : 1;
    const size_t units = name.size() / unit;
    const size_t way = random.below(8);
    if (way < 4 || units == 0) {
        const Bytes more = characters(random, text, 1 + random.below(random.oneIn(4) ? 48 : 4));
        name.insert(name.begin() + long(random.below(units + 1) * unit), more.begin(), more.end());
    } else if (way == 4) {
        const size_t from = random.below(units);
        const size_t length = 1 + random.below(units - from);
        const Bytes piece(name.begin() + long(from * unit), name.begin() + long((from + length) * unit));
        for (size_t times = 1 + random.below(4); times > 0; --times)
            name.insert(name.begin() + long((from + length) * unit), piece.begin(), piece.end());
    } else if (way == 5) {
        const size_t from = random.below(units);
        const size_t length = 1 + random.below(units - from);
        name.erase(name.begin() + long(from * unit), name.begin() + long((from + length) * unit));
    } else {
        mutateBytes(name, std::min(limit, name.size() + 16));
    }
    if (name.size() > limit)
        name.resize(limit / unit * unit);
}

Bytes le32Bytes(uint32_t value)
{
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

Bytes randomBytes(Random& random, size_t count)
{
    Bytes out(count);
    std::generate(out.begin(), out.end(), [&random] { return uint8_t(random.below(256)); });
    return out;
}

// Whether a record holds a name, and how: LHA's name and directory headers (0x01, 0x02) and their
// UTF-16 forms (0x44, 0x45); ZIP's Unicode path (7075) after its version and CRC.
bool nameRecord(Kind kind, const Record& record, Text& text, size_t& skip)
{
    skip = 0;
    text = Text::Bytes;
    if (kind == Kind::Lzh && (record.type == 0x01 || record.type == 0x02))
        return true;
    if (kind == Kind::Lzh && (record.type == 0x44 || record.type == 0x45)) {
        text = Text::Utf16;
        return true;
    }
    skip = 5;
    return kind == Kind::Zip && record.type == 0x7075 && record.data.size() >= skip;
}

// A new record for `kind`: the ones that name a member or a character set most often, others with
// the size their reader looks for, or any type.
bool newRecord(Random& random, Kind kind, Record& record)
{
    const size_t way = random.below(12);
    if (kind == Kind::Lzh) {
        static const uint32_t kCodePages[] = {932, 65001, 1200, 20932, 437, 1252, 0};
        static const std::pair<uint32_t, size_t> kSized[] = {{0x40, 2}, {0x41, 24}, {0x42, 16}, {0x50, 2}, {0x51, 4},
                                                           {0x54, 4}, {0x7F, 16}, {0xFF, 20}, {0x52, 8}, {0x43, 1}};
        if (way < 3) {
            const uint32_t page = kCodePages[random.below(std::size(kCodePages))];
            record = {0x46, le32Bytes(page != 0 ? page : uint32_t(random.below(1u << 31)))};
        } else if (way < 5) {
            record = {0x44, characters(random, Text::Utf16, 1 + random.below(24))};
        } else if (way < 7) {
            record = {0x01, characters(random, Text::Bytes, 1 + random.below(24))};
        } else if (way == 7) {
            record = {0x02, characters(random, Text::Bytes, 1 + random.below(8))};
            record.data.push_back(0xFF);
        } else if (way == 8) {
            record = {0x45, characters(random, Text::Utf16, 1 + random.below(8))};
            record.data.push_back(0xFF);
            record.data.push_back(0xFF);
        } else if (way < 11) {
            const auto& [type, size] = kSized[random.below(std::size(kSized))];
            record = {type, randomBytes(random, size)};
        } else {
            record = {uint32_t(random.below(256)), randomBytes(random, random.below(16))};
        }
        return true;
    }
    if (kind == Kind::Zip) {
        if (way < 6) {
            record = {0x7075, {1, 0, 0, 0, 0}};
            const Bytes name = characters(random, Text::Bytes, 1 + random.below(24));
            record.data.insert(record.data.end(), name.begin(), name.end());
        } else if (way < 10) {
            static const std::pair<uint32_t, size_t> kSized[] = {{0x5455, 5}, {0x5455, 13}, {0x000A, 32}, {0x0001, 8},
                                                               {0x0001, 16}, {0x7875, 11}, {0x9901, 7}};
            const auto& [type, size] = kSized[random.below(std::size(kSized))];
            record = {type, randomBytes(random, size)};
        } else {
            record = {uint32_t(random.below(0x10000)), randomBytes(random, random.below(16))};
        }
        return true;
    }
    if (kind == Kind::Rar5) {
        // 01 encryption, 02 hash, 03 times, 04 version, 05 redirection, 06 owner, 07 service data.
        static const std::pair<uint32_t, size_t> kSized[] = {{1, 36}, {2, 33}, {3, 13}, {4, 2}, {5, 6}, {6, 6}, {7, 4}};
        const auto& [type, size] = kSized[random.below(std::size(kSized))];
        record = {type, randomBytes(random, size)};
        if (type == 1)
            std::fill(record.data.begin(), record.data.begin() + 3, 0);  // version 0, no flags
        return true;
    }
    return false;
}

// Members that have a name.
std::vector<size_t> named(const Archive& archive)
{
    std::vector<size_t> found;
    for (size_t k = 0; k < archive.members.size(); ++k) {
        if (archive.members[k].named)
            found.push_back(k);
    }
    return found;
}

// How deep the mutator puts archives: the input, an archive among its members, and one among that
// one's (the tool reads the first level down, as OUTER#INNER#MEMBER, and must pass over the next
// unread). A tarball in a gzip file is one archive with it, as the tool reads them.
constexpr int kDeepest = 2;

bool tarball(const Archive& archive, const Archive& inner)
{
    return archive.kind == Kind::Gzip && inner.kind == Kind::Tar;
}

// The levels of archives below `archive` (0: none among its members), looked for no further down
// than `bound`.
int nesting(const Archive& archive, int bound = kDeepest + 1)
{
    int deepest = 0;
    for (size_t k = 0; bound > 0 && k < archive.members.size(); ++k) {
        Archive inner;
        if (archive_model::innerArchive(archive, archive.members[k], inner))
            deepest = std::max(deepest, (tarball(archive, inner) ? 0 : 1) + nesting(inner, bound - 1));
    }
    return deepest;
}

Kind otherKind(Random& random, Kind besides)
{
    const size_t count = std::size(archive_model::kKinds);
    const size_t at = random.below(count);
    const Kind kind = archive_model::kKinds[at];
    return kind != besides || random.oneIn(8) ? kind : archive_model::kKinds[(at + 1 + random.below(count - 1)) % count];
}

// The extension of a name for what `data` is: an archive of its kind, or an image.
const char* extensionOf(Random& random, const Bytes& data)
{
    Kind kind = Kind::Lzh;
    if (!archive_model::kindOf(data.data(), data.size(), kind))
        return random.oneIn(8) ? ".2d" : ".d88";
    switch (kind) {
    case Kind::Lzh: return random.oneIn(4) ? ".LZH" : ".lzh";
    case Kind::Zip: return ".zip";
    case Kind::Rar4:
    case Kind::Rar5: return ".rar";
    case Kind::Tar: return ".tar";
    case Kind::Gzip: return random.oneIn(3) ? ".tgz" : random.oneIn(2) ? ".tar.gz" : ".d88.gz";
    }
    return "";
}

// A name for a member that holds `data`: a few letters or characters (now and then a '#', which
// the tool puts between an archive's name and its member's) and the extension of what it holds.
Bytes nameFor(Random& random, const Bytes& data)
{
    static const char* const kStems[] = {"GAME", "disk", "DATA", "backup", "A"};
    const char* stem = kStems[random.below(std::size(kStems))];
    Bytes name = random.oneIn(2) ? Bytes(stem, stem + std::strlen(stem)) : characters(random, Text::Bytes, 1 + random.below(6));
    if (random.oneIn(8))
        name.insert(name.begin() + long(random.below(name.size() + 1)), '#');
    const char* extension = extensionOf(random, data);
    name.insert(name.end(), extension, extension + std::strlen(extension));
    return name;
}

// `data` as the one member of an archive of a kind other than `besides` (now and then the same);
// `kind` says which.
Bytes wrapped(Random& random, Kind besides, const Bytes& data, Kind& kind)
{
    kind = otherKind(random, besides);
    return archive_model::wrap(kind, nameFor(random, data), data, unsigned(random.below(6)));
}

bool hasRecords(const Archive& archive, const Member& member)
{
    return (archive.kind == Kind::Lzh && member.type != 0) || archive.kind == Kind::Zip ||
           (archive.kind == Kind::Rar5 && (member.type == 2 || member.type == 3));
}

// The member's name, or a name among its records.
void mutateMemberName(Random& random, const Archive& archive, Member& member)
{
    std::vector<size_t> records;
    Text text = Text::Bytes;
    size_t skip = 0;
    for (size_t k = 0; k < member.records.size(); ++k) {
        if (nameRecord(archive.kind, member.records[k], text, skip))
            records.push_back(k);
    }
    if (records.empty() || random.oneIn(2)) {
        mutateName(random, member.name, archive_model::nameLimit(archive, member), Text::Bytes);
        return;
    }
    Record& record = member.records[records[random.below(records.size())]];
    nameRecord(archive.kind, record, text, skip);
    Bytes name(record.data.begin() + long(skip), record.data.end());
    mutateName(random, name, 1024, text);
    record.data.resize(skip);
    record.data.insert(record.data.end(), name.begin(), name.end());
}

void mutateRecords(Random& random, const Archive& archive, Member& member)
{
    std::vector<Record>& records = member.records;
    const size_t way = records.empty() ? 0 : random.below(10);
    if (way < 4) {
        Record record;
        if (newRecord(random, archive.kind, record))
            records.insert(records.begin() + long(random.below(records.size() + 1)), record);
    } else if (way < 6) {
        records.erase(records.begin() + long(random.below(records.size())));
    } else if (way < 9) {
        Record& record = records[random.below(records.size())];
        Text text = Text::Bytes;
        size_t skip = 0;
        if (nameRecord(archive.kind, record, text, skip) && random.oneIn(2)) {
            mutateMemberName(random, archive, member);
        } else {
            mutateBytes(record.data, record.data.size() + 8);
        }
    } else {
        const Record copy = records[random.below(records.size())];
        records.insert(records.begin() + long(random.below(records.size() + 1)), copy);
    }
}

// The member's data: unpacked where the archive's checks are over the unpacked bytes, so that they
// are made right.
void mutateData(Random& random, const Archive& archive, Member& member)
{
    Bytes plain;
    const bool unpacked = archive_model::plainData(archive, member, plain);
    Bytes bytes = unpacked ? plain : member.data;
    const size_t way = random.below(10);
    if (bytes.empty()) {
        mutateBytes(bytes, 64);
    } else if (way < 7) {
        // A window of up to 1 KiB, changed in place.
        const size_t from = random.below(bytes.size());
        const size_t length = std::min(bytes.size() - from, 1 + random.below(1024));
        const auto start = bytes.begin() + long(from);
        Bytes window(start, start + long(length));
        mutateBytes(window, window.size() + 64);
        bytes.erase(start, start + long(length));
        bytes.insert(bytes.begin() + long(from), window.begin(), window.end());
    } else if (way < 9) {
        bytes.resize(random.below(bytes.size() + 1));
    } else {
        const Member& other = archive.members[random.below(archive.members.size())];
        if (!archive_model::plainData(archive, other, bytes))
            bytes = other.data;
    }
    if (unpacked) {
        archive_model::setPlainData(archive, member, bytes);
    } else {
        member.data = bytes;
    }
}

// A header field: in RAR 5's numbers mostly their low bits; elsewhere a byte.
void mutateHead(Random& random, const Archive& archive, Member& member)
{
    if (random.oneIn(5)) {
        mutateBytes(member.tail, member.tail.size() + 16);
        return;
    }
    Bytes& head = member.head;
    if (head.empty())
        return;
    if (archive.kind == Kind::Rar5 && head.size() >= 8) {
        static const uint64_t kValues[] = {0, 1, 2, 4, 0x7F, 0x80, 0xFFFF, 0xFFFFFFFF, ~uint64_t(0), uint64_t(1) << 63};
        const size_t at = 8 * random.below(head.size() / 8);
        uint64_t value = 0;
        for (size_t k = 8; k-- > 0;)
            value = value << 8 | head[at + k];
        const size_t way = random.below(4);
        if (way == 0) {
            value ^= uint64_t(1) << random.below(16);
        } else if (way == 1) {
            value = random.below(512);
        } else if (way == 2) {
            value = kValues[random.below(std::size(kValues))];
        } else {
            value ^= uint64_t(1) << random.below(64);
        }
        for (size_t k = 0; k < 8; ++k)
            head[at + k] = uint8_t(value >> (8 * k));
        return;
    }
    uint8_t& byte = head[random.below(head.size())];
    static const uint8_t kValues[] = {0, 1, 0x20, 0x7F, 0x80, 0xFF};
    switch (random.below(4)) {
    case 0: byte = uint8_t(byte ^ (1u << random.below(8))); break;
    case 1: byte = uint8_t(random.below(256)); break;
    case 2: byte = uint8_t(byte + (random.oneIn(2) ? 1 : 0xFF)); break;
    default: byte = kValues[random.below(std::size(kValues))]; break;
    }
}

void mutateMembers(Random& random, Archive& archive)
{
    std::vector<Member>& members = archive.members;
    const size_t way = random.below(4);
    const size_t one = random.below(members.size());
    const size_t other = random.below(members.size());
    if (way == 0) {
        const Member copy = members[one];
        members.insert(members.begin() + long(other), copy);
    } else if (way == 1 && members.size() > 1) {
        members.erase(members.begin() + long(one));
    } else if (way == 2) {
        std::swap(members[one], members[other]);
    } else if (members[one].named && members[other].named) {
        members[one].name = members[other].name;
    }
}

// A folder's name: letters, or characters of the member names' kinds.
Bytes newFolderName(Random& random)
{
    static const char* const kNames[] = {"GAME", "disks", "DATA", "Disk 1", "backup"};
    const char* name = kNames[random.below(std::size(kNames))];
    return random.oneIn(2) ? Bytes(name, name + std::strlen(name)) : characters(random, Text::Bytes, 1 + random.below(8));
}

// A folder's entry inserted (as often as not first, where LHA writes one for the folder it
// archives), named for a member's folder or anew, and now and then a member moved into it; or one
// removed, or renamed. False for an archive without folders (RAR, gzip).
bool mutateFolders(Random& random, Archive& archive)
{
    std::vector<Member>& members = archive.members;
    std::vector<size_t> folders;
    for (size_t k = 0; k < members.size(); ++k) {
        if (archive_model::isFolder(archive, members[k]))
            folders.push_back(k);
    }
    const size_t way = folders.empty() ? 0 : random.below(4);
    if (way < 2) {
        const Member& like = members[random.below(members.size())];
        Bytes name = archive_model::folderOf(archive, like);
        if (name.empty() || random.oneIn(3))
            name = newFolderName(random);
        Member folder;
        if (!archive_model::makeFolder(archive, like, name, folder))
            return false;
        if (random.oneIn(3)) {
            Member& moved = members[random.below(members.size())];
            if (moved.named && !archive_model::isFolder(archive, moved))
                archive_model::setFolderOf(archive, moved, name);
        }
        members.insert(members.begin() + long(random.oneIn(2) ? 0 : random.below(members.size() + 1)), folder);
    } else if (way == 2 && members.size() > 1) {
        members.erase(members.begin() + long(folders[random.below(folders.size())]));
    } else {
        Member& folder = members[folders[random.below(folders.size())]];
        Bytes name = archive_model::folderName(archive, folder);
        mutateName(random, name, 1024, Text::Bytes);
        archive_model::setFolderName(archive, folder, name);
    }
    return true;
}

bool mutateArchive(Random& random, Archive& archive, int depth);

// An archive among the members (a member's data that reads as one) changed with the same mutations,
// its checks made right, and stored back; false when no member holds one, or it is as deep as
// kDeepest.
bool mutateInner(Random& random, Archive& archive, int depth)
{
    const size_t count = archive.members.size();
    const size_t start = random.below(count);
    for (size_t k = 0; k < count; ++k) {
        Member& member = archive.members[(start + k) % count];
        Archive inner;
        if (!archive_model::innerArchive(archive, member, inner))
            continue;
        const int deeper = tarball(archive, inner) ? depth : depth + 1;
        if (deeper > kDeepest || !mutateArchive(random, inner, deeper))
            return false;
        archive_model::setPlainData(archive, member, archive_model::write(inner));
        return true;
    }
    return false;
}

// Archives among the members: a member's data wrapped in an archive of another kind (or two, one in
// the other), a new member beside it holding its data so wrapped, or an archive among the members
// taken out, its first member's data in its place. No archive goes deeper than kDeepest below the
// input (`depth` is the archive's own); false when the chosen member's data is packed.
bool mutateNesting(Random& random, Archive& archive, int depth)
{
    std::vector<Member>& members = archive.members;
    const size_t at = random.below(members.size());
    Bytes plain;
    if (!archive_model::plainData(archive, members[at], plain))
        return false;
    const size_t way = random.below(4);
    Archive inner;
    const bool holds = archive_model::parse(plain.data(), plain.size(), inner);
    if (way == 0 && holds) {
        for (const Member& held : inner.members) {
            Bytes data;
            if (held.named && archive_model::plainData(inner, held, data)) {
                archive_model::setPlainData(archive, members[at], data);
                return true;
            }
        }
        return false;
    }
    // The levels of archives the data makes, wrapped: its own and those below it.
    const int below = holds ? 1 + nesting(inner) : 0;
    const int wraps = way == 3 && depth + 2 + below <= kDeepest ? 2 : 1;
    if (depth + wraps + below > kDeepest)
        return false;
    Kind kind = archive.kind;
    for (int k = 0; k < wraps; ++k)
        plain = wrapped(random, kind, plain, kind);
    Member* member = &members[at];
    if (way == 2) {
        const Member copy = *member;
        member = &*members.insert(members.begin() + long(random.below(members.size() + 1)), copy);
    }
    archive_model::setPlainData(archive, *member, plain);
    // Named for what it now holds, most of the time.
    if (member->named && !member->name.empty() && !random.oneIn(4)) {
        Bytes name = random.oneIn(2) ? member->name : nameFor(random, plain);
        if (name == member->name) {
            const char* extension = extensionOf(random, plain);
            name.insert(name.end(), extension, extension + std::strlen(extension));
        }
        if (name.size() <= archive_model::nameLimit(archive, *member))
            member->name = name;
    }
    return true;
}

// One change to the archive, at `depth` below the input; false when it has nothing to change.
bool mutateArchive(Random& random, Archive& archive, int depth)
{
    if (archive.members.empty())
        return false;
    // An archive among the members is changed as one of its own, now and then.
    if (random.oneIn(4) && mutateInner(random, archive, depth))
        return true;
    const std::vector<size_t> names = named(archive);
    Member& member = archive.members[random.below(archive.members.size())];
    const size_t way = random.below(100);
    if (way < 35 && !names.empty()) {
        mutateMemberName(random, archive, archive.members[names[random.below(names.size())]]);
    } else if (way < 48 && hasRecords(archive, member)) {
        mutateRecords(random, archive, member);
    } else if (way < 66) {
        mutateData(random, archive, member);
    } else if (way < 79) {
        mutateHead(random, archive, member);
    } else if (way < 88 || (way < 94 ? !mutateFolders(random, archive) : !mutateNesting(random, archive, depth))) {
        // The members themselves, also where the archive has no folders or the data is packed.
        mutateMembers(random, archive);
    }
    return true;
}

// A tarball in a gzip file changed as an archive of its own; false for anything else.
bool mutateTarball(Random& random, Archive& archive)
{
    Bytes plain;
    Archive inner;
    if (archive.kind != Kind::Gzip || archive.members.empty() || !archive_model::plainData(archive, archive.members[0], plain) ||
        !archive_model::parse(plain.data(), plain.size(), inner) || !mutateArchive(random, inner, 0))
        return false;
    archive_model::setPlainData(archive, archive.members[0], archive_model::write(inner));
    return true;
}

// The archive as bytes within `maxSize`: the largest member's data cut as need be (an archive in
// it cut inside, so that it stays one). Empty when it does not fit.
Bytes writeWithin(Archive& archive, size_t maxSize, int depth = 0)
{
    Bytes out = archive_model::write(archive);
    for (int attempt = 0; attempt < 4 && out.size() > maxSize && !archive.members.empty(); ++attempt) {
        Member& largest = *std::max_element(archive.members.begin(), archive.members.end(),
                                            [](const Member& a, const Member& b) { return a.data.size() < b.data.size(); });
        const size_t excess = out.size() - maxSize + 16;
        Bytes plain;
        const bool unpacked = archive_model::plainData(archive, largest, plain);
        Bytes& bytes = unpacked ? plain : largest.data;
        const size_t room = bytes.size() > excess ? bytes.size() - excess : 0;
        Archive inner;
        Bytes cut;
        if (unpacked && depth < kDeepest && archive_model::parse(plain.data(), plain.size(), inner))
            cut = writeWithin(inner, room, depth + 1);
        if (!cut.empty()) {
            bytes = cut;
        } else {
            bytes.resize(room);
        }
        if (unpacked)
            archive_model::setPlainData(archive, largest, plain);
        out = archive_model::write(archive);
    }
    return out.size() <= maxSize ? out : Bytes();
}

// The whole archive wrapped in an archive of another kind (or two, one in the other), within
// `maxSize`, its largest data cut to make room. Empty when it is already as deep as kDeepest allows,
// or does not fit.
Bytes wrapWhole(Random& random, Archive& archive, const uint8_t* data, size_t size, size_t maxSize)
{
    const int below = nesting(archive);
    if (below >= kDeepest)
        return Bytes();
    const int wraps = below + 2 <= kDeepest && random.oneIn(3) ? 2 : 1;
    Kind kinds[2] = {};
    Bytes names[2];
    unsigned forms[2] = {};
    // What each wrapping adds: its headers and end, a tar's padding, a deflate stream's block headers.
    size_t room = maxSize;
    Bytes inside(data, data + std::min<size_t>(size, 512));  // enough to tell the kind
    for (int k = 0; k < wraps; ++k) {
        kinds[k] = otherKind(random, k == 0 ? archive.kind : kinds[k - 1]);
        names[k] = nameFor(random, inside);
        forms[k] = unsigned(random.below(6));
        inside = archive_model::wrap(kinds[k], names[k], Bytes(), forms[k]);
        const size_t added = inside.size() + 512 + 5 * (maxSize / 65535 + 1);
        if (added >= room)
            return Bytes();
        room -= added;
    }
    Bytes out = writeWithin(archive, room);
    for (int k = 0; k < wraps && !out.empty(); ++k)
        out = archive_model::wrap(kinds[k], names[k], out, forms[k]);
    return out.size() <= maxSize ? out : Bytes();
}

size_t copyOut(const Bytes& bytes, uint8_t* out)
{
    std::copy(bytes.begin(), bytes.end(), out);
    return bytes.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzArchive(data, size);
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    Random random(seed);
    Archive archive;
    const size_t way = random.below(10);
    if (way == 0 || !archive_model::parse(data, size, archive))
        return LLVMFuzzerMutate(data, size, maxSize);
    if (way == 1) {
        // libFuzzer's change to the bytes, then the checks made right where it still reads.
        const size_t mutated = LLVMFuzzerMutate(data, size, maxSize);
        Archive fixed;
        if (archive_model::parse(data, mutated, fixed)) {
            const Bytes out = archive_model::write(fixed);
            if (out.size() <= maxSize)
                return copyOut(out, data);
        }
        return mutated;
    }
    if (way == 2 && random.oneIn(2)) {
        // The whole input wrapped in an archive of another kind.
        const Bytes out = wrapWhole(random, archive, data, size, maxSize);
        if (!out.empty())
            return copyOut(out, data);
    }
    // A tarball in a gzip file is mostly changed as an archive of its own.
    const bool changed = (!random.oneIn(4) && mutateTarball(random, archive)) || mutateArchive(random, archive, 0);
    if (!changed)
        return LLVMFuzzerMutate(data, size, maxSize);
    const Bytes out = writeWithin(archive, maxSize);
    return out.empty() ? LLVMFuzzerMutate(data, size, maxSize) : copyOut(out, data);
}

// Two archives crossed: a member of the second put into the first (of the same kind), or its name
// (and now and then its data) given to one of the first's; or the whole second input put into the
// first as a member of its own, an archive in an archive. Anything else: the start of one input
// and the end of the other.
extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2,
                                            uint8_t* out, size_t maxOutSize, unsigned int seed)
{
    Random random(seed);
    Archive first;
    Archive second;
    const bool parsed = archive_model::parse(data1, size1, first);
    const bool both = parsed && archive_model::parse(data2, size2, second);
    const std::vector<size_t> firstNames = named(first);
    if (parsed && !firstNames.empty() && random.oneIn(4)) {
        if (!both || nesting(second) < kDeepest) {
            Member member = first.members[firstNames[random.below(firstNames.size())]];
            const Bytes held(data2, data2 + size2);
            archive_model::setPlainData(first, member, held);
            const Bytes name = nameFor(random, held);
            if (!member.name.empty() && name.size() <= archive_model::nameLimit(first, member))
                member.name = name;
            first.members.insert(first.members.begin() + long(random.below(first.members.size() + 1)), member);
            const Bytes bytes = writeWithin(first, maxOutSize);
            if (!bytes.empty())
                return copyOut(bytes, out);
        }
    } else if (both && !first.members.empty() && !second.members.empty()) {
        const Member& donor = second.members[random.below(second.members.size())];
        if (first.kind == second.kind && random.oneIn(2)) {
            first.members.insert(first.members.begin() + long(random.below(first.members.size() + 1)), donor);
        } else if (!firstNames.empty() && donor.named) {
            Member& member = first.members[firstNames[random.below(firstNames.size())]];
            member.name = donor.name;
            Bytes plain;
            if (random.oneIn(4) && archive_model::plainData(second, donor, plain))
                archive_model::setPlainData(first, member, plain);
        }
        const Bytes bytes = writeWithin(first, maxOutSize);
        if (!bytes.empty())
            return copyOut(bytes, out);
    }
    const size_t head = std::min(random.below(size1 + 1), maxOutSize);
    const size_t from = random.below(size2 + 1);
    const size_t rest = std::min(size2 - from, maxOutSize - head);
    if (head > 0)
        std::memcpy(out, data1, head);
    if (rest > 0)
        std::memcpy(out + head, data2 + from, rest);
    return head + rest;
}
