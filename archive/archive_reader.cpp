// Archives read through libarchive: only the formats and the filter named here are linked in.
#include "archive/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "archive/archive_memory.h"
#include "archive/member_name.h"
#include "platform/platform.h"

namespace {

bool startsWith(const uint8_t* bytes, int32_t count, const char* prefix, int32_t length)
{
    return count >= length && std::memcmp(bytes, prefix, size_t(length)) == 0;
}

// A tar header's checksum field (bytes 148-155): octal digits after optional spaces, ended by a
// space, a NUL or the field's end. -1 when it holds none.
int64_t tarChecksumField(const uint8_t* header)
{
    int at = 148;
    while (at < 156 && header[at] == ' ')
        ++at;
    int64_t value = 0;
    int digits = 0;
    for (; at < 156 && header[at] >= '0' && header[at] <= '7'; ++at, ++digits)
        value = value * 8 + (header[at] - '0');
    if (digits == 0 || (at < 156 && header[at] != ' ' && header[at] != '\0'))
        return -1;
    return value;
}

// The first 512 bytes are a tar header: "ustar" at 257 (POSIX and GNU tar), or a checksum that
// holds (the sum of the header's bytes with the checksum field counted as spaces; old tars summed
// them as signed bytes).
bool isTarHeader(const uint8_t* header, int32_t count)
{
    if (count < kTarHeaderSize)
        return false;
    if (std::memcmp(header + 257, "ustar", 5) == 0)
        return true;
    const int64_t stated = tarChecksumField(header);
    if (stated < 0)
        return false;
    int64_t sum = 0;
    int64_t signedSum = 0;
    for (int k = 0; k < kTarHeaderSize; ++k) {
        const uint8_t byte = k >= 148 && k < 156 ? uint8_t(' ') : header[k];
        sum += byte;
        signedSum += int8_t(byte);
    }
    return stated == sum || stated == signedSum;
}

// The first bytes are an LHA header as libarchive's reader bids on one: a header's size (0 ends an
// archive), its checksum, then a method "-lh?-" (0 to 7, or a folder's d) at level 0, or at levels
// 1 to 3 with the attribute byte a plain file's 0x20; or LArc's "-lzs-", "-lz4-", "-lz5-" at level 0.
bool isLzhHeader(const uint8_t* header, int32_t count)
{
    constexpr int32_t kMethod = 2;
    constexpr int32_t kAttribute = 19;
    constexpr int32_t kLevel = 20;
    if (count < kLzhHeaderSize || header[0] == 0 || header[kMethod] != '-' || header[kMethod + 1] != 'l' ||
        header[kMethod + 4] != '-')
        return false;
    const uint8_t kind = header[kMethod + 2];
    const uint8_t method = header[kMethod + 3];
    if (kind == 'h') {
        return ((method >= '0' && method <= '7') || method == 'd') &&
               (header[kLevel] == 0 || (header[kLevel] <= 3 && header[kAttribute] == 0x20));
    }
    return kind == 'z' && header[kLevel] == 0 && (method == 's' || method == '4' || method == '5');
}

// The last part of `path` without its ".gz" (any case), as gzip names what it unpacks.
void gzipMemberName(const char* path, char* out, size_t capacity)
{
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\')
            base = p + 1;
    }
    size_t length = std::strlen(base);
    if (length > 3 && base[length - 3] == '.' && (base[length - 2] | 0x20) == 'g' && (base[length - 1] | 0x20) == 'z')
        length -= 3;
    if (length >= capacity)
        length = capacity - 1;
    std::memcpy(out, base, length);
    out[length] = '\0';
}

// libarchive's callbacks over ArchiveReader::Source. A member in memory is handed over in place, up
// to the end of the chunk that holds the position.
la_ssize_t readSource(struct archive* handle, void* data, const void** buffer)
{
    auto& source = *static_cast<ArchiveReader::Source*>(data);
    if (source.chunks != nullptr) {
        if (source.position >= source.size)
            return 0;
        const int64_t offset = source.position % ArchiveReader::kChunkSize;
        const int64_t inChunk = ArchiveReader::kChunkSize - offset;
        const int64_t left = source.size - source.position;
        *buffer = source.chunks[source.position / ArchiveReader::kChunkSize] + offset;
        const int64_t got = inChunk < left ? inChunk : left;
        source.position += got;
        return la_ssize_t(got);
    }
    int error = 0;
    const int32_t got = platform::readAt(source.file, source.position, source.buffer, ArchiveReader::Source::kBufferSize, error);
    if (error != 0) {
        if (source.error == 0)
            source.error = error;
        archive_set_error(handle, error, "%s", platform::errorText(error));
        return -1;
    }
    source.position += got;
    *buffer = source.buffer;
    return la_ssize_t(got);
}

