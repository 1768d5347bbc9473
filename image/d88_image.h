// D88Image: opens a D88 image file, finds the disks in it, makes one current and reads its sectors.
// A raw 2D image (image/raw_2d_format.h) is read through the same interface, as an image of one
// disk whose tracks hold sectors R 1..16 of 256 bytes with the IDs of a standard 2D disk.
//
// The reader prints nothing and allocates nothing: the disk and track tables and the block of the
// image it reads through are fixed-size arrays, over one file handle. Results are return values
// only: true/false for open and select, a byte count for reads (0 means nothing was read).
#pragma once

#include <cstdint>
#include <cstdio>

#include "image/d88_format.h"
#include "image/image_source.h"
#include "image/raw_2d_format.h"

// What the image stores about one sector a read delivered, beyond its data: the floppy controller's
// result as the dump recorded it.
struct SectorMark {
    uint8_t c, h, r, n;   // the sector's ID
    uint8_t deleted;      // deleted-data mark (header byte 7)
    uint8_t status;       // status (header byte 8); 0 is a clean read
    bool copiesDiffer;    // a later record of the same track has the same ID but other data or data size
    bool marked() const { return deleted != 0 || status != 0 || copiesDiffer; }
};
// The marked sectors met by one readSectors run, in reading order.
// readSectors sets count and total before anything else, so a RunMarks needs no setting up: one
// in static storage (a table of them) costs nothing until it is used.
// One sector record of a track as stored: its ID, what its header says of it, and the bytes of
// its data the file holds.
struct TrackRecord {
    uint8_t c, h, r, n;
    uint8_t deleted;      // deleted-data mark (header byte 7)
    uint8_t status;       // status (header byte 8)
    bool copiesDiffer;    // a later record of the track has the same ID but other data or data size
    int32_t dataSize;     // the data size the header states
    int32_t held;         // of it, the bytes the file holds (fewer when the file ends inside them)
};
struct RunMarks {
    static constexpr int32_t kCapacity = 64;
    SectorMark sectors[kCapacity];
    int32_t count;          // entries stored (at most kCapacity)
    int32_t total;          // marked sectors met, also those that did not fit
};

class D88Image {
public:
    D88Image() noexcept;
    ~D88Image();
    D88Image(const D88Image&) = delete;
    D88Image& operator=(const D88Image&) = delete;

    // What an open image is: a D88 image, or a raw 2D image, which holds one disk.
    enum class Format { D88, Raw2D };

    // With a path: opens the image (closing any image already open) and scans its disk headers; a
    // regular file that isRaw2DImage(path, its size) calls a raw 2D image is opened as one.
    // False only when the file cannot be opened for reading, or is not a regular file (a FIFO is
    // refused at once, without waiting for a writer), with the reason in errno (0 for a file that
    // is neither regular nor a directory); an image holding no disk is still a success, and so is
    // one whose scan met a read error (see readError). No disk is current afterwards.
    // With a null path: closes the image, as close() does; always true.
    bool open(const char* path);
    // The image held in memory (an archive's member, unpacked whole): `size` bytes in pieces of
    // `chunkSize` (see ImageSource::openMemory), which stay valid and unchanged until the next open
    // or close. With a `name` (the member's) that isRaw2DImage calls so, a raw 2D image. Always true.
    bool open(const uint8_t* const* chunks, int64_t chunkSize, int64_t size, const char* name = nullptr);

    // The format of the image open, as the last open decided it (D88 when none is open).
    Format format() const { return raw2D ? Format::Raw2D : Format::D88; }

    // Closes the image, if one is open: no disk is found or current afterwards, and reads find
    // nothing until the next open. readError() keeps its value until then. Closing twice is harmless.
    void close();

    // Makes disk `index` (0-based, file order) current: loads its size, name, media byte and track
    // table. False when no image is open, the index is out of range or the header cannot be read
    // again; the object is then left with no current disk.
    bool selectDisk(int32_t index);

    int32_t diskCount() const { return diskTotal; }

    // Bytes in the image file opened last, as measured at the open; -1 when none is open or the
    // system could not tell.
    int64_t fileSize() const { return source.size(); }

