// Archives made in code.
#include "tests/archive_builder.h"

#include <array>
#include <cstring>

namespace fixture {

namespace {

void put16(Bytes& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void put32(Bytes& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void append(Bytes& out, const void* more, size_t count)
{
    // Grown, then copied: GCC 12 misjudges the bounds of an insert into a vector made from a list.
    const size_t at = out.size();
    out.resize(at + count);
    if (count > 0)
        std::memcpy(out.data() + at, more, count);
}

void append(Bytes& out, const Bytes& more)
{
    append(out, more.data(), more.size());
}

void append(Bytes& out, const std::string& more)
{
    append(out, more.data(), more.size());
}

// Bits into bytes, least significant first, as deflate packs them.
struct BitWriter {
    Bytes out;
    uint32_t pending = 0;
    int count = 0;
    void bits(uint32_t value, int n)
    {
        pending |= value << count;
        count += n;
        while (count >= 8) {
            out.push_back(uint8_t(pending));
            pending >>= 8;
            count -= 8;
        }
    }
    // A fixed-Huffman code is sent most significant bit first.
    void code(uint32_t value, int n)
    {
        for (int k = n - 1; k >= 0; --k)
            bits((value >> k) & 1, 1);
    }
    Bytes finish()
    {
        if (count > 0)
            out.push_back(uint8_t(pending));
        return out;
    }
};

}  // namespace

uint32_t crc32(const Bytes& data, uint32_t crc)
{
    // Eight bytes a step (the fuzz target's mutator works out the CRCs of whole archives for every
    // input it makes): table[k][n] is the CRC of byte n followed by k zero bytes.
    static const std::array<std::array<uint32_t, 256>, 8> table = [] {
        std::array<std::array<uint32_t, 256>, 8> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        for (size_t k = 1; k < 8; ++k) {
            for (size_t n = 0; n < 256; ++n)
                t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
        }
        return t;
    }();
    crc = ~crc;
    const uint8_t* at = data.data();
    size_t left = data.size();
    for (; left >= 8; at += 8, left -= 8) {
        const uint32_t low = crc ^ (uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
        crc = table[7][low & 0xFF] ^ table[6][(low >> 8) & 0xFF] ^ table[5][(low >> 16) & 0xFF] ^ table[4][low >> 24] ^
              table[3][at[4]] ^ table[2][at[5]] ^ table[1][at[6]] ^ table[0][at[7]];
    }
    for (; left > 0; ++at, --left)
        crc = table[0][(crc ^ *at) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint16_t crc16(const Bytes& data)
{
    // Eight bytes a step, as crc32: table[k][n] is the CRC of byte n followed by k zero bytes.
    static const std::array<std::array<uint16_t, 256>, 8> table = [] {
        std::array<std::array<uint16_t, 256>, 8> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) != 0 ? (c >> 1) ^ 0xA001 : c >> 1;
            t[0][n] = uint16_t(c);
        }
        for (size_t k = 1; k < 8; ++k) {
            for (size_t n = 0; n < 256; ++n)
                t[k][n] = uint16_t((t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF]);
        }
        return t;
    }();
    uint32_t crc = 0;
    const uint8_t* at = data.data();
    size_t left = data.size();
    for (; left >= 8; at += 8, left -= 8) {
        crc ^= uint32_t(at[0]) | uint32_t(at[1]) << 8;
        crc = uint32_t(table[7][crc & 0xFF] ^ table[6][crc >> 8] ^ table[5][at[2]] ^ table[4][at[3]] ^ table[3][at[4]] ^
                       table[2][at[5]] ^ table[1][at[6]] ^ table[0][at[7]]);
    }
    for (; left > 0; ++at, --left)
        crc = table[0][(crc ^ *at) & 0xFF] ^ (crc >> 8);
    return uint16_t(crc);
}

Bytes deflateStored(const Bytes& data)
{
    Bytes out;
    size_t at = 0;
    do {
        const size_t length = data.size() - at < 65535 ? data.size() - at : 65535;
        const bool last = at + length == data.size();
        out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00
        put16(out, uint32_t(length));
        put16(out, uint32_t(~length & 0xFFFF));
        out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + length));
        at += length;
    } while (at < data.size());
    return out;
}

Bytes deflateZeros(uint64_t count)
{
    BitWriter writer;
    writer.bits(1, 1);  // BFINAL
    writer.bits(1, 2);  // fixed Huffman codes
    if (count > 0) {
        writer.code(0x30, 8);  // literal 0
        --count;
    }
    while (count > 0) {
        // A match of up to 258 bytes at distance 1: length codes 257.. and distance code 0.
        uint64_t length = count >= 258 ? 258 : count;
        if (length < 3) {
            writer.code(0x30, 8);
            --count;
            continue;
        }
        if (count - length > 0 && count - length < 3)
            length = count - 3;  // leave a match's worth for the next step
        if (length == 258) {
            writer.code(0xC5, 8);  // code 285
        } else {
            // Codes 257-264 are lengths 3-10; longer ones need extra bits: use literals instead
            // for the tail (it is short).
            if (length > 10)
                length = 10;
            writer.code(uint32_t(length - 3 + 1), 7);  // codes 257.. are 7-bit 0000001..
        }
        writer.code(0, 5);  // distance 1
        count -= length;
    }
    writer.code(0, 7);  // end of block (code 256)
    return writer.finish();
}

Bytes zipLzma(uint32_t dictionary, size_t stream)
{
    Bytes out = {9, 20};  // the SDK's version
    put16(out, 5);        // the properties' size
    out.push_back(0x5D);
    put32(out, dictionary);
    out.resize(out.size() + stream, 0);
    return out;
}

Bytes zipArchive(const std::vector<ZipMember>& members)
{
    Bytes out;
    Bytes central;
    for (const ZipMember& member : members) {
        const bool prepacked = !member.packed.empty();
        const Bytes packed = prepacked ? member.packed : member.deflate ? deflateStored(member.data) : member.data;
        const uint64_t size = prepacked ? member.claimedSize : member.data.size();
        const uint32_t crc = (prepacked ? member.claimedCrc : crc32(member.data)) ^ member.crcXor;
        const uint16_t flags = uint16_t((member.encrypted ? 1 : 0) | (member.utf8Flag ? 0x800 : 0));
        const uint16_t method = member.methodNumber != 0 ? member.methodNumber : member.deflate || prepacked ? 8 : 0;
        const uint32_t offset = uint32_t(out.size());
        const auto fields = [&](Bytes& header) {
            put16(header, 20);  // version needed
            put16(header, flags);
            put16(header, method);
            put16(header, 0);       // time
            put16(header, 0x5A21);  // date: 2025-01-01
            put32(header, crc);
            put32(header, uint32_t(packed.size()));
            put32(header, uint32_t(size));
            put16(header, uint32_t(member.name.size()));
            put16(header, 0);  // extra
        };
        put32(out, 0x04034B50);
        fields(out);
        append(out, member.name);
        append(out, packed);
        put32(central, 0x02014B50);
        put16(central, 20);  // made by
        fields(central);
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, 0);  // external attributes
        put32(central, offset);
        append(central, member.name);
    }
    const uint32_t centralOffset = uint32_t(out.size());
    append(out, central);
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    put16(out, uint32_t(members.size()));
    put16(out, uint32_t(members.size()));
    put32(out, uint32_t(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

Bytes lzhCodePage(uint32_t codePage)
{
    Bytes out;
    put32(out, codePage);
    return out;
}

Bytes utf16le(const std::string& utf8)
{
    Bytes out;
    for (size_t at = 0; at < utf8.size();) {
        const auto lead = uint8_t(utf8[at]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (int k = 1; k < length; ++k)
            code = (code << 6) | (uint8_t(utf8[at + size_t(k)]) & 0x3F);
        at += size_t(length);
        if (code >= 0x10000) {
            put16(out, 0xD800 + ((code - 0x10000) >> 10));
            code = 0xDC00 + ((code - 0x10000) & 0x3FF);
        }
        put16(out, code);
    }
    return out;
}

namespace {

// A level 2 header: its fields, then the extended headers, each its size (2 bytes, its own
// included), type and data, ended by a size of 0; the header CRC (0x00) covers the whole header
// with its own value counted as 0.
void lzhLevel2(Bytes& out, const LzhMember& member)
{
    Bytes header(2, 0);  // the header's size, filled in below
    append(header, member.folder ? std::string("-lhd-") : member.method);
    put32(header, uint32_t(member.data.size()));
    put32(header, uint32_t(member.data.size()));
    put32(header, 1735689600);  // 2025-01-01, Unix time
    header.push_back(0x20);
    header.push_back(2);
    put16(header, crc16(member.data));
    header.push_back('W');
    const auto extension = [&header](uint8_t type, const Bytes& data) {
        put16(header, uint32_t(3 + data.size()));
        header.push_back(type);
        append(header, data);
    };
    if (!member.name.empty())
        extension(0x01, Bytes(member.name.begin(), member.name.end()));
    for (const auto& [type, data] : member.extended)
        extension(type, data);
    const size_t crcAt = header.size() + 3;
    extension(0x00, Bytes(3, 0));  // the header CRC, and an information byte
    put16(header, 0);
    // A header's first byte is never 0, which would end the archive: a size of a multiple of 256
    // gets a byte of padding, as LHA's archivers add.
    if (header.size() % 256 == 0)
        header.push_back(0);
    header[0] = uint8_t(header.size());
    header[1] = uint8_t(header.size() >> 8);
    const uint16_t crc = crc16(header);
    header[crcAt] = uint8_t(crc);
    header[crcAt + 1] = uint8_t(crc >> 8);
    append(out, header);
    append(out, member.data);
}

}  // namespace

Bytes lzhArchive(const std::vector<LzhMember>& members, int level)
{
    Bytes out;
    for (const LzhMember& member : members) {
        if (level == 2) {
            lzhLevel2(out, member);
            continue;
        }
        Bytes header;  // from the method on
        append(header, member.folder ? std::string("-lhd-") : member.method);
        put32(header, uint32_t(member.data.size()));
        put32(header, uint32_t(member.data.size()));
        put32(header, 0x5A210000);                                    // DOS time and date
        header.push_back(member.folder && level == 0 ? 0x10 : 0x20);  // the folder's attribute, or the archive's
        header.push_back(uint8_t(level));
        header.push_back(uint8_t(member.name.size()));
        append(header, member.name);
        put16(header, crc16(member.data));
        Bytes extended;
        if (level == 1) {
            header.push_back('M');  // made on MS-DOS
            // The extended headers follow the header, the first one's size its last field and each
            // later one's the last field of the one before; the packed size counts them.
            for (const auto& [type, data] : member.extended) {
                put16(extended.empty() ? header : extended, uint32_t(3 + data.size()));
                extended.push_back(type);
                append(extended, data);
            }
            put16(extended.empty() ? header : extended, 0);
            const auto packed = uint32_t(extended.size() + member.data.size());
            for (size_t k = 0; k < 4; ++k)
                header[5 + k] = uint8_t(packed >> (8 * k));
        }
        uint8_t sum = 0;
        for (const uint8_t byte : header)
            sum = uint8_t(sum + byte);
        out.push_back(uint8_t(header.size()));
        out.push_back(sum);
        append(out, header);
        append(out, extended);
        append(out, member.data);
    }
    out.push_back(0);  // the end of the archive
    return out;
}

namespace {

// A RAR 4 block: CRC (the low 16 bits of the CRC-32 of what follows it), type, flags, size, then
// `rest`.
void rar4Block(Bytes& out, uint8_t type, uint16_t flags, const Bytes& rest)
{
    Bytes block;
    block.push_back(type);
    put16(block, flags);
    put16(block, uint32_t(2 + block.size() + 2 + rest.size()));
    append(block, rest);
    put16(out, crc32(block) & 0xFFFF);
    append(out, block);
}

void putVint(Bytes& out, uint64_t value)
{
    do {
        out.push_back(uint8_t((value & 0x7F) | (value > 0x7F ? 0x80 : 0)));
        value >>= 7;
    } while (value != 0);
}

// A RAR 5 header: CRC-32 of the size and what follows, the size as a vint, then `fields` (type,
// flags and the rest).
void rar5Header(Bytes& out, const Bytes& fields)
{
    Bytes sized;
    putVint(sized, fields.size());
    append(sized, fields);
    put32(out, crc32(sized));
    append(out, sized);
}

// The bytes of a member that are in this volume.
Bytes rarPiece(const RarMember& member)
{
    const size_t end = member.splitAfter != 0 ? member.splitAfter : member.data.size();
    return Bytes(member.data.begin() + long(member.splitBefore), member.data.begin() + long(end));
}

}  // namespace

Bytes rar4Archive(const std::vector<RarMember>& members, bool solid, unsigned volume)
{
    Bytes out = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
    // The main header (reserved fields): 08 solid; 01 a volume, 0100 the first.
    rar4Block(out, 0x73, uint16_t((solid ? 0x08 : 0) | (volume != 0 ? 0x01 : 0) | (volume == 1 ? 0x0100 : 0)),
              Bytes(6, 0));
    for (const RarMember& member : members) {
        const Bytes here = rarPiece(member);
        Bytes rest;
        put32(rest, uint32_t(here.size()));  // packed, in this volume
        put32(rest, uint32_t(member.data.size()));  // unpacked
        rest.push_back(2);                          // made on Windows
        put32(rest, crc32(member.data));
        put32(rest, 0x5A210000);  // DOS time and date
        rest.push_back(20);       // version needed: 2.0
        rest.push_back(0x30);     // method: store
        put16(rest, uint32_t(member.name.size()));
        put32(rest, 0x20);  // archive attribute
        append(rest, member.name);
        // Flags: 8000 the data follows; 04 encrypted; 10 solid; 01 continued from the volume before,
        // 02 in the next; dictionary bits 0 (64 KiB).
        const uint16_t flags = uint16_t(0x8000 | (member.encrypted ? 0x04 : 0) | (member.solid ? 0x10 : 0) |
                                        (member.splitBefore != 0 ? 0x01 : 0) | (member.splitAfter != 0 ? 0x02 : 0));
        rar4Block(out, 0x74, flags, rest);
        append(out, here);
    }
    rar4Block(out, 0x7B, uint16_t(0x4000 | (volume != 0 ? 0x01 : 0)), {});  // the end: 01 a next volume follows
    return out;
}

Bytes rar5Archive(const std::vector<RarMember>& members, bool solid, unsigned volume)
{
    Bytes out = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
    Bytes main;
    putVint(main, 1);  // the main header
    putVint(main, 0);  // no extra area, no data
    // 01 a volume; 02 its number follows, counted from 0 (the first volume's is left out)
    putVint(main, (solid ? 0x04 : 0) | (volume != 0 ? 0x01 : 0) | (volume > 1 ? 0x02 : 0));
    if (volume > 1)
        putVint(main, volume - 1);
    rar5Header(out, main);
    for (const RarMember& member : members) {
        Bytes here = rarPiece(member);
        // An encrypted member: an encryption record (01: version 0, no flags, KDF count 15, salt
        // and IV) in its extra area, and its bytes turned over, as a cipher would.
        Bytes extra;
        if (member.otherRecord.first != 0) {
            Bytes record;
            putVint(record, member.otherRecord.first);
            record.resize(record.size() + member.otherRecord.second, 0x5A);
            putVint(extra, record.size());
            append(extra, record);
        }
        if (member.encrypted) {
            Bytes record;
            putVint(record, 0x01);
            putVint(record, 0);
            putVint(record, 0);
            record.push_back(15);
            record.resize(record.size() + 32, 0xA5);
            putVint(extra, record.size());
            append(extra, record);
            for (uint8_t& byte : here)
                byte = uint8_t(~byte);
        }
        Bytes file;
        putVint(file, 2);  // a file header
        // 02 a data area follows; 08 it continues from the volume before, 10 in the next; 01 an
        // extra area
        putVint(file, 0x02 | (member.splitBefore != 0 ? 0x08 : 0) | (member.splitAfter != 0 ? 0x10 : 0) |
                          (extra.empty() ? 0 : 0x01));
        if (!extra.empty())
            putVint(file, extra.size());
        putVint(file, here.size());
        putVint(file, 0x04);  // its CRC-32 is stated
        putVint(file, member.data.size());
        putVint(file, 0x20);  // attributes
        put32(file, crc32(member.data));
        putVint(file, member.solid ? 0x40 : 0);  // version 0, store, 128 KiB window; 40 solid
        putVint(file, 0);  // made on Windows
        putVint(file, member.name.size());
        append(file, member.name);
        append(file, extra);
        rar5Header(out, file);
        append(out, here);
    }
    Bytes end;
    putVint(end, 5);  // the end of the archive
    putVint(end, 0);
    putVint(end, volume != 0 ? 1 : 0);  // 01 a next volume follows
    rar5Header(out, end);
    return out;
}

namespace {

// 7z's numbers: the high bits of the first byte say how many bytes follow, least significant first.
void put7zNumber(Bytes& out, uint64_t value)
{
    uint8_t first = 0;
    uint8_t mask = 0x80;
    int extra = 0;
    for (; extra < 8; ++extra) {
        if (value < (uint64_t(1) << (7 * (extra + 1)))) {
            first = uint8_t(first | (value >> (8 * extra)));
            break;
        }
        first = uint8_t(first | mask);
        mask = uint8_t(mask >> 1);
    }
    out.push_back(first);
    for (int k = 0; k < extra; ++k, value >>= 8)
        out.push_back(uint8_t(value));
}

}  // namespace

Bytes sevenZipArchive(const std::vector<std::string>& names)
{
    // The header (01) holds the files' part (05) alone: their number; each one an empty stream
    // (0E) and an empty file (0F), not a folder; their names (11: not external, then UTF-16LE
    // names, each ended by a 0); the ends of both parts.
    Bytes header = {0x01, 0x05};
    put7zNumber(header, names.size());
    Bytes every((names.size() + 7) / 8, 0);
    for (size_t k = 0; k < names.size(); ++k)
        every[k / 8] = uint8_t(every[k / 8] | (0x80 >> (k % 8)));
    for (const uint8_t property : {0x0E, 0x0F}) {
        header.push_back(property);
        put7zNumber(header, every.size());
        append(header, every);
    }
    Bytes utf16 = {0};
    for (const std::string& name : names) {
        append(utf16, utf16le(name));
        put16(utf16, 0);
    }
    header.push_back(0x11);
    put7zNumber(header, utf16.size());
    append(header, utf16);
    header.push_back(0x00);
    header.push_back(0x00);
    // The start header: where the header is (right after it), its size and CRC, under a CRC of its own.
    Bytes start;
    put32(start, 0);
    put32(start, 0);
    put32(start, uint32_t(header.size()));
    put32(start, 0);
    put32(start, crc32(header));
    Bytes out = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4};
    put32(out, crc32(start));
    append(out, start);
    append(out, header);
    return out;
}

namespace {

// A tar header of 512 bytes: `name` (cut at 100 bytes), the type, the size; the magic of ustar, or
// GNU's. Type M, GNU tar's rest of a file begun in the volume before, says where in the file the
// rest begins (`from`, in GNU's field at 369), and holds no mode, owners, time or magic.
Bytes tarHeader(const std::string& name, char type, uint64_t size, bool gnu, uint64_t from = 0)
{
    Bytes header(512, 0);
    std::memcpy(header.data(), name.data(), name.size() < 100 ? name.size() : 100);
    const auto octal = [&header](size_t at, size_t width, uint64_t value) {
        for (size_t k = width - 1; k-- > 0; value >>= 3)
            header[at + k] = uint8_t('0' + (value & 7));
    };
    octal(124, 12, size);
    header[156] = uint8_t(type);
    if (type == 'M') {
        octal(369, 12, from);
    } else {
        octal(100, 8, 0644);
        octal(108, 8, 0);
        octal(116, 8, 0);
        octal(136, 12, 1735689600);
        std::memcpy(header.data() + 257, gnu ? "ustar  \0" : "ustar\0" "00", 8);
    }
    std::memset(header.data() + 148, ' ', 8);
    uint32_t sum = 0;
    for (const uint8_t byte : header)
        sum += byte;
    octal(148, 7, sum);
    return header;
}

// A member's data, padded to whole blocks of 512 bytes.
void tarData(Bytes& out, const Bytes& data)
{
    append(out, data);
    out.resize((out.size() + 511) / 512 * 512, 0);
}

}  // namespace

Bytes tarArchive(const std::vector<std::pair<std::string, Bytes>>& members, TarFormat format, uint64_t continuedFrom)
{
    Bytes out;
    for (const auto& [name, data] : members) {
        const bool rest = continuedFrom != 0 && &name == &members.front().first;
        if (format == TarFormat::Pax) {
            // A record "LENGTH path=NAME\n", whose length counts its own digits.
            const std::string record = " path=" + name + "\n";
            size_t length = record.size() + 1;
            while (std::to_string(length).size() + record.size() != length)
                ++length;
            const std::string text = std::to_string(length) + record;
            append(out, tarHeader("PaxHeaders/member", 'x', text.size(), false));
            tarData(out, Bytes(text.begin(), text.end()));
        }
        if (format == TarFormat::Gnu && name.size() > 100) {
            Bytes longName(name.begin(), name.end());
            longName.push_back(0);
            append(out, tarHeader("././@LongLink", 'L', longName.size(), true));
            tarData(out, longName);
        }
        const bool folder = !name.empty() && name.back() == '/' && data.empty();
        append(out, rest ? tarHeader(name, 'M', data.size(), false, continuedFrom)
                         : tarHeader(name, folder ? '5' : '0', data.size(), format == TarFormat::Gnu));
        tarData(out, data);
    }
    out.resize(out.size() + 1024, 0);  // the end: two blocks of zeros
    return out;
}

Bytes tarEntries(const std::vector<TarEntry>& entries)
{
    Bytes out;
    for (const TarEntry& entry : entries) {
        Bytes header = tarHeader(entry.name, entry.type, entry.data.size(), false);
        std::memcpy(header.data() + 157, entry.link.data(), entry.link.size() < 100 ? entry.link.size() : 100);
        // The checksum again, over the link's name.
        std::memset(header.data() + 148, ' ', 8);
        uint32_t sum = 0;
        for (const uint8_t byte : header)
            sum += byte;
        for (size_t k = 6; k-- > 0; sum >>= 3)
            header[148 + k] = uint8_t('0' + (sum & 7));
        header[154] = 0;
        append(out, header);
        tarData(out, entry.data);
    }
    out.resize(out.size() + 1024, 0);  // the end: two blocks of zeros
    return out;
}

Bytes gzipPacked(const Bytes& packed, uint32_t crc, uint64_t size)
{
    Bytes out = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
    append(out, packed);
    put32(out, crc);
    put32(out, uint32_t(size));
    return out;
}

Bytes gzipFile(const Bytes& data, const std::string& name)
{
    Bytes out = {0x1F, 0x8B, 8, uint8_t(name.empty() ? 0 : 8), 0, 0, 0, 0, 0, 3};
    if (!name.empty()) {
        append(out, name);
        out.push_back(0);
    }
    append(out, deflateStored(data));
    put32(out, crc32(data));
    put32(out, uint32_t(data.size()));
    return out;
}

}  // namespace fixture
