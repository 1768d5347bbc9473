// Builds archives in memory for tests, every field settable: ZIP (stored, or deflate in stored
// blocks), LHA -lh0- (header levels 0 and 1), gzip, and deflate streams of zeros that unpack to
// any size (for archives that claim or hold more than a tool should read). No library needed.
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
    // The stored data (already deflated) and the size it claims, in place of `data`.
    ZipMember& claiming(Bytes deflated, uint64_t size) { packed = std::move(deflated); claimedSize = size; return *this; }

    std::string name;        // as stored: bytes, no conversion
    Bytes data;              // unpacked
    bool deflate = true;     // method 8 (in stored blocks), else 0
    bool utf8Flag = false;   // general-purpose bit 11: the name is UTF-8
    bool encrypted = false;  // bit 0 (the data is not actually encrypted)
    uint32_t crcXor = 0;     // flips bits of the stored CRC-32: a member whose check fails
    Bytes packed;
    uint64_t claimedSize = 0;
};
Bytes zipArchive(const std::vector<ZipMember>& members);

struct LzhMember {
    std::string name;  // as stored, '\' between folders at level 0
    Bytes data;
};
// An LHA archive of -lh0- (stored) members with headers of `level` 0 or 1.
Bytes lzhArchive(const std::vector<LzhMember>& members, int level);

// A gzip file of `data` (deflate in stored blocks) naming `name`, or of `packed` claiming `size`.
Bytes gzipFile(const Bytes& data, const std::string& name = "");
Bytes gzipPacked(const Bytes& packed, uint32_t crc, uint64_t size);

}  // namespace fixture