// The first bytes of the source, up to `capacity`: how many were read.
int32_t readHead(const ArchiveReader::Source& source, uint8_t* head, int32_t capacity)
{
    if (source.chunks != nullptr) {
        const int64_t count = source.size < capacity ? source.size : capacity;
        std::memcpy(head, source.chunks[0], size_t(count));
        return int32_t(count);
    }
    int error = 0;
    const int32_t got = platform::readAt(source.file, 0, head, capacity, error);
    return error != 0 ? 0 : got;
}

la_int64_t skipSource(struct archive*, void* data, la_int64_t request)
{
    auto& source = *static_cast<ArchiveReader::Source*>(data);
    const int64_t left = source.size > source.position ? source.size - source.position : 0;
    const int64_t skipped = request < left ? request : left;
    source.position += skipped;
    return skipped;
}

// RAR's main header says the archive is solid: each member's data continues the unpacking of the
// one before, so a member passed over must be unpacked all the same. RAR 4: after the 7-byte
// marker, CRC, type 73 and flags (08: solid). RAR 5: after the 8-byte marker, CRC-32, then vints:
// the header's size, type 1, its flags (01: an extra area, whose size follows), the archive's
// flags (04: solid).
bool isSolidRar(const ArchiveReader::Source& source)
{
    uint8_t head[48];
    const int32_t got = readHead(source, head, int32_t(sizeof head));
    if (got < 12)
        return false;
    if (head[6] == 0)
        return head[9] == 0x73 && (head[10] & 0x08) != 0;
    int32_t at = 12;
    uint64_t fields[5] = {};
    for (uint64_t& field : fields) {
        int shift = 0;
        for (;;) {
            if (at >= got || shift > 63)
                return false;
            const uint8_t byte = head[at++];
            field |= uint64_t(byte & 0x7F) << shift;
            shift += 7;
            if ((byte & 0x80) == 0)
                break;
        }
    }
    // size, type, flags, then (extra size and) the archive's flags
    const uint64_t archiveFlags = (fields[2] & 1) != 0 ? fields[4] : fields[3];
    return fields[1] == 1 && (archiveFlags & 0x04) != 0;
}

la_int64_t seekSource(struct archive* handle, void* data, la_int64_t offset, int whence)
{
    auto& source = *static_cast<ArchiveReader::Source*>(data);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? source.position : source.size;
    const int64_t target = base + offset;
    if (target < 0) {
        archive_set_error(handle, EINVAL, "seek before the start of the archive");
        return ARCHIVE_FATAL;
    }
    source.position = target;
    return target;
}

}  // namespace

ArchiveFormat archiveFormatOf(const uint8_t* bytes, int32_t count)
{
    if (startsWith(bytes, count, "PK\x03\x04", 4) || startsWith(bytes, count, "PK\x05\x06", 4))
        return ArchiveFormat::Zip;
    if (startsWith(bytes, count, "7z\xBC\xAF\x27\x1C", 6))
        return ArchiveFormat::SevenZip;
    if (startsWith(bytes, count, "\x1F\x8B\x08", 3))
        return ArchiveFormat::Gzip;
    if (startsWith(bytes, count, "Rar!\x1A\x07\x00", 7) || startsWith(bytes, count, "Rar!\x1A\x07\x01\x00", 8))
        return ArchiveFormat::Rar;
    if (isLzhHeader(bytes, count))
        return ArchiveFormat::Lzh;
    if (isTarHeader(bytes, count))
        return ArchiveFormat::Tar;
    return ArchiveFormat::None;
}

const char* archiveFormatName(ArchiveFormat format)
{
    switch (format) {
    case ArchiveFormat::Zip:
        return "zip";
    case ArchiveFormat::Lzh:
        return "lzh";
    case ArchiveFormat::SevenZip:
        return "7z";
    case ArchiveFormat::Gzip:
        return "gzip";
    case ArchiveFormat::Rar:
        return "rar";
    case ArchiveFormat::Tar:
        return "tar";
    case ArchiveFormat::None:
        break;
    }
    return "none";
}

