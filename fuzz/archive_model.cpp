// Archives taken apart and put back together with their checks right (see archive_model.h).
#include "fuzz/archive_model.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "tests/archive_builder.h"

namespace archive_model {

namespace {

constexpr size_t kLongNameLimit = 4096;  // a name in a header that has room for more
constexpr size_t kLzhLevel2Fixed = 24;   // a level 2 header up to its first extended header's size
// The fixed parts of the three ZIP structures, each counted with its 4-byte signature; the names,
// extra fields and comments of variable length come after them.
constexpr size_t kZipLocalHeader = 30;
constexpr size_t kZipCentralEntry = 46;
constexpr size_t kZipEnd = 22;
constexpr size_t kTarBlock = 512;

// The three readers put a number together byte by byte, so they work at any alignment and on a
// host of either byte order. They check no bounds: the caller has made sure that 2, 4 or 8 bytes
// are there.
uint32_t le16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t le32(const uint8_t* p)
{
    return le16(p) | le16(p + 2) << 16;
}

uint64_t le64(const uint8_t* p)
{
    return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32;
}

// Writes the low 16 bits and drops the rest without a word, so a caller whose value may be larger
// has to cap it first, as the writers do with names, comments and records.
void put16(Bytes& out, uint64_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void put32(Bytes& out, uint64_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, (value >> 16) & 0xFFFF);
}

// Overwrites bytes that exist already and doesn't grow the buffer, which is why the writers resize
// a head to its full length before they set fields in it.
void set16(Bytes& bytes, size_t at, uint64_t value)
{
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

void set32(Bytes& bytes, size_t at, uint64_t value)
{
    set16(bytes, at, value & 0xFFFF);
    set16(bytes, at + 2, (value >> 16) & 0xFFFF);
}

// The source must not lie inside `out`: an insertion may move the vector's storage while it is
// still being read from.
void append(Bytes& out, const uint8_t* more, size_t count)
{
    out.insert(out.end(), more, more + count);
}

void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// Copies the half-open range from `from` to `to`. Both must lie within the input and `from` must
// not be past `to`; the parsers compare the sizes before they call it.
Bytes slice(const uint8_t* bytes, size_t from, size_t to)
{
    return Bytes(bytes + from, bytes + to);
}

// `bytes` cut to `limit` bytes when longer.
Bytes atMost(const Bytes& bytes, size_t limit)
{
    return bytes.size() <= limit ? bytes : Bytes(bytes.begin(), bytes.begin() + long(limit));
}

// A deflate stream made only of stored blocks (as deflateStored writes them, each block's header
// in a byte of its own), unpacked; false for any other stream.
bool inflateStored(const Bytes& stream, Bytes& plain)
{
    plain.clear();
    size_t at = 0;
    for (;;) {
        // A block takes at least 5 bytes: its header byte, the length and the length's complement.
        // The header byte may be 0 (more blocks follow) or 1 (the last one), since any other bit
        // would mean a compressed block or padding that isn't zero.
        if (stream.size() - at < 5 || (stream[at] & ~1) != 0)
            return false;
        const bool last = stream[at] == 1;
        const uint32_t length = le16(&stream[at + 1]);
        // The length is followed by its complement: a block of 5 bytes has 05 00 FA FF, and 0x0005
        // ^ 0xFFFA is 0xFFFF. The bytes left are counted by subtraction, so a length near the end
        // can't push an index past it.
        if ((length ^ le16(&stream[at + 3])) != 0xFFFF || stream.size() - at - 5 < length)
            return false;
        append(plain, &stream[at + 5], length);
        at += 5 + length;
        // The last block must also end the stream. Bytes after it would be lost when the data is
        // packed again, so such a stream counts as one that can't be unpacked here.
        if (last)
            return at == stream.size();
    }
}

// ---- LHA -----------------------------------------------------------------------------------------

// The head's fields (see Member): where the sizes and the data's CRC are.
constexpr size_t kLzhPacked = 5;
// These offsets count from the method, 2 bytes into a header: the packed size at header byte 7 is
// at 5 in the head.
constexpr size_t kLzhUnpacked = 9;
constexpr size_t kLzhFields = 19;
// At levels 0 and 1 the CRC comes after the name in the archive. The parser moves it up behind the
// 19 fixed fields, so that CRC and system byte have the same place in the head at every level.
constexpr size_t kLzhCrc = 19;
constexpr size_t kLzhSystem = 21;

// True for the methods whose data is the plain content, and for folders. For these the writer can
// work out the unpacked size and the CRC from the data; for the others it has to keep the stated
// ones. A head too short to hold the fields is never stored.
bool lzhStored(const Member& member)
{
    return member.head.size() >= kLzhFields &&
           (std::memcmp(member.head.data(), "-lh0-", 5) == 0 || std::memcmp(member.head.data(), "-lz4-", 5) == 0 ||
            std::memcmp(member.head.data(), "-lhd-", 5) == 0);
}

// Extended headers from `at` up to the one whose size is 0 (each: its size, 2 bytes, which counts
// it whole; its type; its data), all within `limit`. `at` ends after the size of 0; `total` counts
// the headers' sizes.
bool readLzhRecords(const uint8_t* bytes, size_t limit, size_t& at, std::vector<Record>& records, uint64_t& total)
{
    total = 0;
    for (;;) {
        if (at > limit || limit - at < 2)
            return false;
        const size_t size = le16(bytes + at);
        if (size == 0) {
            at += 2;
            return true;
        }
        // A size below 3 couldn't cover its own 2 bytes and the type. Refusing it also keeps the
        // slice below from starting after its end.
        if (size < 3 || limit - at < size)
            return false;
        // A size of 5 means 2 bytes of size, the type at +2 and 2 bytes of data at +3 and +4.
        records.push_back({bytes[at + 2], slice(bytes, at + 3, at + size)});
        total += size;
        at += size;
    }
}

bool parseLzh(const uint8_t* bytes, size_t size, Archive& archive)
{
    size_t pos = 0;
    // A 0 where a header would start ends the list of members. It and whatever follows are kept as
    // the archive's end and written back as they were.
    while (pos < size && bytes[pos] != 0) {
        // With 24 bytes at hand, the level at byte 20 and the name's length at byte 21 can be read
        // before anything else is known about the header.
        if (size - pos < kLzhLevel2Fixed || bytes[pos + 2] != '-' || bytes[pos + 6] != '-')
            return false;
        Member member;
        member.type = bytes[pos + 20];
        member.named = true;
        uint64_t packed = le32(bytes + pos + 7);
        size_t dataAt = 0;
        if (member.type == 0 || member.type == 1) {
            // The first byte counts the header without itself and the checksum byte after it,
            // hence the 2 added.
            const size_t headerEnd = pos + bytes[pos] + 2;
            const size_t nameLength = bytes[pos + 21];
            const size_t crcAt = pos + 22 + nameLength;
            // After the name, level 0 needs at least the 2 bytes of CRC. Level 1 needs 5: the CRC,
            // the system byte and the first extended header's size. This one test covers all reads
            // up to the end of the header.
            if (headerEnd > size || headerEnd < crcAt + (member.type == 0 ? 2 : 5))
                return false;
            member.head = slice(bytes, pos + 2, pos + 2 + kLzhFields);
            member.name = slice(bytes, pos + 22, crcAt);
            append(member.head, bytes + crcAt, 2);
            if (member.type == 0) {
                member.tail = slice(bytes, crcAt + 2, headerEnd);
                dataAt = headerEnd;
            } else {
                member.head.push_back(bytes[crcAt + 2]);
                // What lies between the system byte and the size field that closes the header;
                // those last 2 bytes belong to the chain of extended headers.
                member.tail = slice(bytes, crcAt + 3, headerEnd - 2);
                // The extended headers follow the header, their first size its last field; the
                // packed size counts them.
                size_t at = headerEnd - 2;
                uint64_t extended = 0;
                // Extended headers longer than the packed size that should contain them are
                // refused, as the subtraction below would wrap around.
                if (!readLzhRecords(bytes, size, at, member.records, extended) || extended > packed)
                    return false;
                // The chain is read from 2 bytes before the header's end and its closing 0 takes 2
                // bytes, so one extended header of size 5 leaves `at` 5 bytes after the header's
                // end. Those 5 bytes come off the packed size and the rest is the member's data.
                packed -= extended;
                dataAt = at;
            }
        } else if (member.type == 2) {
            const size_t headerEnd = pos + le16(bytes + pos);
            // The shortest level 2 header is the 24 fixed bytes and the size of 0 that ends an
            // empty chain, 26 in all.
            if (headerEnd > size || headerEnd < pos + kLzhLevel2Fixed + 2)
                return false;
            member.head = slice(bytes, pos + 2, pos + kLzhLevel2Fixed);
            size_t at = pos + kLzhLevel2Fixed;
            uint64_t extended = 0;
            std::vector<Record> records;
            // Here the chain is part of the header, so it may not run past the header's end, and
            // the packed size doesn't count it.
            if (!readLzhRecords(bytes, headerEnd, at, records, extended))
                return false;
            // The first name header with a name is the name; any other stays among the records.
            for (Record& record : records) {
                if (record.type == 0x01 && !record.data.empty() && member.name.empty()) {
                    member.name = std::move(record.data);
                    // Remembers how many other records came before the name, so the writer can put
                    // it back in the same place: with types 00, 01, 02 the name is at 1 and the
                    // records left are 00 and 02.
                    member.nameAt = member.records.size();
                } else {
                    member.records.push_back(std::move(record));
                }
            }
            member.tail = slice(bytes, at, headerEnd);
            dataAt = headerEnd;
        } else {
            return false;
        }
        // `dataAt` is within the input by now, so the subtraction can't wrap. The comparison is
        // made in 64 bits, before the size is narrowed to size_t.
        if (packed > size - dataAt)
            return false;
        member.data = slice(bytes, dataAt, dataAt + size_t(packed));
        pos = dataAt + size_t(packed);
        archive.members.push_back(std::move(member));
    }
    archive.end = slice(bytes, pos, size);
    return true;
}

void writeLzh(const Archive& archive, Bytes& out)
{
    for (const Member& member : archive.members) {
        Bytes head = member.head;
        // A level 0 head ends with the CRC and a changed one may have any length. Bringing it to
        // 22 bytes lets the fields below be set without further checks; the system byte that this
        // adds at level 0 isn't written.
        head.resize(kLzhSystem + 1, 0);
        if (lzhStored(member)) {
            set32(head, kLzhUnpacked, member.data.size());
            set16(head, kLzhCrc, fixture::crc16(member.data));
        }
        // The name is cut before its length byte is written, so the two agree. At levels 0 and 1
        // the limit leaves room for the tail, which gets its share of the 255 bytes below.
        const Bytes name = atMost(member.name, nameLimit(archive, member));
        if (member.type == 0 || member.type == 1) {
            // The header from the method on; its size (1 byte) and the sum of its bytes before it.
            Bytes header(head.begin(), head.begin() + kLzhFields);
            header.push_back(uint8_t(name.size()));
            append(header, name);
            append(header, &head[kLzhCrc], 2);
            uint64_t packed = member.data.size();
            Bytes extended;
            if (member.type == 0) {
                append(header, atMost(member.tail, 255 - header.size()));
            } else {
                header.push_back(head[kLzhSystem]);
                // Keeps 2 bytes free for the first extended header's size. The name's limit has
                // already counted them, so the header is at most 253 bytes here and the
                // subtraction doesn't go below zero.
                append(header, atMost(member.tail, 255 - 2 - header.size()));
                // Each extended header's size is the field before it: the header's last, then the
                // one that ends the header before.
                for (const Record& record : member.records) {
                    const Bytes data = atMost(record.data, 0xFFFF - 3);
                    // Records with 4 and 2 bytes of data give a 7 at the end of the header, the
                    // first record's type and data, then 5, the second record's type and data,
                    // then 0. An empty `extended` means that no record has been written yet, so
                    // the size goes into the header.
                    put16(extended.empty() ? header : extended, 3 + data.size());
                    extended.push_back(uint8_t(record.type));
                    append(extended, data);
                    packed += 3 + data.size();
                }
                put16(extended.empty() ? header : extended, 0);
            }
            // The packed size is known once the records have been written, and the sum has to be
            // taken after it is set, as it covers this field too.
            set32(header, kLzhPacked, packed);
            const auto sum = uint8_t(std::accumulate(header.begin(), header.end(), 0u));
            out.push_back(uint8_t(header.size()));
            out.push_back(sum);
            append(out, header);
            append(out, extended);
        } else {
            // Level 2: the whole header's size first, a CRC-16 of the header (its own field as 0)
            // in every header CRC extended header (0x00), of which it has at least one.
            Bytes header(2, 0);
            append(header, head);
            // The buffer starts with the header's 2-byte size, so each head offset is 2 further on
            // than in the head itself.
            set32(header, 2 + kLzhPacked, member.data.size());
            std::vector<Record> records = member.records;
            // An empty name gets no record. `nameAt` is held to the number of records because some
            // may have been removed since the member was parsed.
            if (!name.empty())
                records.insert(records.begin() + long(std::min(member.nameAt, records.size())), {0x01, name});
            if (std::none_of(records.begin(), records.end(), [](const Record& r) { return r.type == 0x00; }))
                records.push_back({0x00, Bytes(3, 0)});
            std::vector<size_t> crcAt;
            for (const Record& record : records) {
                Bytes data = atMost(record.data, 0x7FFF);
                // The header's size is a 16-bit field. A record that wouldn't fit together with
                // the closing 0 and the tail is left out, and so are the ones after it, so the
                // header still ends properly.
                if (header.size() + 3 + data.size() + 2 + member.tail.size() > 0xFFFF)
                    break;
                if (record.type == 0x00) {
                    // The CRC takes the first 2 bytes of this record, so a shorter one is
                    // lengthened. Its place is noted before the record is written: 3 bytes further
                    // on, after the size and the type. The bytes are 0 until the CRC is known.
                    data.resize(std::max<size_t>(data.size(), 2), 0);
                    crcAt.push_back(header.size() + 3);
                    set16(data, 0, 0);
                }
                put16(header, 3 + data.size());
                header.push_back(uint8_t(record.type));
                append(header, data);
            }
            put16(header, 0);
            append(header, member.tail);
            // The size goes in first, because the CRC covers it. The CRC is then taken once, with
            // all its own fields still 0, and copied into each of them; setting one before the sum
            // is done would change the result.
            set16(header, 0, header.size());
            const uint16_t crc = fixture::crc16(header);
            for (const size_t at : crcAt)
                set16(header, at, crc);
            append(out, header);
        }
        append(out, member.data);
    }
    append(out, archive.end);
}

// ---- ZIP -----------------------------------------------------------------------------------------

// The local header's fields from the version on (the head): flags, method, CRC, sizes, lengths.
constexpr size_t kZipFlags = 2;
// Offsets in the head are those of the local header less its 4-byte signature: the method at
// header byte 8 is at 4 here. A central entry holds the same 26 bytes after its system field, so
// the writer can use one head for both.
constexpr size_t kZipMethod = 4;
constexpr size_t kZipCrc = 10;
constexpr size_t kZipPacked = 14;
constexpr size_t kZipUnpacked = 18;
constexpr size_t kZipNameLength = 22;
constexpr size_t kZipExtraLength = 24;
constexpr size_t kZipHead = 26;
constexpr size_t kZipCentralOwn = 10;  // the central entry's system, disk and attributes

// Splits an extra area into records of a 2-byte type, a 2-byte length and the data. They must fill
// the area exactly: 1 to 3 bytes left over, or a length past the end, make it fail. An empty area
// gives no records.
bool parseZipExtra(const uint8_t* bytes, size_t size, std::vector<Record>& records)
{
    size_t at = 0;
    while (at < size) {
        if (size - at < 4 || size - at - 4 < le16(bytes + at + 2))
            return false;
        const size_t length = le16(bytes + at + 2);
        records.push_back({le16(bytes + at), slice(bytes, at + 4, at + 4 + length)});
        at += 4 + length;
    }
    return true;
}

// The extra fields, the Info-ZIP Unicode path (7075) with the CRC-32 of the name it stands for.
Bytes zipExtra(const std::vector<Record>& records, const Bytes& name)
{
    Bytes out;
    for (const Record& record : records) {
        Bytes data = atMost(record.data, 0xFFFF);
        // The length of the whole area has 16 bits. Records are left out whole from the first that
        // doesn't fit, so the area never ends in the middle of one.
        if (out.size() + 4 + data.size() > 0xFFFF)
            break;
        // The record has a version byte and then the name's CRC, hence offset 1 and at least 5
        // bytes. Readers ignore the Unicode path when this CRC isn't that of the name in the
        // header.
        if (record.type == 0x7075 && data.size() >= 5)
            set32(data, 1, fixture::crc32(name));
        put16(out, record.type);
        put16(out, data.size());
        append(out, data);
    }
    return out;
}

bool parseZip(const uint8_t* bytes, size_t size, Archive& archive)
{
    size_t pos = 0;
    // Members are found by walking the local headers from the start of the file, each one
    // beginning where the last one's data ends; the central directory's offsets aren't used.
    while (size - pos >= kZipLocalHeader && le32(bytes + pos) == 0x04034B50) {
        Member member;
        member.named = true;
        member.head = slice(bytes, pos + 4, pos + kZipLocalHeader);
        const size_t nameLength = le16(&member.head[kZipNameLength]);
        const size_t extraLength = le16(&member.head[kZipExtraLength]);
        const uint32_t flags = le16(&member.head[kZipFlags]);
        const uint32_t packed = le32(&member.head[kZipPacked]);
        size_t at = pos + kZipLocalHeader;
        // Without a real packed size there is no telling where the data ends. 0xFFFFFFFF says that
        // the size is in a ZIP64 field, and with flag 8 a size of 0 may mean that it comes after
        // the data, so both are refused.
        if (size - at < nameLength + extraLength || packed == 0xFFFFFFFF || ((flags & 8) != 0 && packed == 0))
            return false;
        member.name = slice(bytes, at, at + nameLength);
        at += nameLength;
        if (!parseZipExtra(bytes + at, extraLength, member.records))
            return false;
        at += extraLength;
        if (size - at < packed)
            return false;
        member.data = slice(bytes, at, at + packed);
        at += packed;
        if ((flags & 8) != 0) {  // a data descriptor, with or without its signature
            // The descriptor is the CRC and two sizes, 12 bytes, or 16 with the signature. Its
            // values aren't compared with the header's; the writer makes a new one.
            const size_t descriptor = size - at >= 16 && le32(bytes + at) == 0x08074B50 ? 16 : 12;
            if (size - at < descriptor)
                return false;
            at += descriptor;
        }
        // Stand-by values for a member that has no central entry: version 2.0 and zeros for the
        // disk and the attributes. The loop over the central directory replaces them.
        member.tail = {20, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        archive.members.push_back(std::move(member));
        pos = at;
    }
    // Entries are matched to members by their order: the third entry gives its fields to the third
    // member. Entries beyond the last member are stepped over. Their names and extra fields aren't
    // kept, as the writer repeats the local header's.
    for (size_t k = 0; size - pos >= kZipCentralEntry && le32(bytes + pos) == 0x02014B50; ++k) {
        const size_t name = le16(bytes + pos + 28);
        const size_t extra = le16(bytes + pos + 30);
        const size_t comment = le16(bytes + pos + 32);
        if (size - pos - kZipCentralEntry < name + extra + comment)
            return false;
        if (k < archive.members.size()) {
            // The tail is put together from three places in the entry: 2 bytes of system and
            // version, 8 bytes of disk and attributes, then the comment. The first 10 bytes have a
            // fixed layout, so the comment is whatever follows them.
            Bytes& tail = archive.members[k].tail;
            tail = slice(bytes, pos + 4, pos + 6);
            append(tail, bytes + pos + 34, 8);
            const size_t commentAt = pos + kZipCentralEntry + name + extra;
            append(tail, bytes + commentAt, comment);
        }
        pos += kZipCentralEntry + name + extra + comment;
    }
    // The end record must come right after the last entry and its comment must reach the end of
    // the input, so nothing in between or behind goes unnoticed. Its counts and offsets aren't
    // read, since the writer works them out again.
    if (size - pos < kZipEnd || le32(bytes + pos) != 0x06054B50 || size - pos - kZipEnd != le16(bytes + pos + 20))
        return false;
    archive.end = slice(bytes, pos + kZipEnd, size);
    return true;
}

void writeZip(const Archive& archive, Bytes& out)
{
    // Central entries are gathered here while the members are written, since each needs the offset
    // at which its local header has just been put. They are appended in one piece at the end.
    Bytes central;
    for (const Member& member : archive.members) {
        Bytes head = member.head;
        head.resize(kZipHead, 0);
        Bytes plain;
        // For data that can't be unpacked here, the stated CRC and unpacked size stay as they are.
        // The packed size below is right in either case, as it is just the length of the data.
        if (plainData(archive, member, plain)) {
            set32(head, kZipCrc, fixture::crc32(plain));
            set32(head, kZipUnpacked, plain.size());
        }
        set32(head, kZipPacked, member.data.size());
        const Bytes name = atMost(member.name, nameLimit(archive, member));
        // Made from the name as cut, because the Unicode path record holds a CRC of the name that
        // is really written.
        const Bytes extra = zipExtra(member.records, name);
        set16(head, kZipNameLength, name.size());
        set16(head, kZipExtraLength, extra.size());
        Bytes tail = member.tail;
        tail.resize(std::max(tail.size(), kZipCentralOwn), 0);
        const Bytes comment = atMost(Bytes(tail.begin() + long(kZipCentralOwn), tail.end()), 0xFFFF);

        const size_t offset = out.size();
        put32(out, 0x04034B50);
        append(out, head);
        append(out, name);
        append(out, extra);
        append(out, member.data);
        // CRC, packed size and unpacked size lie side by side in the head, at 10, 14 and 18, so
        // the descriptor is one copy of 12 bytes. The local header has the same values, which lets
        // parseZip read the result again.
        if ((le16(&head[kZipFlags]) & 8) != 0) {
            put32(out, 0x08074B50);
            append(out, &head[kZipCrc], 12);
        }
        put32(central, 0x02014B50);
        // The entry's order is system, the 26 shared bytes, the comment's length, disk and
        // attributes, and the offset. The first 2 bytes of the tail therefore go before the head
        // and the other 8 after it.
        append(central, tail.data(), 2);
        append(central, head);
        put16(central, comment.size());
        append(central, &tail[2], 8);
        put32(central, offset);
        append(central, name);
        append(central, extra);
        append(central, comment);
    }
    const size_t centralOffset = out.size();
    append(out, central);
    // The end record has 16 bits for the count. With more members the number stops at 65535,
    // although all the entries are written.
    const size_t count = std::min<size_t>(archive.members.size(), 0xFFFF);
    put32(out, 0x06054B50);
    put32(out, 0);  // this disk, the central directory's disk
    put16(out, count);
    put16(out, count);
    put32(out, central.size());
    put32(out, centralOffset);
    const Bytes comment = atMost(archive.end, 0xFFFF);
    put16(out, comment.size());
    append(out, comment);
}

// ---- RAR 4 ---------------------------------------------------------------------------------------

const uint8_t kRar4Signature[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
// The signatures differ at their seventh byte, 00 against 01, so neither is the beginning of the
// other.
const uint8_t kRar5Signature[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};

// A file header's fields after the block's size (the head after its flags): where its sizes, CRC,
// method and name length are.
constexpr size_t kRar4Packed = 0;
// Offsets from the end of a block's first 7 bytes (CRC, type, flags, size). In a member's head
// they are 2 higher, as the head starts with the flags.
constexpr size_t kRar4Unpacked = 4;
constexpr size_t kRar4Crc = 9;
constexpr size_t kRar4Method = 18;
constexpr size_t kRar4NameLength = 19;
constexpr size_t kRar4Fields = 25;
constexpr size_t kRar4HighSizes = 8;  // flag 0100: the sizes' high halves

bool rar4File(uint32_t type)
{
    return type == 0x74 || type == 0x7A;  // a file, a service block (a comment, a recovery record)
}

bool parseRar4(const uint8_t* bytes, size_t size, Archive& archive)
{
    archive.signature.assign(std::begin(kRar4Signature), std::end(kRar4Signature));
    size_t pos = sizeof kRar4Signature;
    // A block begins with 7 bytes. Fewer than that left over can't be a block, and they become the
    // archive's end.
    while (size - pos >= 7) {
        const uint32_t flags = le16(bytes + pos + 3);
        const size_t headerEnd = pos + le16(bytes + pos + 5);
        // A stated size below 7 would put the header's end inside its own fixed part, or leave
        // `pos` where it is and the loop without progress.
        if (headerEnd < pos + 7 || headerEnd > size)
            return false;
        Member member;
        member.type = bytes[pos + 2];
        member.head = slice(bytes, pos + 3, pos + 5);
        uint64_t packed = 0;
        if (rar4File(member.type)) {
            // The head keeps the high halves of the sizes with the other fields when flag 0100 is
            // set, so it is 27 or 35 bytes long with its flags. The writer tells the two apart by
            // this length.
            const size_t fields = kRar4Fields + ((flags & 0x100) != 0 ? kRar4HighSizes : 0);
            if (headerEnd - pos - 7 < fields)
                return false;
            append(member.head, bytes + pos + 7, fields);
            const size_t nameAt = pos + 7 + fields;
            const size_t nameLength = le16(bytes + pos + 7 + kRar4NameLength);
            if (headerEnd - nameAt < nameLength)
                return false;
            member.named = true;
            member.name = slice(bytes, nameAt, nameAt + nameLength);
            member.tail = slice(bytes, nameAt + nameLength, headerEnd);
            packed = le32(bytes + pos + 7 + kRar4Packed);
            if ((flags & 0x100) != 0)
                packed |= uint64_t(le32(bytes + pos + 7 + kRar4Fields)) << 32;
        } else {
            // Blocks of other types aren't taken apart: all their fields go into the head behind
            // the flags, and the writer puts them back as they are.
            append(member.head, bytes + pos + 7, headerEnd - pos - 7);
            // Flag 8000 says that data follows the block, with its size in the first 4 bytes after
            // the fixed 7; hence at least 11 bytes of header.
            if ((flags & 0x8000) != 0) {
                if (headerEnd - pos < 11)
                    return false;
                packed = le32(bytes + pos + 7);
            }
        }
        if (packed > size - headerEnd)
            return false;
        member.data = slice(bytes, headerEnd, headerEnd + size_t(packed));
        pos = headerEnd + size_t(packed);
        archive.members.push_back(std::move(member));
    }
    archive.end = slice(bytes, pos, size);
    return true;
}

void writeRar4(const Archive& archive, Bytes& out)
{
    for (const Member& member : archive.members) {
        Bytes head = member.head;
        head.resize(std::max<size_t>(head.size(), 2), 0);
        const uint32_t flags = le16(head.data());
        Bytes fields(head.begin() + 2, head.end());
        if (member.named && fields.size() >= kRar4Fields) {
            // A stored member's CRC and unpacked size are its data's, unless it is split over
            // volumes (flags 01 and 02).
            set32(fields, kRar4Packed, member.data.size());
            if (fields.size() >= kRar4Fields + kRar4HighSizes)
                set32(fields, kRar4Fields, uint64_t(member.data.size()) >> 32);
            // Method 0x30 is RAR's \"stored\". A packed member keeps the unpacked size and CRC it
            // states, and so does one split over volumes, whose numbers aren't those of the part
            // held here.
            if (fields[kRar4Method] == 0x30 && (flags & 0x03) == 0) {
                set32(fields, kRar4Unpacked, member.data.size());
                set32(fields, kRar4Crc, fixture::crc32(member.data));
                if (fields.size() >= kRar4Fields + kRar4HighSizes)
                    set32(fields, kRar4Fields + 4, uint64_t(member.data.size()) >> 32);
            }
            // The block's size has 16 bits. The tail gets its room first and the name takes what
            // is left, so neither subtraction drops below zero and the name's length is set after
            // the last cut.
            const Bytes tail = atMost(member.tail, 0xFFFF - 7 - fields.size());
            const Bytes name = atMost(atMost(member.name, nameLimit(archive, member)), 0xFFFF - 7 - fields.size() - tail.size());
            set16(fields, kRar4NameLength, name.size());
            append(fields, name);
            append(fields, tail);
        } else if ((flags & 0x8000) != 0 && fields.size() >= 4) {
            set32(fields, 0, member.data.size());
        }
        fields = atMost(fields, 0xFFFF - 7);
        // The CRC (its low 16 bits) is of the block from its type on.
        Bytes block;
        block.push_back(uint8_t(member.type));
        put16(block, flags);
        // The size counts the CRC's 2 bytes, which `block` doesn't hold: 2 for the CRC and 5 for
        // type, flags and size make the 7.
        put16(block, 7 + fields.size());
        append(block, fields);
        put16(out, fixture::crc32(block) & 0xFFFF);
        append(out, block);
        append(out, member.data);
    }
    append(out, archive.end);
}

// ---- RAR 5 ---------------------------------------------------------------------------------------

// A file or service header's numbers in the head, 8 bytes each.
enum Rar5Number { kFlags, kFileFlags, kUnpacked, kAttributes, kTime, kCrc, kCompression, kSystem, kRar5Numbers };
constexpr size_t kRar5ExtraSize = 1;  // another header's: its flags, then its extra area's size

bool rar5File(uint32_t type)
{
    return type == 2 || type == 3;
}

// A number missing from a short head reads as 0, so a member whose head was cut can still be
// written.
uint64_t number(const Bytes& head, size_t index)
{
    return head.size() >= 8 * (index + 1) ? le64(&head[8 * index]) : 0;
}

// Each number takes 8 bytes whatever its length in the archive, so number() finds it by its index
// alone. The price is that a vint padded with needless bytes comes back in its shortest form.
void putNumber(Bytes& head, uint64_t value)
{
    put32(head, value & 0xFFFFFFFF);
    put32(head, value >> 32);
}

bool readVint(const uint8_t* bytes, size_t limit, size_t& at, uint64_t& value)
{
    value = 0;
    // At most 10 bytes are read, 7 bits from each: 80 01 is 0 + (1 << 7) = 128. Bits beyond the
    // 64th are dropped, and a shift of 64 or more, which C++ leaves undefined, doesn't occur. On
    // failure `at` has moved on all the same.
    for (int shift = 0; shift < 70 && at < limit; shift += 7) {
        const uint8_t byte = bytes[at++];
        value |= shift < 64 ? uint64_t(byte & 0x7F) << shift : 0;
        if ((byte & 0x80) == 0)
            return true;
    }
    return false;
}

void putVint(Bytes& out, uint64_t value)
{
    // The loop runs once before its test, so 0 is written as one byte. 300 becomes AC 02: its low
    // 7 bits, 0x2C, with the top bit set because more follows, then 300 >> 7 = 2.
    do {
        out.push_back(uint8_t((value & 0x7F) | (value > 0x7F ? 0x80 : 0)));
        value >>= 7;
    } while (value != 0);
}

// The records of an extra area: each its size (of what follows the size), its type, its data.
bool parseRar5Records(const uint8_t* bytes, size_t size, std::vector<Record>& records)
{
    size_t at = 0;
    while (at < size) {
        uint64_t length = 0;
        uint64_t type = 0;
        if (!readVint(bytes, size, at, length) || length > size - at)
            return false;
        const size_t end = at + size_t(length);
        // Read with the record's own end as the limit, so a type can't run on into the next
        // record. In 03 01 AA BB the length 3 covers the type 1 and two bytes of data.
        if (!readVint(bytes, end, at, type))
            return false;
        records.push_back({uint32_t(type), slice(bytes, at, end)});
        at = end;
    }
    return true;
}

bool parseRar5(const uint8_t* bytes, size_t size, Archive& archive)
{
    archive.signature.assign(std::begin(kRar5Signature), std::end(kRar5Signature));
    size_t pos = sizeof kRar5Signature;
    while (pos < size) {
        // Steps over the header's CRC without checking it; the writer makes a new one.
        size_t at = pos + 4;
        uint64_t headerSize = 0;
        if (size - pos < 5 || !readVint(bytes, size, at, headerSize) || headerSize == 0 || headerSize > size - at)
            return false;
        const size_t end = at + size_t(headerSize);
        uint64_t type = 0;
        uint64_t flags = 0;
        uint64_t extraSize = 0;
        uint64_t dataSize = 0;
        // The order of these reads is the order in the file: type, flags, then the size of the
        // extra area if bit 1 is set and the size of the data if bit 2 is. A missing one stays 0.
        if (!readVint(bytes, end, at, type) || !readVint(bytes, end, at, flags) ||
            ((flags & 1) != 0 && !readVint(bytes, end, at, extraSize)) || ((flags & 2) != 0 && !readVint(bytes, end, at, dataSize)))
            return false;
        Member member;
        member.type = uint32_t(type);
        putNumber(member.head, flags);
        if (rar5File(member.type)) {
            uint64_t values[kRar5Numbers] = {flags};
            uint64_t nameLength = 0;
            if (!readVint(bytes, end, at, values[kFileFlags]) || !readVint(bytes, end, at, values[kUnpacked]) ||
                !readVint(bytes, end, at, values[kAttributes]))
                return false;
            // Time and CRC are plain 4-byte numbers, each there when its file flag says so, time
            // first. A missing one is kept as 0, which leaves the later numbers at their fixed
            // indexes.
            for (const Rar5Number field : {kTime, kCrc}) {
                if ((values[kFileFlags] & (field == kTime ? 2 : 4)) == 0)
                    continue;
                if (end - at < 4)
                    return false;
                values[field] = le32(bytes + at);
                at += 4;
            }
            // The extra area must be just what is left after the name. Subtracting is possible
            // because the name's length has been checked in the test before.
            if (!readVint(bytes, end, at, values[kCompression]) || !readVint(bytes, end, at, values[kSystem]) ||
                !readVint(bytes, end, at, nameLength) || nameLength > end - at || extraSize != end - at - nameLength)
                return false;
            for (size_t k = kFileFlags; k < kRar5Numbers; ++k)
                putNumber(member.head, values[k]);
            member.named = true;
            member.name = slice(bytes, at, at + size_t(nameLength));
            at += size_t(nameLength);
            // An extra area that doesn't divide into records is kept whole in the tail. The
            // records read before the failure are dropped first, or the writer would put those
            // bytes out twice.
            if (!parseRar5Records(bytes + at, end - at, member.records)) {
                member.records.clear();
                member.tail = slice(bytes, at, end);
            }
        } else {
            // Other headers keep the size of their extra area as a number, and everything after
            // the flags and sizes, that area included, stays as raw bytes in the tail.
            putNumber(member.head, extraSize);
            member.tail = slice(bytes, at, end);
        }
        if (dataSize > size - end)
            return false;
        member.data = slice(bytes, end, end + size_t(dataSize));
        pos = end + size_t(dataSize);
        archive.members.push_back(std::move(member));
        // Whatever follows the end header isn't read as headers; it becomes the archive's end.
        if (type == 5)  // the end of the archive
            break;
    }
    archive.end = slice(bytes, pos, size);
    return true;
}

void writeRar5(const Archive& archive, Bytes& out)
{
    for (const Member& member : archive.members) {
        uint64_t flags = number(member.head, kFlags);
        Bytes fields;
        putVint(fields, member.type);
        // The flag is set when there is data but isn't cleared when there is none. With the flag
        // on and no data, a size of 0 is written, so the header still matches its flags.
        if (!member.data.empty())
            flags |= 2;
        if (rar5File(member.type)) {
            Bytes extra;
            for (const Record& record : member.records) {
                Bytes typed;
                putVint(typed, record.type);
                append(typed, record.data);
                putVint(extra, typed.size());
                append(extra, typed);
            }
            // Holds an extra area that couldn't be divided, or nothing. It goes behind the records
            // and is counted in the same size.
            append(extra, member.tail);
            if (!extra.empty())
                flags |= 1;
            putVint(fields, flags);
            if ((flags & 1) != 0)
                putVint(fields, extra.size());
            if ((flags & 2) != 0)
                putVint(fields, member.data.size());
            // A stored member (method 0, compression bits 7-9) that is not split over volumes
            // (flags 08 and 10): its unpacked size and CRC are its data's.
            const uint64_t fileFlags = number(member.head, kFileFlags);
            const bool whole = ((number(member.head, kCompression) >> 7) & 7) == 0 && (flags & 0x18) == 0;
            putVint(fields, fileFlags);
            putVint(fields, whole ? member.data.size() : number(member.head, kUnpacked));
            putVint(fields, number(member.head, kAttributes));
            if ((fileFlags & 2) != 0)
                put32(fields, number(member.head, kTime));
            if ((fileFlags & 4) != 0)
                put32(fields, whole ? fixture::crc32(member.data) : number(member.head, kCrc));
            putVint(fields, number(member.head, kCompression));
            putVint(fields, number(member.head, kSystem));
            const Bytes name = atMost(member.name, nameLimit(archive, member));
            putVint(fields, name.size());
            append(fields, name);
            append(fields, extra);
        } else {
            putVint(fields, flags);
            // The extra size is written as the head states it, and isn't worked out from the tail,
            // which holds that area together with the header's other fields.
            if ((flags & 1) != 0)
                putVint(fields, number(member.head, kRar5ExtraSize));
            if ((flags & 2) != 0)
                putVint(fields, member.data.size());
            append(fields, member.tail);
        }
        // The CRC-32 is of the header's size (a vint) and what follows it.
        Bytes sized;
        // The header's size leaves out itself and the CRC, so `fields` has to be complete before
        // it can be written, and the CRC comes last of all.
        putVint(sized, fields.size());
        append(sized, fields);
        put32(out, fixture::crc32(sized));
        append(out, sized);
        append(out, member.data);
    }
    append(out, archive.end);
}

// ---- tar -----------------------------------------------------------------------------------------

constexpr size_t kTarName = 100;
constexpr size_t kTarSize = 124;
constexpr size_t kTarChecksum = 148;
constexpr size_t kTarType = 156;

// An octal field: digits after optional spaces, up to a space or NUL; false for base-256 or junk.
bool tarNumber(const uint8_t* field, size_t width, uint64_t& value)
{
    value = 0;
    size_t at = 0;
    // Spaces may come first, and a field without digits counts as 0.
    while (at < width && field[at] == ' ')
        ++at;
    for (; at < width && field[at] >= '0' && field[at] <= '7'; ++at) {
        // The top 4 bits must be clear before each step, as shifting by 3 would otherwise lose
        // part of the number.
        if (value >> 60 != 0)
            return false;
        value = value << 3 | uint64_t(field[at] - '0');
    }
    // The test for the full width comes first, as a field filled with digits has no byte after
    // them to look at.
    return at == width || field[at] == ' ' || field[at] == 0;
}

void setTarNumber(Bytes& header, size_t at, size_t digits, uint64_t value)
{
    // Fills the field from its last digit back, with leading zeros: 1000 in 11 digits is
    // 00000001750. A value with more octal digits than the field loses its highest ones.
    for (size_t k = digits; k-- > 0; value >>= 3)
        header[at + k] = uint8_t('0' + (value & 7));
}

// The checksum: the sum of the header's bytes, its own field counted as spaces, in 6 octal digits
// followed by two spaces.
void setTarChecksum(Bytes& header)
{
    // The spaces have to be there before the sum is taken. The 6 digits then replace the first six
    // and leave the last two standing.
    std::memset(&header[kTarChecksum], ' ', 8);
    const uint32_t sum = std::accumulate(header.begin(), header.end(), 0u);
    setTarNumber(header, kTarChecksum, 6, sum);
}

bool tarChecksumHolds(const uint8_t* header)
{
    // Reads a whole 512-byte block, so kindOf checks the size first. This is how a tar without the
    // \"ustar\" mark is recognised.
    uint64_t stated = 0;
    if (!tarNumber(header + kTarChecksum, 8, stated))
        return false;
    uint32_t sum = 0;
    for (size_t k = 0; k < kTarBlock; ++k)
        sum += k >= kTarChecksum && k < kTarChecksum + 8 ? ' ' : header[k];
    return sum == stated;
}

bool parseTar(const uint8_t* bytes, size_t size, Archive& archive)
{
    size_t pos = 0;
    Bytes longName;
    Bytes longNameHeader;
    // An all-zero block ends the entries. It and everything after it are kept as the archive's
    // end, so the padding at the end of a tar comes back in its old length.
    while (size - pos >= kTarBlock && std::any_of(bytes + pos, bytes + pos + kTarBlock, [](uint8_t b) { return b != 0; })) {
        uint64_t dataSize = 0;
        if (!tarNumber(bytes + pos + kTarSize, 12, dataSize) || dataSize > size - pos - kTarBlock)
            return false;
        const size_t dataAt = pos + kTarBlock;
        // Data is padded to whole blocks: 1000 bytes take 1024, and 0 bytes take none. The minimum
        // allows for an input that stops after the last entry's data without the padding.
        const size_t next = dataAt + std::min<size_t>((size_t(dataSize) + kTarBlock - 1) / kTarBlock * kTarBlock, size - dataAt);
        // A GNU long name ('L') names the entry after it.
        if (bytes[pos + kTarType] == 'L' && size - next >= kTarBlock && longNameHeader.empty()) {
            // The header is kept apart until the next entry takes it. A second 'L' in a row, or
            // one with no room for a block after it, doesn't get here and is read as a member like
            // any other.
            longNameHeader = slice(bytes, pos, dataAt);
            longName = slice(bytes, dataAt, dataAt + size_t(dataSize));
            longName.erase(std::find(longName.begin(), longName.end(), 0), longName.end());
            pos = next;
            continue;
        }
        Member member;
        member.type = bytes[pos + kTarType];
        member.head = slice(bytes, pos, dataAt);
        member.named = true;
        if (!longNameHeader.empty()) {
            // Taking name and header out leaves both empty again, so that they belong to this
            // entry alone and the next one uses the name in its own header.
            member.name = std::exchange(longName, Bytes());
            member.records.push_back({'L', std::exchange(longNameHeader, Bytes())});
        } else {
            // A name of the full 100 bytes has no NUL after it, so the field's width is the limit
            // and a NUL, if there is one, cuts it shorter.
            member.name = slice(bytes, pos, pos + kTarName);
            member.name.erase(std::find(member.name.begin(), member.name.end(), 0), member.name.end());
        }
        member.data = slice(bytes, dataAt, dataAt + size_t(dataSize));
        archive.members.push_back(std::move(member));
        pos = next;
    }
    archive.end = slice(bytes, pos, size);
    return true;
}

void writeTar(const Archive& archive, Bytes& out)
{
    // Writes one header and its data. The size is set before the checksum, which covers it, and
    // zeros then fill `out` up to a multiple of 512; this rounds the right way because every entry
    // starts at such a multiple.
    const auto entry = [&out](Bytes header, const Bytes& data) {
        header.resize(kTarBlock, 0);
        setTarNumber(header, kTarSize, 11, data.size());
        header[kTarSize + 11] = 0;
        setTarChecksum(header);
        append(out, header);
        append(out, data);
        out.resize((out.size() + kTarBlock - 1) / kTarBlock * kTarBlock, 0);
    };
    for (const Member& member : archive.members) {
        Bytes name = atMost(member.name, nameLimit(archive, member));
        name.erase(std::find(name.begin(), name.end(), 0), name.end());
        const auto longName = std::find_if(member.records.begin(), member.records.end(), [](const Record& r) { return r.type == 'L'; });
        // A long-name entry goes in front when the name doesn't fit 100 bytes, and also when the
        // member came with one, even if its name is short by now.
        if (name.size() > kTarName || longName != member.records.end()) {
            Bytes header;
            if (longName != member.records.end()) {
                header = longName->data;
            } else {
                header.resize(kTarBlock, 0);
                // A GNU long-name header made from nothing: mode, owner and group at 100, the time
                // at 136, the type and the GNU form of the magic at 257. The size and the checksum
                // are left to `entry`.
                std::memcpy(header.data(), "././@LongLink", 13);
                std::memcpy(&header[100], "0000644\0" "0000000\0" "0000000", 23);
                std::memcpy(&header[136], "00000000000", 11);
                header[kTarType] = 'L';
                std::memcpy(&header[257], "ustar  ", 8);
            }
            Bytes data = name;
            // The NUL that ends the name is part of the entry's data and of its size: a name of
            // 120 bytes gives 121.
            data.push_back(0);
            entry(header, data);
        }
        Bytes header = member.head;
        header.resize(kTarBlock, 0);
        // Clears the old name first, so that a shorter new one leaves none of it behind. A long
        // name has its first 100 bytes here as well.
        std::fill(header.begin(), header.begin() + kTarName, 0);
        std::copy(name.begin(), name.begin() + long(std::min(name.size(), kTarName)), header.begin());
        entry(header, member.data);
    }
    append(out, archive.end);
}

// ---- gzip ----------------------------------------------------------------------------------------

constexpr size_t kGzipHead = 10;
constexpr size_t kGzipTrailer = 8;

bool parseGzip(const uint8_t* bytes, size_t size, Archive& archive)
{
    if (size < kGzipHead + kGzipTrailer)
        return false;
    Member member;
    member.head = slice(bytes, 0, kGzipHead);
    const uint8_t flags = bytes[3];
    size_t at = kGzipHead;
    // The trailer is taken to be the last 8 bytes of the input, and the optional header fields
    // must end before it. Everything between the header and this point becomes one member's data.
    const size_t limit = size - kGzipTrailer;
    if ((flags & 4) != 0) {
        if (limit - at < 2 || limit - at - 2 < le16(bytes + at))
            return false;
        member.records.push_back({'X', slice(bytes, at + 2, at + 2 + le16(bytes + at))});
        at += 2 + le16(bytes + at);
    }
    // The fields follow one another in this order, the name (flag 8) and then the comment (flag
    // 16), each ended by a NUL. The comment is kept in the tail.
    for (const int field : {8, 16}) {
        if ((flags & field) == 0)
            continue;
        const uint8_t* end = std::find(bytes + at, bytes + limit, 0);
        if (end == bytes + limit)
            return false;
        (field == 8 ? member.name : member.tail) = Bytes(bytes + at, end);
        at = size_t(end - bytes) + 1;
    }
    member.named = (flags & 8) != 0;
    // The header's own CRC is stepped over unchecked, as the writer makes another.
    if ((flags & 2) != 0) {
        if (limit - at < 2)
            return false;
        at += 2;
    }
    member.data = slice(bytes, at, limit);
    archive.members.push_back(std::move(member));
    // Keeps the trailer, which the writer needs when the data is compressed in a way it can't
    // unpack.
    archive.end = slice(bytes, limit, size);
    return true;
}

void writeGzip(const Archive& archive, Bytes& out)
{
    for (const Member& member : archive.members) {
        Bytes header = member.head;
        header.resize(kGzipHead, 0);
        // The flags decide which fields are written. A name that was set while its flag is off
        // doesn't appear, and a flag without content gives an empty field.
        const uint8_t flags = header[3];
        if ((flags & 4) != 0) {
            const Bytes extra = member.records.empty() ? Bytes() : atMost(member.records.front().data, 0xFFFF);
            put16(header, extra.size());
            append(header, extra);
        }
        for (const int field : {8, 16}) {
            if ((flags & field) == 0)
                continue;
            Bytes text = atMost(field == 8 ? member.name : member.tail, nameLimit(archive, member));
            // A NUL inside the text would end the field early, and what came after it would be
            // read as the next field or as data.
            text.erase(std::find(text.begin(), text.end(), 0), text.end());
            append(header, text);
            header.push_back(0);
        }
        // The low half of the CRC-32 of all header bytes so far, so it must follow every optional
        // field.
        if ((flags & 2) != 0)
            put16(header, fixture::crc32(header) & 0xFFFF);
        append(out, header);
        append(out, member.data);
        Bytes plain;
        // The trailer holds the CRC and the length of the unpacked content, the length cut to 32
        // bits. If the content isn't to be had, the trailer that was read is used again.
        if (plainData(archive, member, plain)) {
            put32(out, fixture::crc32(plain));
            put32(out, plain.size());
        } else {
            append(out, archive.end);
        }
    }
}

}  // namespace

bool kindOf(const uint8_t* bytes, size_t size, Kind& kind)
{
    // Each test looks at the size before the bytes. Tar comes last, as it has no mark at its
    // start: it takes the \"ustar\" at 257 or a checksum that holds, and both need a full block.
    if (size >= sizeof kRar5Signature && std::memcmp(bytes, kRar5Signature, sizeof kRar5Signature) == 0) {
        kind = Kind::Rar5;
    } else if (size >= sizeof kRar4Signature && std::memcmp(bytes, kRar4Signature, sizeof kRar4Signature) == 0) {
        kind = Kind::Rar4;
    } else if (size >= 3 && bytes[0] == 0x1F && bytes[1] == 0x8B && bytes[2] == 8) {
        kind = Kind::Gzip;
    } else if (size >= 4 && bytes[0] == 'P' && bytes[1] == 'K' && ((bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6))) {
        kind = Kind::Zip;
    } else if (size >= 7 && bytes[2] == '-' && bytes[3] == 'l' && bytes[6] == '-') {
        kind = Kind::Lzh;
    } else if (size >= kTarBlock && (std::memcmp(bytes + 257, "ustar", 5) == 0 || tarChecksumHolds(bytes))) {
        kind = Kind::Tar;
    } else {
        return false;
    }
    return true;
}

bool parse(const uint8_t* bytes, size_t size, Archive& archive)
{
    // Starts from an empty archive, so nothing is left of an earlier one. When the result is
    // false, `archive` may hold the kind and the members read up to the failure and shouldn't be
    // used.
    archive = Archive();
    if (!kindOf(bytes, size, archive.kind))
        return false;
    switch (archive.kind) {
    case Kind::Lzh: return parseLzh(bytes, size, archive);
    case Kind::Zip: return parseZip(bytes, size, archive);
    case Kind::Rar4: return parseRar4(bytes, size, archive);
    case Kind::Rar5: return parseRar5(bytes, size, archive);
    case Kind::Tar: return parseTar(bytes, size, archive);
    case Kind::Gzip: return parseGzip(bytes, size, archive);
    }
    return false;
}

Bytes write(const Archive& archive)
{
    // The two RAR parsers set a signature. For the other kinds parse leaves it empty, and the
    // offsets that writeZip and writeTar work out from `out` count from the start of the archive.
    Bytes out = archive.signature;
    switch (archive.kind) {
    case Kind::Lzh: writeLzh(archive, out); break;
    case Kind::Zip: writeZip(archive, out); break;
    case Kind::Rar4: writeRar4(archive, out); break;
    case Kind::Rar5: writeRar5(archive, out); break;
    case Kind::Tar: writeTar(archive, out); break;
    case Kind::Gzip: writeGzip(archive, out); break;
    }
    return out;
}

bool plainData(const Archive& archive, const Member& member, Bytes& plain)
{
    switch (archive.kind) {
    case Kind::Lzh:
        if (!lzhStored(member))
            return false;
        break;
    case Kind::Zip: {
        // A head too short for the fields gets 0xFFFF, which is neither 8 (deflate) nor 0
        // (stored), so the member counts as one that can't be unpacked.
        const uint32_t method = member.head.size() >= kZipHead ? le16(&member.head[kZipMethod]) : 0xFFFF;
        if (method == 8)
            return inflateStored(member.data, plain);
        if (method != 0)
            return false;
        break;
    }
    case Kind::Rar4:
        // The head begins with 2 bytes of flags, so the method is 2 further on than in the block's
        // fields.
        if (!member.named || member.head.size() < 2 + kRar4Fields || member.head[2 + kRar4Method] != 0x30)
            return false;
        break;
    case Kind::Rar5:
        if (!member.named || ((number(member.head, kCompression) >> 7) & 7) != 0)
            return false;
        break;
    case Kind::Tar: break;
    case Kind::Gzip: return inflateStored(member.data, plain);
    }
    plain = member.data;
    return true;
}

void setPlainData(const Archive& archive, Member& member, const Bytes& plain)
{
    // Gzip and ZIP's method 8 need a deflate stream, and one of stored blocks is what
    // inflateStored can read back. The method itself isn't changed, so this suits members for
    // which plainData is true. Sizes and checks are left for write to set.
    const bool deflated = archive.kind == Kind::Gzip ||
                          (archive.kind == Kind::Zip && member.head.size() >= kZipHead && le16(&member.head[kZipMethod]) == 8);
    member.data = deflated ? fixture::deflateStored(plain) : plain;
}

size_t nameLimit(const Archive& archive, const Member& member)
{
    if (archive.kind == Kind::Lzh && (member.type == 0 || member.type == 1)) {
        // The header's size is one byte: the fields, the name's length, the CRC, the system byte
        // and the first extended header's size at level 1, and what follows the name.
        const size_t used = (member.type == 0 ? 22 : 25) + member.tail.size();
        // At level 0 the 22 bytes are 19 of fields, 1 for the name's length and 2 of CRC; level 1
        // adds the system byte and 2 for the first size. A level 1 tail of 5 bytes leaves 255 - 30
        // = 225 for the name.
        return used < 255 ? 255 - used : 0;
    }
    return archive.kind == Kind::Gzip ? 1024 : kLongNameLimit;
}

// ---- Folders -------------------------------------------------------------------------------------

namespace {

// The LHA head's time, attribute and level (see Member); a level 1 or 2 folder's name is in its
// directory header, each name in it ended by 0xFF.
constexpr size_t kLzhTime = 13;
constexpr size_t kLzhAttribute = 17;
constexpr size_t kLzhLevel = 18;
constexpr uint32_t kLzhDirectory = 0x02;
constexpr uint8_t kLzhSeparator = 0xFF;
constexpr uint8_t kFolderAttribute = 0x10;  // MS-DOS's
// The ZIP head's time and date; the central entry's own fields: its system, then the external
// attributes.
constexpr size_t kZipTime = 6;
constexpr size_t kZipExternal = 6;
constexpr size_t kTarMode = 100;
constexpr size_t kTarPrefix = 345;  // ustar's, up to 500: the folders before the name
constexpr size_t kTarPrefixEnd = 500;
constexpr size_t kFolderNameLimit = 1024;

// Where a folder's name is at LHA levels 1 and 2 (and a member's folder): the index of its
// directory header, or the records' count for none; the count for any other member.
size_t lzhDirectory(const Archive& archive, const Member& member)
{
    // A level 0 header has no extended headers, so its folder is part of the name. Returning the
    // count lets callers tell \"none\" by a single comparison with the records' size.
    if (archive.kind != Kind::Lzh || member.type == 0)
        return member.records.size();
    return size_t(std::find_if(member.records.begin(), member.records.end(), [](const Record& r) { return r.type == kLzhDirectory; }) -
                  member.records.begin());
}

// Sets the directory header of an LHA member of level 1 or 2 (the first among its records when
// it has none).
void setLzhDirectory(const Archive& archive, Member& member, Bytes data)
{
    // Callers pass the text without a separator at its end, as folderText returns it, and this
    // adds the one that closes the last name.
    data.push_back(kLzhSeparator);
    const size_t at = lzhDirectory(archive, member);
    if (at < member.records.size()) {
        member.records[at].data = std::move(data);
    } else {
        member.records.insert(member.records.begin(), {kLzhDirectory, std::move(data)});
    }
}

// A backslash or 0xFF separates folders in LHA names alone. In a ZIP or tar name they are bytes
// like any other, where 0xFF may well be part of a character.
bool separator(const Archive& archive, uint8_t byte)
{
    return byte == '/' || (archive.kind == Kind::Lzh && (byte == '\\' || byte == kLzhSeparator));
}

// `name` without the one separator that ends it, if any.
Bytes withoutEnd(const Archive& archive, Bytes name)
{
    if (!name.empty() && separator(archive, name.back()))
        name.pop_back();
    return name;
}

// A folder's name as it may be written: no NUL (which ends a tar name and breaks an LHA directory
// header), not empty, and with its separator within `limit`.
Bytes folderText(Bytes name, size_t limit)
{
    name.erase(std::remove(name.begin(), name.end(), 0), name.end());
    if (name.empty())
        name.push_back('_');
    // One byte of the limit is kept for the separator the caller adds. With a limit of 0 or 1 the
    // text comes out empty.
    return atMost(name, limit > 1 ? limit - 1 : 0);
}

}  // namespace

bool isFolder(const Archive& archive, const Member& member)
{
    // Each kind marks a folder in its own way: LHA by the method, ZIP by a slash at the name's
    // end, tar by the type. For RAR and gzip the answer is false for every member.
    switch (archive.kind) {
    case Kind::Lzh: return member.head.size() >= 5 && std::memcmp(member.head.data(), "-lhd-", 5) == 0;
    case Kind::Zip: return !member.name.empty() && member.name.back() == '/';
    case Kind::Tar: return member.type == '5';
    case Kind::Rar4:
    case Kind::Rar5:
    case Kind::Gzip: break;
    }
    return false;
}

bool makeFolder(const Archive& archive, const Member& like, const Bytes& name, Member& folder)
{
    folder = Member();
    folder.named = true;
    folder.type = like.type;
    if (archive.kind == Kind::Lzh) {
        folder.head.assign(kLzhSystem + 1, 0);
        std::memcpy(folder.head.data(), "-lhd-", 5);
        // Takes over the 4 bytes of time, if the other member's head reaches that far; otherwise
        // they stay 0.
        if (like.head.size() >= kLzhAttribute)
            std::copy(like.head.begin() + long(kLzhTime), like.head.begin() + long(kLzhAttribute), folder.head.begin() + long(kLzhTime));
        // Level 0's attribute is the file's own; above it the byte stays 0x20, which readers check.
        folder.head[kLzhAttribute] = like.type == 0 ? kFolderAttribute : 0x20;
        folder.head[kLzhLevel] = uint8_t(like.type);
        folder.head[kLzhSystem] = like.head.size() > kLzhSystem ? like.head[kLzhSystem] : 'M';
        // Leaves off the system byte, so that the head is 21 bytes long, just as parseLzh makes it
        // for level 0.
        if (like.type == 0)
            folder.head.resize(kLzhCrc + 2);
        setFolderName(archive, folder, name);
        return true;
    }
    if (archive.kind == Kind::Zip) {
        Bytes head = like.head;
        head.resize(kZipHead, 0);
        // Starts from zeros, so method, CRC and sizes are those of an empty stored member,
        // whatever `like` holds.
        folder.head.assign(kZipHead, 0);
        std::copy(head.begin(), head.begin() + 2, folder.head.begin());  // the version needed
        set16(folder.head, kZipFlags, le16(&head[kZipFlags]) & 0x800);  // a UTF-8 name, as the others'
        std::copy(head.begin() + long(kZipTime), head.begin() + long(kZipCrc), folder.head.begin() + long(kZipTime));
        // Takes the system, disk and attributes but not the other member's comment, which starts
        // after these 10 bytes.
        folder.tail = atMost(like.tail, kZipCentralOwn);
        folder.tail.resize(kZipCentralOwn, 0);
        // Made on Unix (system 3): the mode's folder bits above the MS-DOS attribute.
        set32(folder.tail, kZipExternal, (folder.tail[1] == 3 ? uint32_t(040755) << 16 : 0) | kFolderAttribute);
        setFolderName(archive, folder, name);
        return true;
    }
    if (archive.kind == Kind::Tar) {
        folder.type = '5';
        // Owner, time and format mark come from the other member's header; mode, type and name are
        // replaced here, size and checksum by writeTar.
        folder.head = like.head;
        folder.head.resize(kTarBlock, 0);
        std::memcpy(&folder.head[kTarMode], "0000755", 8);
        folder.head[kTarType] = '5';
        // A ustar reader puts the prefix before the name, so the other member's folders would
        // otherwise appear in front of the new folder's path.
        std::fill(folder.head.begin() + long(kTarPrefix), folder.head.begin() + long(kTarPrefixEnd), 0);
        setFolderName(archive, folder, name);
        return true;
    }
    // RAR and gzip folders aren't made. `folder` has been reset by then and holds no usable
    // member.
    return false;
}

Bytes folderName(const Archive& archive, const Member& folder)
{
    // Gives the folder's whole path. At LHA levels 1 and 2 it comes from the directory header if
    // there is one, and in all other cases from the name.
    const size_t directory = lzhDirectory(archive, folder);
    return withoutEnd(archive, directory < folder.records.size() ? folder.records[directory].data : folder.name);
}

void setFolderName(const Archive& archive, Member& folder, const Bytes& name)
{
    if (archive.kind == Kind::Lzh && folder.type != 0) {
        setLzhDirectory(archive, folder, folderText(name, kFolderNameLimit));
        return;
    }
    // The separator added below is counted in the limit, so a folder's name isn't cut when it is
    // written; ZIP folders would lose the slash that makes them folders.
    folder.name = folderText(name, std::min(nameLimit(archive, folder), kFolderNameLimit));
    folder.name.push_back(archive.kind == Kind::Lzh ? '\\' : '/');
}

Bytes folderOf(const Archive& archive, const Member& member)
{
    const size_t directory = lzhDirectory(archive, member);
    const bool inRecord = directory < member.records.size();
    // A file's directory header holds just the folder it is in, so that is the answer. A folder's
    // own header holds its full path, and the last part has to come off first.
    if (inRecord && !isFolder(archive, member))
        return withoutEnd(archive, member.records[directory].data);
    const Bytes name = withoutEnd(archive, inRecord ? member.records[directory].data : member.name);
    const auto last = std::find_if(name.rbegin(), name.rend(), [&archive](uint8_t b) { return separator(archive, b); });
    // The reverse iterator's base is one past the separator, so one less stops right before it:
    // \"a/b/c\" gives \"a/b\". A name without a separator lies in no folder and gives an empty
    // result.
    return last == name.rend() ? Bytes() : Bytes(name.begin(), last.base() - 1);
}

void setFolderOf(const Archive& archive, Member& member, const Bytes& folder)
{
    if (archive.kind == Kind::Lzh && member.type != 0) {
        setLzhDirectory(archive, member, folderText(folder, kFolderNameLimit));
        return;
    }
    // Finds where the file's own name begins. With no separator `last.base()` is the start of the
    // name, so all of it is kept: \"x.txt\" put into \"new\" becomes \"new/x.txt\", and so does
    // \"old/x.txt\".
    const auto last = std::find_if(member.name.rbegin(), member.name.rend(), [&archive](uint8_t b) { return separator(archive, b); });
    Bytes name = folderText(folder, kFolderNameLimit);
    name.push_back(archive.kind == Kind::Lzh ? '\\' : '/');
    name.insert(name.end(), last.base(), member.name.end());
    // A name that would be too long leaves the member as it was. The writer would cut it at the
    // end, where the file's own name is.
    if (name.size() <= nameLimit(archive, member))
        member.name = std::move(name);
}

// ---- Archives in archives ------------------------------------------------------------------------

Bytes wrap(Kind kind, const Bytes& name, const Bytes& data, unsigned form)
{
    std::string text(name.begin(), name.end());
    if (kind == Kind::Gzip || kind == Kind::Tar)
        text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());  // a NUL ends their names
    if (text.empty())
        text = "_";
    // `form` picks a variant by its remainder, so any value will do: one of three header levels
    // for LHA, stored or not for ZIP, with or without a name for gzip. The RAR and tar cases don't
    // use it.
    switch (kind) {
    case Kind::Lzh:
        // A level 0 or 1 name's length is a byte, in a header whose size is one.
        return fixture::lzhArchive({{text.substr(0, form % 3 == 2 ? kFolderNameLimit : 200), data}}, int(form % 3));
    case Kind::Zip: {
        fixture::ZipMember member(text, data);
        if (form % 2 != 0)
            member.stored();
        return fixture::zipArchive({member});
    }
    case Kind::Rar4: return fixture::rar4Archive({fixture::RarMember(text, data)});
    case Kind::Rar5: return fixture::rar5Archive({fixture::RarMember(text, data)});
    case Kind::Tar:
        // The choice goes by the 100 bytes of the header's name field; a longer name takes the GNU
        // format.
        return fixture::tarArchive({{text, data}}, text.size() > kTarName ? fixture::TarFormat::Gnu : fixture::TarFormat::Ustar);
    case Kind::Gzip: return fixture::gzipFile(data, form % 2 != 0 ? text : std::string());
    }
    return data;
}

bool innerArchive(const Archive& archive, const Member& member, Archive& inner)
{
    // A look at the signature first, without unpacking: a deflate stream in stored blocks holds its
    // first bytes after the first block's header.
    const bool deflated = archive.kind == Kind::Gzip ||
                          (archive.kind == Kind::Zip && member.head.size() >= kZipHead && le16(&member.head[kZipMethod]) == 8);
    // The 5 bytes are the block's header byte, its length and the complement, as in inflateStored.
    const size_t skip = deflated ? 5 : 0;
    Kind kind = Kind::Lzh;
    // The kind found here serves as a quick test and is then dropped. parse finds it again from
    // the unpacked bytes, and `inner` is fit for use when the result is true.
    if (member.data.size() < skip || !kindOf(member.data.data() + skip, member.data.size() - skip, kind))
        return false;
    Bytes plain;
    return plainData(archive, member, plain) && parse(plain.data(), plain.size(), inner);
}

}  // namespace archive_model
