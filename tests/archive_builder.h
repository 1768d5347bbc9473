// Builds archives in memory for tests, every field settable: ZIP (stored, or deflate in stored
// blocks), LHA -lh0- (header levels 0, 1 and 2, with any extended headers), RAR 4 and RAR 5 of
// stored members, 7z of empty members, tar (ustar, PAX and GNU), gzip, and deflate streams of
// zeros that unpack to any size (for archives that claim or hold more than a tool should read).
// No library needed.
//
//   Bytes zip = fixture::zipArchive({{"Game (Disk 1).d88", image1}, {"readme.txt", text}});
//   Bytes lzh = fixture::lzhArchive({{"\x83\x51\x81\x5B\x83\x80.d88", image}}, 1);  // "ゲーム.d88"
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/d88_builder.h"

namespace fixture {

uint32_t crc32(const Bytes& data, uint32_t crc = 0);
// LHA's CRC-16 (polynomial 0xA001, reflected, from 0), of a member's data and of a level 2 header.
uint16_t crc16(const Bytes& data);

// A raw deflate stream of `data` in stored blocks, and one of `count` zero bytes made of the
// longest matches (about 1 byte in 160).
Bytes deflateStored(const Bytes& data);
Bytes deflateZeros(uint64_t count);

struct ZipMember {
    ZipMember(std::string memberName, Bytes bytes) : name(std::move(memberName)), data(std::move(bytes)) {}

    ZipMember& stored() { deflate = false; return *this; }
    ZipMember& utf8() { utf8Flag = true; return *this; }
    ZipMember& encrypt() { encrypted = true; return *this; }
    ZipMember& badCrc() { crcXor = 1; return *this; }
    // The stored data (already deflated), the size it claims and its CRC-32 (0 unless given), in
    // place of `data`.
    ZipMember& claiming(Bytes deflated, uint64_t size, uint32_t crc = 0)
    {
        packed = std::move(deflated);
        claimedSize = size;
        claimedCrc = crc;
        return *this;
    }
    // With `packed` (claiming), stored under another method: 14 is LZMA.
    ZipMember& method(uint16_t number) { methodNumber = number; return *this; }

    std::string name;        // as stored: bytes, no conversion
    Bytes data;              // unpacked
    bool deflate = true;     // method 8 (in stored blocks), else 0
    bool utf8Flag = false;   // general-purpose bit 11: the name is UTF-8
    bool encrypted = false;  // bit 0 (the data is not actually encrypted)
    uint32_t crcXor = 0;     // flips bits of the stored CRC-32: a member whose check fails
    Bytes packed;
    uint64_t claimedSize = 0;
    uint32_t claimedCrc = 0;
    uint16_t methodNumber = 0;  // 0: 8 or 0, as `deflate` says
};
// A ZIP LZMA member's data (method 14): the LZMA SDK's version, the properties (lc 3, lp 0, pb 2, a
// dictionary of `dictionary` bytes) and a stream of `stream` bytes of zeros.
Bytes zipLzma(uint32_t dictionary, size_t stream);
Bytes zipArchive(const std::vector<ZipMember>& members);

struct LzhMember {
    std::string name;  // as stored, '\' between folders at level 0
    Bytes data;
    // Levels 1 and 2: extended headers (type, data) in this order (at level 2 after the name's,
    // 0x01, left out when the name is empty, and before the header CRC's): 0x02 a folder's name
    // (its names each ended by 0xFF), 0x44 a UTF-16LE name, 0x46 a code page (lzhCodePage).
    std::vector<std::pair<uint8_t, Bytes>> extended = {};
    // A folder's entry (-lhd-, no data), as LHA writes one for each folder it archives: at level 0
    // the folder's attribute (0x10) and its name in `name`; at levels 1 and 2, where the byte stays
    // 0x20, an empty `name` and the folder's in a 0x02 header.
    bool folder = false;
    // The method the header names otherwise; the data is stored as it is whatever it says.
    std::string method = "-lh0-";
};
// An LHA archive of -lh0- (stored) members, or of the methods they name, and -lhd- folders, with
// headers of `level` 0, 1 or 2.
Bytes lzhArchive(const std::vector<LzhMember>& members, int level);
// The data of a code-page header (0x46) and of a UTF-16LE name header (0x44, from UTF-8).
Bytes lzhCodePage(uint32_t codePage);
Bytes utf16le(const std::string& utf8);

// RAR archives of stored members (RAR 4: method 0x30; RAR 5: method 0, "store").
struct RarMember {
    RarMember(std::string memberName, Bytes bytes) : name(std::move(memberName)), data(std::move(bytes)) {}

