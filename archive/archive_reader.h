// Archives that hold D88 images, as collections hand them out: ZIP, LHA/LZH, 7z, RAR (versions 4 and
// 5), tar and gzip (a tarball, or one compressed image), read
// through libarchive. This is the one room that includes libarchive's headers, and the only one of
// the product that allocates: each member is unpacked whole into memory, checked, and released
// before the next. Nothing here prints; results are values and reasons in words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct archive;

enum class ArchiveFormat { None, Zip, Lzh, SevenZip, Gzip, Rar, Tar };

// The format whose signature `bytes` (the first `count` bytes of a file) begin with, or None: ZIP
// ("PK" 03 04, or the end record of an empty one), LHA (a first header as libarchive's reader takes
// one: any of its methods, "-lh0-" to "-lh7-", a folder's "-lhd-", "-lzs-", "-lz4-", "-lz5-";
// kLzhHeaderSize bytes are needed), 7z, gzip (1F 8B 08), RAR 4 ("Rar!" 1A 07 00) and RAR 5 ("Rar!"
// 1A 07 01 00), tar (its first header: "ustar" at byte 257, or a header checksum that holds over the
// first 512 bytes; kTarHeaderSize bytes are needed).
ArchiveFormat archiveFormatOf(const uint8_t* bytes, int32_t count);
constexpr int32_t kLzhHeaderSize = 22;
constexpr int32_t kTarHeaderSize = 512;
// "zip", "lzh", "7z", "gzip", "rar", "tar".
const char* archiveFormatName(ArchiveFormat format);

// A member is an image of at most this size; an archive is read up to this much unpacked in all.
constexpr int64_t kMaxMemberSize = int64_t(256) << 20;
constexpr int64_t kMaxUnpackedSize = int64_t(1) << 30;
// The longest member name the reader keeps, its NUL included (a longer one is cut).
constexpr size_t kMaxMemberName = 4096;
// Why a member failed when reading it would take more memory than archive_memory::kBudget.
constexpr const char* kNeedsMoreMemory = "needs more memory than a 256 MiB image may";

// One archive, its members read in the archive's order.
class ArchiveReader {
public:
    struct Buffers;
    // `buffers` (76 KB) are the reader's, kept apart from it: a run that reads no archive sets up
    // the reader's few fields alone, in a page it touches anyway.
    // cppcheck-suppress uninitMemberVar
    explicit ArchiveReader(Buffers& buffers) noexcept : b(buffers) { reasonText[0] = '\0'; }
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Opens the archive at `path` (UTF-8 on Windows), which has `format`'s signature. A gzip file
    // that holds a tarball gives the tarball's members (format() is then Tar); any other gzip
    // file's one member is named after `path`'s last part without ".gz". False with reason() when
    // it cannot be opened at all or is no such archive.
    bool open(const char* path, ArchiveFormat format);
    // Opens the member that `outer` holds whole (its bytes stay where they are, in outer's chunks,
    // until outer's next call) as an archive of `format`: an archive inside an archive. Its bytes
    // unpacked count on from outer's, toward the one kMaxUnpackedSize; a gzip member's one member is
    // named after outer's member.
    bool openMember(const ArchiveReader& outer, ArchiveFormat format);
    void close();

    enum class Step {
        Member,    // a regular file, read whole and checked: name(), data(), size()
        Skipped,   // a member that was not asked for (see next()), or a folder: nothing to say of it
        NotRead,   // a member the tool does not read: name(), reason(), target() for a link;
                   // lost() when part of what may be an image is in another volume
        Warned,    // libarchive's warning about the member named: reason(); the member follows
        Damaged,   // a damaged stretch of the archive passed over, up to the next header: reason()
        TooLarge,  // a member over kMaxMemberSize, stated or reached: name(); read no further
        Failed,    // a member that cannot be read: name(), reason(); Broken follows when it ended the archive
        Ended,     // no more members
        Broken,    // the archive cannot be read past here: reason()
        Exhausted, // kMaxUnpackedSize unpacked in all: the rest is not read
    };

