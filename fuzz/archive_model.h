// Archives taken apart into their entries and put back together, for the archive target's mutator
// (archive_fuzzer.cpp): whatever an entry's name, data, extended headers or header fields become,
// the archive is written again with every size, length, checksum and CRC its format states worked
// out afresh, so that libarchive reads the entry, converts its name and hands over its data instead
// of stopping at a failed check. Read: LHA (header levels 0, 1 and 2), ZIP, RAR 4, RAR 5, tar (with
// GNU long names) and gzip, folders' entries among their members; parse() and write() give back an
// archive of tests/archive_builder.h byte for byte. A member's data may be an archive of its own
// (innerArchive), and any data can be made one (wrap).
//
// A check is worked out again only where its input is at hand: an LHA, RAR or ZIP entry that is
// stored, a ZIP deflate entry or a gzip stream in stored blocks (deflateStored). Packed data of any
// other kind keeps the CRC and unpacked size its header states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/d88_builder.h"

namespace archive_model {

using fixture::Bytes;

enum class Kind { Lzh, Zip, Rar4, Rar5, Tar, Gzip };

// An LHA extended header (its type and data), a ZIP extra field (its ID), a record of a RAR 5
// header's extra area, a gzip header's extra field (type 'X'), or a tar entry's GNU long-name header
// (type 'L', the 512 bytes of its header).
struct Record {
    uint32_t type = 0;
    Bytes data;
};

// One entry (an LHA or ZIP member, a RAR block or header, a tar header and its data, the one gzip
// stream). What `head` and `tail` hold depends on the kind:
//  - LHA: method, packed and unpacked size, time, attribute, level (19 bytes as stored), the data's
//    CRC-16 (2), and at levels 1 and 2 the system byte; `tail` is what follows in the header (level
//    0's extension, level 1 and 2's padding); the name is level 2's name header (0x01), written
//    when it is not empty after the first `nameAt` records (an archiver may put a directory
//    header, 0x02, before it); the level 2 header CRC is the header 0x00 among the records.
//  - ZIP: the local header from the version on (26 bytes); `tail` is the central directory entry's
//    own fields (system, disk, attributes: 10 bytes) and its comment.
//  - RAR 4: the flags (2) and the block's fields after its size, up to a file header's name; `tail`
//    is what follows the name (salt, extended time) or, for another block, nothing.
//  - RAR 5: the header's numbers, 8 bytes each, little-endian: a file or service header's flags,
//    file flags, unpacked size, attributes, time, CRC-32, compression, system; another header's flags
//    and extra area size, its other fields in `tail`.
//  - tar: the 512-byte header; gzip: the first 10 bytes, the comment in `tail`.
struct Member {
    uint32_t type = 0;  // LHA: the level; RAR 4 and 5: the block or header type; tar: the type flag
    Bytes head;
    bool named = false;
    Bytes name;
    size_t nameAt = 0;  // LHA level 2: how many of the records come before the name's header
    std::vector<Record> records;
    Bytes tail;
    Bytes data;  // as stored (ZIP and gzip deflate: the stream)
};

struct Archive {
    Kind kind = Kind::Lzh;
    Bytes signature;  // RAR's
    std::vector<Member> members;
    Bytes end;  // what follows: LHA's end byte, ZIP's comment, tar's zero blocks, gzip's trailer
};

// The kind whose signature `bytes` start with (tar's: its magic, or a first header whose checksum
// holds); false for none. parse() reads the kind it says.
bool kindOf(const uint8_t* bytes, size_t size, Kind& kind);
// Takes `size` bytes apart; false when they are none of the formats above or do not hold together
// as one (a length that runs past the end, a header that does not parse).
bool parse(const uint8_t* bytes, size_t size, Archive& archive);
// The archive as bytes, every stated size, length and check made to fit.
Bytes write(const Archive& archive);

// The data of `member` unpacked, when its format's checks are over the unpacked bytes and they are
// at hand (a stored member, a deflate stream in stored blocks); setPlainData stores new ones the
// same way.
bool plainData(const Archive& archive, const Member& member, Bytes& plain);
void setPlainData(const Archive& archive, Member& member, const Bytes& plain);

// The most bytes a name may take in `member`'s header.
size_t nameLimit(const Archive& archive, const Member& member);

// ---- Folders: LHA -lhd-, a ZIP name that ends in '/', tar type 5 (RAR and gzip have none here) ----

bool isFolder(const Archive& archive, const Member& member);
// A folder's entry in `archive` named `name` (without the separator that ends it), as its archivers
// write one, taking the time and the header's level or form from `like`, one of its members: LHA
// -lhd- at `like`'s level (level 0 the name ended by '\', levels 1 and 2 an empty name and a
// directory header 0x02 ended by 0xFF); ZIP stored, empty, with the folder's attribute; tar type 5.
// False for an archive without folders.
bool makeFolder(const Archive& archive, const Member& like, const Bytes& name, Member& folder);
// A folder's name without its separator at the end; setFolderName renames it, the separator put
// back (a name of none becomes one of "_").
Bytes folderName(const Archive& archive, const Member& folder);
void setFolderName(const Archive& archive, Member& folder, const Bytes& name);
// The folder a member is in (its name up to its last separator, without it; a folder's, the one
// above it), empty at the top; setFolderOf moves it into another (where its name has room).
Bytes folderOf(const Archive& archive, const Member& member);
void setFolderOf(const Archive& archive, Member& member, const Bytes& folder);

// ---- Archives in archives ----

// The kinds an archive is wrapped in (the ones parse reads), and `data` as the one member named
// `name` of an archive of `kind`, stored: `form` chooses among its forms (LHA's header level, a ZIP
// member deflated in stored blocks or stored, a gzip file named or not).
constexpr Kind kKinds[] = {Kind::Lzh, Kind::Zip, Kind::Rar4, Kind::Rar5, Kind::Tar, Kind::Gzip};
Bytes wrap(Kind kind, const Bytes& name, const Bytes& data, unsigned form);
// The archive that `member`'s plain data is, when it parses as one.
bool innerArchive(const Archive& archive, const Member& member, Archive& inner);

}  // namespace archive_model