    // The first bytes of the image (up to kLeadingBytes), as the scan read them, for telling an
    // archive by its signature without reading the file again (a tar header fills 512 bytes). None
    // for a raw 2D image: its name and size say what it is, and the open reads nothing.
    static constexpr int32_t kLeadingBytes = 512;
    const uint8_t* leadingBytes() const { return leading; }
    int32_t leadingByteCount() const { return leadingLength; }

    // File offset at which disk `index` starts, or -1 when there is no such disk.
    int32_t diskOffset(int32_t index) const
    {
        return index >= 0 && index < diskTotal ? diskOffsets[index] : -1;
    }

    // Size of the current disk from its header; 0 when no disk is current.
    int32_t currentDiskSize() const { return diskSize; }

    // The current disk's write-protect byte (0x00 writable, 0x10 protected); 0 when none is current.
    int32_t writeProtection() const { return protectCode; }

    // The errno value of the first read or seek of the image that failed since the last open with
    // a path (an I/O error, not the end of the file), or 0. A read that met one delivered fewer
    // bytes than asked, as at the end of the file: whatever it returned must not be trusted.
    int readError() const { return readFailure; }

    // Sector numbers of a track's first and last sector, used by readSectors to step to the next
    // track. Stored as given.
    void setSectorRange(int32_t first, int32_t last);

    // The current disk's name, NUL-terminated, at most 16 bytes; empty when no disk is current.
    const char* diskName() const { return diskNameBuf; }

    // The current disk's media byte 0..255, or -1 when no disk is current.
    int32_t mediaType() const { return mediaCode; }

    // Copies the data of the first sector of `track` whose ID is (c, h, r, n) into `buffer`, at
    // most `capacity` bytes. Returns the number of bytes delivered: min(data size, capacity), or
    // fewer when the image ends inside the sector's data; 0 when the sector is not found.
    // With `mark`, *mark is always written: the ID asked for (each part as a byte) and, when the
    // sector is found, its deleted-data mark, its status and whether a later record of the same
    // track has the same ID with another data size, or with the same size and other data, stored
    // whole (copiesDiffer); a sector that is not found carries no mark. To tell that, the walk goes
    // on past the sector to the end of the track, by the same rules and within the same
    // kMaxSectorRecords records as the search: the rest of a track that lies in the block costs no
    // read of the file. Whatever it meets there changes neither the result nor readError(); an I/O
    // error met only there means no copy is reported.
    int32_t readSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                       int32_t capacity, SectorMark* mark = nullptr);

    // Reads `length` bytes of consecutive sectors into `buffer`, starting at sector (c, h, r, n) of
    // `track`. After the last sector of a track the run goes on at the first sector of the next
    // track index: the other head of the same cylinder, or head 0 of the next cylinder. Returns the
    // bytes read in whole, successful steps; a missing or short sector ends the run. Bytes past the
    // returned count are unspecified (a failed step may have written part of its sector).
    // With `marks`, the run's marks replace what it held: each sector the run found whose
    // readSector mark is marked(), in reading order, also the sector of a last step that was
    // found but short (its bytes may be in the buffer). The first RunMarks::kCapacity are stored;
    // `total` counts them all.
    int32_t readSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                        int32_t length, RunMarks* marks = nullptr);

    // Stores the ID (C, H, R, N) of each sector record of `track`, four bytes each, in stored
    // order, as many as fit in `capacity` bytes. Returns 4 x the number of IDs stored.
    int32_t readTrackIds(int32_t track, uint8_t* buffer, int32_t capacity);

    // Whether slot `track` of the current disk's track table holds a track (of a raw 2D image:
    // whether it is one of its 80).
    bool holdsTrack(int32_t track) const;
    // The sector records of `track` in stored order as a lookup walks them: a header whose sector
    // count is 0 ends the track and is not listed, the record whose place is its own count - 1 is
    // the last, the file's end ends it, and no more than kMaxSectorRecords (nor `capacity`) are
    // listed. Returns how many were stored in `records`; 0 for a slot that holds no track. A raw 2D
    // image's track is its 16 sectors as stored.
    int32_t readTrackRecords(int32_t track, TrackRecord* records, int32_t capacity);