    // The next member. With `only` (a name as name() gives it, or that name, '#' and a member of the
    // archive the member is), every other member is passed over
    // without being unpacked (Skipped), except where the format cannot pass over a member without
    // unpacking it (a solid 7z block, a solid RAR): those count toward kMaxUnpackedSize. An
    // encrypted RAR member fails ("encrypted") before any of its data is read.
    //
    // With `firstLook`, a member of stated size that the archive can pass over without unpacking
    // the rest (ZIP, LHA, a plain tar, a RAR that is not solid) is unpacked only to its first
    // kFirstLookBytes: Member, with complete() false. Its caller then reads the rest (readRest) or
    // moves on to the next member, which leaves the rest unpacked. Any other member is read whole.
    static constexpr int64_t kFirstLookBytes = 65536;
    Step next(const char* only = nullptr, bool firstLook = false);
    // Whether a member's header has been read: the file is the archive its signature named. Before
    // that, a file that breaks was no archive after all.
    bool headerRead() const { return headersRead > 0; }
    // Whether the member given by next() is whole (and checked), or its first look alone.
    bool complete() const { return whole; }
    // The rest of a member given in part: Member once it is whole and checked, or what ended it, as
    // next() says it.
    Step readRest();
    // The member's size as its header states it; -1 when it states none.
    int64_t statedSize() const { return stated; }
    // The archive file's size, and the bytes unpacked from it so far (kept after close(), until
    // the next open()).
    int64_t fileSize() const { return source.size; }
    int64_t unpackedBytes() const { return unpacked; }
    // Takes on what an archive inside this one (opened by openMember) unpacked, counted on from here.
    void adoptUnpacked(const ArchiveReader& inner)
    {
        if (inner.unpacked > unpacked)
            unpacked = inner.unpacked;
    }
    // What holds the members: the format open() was given, or Tar once a gzip file has shown that
    // it holds a tarball (known after the first next()).
    ArchiveFormat format() const { return archiveFormat; }

    // The member's path as stored, decoded to UTF-8 (UTF-16 names of 7z; ZIP and LHA names that
    // are UTF-8; others as Shift_JIS, code page 932, where a byte that is no character shows as
    // \xNN), with '\' turned into '/' after decoding. Valid until the next call of next().
    const char* name() const { return named ? b.memberName : ""; }
    // The member's bytes, valid until the next call of next() or close(), in chunks of kChunkSize:
    // chunk k holds bytes k * kChunkSize on.
    static constexpr int64_t kChunkSize = int64_t(1) << 20;
    const uint8_t* const* chunks() const { return b.chunk; }
    int64_t size() const { return memberSize; }
    // Why the last step failed, or what libarchive warned of, in words.
    const char* reason() const { return reasonText; }
    // With NotRead: what a link points to (decoded as name() is), or null; whether part of the
    // member lies in another volume, so that what may be an image is not read.
    const char* target() const { return targeted ? b.linkTarget : nullptr; }
    bool lost() const { return pieceLost; }

private:
    bool start(bool tarInGzip);
    Step readHeader();
    int nextHeader();
    void nameEntry();
    Step takeEntry(const char* only, bool firstLook);
    Step passOver(bool file, bool encrypted);
    Step readWanted(bool firstLook, bool encrypted);
    Step readMember(int64_t limit);
    Step endMember(Step step);
    Step discardMember();
    void releaseMember();
    void setReason(const char* text);

public:
    // The archive file as libarchive's callbacks read it: in place, through the platform's
    // positioned reads.
    // The archive's bytes as libarchive's callbacks read them: a file read in place, through the
    // platform's positioned reads, or a member of another archive in its chunks.
    struct Source {
        std::FILE* file = nullptr;
        const uint8_t* const* chunks = nullptr;  // in memory: kChunkSize bytes a chunk
        int64_t size = 0;
        int64_t position = 0;  // of the next read
        int error = 0;         // errno of the first read that failed, which libarchive's words would hide
        uint8_t* buffer = nullptr;  // Buffers::source: filled by each read before libarchive sees it
        static constexpr int32_t kBufferSize = 65536;
    };

private:
    // What every run sets up comes first, the buffers after: a run that reads no archive touches
    // one page of the reader.
    struct archive* handle = nullptr;
    Source source;
    ArchiveFormat archiveFormat = ArchiveFormat::None;
    int32_t chunkCount = 0;
    int64_t memberSize = 0;
    int64_t stated = -1;
    int64_t unpacked = 0;
    int32_t headers = 0;  // member headers asked for
    int32_t headersRead = 0;  // member headers read
    struct archive_entry* entry = nullptr;  // the header read, until the next
    // What the next call hands out before it reads on: the member whose header was read after a
    // damaged stretch or with a warning, or the end that followed a damaged stretch.
    enum class Pending : uint8_t { None, Entry, End } pending = Pending::None;
    bool broken = false;
    bool solidRar = false;  // a RAR archive whose main header says it is solid
    bool named = false;  // b.memberName holds the member's name
    bool whole = true;   // the member is unpacked to its end (not its first look alone)
    bool compressedStream = false;  // a tarball inside gzip: passing over a member unpacks it
    bool targeted = false;  // b.linkTarget holds a link's target
    bool pieceLost = false;
    char reasonText[256];  // written before it is read
    Buffers& b;

public:
    // Written before they are read: none is cleared when a run starts.
    struct Buffers {
        char memberName[kMaxMemberName];
        char gzipName[1024];
        char linkTarget[kMaxMemberName];
        uint8_t* chunk[kMaxMemberSize / kChunkSize + 1];  // the first chunkCount are allocated
        uint8_t source[Source::kBufferSize];
    };
};