ArchiveReader::~ArchiveReader()
{
    close();
}

void ArchiveReader::close()
{
    releaseMember();
    if (handle != nullptr)
        archive_read_free(handle);
    handle = nullptr;
    if (source.file != nullptr)
        std::fclose(source.file);
    source.file = nullptr;
    source.chunks = nullptr;
    archiveFormat = ArchiveFormat::None;
    headers = 0;
    headersRead = 0;
    entry = nullptr;
    pending = Pending::None;
    broken = false;
    solidRar = false;
    compressedStream = false;
    named = false;
}

void ArchiveReader::setReason(const char* text)
{
    // A read of the file that failed is the cause, whatever libarchive made of the bytes it lacked
    // ("truncated", or nothing at all); so is memory refused past the budget, whatever the library
    // that asked made of it.
    if (source.error != 0) {
        text = platform::errorText(source.error);
    } else if (archive_memory::refused()) {
        text = kNeedsMoreMemory;
    }
    std::snprintf(reasonText, sizeof reasonText, "%s", text != nullptr && *text != '\0' ? text : "damaged archive");
}

bool ArchiveReader::open(const char* path, ArchiveFormat format)
{
    close();
    unpacked = 0;
    archive_memory::forget();
    source.file = platform::openRegularFile(path, source.size);
    if (source.file == nullptr) {
        setReason(platform::errorText(errno != 0 ? errno : EINVAL));
        return false;
    }
    archiveFormat = format;
    if (format == ArchiveFormat::Gzip)
        gzipMemberName(path, b.gzipName, sizeof b.gzipName);
    if (format == ArchiveFormat::Rar)
        solidRar = isSolidRar(source);
    return start(format == ArchiveFormat::Gzip);
}

bool ArchiveReader::openMember(const ArchiveReader& outer, ArchiveFormat format)
{
    close();
    unpacked = outer.unpacked;
    archive_memory::forget();
    source.chunks = outer.chunks();
    source.size = outer.size();
    archiveFormat = format;
    if (format == ArchiveFormat::Gzip)
        gzipMemberName(outer.name(), b.gzipName, sizeof b.gzipName);
    if (format == ArchiveFormat::Rar)
        solidRar = isSolidRar(source);
    return start(format == ArchiveFormat::Gzip);
}

// libarchive over the open file, from its start: the one format the signature named; for gzip, a
// tarball when `tarInGzip`, else the one compressed file.
bool ArchiveReader::start(bool tarInGzip)
{
    if (handle != nullptr)
        archive_read_free(handle);
    handle = archive_read_new();
    if (handle == nullptr) {
        setReason(platform::errorText(ENOMEM));
        return false;
    }
    int status = ARCHIVE_OK;
    switch (archiveFormat) {
    case ArchiveFormat::Zip:
        status = archive_read_support_format_zip(handle);
        break;
    case ArchiveFormat::Lzh:
        status = archive_read_support_format_lha(handle);
        break;
    case ArchiveFormat::SevenZip:
        status = archive_read_support_format_7zip(handle);
        break;
    case ArchiveFormat::Gzip:
        // A tarball, or else one file: tar's bid beats raw's, which takes anything.
        status = archive_read_support_filter_gzip(handle);
        if (status == ARCHIVE_OK && tarInGzip)
            status = archive_read_support_format_tar(handle);
        if (status == ARCHIVE_OK)
            status = archive_read_support_format_raw(handle);
        break;
    case ArchiveFormat::Rar:
        status = archive_read_support_format_rar(handle);
        if (status == ARCHIVE_OK)
            status = archive_read_support_format_rar5(handle);
        break;
    case ArchiveFormat::Tar:
        status = archive_read_support_format_tar(handle);
        break;
    case ArchiveFormat::None:
        status = ARCHIVE_FATAL;
        break;
    }
    source.position = 0;
    source.error = 0;
    source.buffer = b.source;
    if (status != ARCHIVE_OK || archive_read_set_callback_data(handle, &source) != ARCHIVE_OK ||
        archive_read_set_read_callback(handle, readSource) != ARCHIVE_OK ||
        archive_read_set_skip_callback(handle, skipSource) != ARCHIVE_OK ||
        archive_read_set_seek_callback(handle, seekSource) != ARCHIVE_OK || archive_read_open1(handle) != ARCHIVE_OK) {
        setReason(archive_error_string(handle));
        return false;
    }
    return true;
}