    RarMember& encrypt() { encrypted = true; return *this; }
    // RAR 4: the member's data continues from the one before (its solid flag).
    RarMember& solidData() { solid = true; return *this; }
    // Only the first `kept` bytes are in this volume; the rest would be in the next.
    RarMember& continuesAfter(size_t kept) { splitAfter = kept; return *this; }
    // The first `skipped` bytes were in the volume before; this one holds the rest (up to
    // continuesAfter's `kept`, when the member goes on in the next volume too).
    RarMember& continuesBefore(size_t skipped) { splitBefore = skipped; return *this; }
    // RAR 5: an extra record of `type` with `size` bytes of data, ahead of any encryption record.
    RarMember& recordBefore(uint8_t type, size_t size) { otherRecord = {type, size}; return *this; }

    std::string name;  // as stored: RAR 4 bytes (no Unicode flag), RAR 5 UTF-8
    Bytes data;
    bool encrypted = false;  // RAR 4: flag 04 (the data is not actually encrypted); RAR 5: see rar5Archive
    bool solid = false;
    size_t splitAfter = 0;   // 0: all of the data is here
    size_t splitBefore = 0;  // 0: the data begins here
    std::pair<uint8_t, size_t> otherRecord = {0, 0};  // type 0: none
};
// `solid` marks the whole archive solid in its main header; `volume` (from 1) makes it that volume
// of a set, 0 none; a volume's end says a next one follows. Each volume is made on its own.
Bytes rar4Archive(const std::vector<RarMember>& members, bool solid = false, unsigned volume = 0);
Bytes rar5Archive(const std::vector<RarMember>& members, bool solid = false, unsigned volume = 0);

// A 7z archive of empty files named `names` (UTF-8, stored as UTF-16): a header and nothing packed.
Bytes sevenZipArchive(const std::vector<std::string>& names);

// A tar of regular files, names as stored (bytes). Ustar: a name of up to 100 bytes (a longer one
// is cut); PAX: each member's "path" in an extended header before it (its ustar name cut at 100
// bytes); GNU: a name over 100 bytes in a long-name header ("././@LongLink", type L) before it. A
// name that ends in '/', with no data, is a folder's entry (type 5). `continuedFrom` (not 0) makes
// the first member the rest of a file from that byte on, begun in the volume before: a GNU
// multi-volume header (type M), its fields as GNU tar writes them.
enum class TarFormat { Ustar, Pax, Gnu };
Bytes tarArchive(const std::vector<std::pair<std::string, Bytes>>& members, TarFormat format = TarFormat::Ustar,
                 uint64_t continuedFrom = 0);
// A ustar entry of any type: '0' a file, '1' a hard link and '2' a symbolic link to `link`, '3' a
// character device, '5' a folder. `data` follows the header whatever the type, its size stated.
struct TarEntry {
    std::string name;
    Bytes data = {};
    char type = '0';
    std::string link = {};
};
Bytes tarEntries(const std::vector<TarEntry>& entries);

// A gzip file of `data` (deflate in stored blocks) naming `name`, or of `packed` claiming `size`.
Bytes gzipFile(const Bytes& data, const std::string& name = "");
Bytes gzipPacked(const Bytes& packed, uint32_t crc, uint64_t size);

}  // namespace fixture
