/* The floors of a run over a collection of ZIP archives (make_collection.cpp writes them), one
 * process for the whole collection as d88extract FOLDER is: every regular file below the folder
 * (nftw), each read as a ZIP through its local headers alone (deflate or stored, the sizes in the
 * header, as make_collection writes them: anything else stops the floor with an error), member by
 * member with positioned reads. It looks for the signatures in the boot sector of each disk it
 * inflated as far as, and prints what it found. Built twice:
 *
 *   d88bench_collection_whole  inflates each member whole and checks its CRC-32, as any reader must
 *                              before it trusts a member's bytes
 *   d88bench_collection_first  inflates each member's first 64 KiB only (a first look: the disk
 *                              header and the boot sector, with room to spare), reading no more
 *                              of the archive than that needs
 *
 *   collection_floor FOLDER
 */
#define _XOPEN_SOURCE 700 /* nftw */
#include <fcntl.h>
#include <ftw.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <zlib.h>

#ifdef FIRST_LOOK
enum { kLookLimit = 64 << 10, kReadPiece = 32 << 10 };
#endif

enum { kLocalHeaderSize = 30, kDiskHeaderSize = 688 };

static z_stream stream;
static uint8_t* packed;
static size_t packedCapacity;
static uint8_t* unpacked;
static size_t unpackedCapacity;
static unsigned long files, members, programDisks, dataDisks;
static unsigned long long inflated;

static uint32_t le16(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8;
}

static uint32_t le32(const uint8_t* p)
{
    return le16(p) | le16(p + 2) << 16;
}

static void fail(const char* path, const char* why)
{
    fprintf(stderr, "collection_floor: %s: %s\n", path, why);
    exit(1);
}

static uint8_t* reserve(uint8_t** buffer, size_t* capacity, size_t size)
{
    if (size > *capacity) {
        free(*buffer);
        *capacity = size;
        *buffer = malloc(size);
        if (*buffer == NULL)
            fail("", "out of memory");
    }
    return *buffer;
}

/* The signatures in the boot sector (bytes 1..17 of the first sector of track 0) of each disk
 * within the `size` bytes inflated. */
static void recognise(const uint8_t* image, size_t size)
{
    for (size_t at = 0; at + kDiskHeaderSize <= size;) {
        const size_t boot = at + le32(image + at + 32) + 16;
        if (boot + 18 <= size && memcmp(image + boot + 1, "BaseBall     Sys ", 17) == 0)
            ++programDisks;
        if (boot + 18 <= size && memcmp(image + boot + 1, "BaseBall DataSys ", 17) == 0)
            ++dataDisks;
        const uint32_t diskSize = le32(image + at + 28);
        if (diskSize == 0)
            break;
        at += diskSize;
    }
}

static int readArchive(const char* path, const struct stat* status, int kind, struct FTW* where)
{
    (void)status;
    (void)where;
    if (kind != FTW_F)
        return 0;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(path, "cannot open");
    ++files;
    off_t at = 0;
    for (;;) {
        uint8_t header[kLocalHeaderSize];
        if (pread(fd, header, sizeof header, at) != (ssize_t)sizeof header)
            fail(path, "short read");
        if (le32(header) != 0x04034B50)
            break; /* the central directory */
        const uint32_t flags = le16(header + 6), method = le16(header + 8);
        const uint32_t crc = le32(header + 14), packedSize = le32(header + 18), size = le32(header + 22);
        const off_t data = at + kLocalHeaderSize + le16(header + 26) + le16(header + 28);
        if ((flags & 0x9) != 0 || (method != 8 && method != 0))
            fail(path, "not a member make_collection writes");
        ++members;
#ifdef FIRST_LOOK
        const size_t wanted = size < kLookLimit ? size : kLookLimit;
        const size_t piece = kReadPiece;
#else
        const size_t wanted = size;
        const size_t piece = packedSize;
#endif
        uint8_t* out = reserve(&unpacked, &unpackedCapacity, wanted > 0 ? wanted : 1);
        uint8_t* in = reserve(&packed, &packedCapacity, piece > 0 ? piece : 1);
        size_t done = 0;
        off_t next = data;
        if (method == 0) {
            if (pread(fd, out, wanted, data) != (ssize_t)wanted)
                fail(path, "short read");
            done = wanted;
        } else {
            inflateReset(&stream);
            stream.next_out = out;
            stream.avail_out = (uInt)wanted;
            int result = Z_OK;
            while (stream.avail_out > 0 && result != Z_STREAM_END) {
                const off_t left = data + packedSize - next;
                const size_t length = left < (off_t)piece ? (size_t)left : piece;
                if (length == 0 || pread(fd, in, length, next) != (ssize_t)length)
                    fail(path, "short read");
                next += (off_t)length;
                stream.next_in = in;
                stream.avail_in = (uInt)length;
                result = inflate(&stream, Z_NO_FLUSH);
                if (result != Z_OK && result != Z_STREAM_END && !(result == Z_BUF_ERROR && stream.avail_out == 0))
                    fail(path, "bad deflate data");
            }
            done = wanted - stream.avail_out;
        }
        if (done != wanted)
            fail(path, "member shorter than its header says");
#ifndef FIRST_LOOK
        if ((uint32_t)crc32(0, out, (uInt)done) != crc)
            fail(path, "CRC-32 mismatch");
#else
        (void)crc;
#endif
        inflated += done;
        recognise(out, done);
        at = data + packedSize;
    }
    close(fd);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "Usage: %s FOLDER\n", argc > 0 ? argv[0] : "collection_floor");
        return 2;
    }
    if (inflateInit2(&stream, -15) != Z_OK)
        fail(argv[1], "inflateInit2 failed");
    if (nftw(argv[1], readArchive, 16, FTW_PHYS) != 0)
        fail(argv[1], "cannot walk");
    printf("%lu files, %lu members, %llu bytes inflated; disks recognised: %lu program, %lu data\n", files,
           members, inflated, programDisks, dataDisks);
    return 0;
}