void ArchiveReader::releaseMember()
{
    for (int32_t k = 0; k < chunkCount; ++k)
        d88_archive_free(b.chunk[k]);
    chunkCount = 0;
    memberSize = 0;
}

namespace {

// What an answer of libarchive means to the reader, for a header and a member's data alike.
enum class Meaning {
    Done,     // ARCHIVE_OK, or ARCHIVE_EOF: go on
    Warning,  // ARCHIVE_WARN: said; a header read with it stands, data read with it is lost
    Damage,   // ARCHIVE_RETRY: a damaged stretch; the next call reads on past it
    Failure,  // ARCHIVE_FAILED: this member cannot be read; the next can
    Fatal,    // ARCHIVE_FATAL, or anything else: the archive cannot be read past here
};

Meaning meaningOf(int status)
{
    switch (status) {
    case ARCHIVE_OK:
    case ARCHIVE_EOF:
        return Meaning::Done;
    case ARCHIVE_WARN:
        return Meaning::Warning;
    case ARCHIVE_RETRY:
        return Meaning::Damage;
    case ARCHIVE_FAILED:
        return Meaning::Failure;
    default:
        return Meaning::Fatal;
    }
}

// What the tool says of an entry that is no regular file: null for a folder, which is structure
// and passed over without a word.
const char* notFileWords(struct archive_entry* entry)
{
    switch (archive_entry_filetype(entry)) {
    case AE_IFDIR:
        return nullptr;
    case AE_IFLNK:
        return "a symbolic link";
    case AE_IFCHR:
    case AE_IFBLK:
        return "a device";
    case AE_IFIFO:
        return "a FIFO";
    default:
        return "not a regular file";
    }
}

}  // namespace

ArchiveReader::Step ArchiveReader::next(const char* only, bool firstLook)
{
    releaseMember();
    archive_memory::forget();
    named = false;
    whole = true;
    stated = -1;
    targeted = false;
    pieceLost = false;
    // gzip holds one file: nothing is unpacked past it (skipping it would unpack all of it).
    if (archiveFormat == ArchiveFormat::Gzip && headers > 0)
        return Step::Ended;
    if (handle == nullptr || broken)
        return Step::Broken;
    switch (pending) {
    case Pending::Entry:
        pending = Pending::None;
        return takeEntry(only, firstLook);
    case Pending::End:
        pending = Pending::None;
        return Step::Ended;
    case Pending::None:
        break;
    }
    if (unpacked >= kMaxUnpackedSize)
        return Step::Exhausted;
    const Step step = readHeader();
    return step == Step::Member ? takeEntry(only, firstLook) : step;
}

// The next header, read through any damaged stretch before it: Member when `entry` holds it (and
// its name), or what came instead. A damaged stretch is said once, before what ends it.
ArchiveReader::Step ArchiveReader::readHeader()
{
    int64_t damagedFrom = -1;
    int status = ARCHIVE_OK;
    for (int64_t lastPosition = -1;;) {
        status = nextHeader();
        if (meaningOf(status) != Meaning::Damage)
            break;
        const int64_t position = archive_read_header_position(handle);
        // A reader that asks to be called again without moving on would be asked for ever.
        if (position <= lastPosition) {
            status = ARCHIVE_FATAL;
            break;
        }
        lastPosition = position;
        if (damagedFrom < 0) {
            damagedFrom = position;
            setReason(archive_error_string(handle));
        }
    }
    const Meaning meaning = meaningOf(status);
    if (meaning == Meaning::Fatal) {
        // What ends the archive is said, whatever damage came before it (a restart that failed has
        // said it already, and may have left no handle).
        if (!broken)
            setReason(archive_error_string(handle));
        broken = true;
        return Step::Broken;
    }
    if (status != ARCHIVE_EOF)
        nameEntry();
    if (damagedFrom >= 0) {
        // Said only of an archive: before any header is read, the file is no archive at all.
        if (headersRead == 0) {
            broken = true;
            return Step::Broken;
        }
        const size_t used = std::strlen(reasonText);
        std::snprintf(reasonText + used, sizeof reasonText - used, ": %lld bytes passed over",
                      static_cast<long long>(archive_read_header_position(handle) - damagedFrom));
        pending = status == ARCHIVE_EOF ? Pending::End : meaning == Meaning::Failure ? Pending::None : Pending::Entry;
        return Step::Damaged;
    }
    if (status == ARCHIVE_EOF)
        return Step::Ended;
    if (meaning == Meaning::Done)
        return Step::Member;
    setReason(archive_error_string(handle));
    if (meaning == Meaning::Failure)
        return Step::Failed;
    pending = Pending::Entry;
    return Step::Warned;
}