private:
    // The image is read through one block of it held here: a seek is a change of `position`, and
    // only a read that leaves the block goes to the file, as one positioned read. Walking a track
    // from its start again for each sector, with a relative seek over every unwanted sector's
    // data, then costs no system call while the track is in the block; a lookup first makes the
    // block hold its track (holdTrack), so a track is read once however many of its sectors are
    // looked up, and readSector's look-ahead to the end of the track reads nothing more. 16 KB
    // holds both tracks of a cylinder of sixteen 256-byte sectors, which a run steps through from
    // head 0 to head 1, or a whole track of eight 1 KB sectors. Reads of kDirectReadSize bytes or
    // more that miss the block (the 688-byte disk headers of the scan) go straight to the caller's
    // buffer and leave the block as it is, so scanning the headers of many large disks reads
    // little more than the headers. selectDisk reads its header into the block instead, with the
    // start of track 0 that follows it.
    static constexpr int32_t kBlockSize = 16384;
    // selectDisk reads no more than this with the disk header: the header and the start of track
    // 0, which is all a disk that is passed over needs.
    static constexpr int32_t kDiskStartReadSize = 8192;
    static constexpr int32_t kDirectReadSize = 512;

    // Stack buffers of the look-ahead's data comparison: reads this size that miss the block go
    // straight to them, so comparing two copies never moves the block back and forth.
    static constexpr int32_t kCompareChunk = kDirectReadSize;

    void start();
    void scanDisks();
    // readSector for each format; readSectors runs the loop of its format's own.
    int32_t readD88Sector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                          int32_t capacity, SectorMark* mark);
    int32_t readRaw2DSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                            int32_t capacity, SectorMark* mark);
    int32_t readRaw2DSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                             int32_t length, RunMarks* marks);
    template <Format format>
    int32_t readSectorRun(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                          int32_t length, RunMarks* marks);
    int32_t readRaw2DTrackIds(int32_t track, uint8_t* buffer, int32_t capacity) const;
    bool seekToTrack(int32_t track);
    void holdTrack(int32_t track);
    bool seekTo(int64_t target);
    bool skipForward(int32_t count);
    int32_t readBytes(uint8_t* destination, int32_t count);
    int32_t readFromFile(int64_t at, uint8_t* destination, int32_t count);
    bool laterCopyDiffers(const uint8_t* header, int64_t dataStart, int32_t index);
    int32_t compareData(int64_t first, int64_t second, int32_t size);

    ImageSource source;
    int32_t diskTotal;
    int32_t firstSector;
    int32_t lastSector;
    int32_t diskOffsets[kMaxDisks];
    int32_t diskSize;
    int32_t diskBase;
    int32_t trackOffsets[kTrackSlots];
    int32_t mediaCode;
    char diskNameBuf[kDiskNameLength + 1];
    int64_t blockStart;    // file position of block[0]
    int32_t blockLength;   // bytes of `block` that hold file data; 0 when it holds none
    int64_t position;      // file position of the next read
    // Sector headers read by readSector (its look-ahead included) and readTrackIds since the last
    // open with a path: the measure of work that tests and the fuzz harnesses hold against
    // kMaxSectorRecords. fileReads counts the reads of the file over the same span, for tests.
    int64_t headersRead;
    int64_t fileReads;
    int readFailure;       // errno of the first failed read or seek since open; 0 if none
    bool lookingAhead;     // the reads are readSector's look-ahead: errors go to lookAheadFailure
    int lookAheadFailure;  // errno of the look-ahead's first failed read; 0 if none
    int32_t protectCode;  // write-protect byte of the current disk
    uint8_t leading[kLeadingBytes];  // the image's first bytes, as the scan read them
    int32_t leadingLength;
    // The image is a raw 2D image: its one disk has no header and its tracks no sector records, so
    // the track table stays empty and a lookup computes where the sector lies instead. Looked at
    // once a lookup or a run of sectors, never for each sector of a run.
    bool raw2D;

    // Last, so that the fields a run sets up share a page, away from the block's 16 KB.
    uint8_t block[kBlockSize];

    friend class D88ImageInspector;  // lets unit tests look at the tables
};
