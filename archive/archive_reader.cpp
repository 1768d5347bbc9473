// Archives read through libarchive: only the formats and the filter named here are linked in.
#include "archive/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "archive/member_name.h"
#include "platform/platform.h"

namespace {

bool startsWith(const uint8_t* bytes, int32_t count, const char* prefix, int32_t length)
{
    return count >= length && std::memcmp(bytes, prefix, size_t(length)) == 0;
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

// libarchive's callbacks over ArchiveReader::Source.
la_ssize_t readSource(struct archive* handle, void* data, const void** buffer)
{
    auto& source = *static_cast<ArchiveReader::Source*>(data);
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

la_int64_t skipSource(struct archive*, void* data, la_int64_t request)
{
    auto& source = *static_cast<ArchiveReader::Source*>(data);
    const int64_t left = source.size > source.position ? source.size - source.position : 0;
    const int64_t skipped = request < left ? request : left;
    source.position += skipped;
    return skipped;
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
    // LHA: the header's size and checksum, then the method "-lh0-", "-lh5-", "-lh6-" or "-lh7-".
    if (count >= 7 && bytes[2] == '-' && bytes[3] == 'l' && bytes[4] == 'h' && bytes[6] == '-' &&
        (bytes[5] == '0' || bytes[5] == '5' || bytes[5] == '6' || bytes[5] == '7'))
        return ArchiveFormat::Lzh;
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
    archiveFormat = ArchiveFormat::None;
    unpacked = 0;
    headers = 0;
    broken = false;
    memberName[0] = '\0';
}

void ArchiveReader::setReason(const char* text)
{
    // A read of the file that failed is the cause, whatever libarchive made of the bytes it lacked
    // ("truncated", or nothing at all).
    if (source.error != 0)
        text = platform::errorText(source.error);
    std::snprintf(reasonText, sizeof reasonText, "%s", text != nullptr && *text != '\0' ? text : "damaged archive");
}

bool ArchiveReader::open(const char* path, ArchiveFormat format)
{
    close();
    source.file = platform::openRegularFile(path, source.size);
    if (source.file == nullptr) {
        setReason(platform::errorText(errno != 0 ? errno : EINVAL));
        return false;
    }
    handle = archive_read_new();
    if (handle == nullptr) {
        setReason(platform::errorText(ENOMEM));
        return false;
    }
    archiveFormat = format;
    // Exactly the one format the signature named; gzip as its one compressed file.
    int status = ARCHIVE_OK;
    switch (format) {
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
        status = archive_read_support_filter_gzip(handle);
        if (status == ARCHIVE_OK)
            status = archive_read_support_format_raw(handle);
        gzipMemberName(path, gzipName, sizeof gzipName);
        break;
    case ArchiveFormat::None:
        status = ARCHIVE_FATAL;
        break;
    }
    source.position = 0;
    source.error = 0;
    source.buffer = sourceBuffer;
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
        std::free(chunk[k]);
    chunkCount = 0;
    memberSize = 0;
}

ArchiveReader::Step ArchiveReader::next(const char* only)
{
    releaseMember();
    memberName[0] = '\0';
    if (handle == nullptr || broken)
        return Step::Broken;
    if (unpacked >= kMaxUnpackedSize)
        return Step::Exhausted;
    // gzip holds one file: nothing is unpacked past it (skipping it would unpack all of it).
    if (archiveFormat == ArchiveFormat::Gzip && headers > 0)
        return Step::Ended;
    ++headers;
    struct archive_entry* entry = nullptr;
    const int status = archive_read_next_header(handle, &entry);
    if (status == ARCHIVE_EOF)
        return Step::Ended;
    if (status < ARCHIVE_WARN) {
        broken = true;
        setReason(archive_error_string(handle));
        return Step::Broken;
    }
    if (archiveFormat == ArchiveFormat::Gzip) {
        std::snprintf(memberName, sizeof memberName, "%s", gzipName);
    } else {
        decodeMemberName(entry, archiveFormat == ArchiveFormat::SevenZip, memberName, sizeof memberName);
    }
    const int64_t stated = archive_entry_size_is_set(entry) != 0 ? archive_entry_size(entry) : -1;
    if (archive_entry_filetype(entry) != AE_IFREG || (only != nullptr && std::strcmp(memberName, only) != 0)) {
        // A 7z member in a solid block is unpacked to be passed over.
        if (archiveFormat == ArchiveFormat::SevenZip && stated > 0)
            unpacked += stated;
        return Step::Skipped;
    }
    if (stated > kMaxMemberSize) {
        if (archiveFormat == ArchiveFormat::SevenZip)
            unpacked += stated;
        return Step::TooLarge;
    }
    return readMember();
}

ArchiveReader::Step ArchiveReader::readMember()
{
    for (;;) {
        const int64_t index = memberSize / kChunkSize;
        if (index >= int64_t(sizeof chunk / sizeof chunk[0])) {
            releaseMember();
            return Step::TooLarge;
        }
        if (index == chunkCount) {
            chunk[index] = static_cast<uint8_t*>(std::malloc(size_t(kChunkSize)));
            if (chunk[index] == nullptr) {
                releaseMember();
                setReason(platform::errorText(ENOMEM));
                return Step::Failed;
            }
            ++chunkCount;
        }
        const int64_t offset = memberSize % kChunkSize;
        const la_ssize_t got = archive_read_data(handle, chunk[index] + offset, size_t(kChunkSize - offset));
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