// libarchive's next header, as it answered.
int ArchiveReader::nextHeader()
{
    ++headers;
    entry = nullptr;
    const int status = archive_read_next_header(handle, &entry);
    // tar takes a first block of zeros for an empty tarball's end: a gzip file that begins so is one
    // file, read again from its start as such.
    if (status == ARCHIVE_EOF && archiveFormat == ArchiveFormat::Gzip && headers == 1) {
        if (!start(false)) {
            broken = true;
            return ARCHIVE_FATAL;
        }
        return archive_read_next_header(handle, &entry);
    }
    return status;
}

// The header read names a member: its name as the tool shows it.
void ArchiveReader::nameEntry()
{
    ++headersRead;
    // A gzip file that holds a tarball gives the tarball's members.
    if (archiveFormat == ArchiveFormat::Gzip && (archive_format(handle) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR) {
        archiveFormat = ArchiveFormat::Tar;
        compressedStream = true;
    }
    if (archiveFormat == ArchiveFormat::Gzip) {
        std::snprintf(b.memberName, sizeof b.memberName, "%s", b.gzipName);
    } else {
        decodeMemberName(entry, archiveFormat == ArchiveFormat::SevenZip, b.memberName, sizeof b.memberName);
    }
    named = true;
}

// The member whose header was read: passed over, named as not read, or read.
ArchiveReader::Step ArchiveReader::takeEntry(const char* only, bool firstLook)
{
    named = true;
    stated = archive_entry_size_is_set(entry) != 0 ? archive_entry_size(entry) : -1;
    const bool file = archive_entry_filetype(entry) == AE_IFREG;
    // OUTER#INNER#MEMBER asks for INNER, a member that is an archive, unless a member has that
    // whole name.
    const size_t length = std::strlen(b.memberName);
    const bool wanted = only == nullptr || std::strcmp(b.memberName, only) == 0 ||
                        (std::strncmp(b.memberName, only, length) == 0 && only[length] == '#');
    // libarchive unpacks what an encrypted RAR member holds as if it were not: refused by the flag
    // its readers set (RAR 4's file flag, RAR 5's encryption record) before any data is read.
    const bool encrypted = (archive_format(handle) == ARCHIVE_FORMAT_RAR || archive_format(handle) == ARCHIVE_FORMAT_RAR_V5) &&
                           archive_entry_is_data_encrypted(entry) != 0;
    if (!wanted)
        return passOver(file, encrypted);
    // A tar's hard link names a member read in its own right; a piece of a member split across
    // volumes is not an image, and its other pieces are not at hand.
    // (A GNU tar piece has no file type of its own.)
    const char* hardLink = archive_entry_hardlink(entry);
    const int piece = archive_entry_volume_piece(entry);
    const char* words = nullptr;
    if (piece != 0) {
        pieceLost = true;
        words = (piece & ARCHIVE_ENTRY_PIECE_BEFORE) != 0 ? "begins in an earlier volume" : "goes on in a later volume";
    } else if (hardLink != nullptr) {
        words = "a hard link";
    } else if (!file) {
        words = notFileWords(entry);
    }
    if (words == nullptr)
        return file ? readWanted(firstLook, encrypted) : passOver(file, encrypted);
    setReason(words);
    const char* linked = hardLink != nullptr ? hardLink : archive_entry_filetype(entry) == AE_IFLNK ? archive_entry_symlink(entry) : nullptr;
    if (linked != nullptr) {
        decodeNameBytes(linked, std::strlen(linked), b.linkTarget, sizeof b.linkTarget);
        targeted = true;
    }
    const Step passed = passOver(file, encrypted);
    return passed == Step::Skipped ? Step::NotRead : passed;
}

// A member that is not read: Skipped, or what ended the archive where passing over it unpacks it.
ArchiveReader::Step ArchiveReader::passOver(bool file, bool encrypted)
{
    // A 7z member in a solid block is unpacked to be passed over.
    if (archiveFormat == ArchiveFormat::SevenZip && stated > 0)
        unpacked += stated;
    if (solidRar && file && !encrypted)
        return discardMember();
    return Step::Skipped;
}

// The member asked for, a regular file: read whole, or its first look.
ArchiveReader::Step ArchiveReader::readWanted(bool firstLook, bool encrypted)
{
    if (encrypted) {
        setReason("encrypted");
        return Step::Failed;
    }
    if (stated > kMaxMemberSize) {
        const Step passed = passOver(true, encrypted);
        return passed == Step::Skipped ? Step::TooLarge : passed;
    }
    // Passing over the rest of a member must leave it packed: not in a solid archive or a
    // compressed stream, whose next member is unpacked from the end of this one.
    const bool passable = archiveFormat == ArchiveFormat::Zip || archiveFormat == ArchiveFormat::Lzh ||
                          (archiveFormat == ArchiveFormat::Tar && !compressedStream) ||
                          (archiveFormat == ArchiveFormat::Rar && !solidRar);
    if (firstLook && passable && stated > kFirstLookBytes) {
        const Step step = readMember(kFirstLookBytes);
        whole = step != Step::Member || memberSize < kFirstLookBytes;
        return whole ? endMember(step) : step;
    }
    return endMember(readMember(kMaxMemberSize + 1));
}

ArchiveReader::Step ArchiveReader::readRest()
{
    whole = true;
    return endMember(readMember(kMaxMemberSize + 1));
}

// A member read to its end, checked against what its header states.
ArchiveReader::Step ArchiveReader::endMember(Step step)
{
    // RAR 5's reader ends a member that continues in a volume it was not given where this volume
    // ends, as if that were all of it: short of its stated size, it is no image.
    if (step == Step::Member && archiveFormat == ArchiveFormat::Rar && stated >= 0 && memberSize != stated) {
        releaseMember();
        setReason("Truncated RAR file data");
        return Step::Failed;
    }
    return step;
}

// A member of a solid RAR that is passed over: unpacked and dropped, so that the next one unpacks
// from the right state, up to kMaxUnpackedSize in all. Skipped, or what ended it.
ArchiveReader::Step ArchiveReader::discardMember()
{
    for (;;) {
        const void* block = nullptr;
        size_t length = 0;
        la_int64_t offset = 0;
        const int status = archive_read_data_block(handle, &block, &length, &offset);
        if (status == ARCHIVE_EOF)
            return Step::Skipped;
        if (status < ARCHIVE_WARN) {
            broken = status == ARCHIVE_FATAL;
            setReason(archive_error_string(handle));
            return Step::Failed;
        }
        unpacked += int64_t(length);
        if (unpacked > kMaxUnpackedSize)
            return Step::Exhausted;
    }
}

// Unpacks the member on from where it stands, until its end or `limit` bytes of it.
ArchiveReader::Step ArchiveReader::readMember(int64_t limit)
{
    while (memberSize < limit) {
        const int64_t index = memberSize / kChunkSize;
        if (index >= int64_t(sizeof b.chunk / sizeof b.chunk[0])) {
            releaseMember();
            return Step::TooLarge;
        }
        if (index == chunkCount) {
            b.chunk[index] = static_cast<uint8_t*>(d88_archive_malloc(size_t(kChunkSize)));
            if (b.chunk[index] == nullptr) {
                releaseMember();
                setReason(platform::errorText(ENOMEM));
                return Step::Failed;
            }
            ++chunkCount;
        }
        const int64_t offset = memberSize % kChunkSize;
        const int64_t room = kChunkSize - offset < limit - memberSize ? kChunkSize - offset : limit - memberSize;
        const la_ssize_t got = archive_read_data(handle, b.chunk[index] + offset, size_t(room));
        if (got == 0)
            break;
        if (got < 0) {
            broken = got == ARCHIVE_FATAL;
            setReason(archive_error_string(handle));
            releaseMember();
            return Step::Failed;
        }
        memberSize += got;
        unpacked += got;
        if (memberSize > kMaxMemberSize) {
            releaseMember();
            return Step::TooLarge;
        }
        if (unpacked > kMaxUnpackedSize) {
            releaseMember();
            return Step::Exhausted;
        }
    }
    return Step::Member;
}
