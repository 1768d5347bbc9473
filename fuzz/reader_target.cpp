// Reader fuzz target: every D88Image operation on an arbitrary image file, each result compared with
// a direct model of the format over the input bytes, and each read held to its buffer and to
// kMaxSectorRecords sector headers per track walk.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "fuzz/harness.h"
#include "image/d88_image.h"
#include "tests/inspector.h"

namespace {

// The same input bytes go two ways: into a memory file that D88Image opens, and into a Model that
// walks them directly. For the disks it probes, fuzzReader selects the disk in the image and gives
// Probe the same index for the model, so both sides answer for the same disk. Probe runs an
// operation, compares header count, result and buffer with the model, then repeats sector reads
// and runs with marks requested. The first mismatch goes through require and ends the process.
// After the disks come failed selections and closing, which must leave nothing current.
constexpr char kTarget[] = "reader target";
// Output buffers are filled with this byte before a call; another value beyond the delivered bytes
// shows that the reader wrote there.
constexpr uint8_t kCanary = 0x5C;
constexpr int32_t kDeepDisks = 4;     // disks whose tracks are read; the rest are only selected
constexpr int32_t kIdsPerTrack = 4;   // listed IDs looked up again with readSector
constexpr int32_t kRunLength = 8192;  // the tool's longest run

// The message is an argument, so it is built even when the check holds.
void require(bool holds, const std::string& what)
{
    if (!holds)
        invariantBroken(kTarget, what);
}

// The format read straight from the input bytes, without a file in between.
class Model {
public:
    // Collects the offset of every disk in the chain. The pointer is kept, not the bytes, so the
    // input must outlive the model.
    Model(const uint8_t* data, size_t size) : bytes(data), length(int64_t(size))
    {
        int64_t offset = 0;
        // A header that does not fit whole ends the chain, so header() can be read in full for any
        // listed disk. A disk size of 0 yields the same offset again, and the limit on disks is
        // what stops the loop.
        while (disks.size() < size_t(kMaxDisks) && offset + kDiskHeaderSize <= length) {
            disks.push_back(int32_t(offset));
            // The sum is 64-bit: 688 + INT32_MAX would overflow an int32_t before the range check
            // could refuse it.
            const int64_t next = offset + readLe32(bytes + offset + kDiskSizeOffset);
            if (next < 0 || next > INT32_MAX)
                break;
            offset = next;
        }
    }

    int32_t diskCount() const { return int32_t(disks.size()); }
    const uint8_t* header(int32_t disk) const { return bytes + disks[size_t(disk)]; }

    // Where `track` of `disk` starts, or -1 when the track is absent.
    int64_t trackStart(int32_t disk, int32_t track) const
    {
        if (track < 0 || track >= kTrackSlots)
            return -1;
        const int32_t entry = readLe32(header(disk) + kTrackTableOffset + 4 * track);
        const int32_t diskSize = readLe32(header(disk) + kDiskSizeOffset);
        // Only 0 and entries beyond the disk size count as absent here; a negative entry goes on.
        // With -16, a disk at offset 1000 has its track at 984, while a disk at 0 gives -16, which
        // the range check below turns into -1.
        if (entry == 0 || entry > diskSize)
            return -1;
        const int64_t start = int64_t(disks[size_t(disk)]) + entry;
        return start < 0 || start > INT32_MAX ? -1 : start;
    }

    // readSector: the bytes delivered.
    std::vector<uint8_t> sector(int32_t disk, int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                                int32_t capacity) const
    {
        const int64_t at = find(disk, track, c, h, r, n).at;
        if (at < 0)
            return {};
        const int64_t data = at + kSectorHeaderSize;
        // The smallest of three limits decides: with a capacity of 300, a stated size of 256 and
        // 100 bytes left in the file, 100 are delivered. A negative capacity ends up as 0 through
        // the max below.
        const int64_t wanted = std::min(capacity, readLe16(bytes + at + kSectorDataSizeOffset));
        const int64_t delivered = std::max<int64_t>(0, std::min(wanted, length - data));
        return std::vector<uint8_t>(bytes + data, bytes + data + delivered);
    }

    // readSector's mark: the ID asked for; for a record found, its bytes 7 and 8, and whether a later
    // record of the walk, up to where the walk would have ended, has the same ID and another data
    // size, or the same size and other data stored whole.
    SectorMark mark(int32_t disk, int32_t track, int32_t c, int32_t h, int32_t r, int32_t n) const
    {
        // The ID is narrowed to bytes for the mark, while find compares the full numbers: a
        // cylinder of 256 is reported as 0 but matches no record.
        SectorMark expected{uint8_t(c), uint8_t(h), uint8_t(r), uint8_t(n), 0, 0, false};
        const Found found = find(disk, track, c, h, r, n);
        if (found.at < 0)
            return expected;
        const uint8_t* record = bytes + found.at;
        expected.deleted = record[kSectorDeletedOffset];
        expected.status = record[kSectorStatusOffset];
        const int32_t dataSize = readLe16(record + kSectorDataSizeOffset);
        // By its own count the record found is the track's last, so nothing after it belongs to
        // the walk.
        if (found.index == readLe16(record + kSectorCountOffset) - 1)
            return expected;
        int64_t at = found.at + kSectorHeaderSize + dataSize;
        // The index carries on from the record found, so search and look-ahead together stay
        // within one allowance of kMaxSectorRecords.
        for (int32_t i = found.index + 1; i < kMaxSectorRecords; ++i) {
            if (at + kSectorHeaderSize > length)
                break;
            const uint8_t* later = bytes + at;
            const int32_t count = readLe16(later + kSectorCountOffset);
            const int32_t laterSize = readLe16(later + kSectorDataSizeOffset);
            // This comes before the ID comparison, so a record with count 0 ends the walk without
            // being taken as a copy, even if its ID matches.
            if (count == 0)
                break;
            if (std::memcmp(later, record, 4) == 0) {
                // Another size settles it without touching the data, so it counts even when the
                // later record's data runs past the end of the file.
                if (laterSize != dataSize) {
                    expected.copiesDiffer = true;
                    break;
                }
                if (at + kSectorHeaderSize + laterSize > length)
                    break;
                // Both ranges lie inside the input: the later record was just checked, and the
                // first one's data ends at or before the later header.
                if (std::memcmp(record + kSectorHeaderSize, later + kSectorHeaderSize, size_t(dataSize)) != 0) {
                    expected.copiesDiffer = true;
                    break;
                }
            }
            at += kSectorHeaderSize + laterSize;
            // The count tested is that of the record just passed, not the first one's; records of
            // one track may state different counts.
            if (i == count - 1)
                break;
        }
        return expected;
    }

    // readTrackIds: the IDs listed.
    std::vector<uint8_t> trackIds(int32_t disk, int32_t track, int32_t capacity) const
    {
        std::vector<uint8_t> ids;
        int64_t at = trackStart(disk, track);
        if (at < 0)
            return ids;
        // An ID is listed only if all four bytes fit: a capacity of 67 takes 16 IDs and leaves 3
        // bytes unused.
        for (int32_t i = 0; i < kMaxSectorRecords && capacity - int32_t(ids.size()) >= 4; ++i) {
            if (at + kSectorHeaderSize > length)
                break;
            const uint8_t* record = bytes + at;
            ids.insert(ids.end(), record, record + 4);
            at += kSectorHeaderSize + readLe16(record + kSectorDataSizeOffset);
            // A count of 0 gives -1 here and never matches, so such a record is listed and the
            // walk goes on, whereas find stops at it.
            if (i == readLe16(record + kSectorCountOffset) - 1)
                break;
        }
        return ids;
    }

private:
    // The record readSector's walk finds: where its header lies (-1 when none) and its index.
    struct Found {
        int64_t at = -1;
        int32_t index = 0;
    };

    // Walks from the track's start and returns the first record with the ID, so later copies
    // matter only to mark. The record may have its data cut off; just its header is sure to lie in
    // the file.
    Found find(int32_t disk, int32_t track, int32_t c, int32_t h, int32_t r, int32_t n) const
    {
        int64_t at = trackStart(disk, track);
        if (at < 0)
            return {};
        for (int32_t i = 0; i < kMaxSectorRecords; ++i) {
            if (at + kSectorHeaderSize > length)
                return {};
            const uint8_t* record = bytes + at;
            const int32_t count = readLe16(record + kSectorCountOffset);
            if (count == 0)
                return {};
            if (record[0] == c && record[1] == h && record[2] == r && record[3] == n)
                return {at, i};
            at += kSectorHeaderSize + readLe16(record + kSectorDataSizeOffset);
            // Tested after the ID, so the last record of the track can still be found.
            if (i == count - 1)
                return {};
        }
        return {};
    }

    const uint8_t* bytes;
    int64_t length;
    std::vector<int32_t> disks;
};

bool sameMark(const SectorMark& a, const SectorMark& b)
{
    return a.c == b.c && a.h == b.h && a.r == b.r && a.n == b.n && a.deleted == b.deleted && a.status == b.status &&
           a.copiesDiffer == b.copiesDiffer;
}

// The disk index must be the one currently selected in the image, and the two sector numbers those
// given to setSectorRange; otherwise image and model answer different questions.
struct Probe {
    D88Image& image;
    const Model& model;
    int32_t disk;
    int32_t firstSector;
    int32_t lastSector;

    // A running total, so callers take it before and after an operation and use the difference.
    int64_t headers() const { return D88ImageInspector(image).headersRead(); }

    void checkSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, int32_t capacity)
    {
        // The 16 bytes beyond the capacity are there to catch an overrun; with a capacity of 0
        // they are the whole buffer.
        std::vector<uint8_t> buffer(size_t(std::max(capacity, 0)) + 16, kCanary);
        const int64_t before = headers();
        const int32_t got = image.readSector(track, c, h, r, n, buffer.data(), capacity);
        require(headers() - before <= kMaxSectorRecords, "readSector read more than kMaxSectorRecords headers");
        const std::vector<uint8_t> expected = model.sector(disk, track, c, h, r, n, capacity);
        // This has to come before the buffer checks, which use got as an offset: a wrong count
        // must not move them out of the buffer.
        require(got == int32_t(expected.size()), "readSector returned " + std::to_string(got) + ", the model " +
                                                     std::to_string(expected.size()));
        require(std::equal(expected.begin(), expected.end(), buffer.begin()), "readSector delivered other bytes");
        require(std::all_of(buffer.begin() + got, buffer.end(), [](uint8_t b) { return b == kCanary; }),
                "readSector wrote past the bytes it delivered");

        // Asked for the mark, the same read, whose walk goes on to the end of the track.
        std::vector<uint8_t> marked(buffer.size(), kCanary);
        SectorMark mark{};
        // Kept from the plain read, since looking for copies reads on and may meet trouble that
        // must not show as an error of this sector.
        const int readError = image.readError();
        const int64_t markBefore = headers();
        require(image.readSector(track, c, h, r, n, marked.data(), capacity, &mark) == got,
                "readSector returned another count when asked for the mark");
        require(headers() - markBefore <= kMaxSectorRecords, "readSector and its look-ahead read more than "
                                                             "kMaxSectorRecords headers");
        require(marked == buffer, "readSector delivered other bytes when asked for the mark");
        require(image.readError() == readError, "looking for copies changed readError");
        require(sameMark(mark, model.mark(disk, track, c, h, r, n)), "readSector's mark differs from the model's");
    }

    void checkTrackIds(int32_t track, int32_t capacity)
    {
        std::vector<uint8_t> buffer(size_t(std::max(capacity, 0)) + 16, kCanary);
        const int64_t before = headers();
        const int32_t got = image.readTrackIds(track, buffer.data(), capacity);
        require(headers() - before <= kMaxSectorRecords, "readTrackIds read more than kMaxSectorRecords headers");
        const std::vector<uint8_t> expected = model.trackIds(disk, track, capacity);
        require(got == int32_t(expected.size()), "readTrackIds returned " + std::to_string(got) + ", the model " +
                                                      std::to_string(expected.size()));
        require(std::equal(expected.begin(), expected.end(), buffer.begin()), "readTrackIds listed other IDs");
        require(std::all_of(buffer.begin() + got, buffer.end(), [](uint8_t b) { return b == kCanary; }),
                "readTrackIds wrote past the IDs it listed");
        // The listed IDs are fed back as lookups. An ID listed twice must give the first record
        // both times, and 300 bytes leave room beyond a 256-byte sector.
        for (int32_t k = 0; k + 4 <= got && k < 4 * kIdsPerTrack; k += 4)
            checkSector(track, buffer[size_t(k)], buffer[size_t(k) + 1], buffer[size_t(k) + 2], buffer[size_t(k) + 3],
                        300);
    }

    void checkRun(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, int32_t length)
    {
        std::vector<uint8_t> buffer(size_t(std::max(length, 0)) + 16, kCanary);
        const int64_t before = headers();
        const int32_t got = image.readSectors(track, c, h, r, n, buffer.data(), length);
        // The number of sectors a run needs, rounded up: 8192 bytes at n = 1 take 32 sectors of
        // 256. Outside 0 to 23 no header may be read at all; 128 << 23 is 2^30, and one step more
        // would not fit an int32_t.
        const int64_t steps = n < 0 || n > 23 ? 0 : (int64_t(std::max(length, 0)) + (128 << n) - 1) / (128 << n);
        require(headers() - before <= steps * kMaxSectorRecords, "readSectors read too many headers");

        // Asked for the marks, the same run.
        std::vector<uint8_t> withMarks(buffer.size(), kCanary);
        RunMarks marks;
        // Neither value can be a right answer, so a call that leaves them unset fails the
        // comparisons below.
        marks.count = marks.total = -1;
        const int readError = image.readError();
        const int64_t marksBefore = headers();
        require(image.readSectors(track, c, h, r, n, withMarks.data(), length, &marks) == got,
                "readSectors returned another count when asked for marks");
        require(headers() - marksBefore <= steps * kMaxSectorRecords, "readSectors with marks read too many headers");
        require(withMarks == buffer, "readSectors delivered other bytes when asked for marks");
        require(image.readError() == readError, "looking for copies changed readError");

        // The model's run: whole chunks of consecutive sectors until one falls short; the marked
        // sectors it finds, the short one included.
        std::vector<uint8_t> expected;
        std::vector<SectorMark> expectedMarks;
        if (n >= 0 && n <= 23) {
            const int32_t nominal = 128 << n;
            while (int32_t(expected.size()) < length) {
                // The last chunk may be smaller than a sector: 4097 bytes at n = 1 are 16 chunks
                // of 256 and one of 1.
                const int32_t chunk = std::min(nominal, length - int32_t(expected.size()));
                const std::vector<uint8_t> part = model.sector(disk, track, c, h, r, n, chunk);
                const SectorMark mark = model.mark(disk, track, c, h, r, n);
                // Recorded before the check for a short sector, so that the sector which ends the
                // run still has its mark counted.
                if (mark.marked())
                    expectedMarks.push_back(mark);
                if (int32_t(part.size()) < chunk)
                    break;
                expected.insert(expected.end(), part.begin(), part.end());
                // After the last sector the run moves to the next track, where the head flips and
                // the cylinder rises only when leaving head 1: track 42 (c 21, h 0) leads to 43
                // (21, 1), then 44 (22, 0). The test is for equality, so a start above lastSector
                // just keeps counting up until a sector is missing.
                if (r == lastSector) {
                    track += 1;
                    c += h == 0 ? 0 : 1;
                    h = h == 0 ? 1 : 0;
                    r = firstSector;
                } else {
                    r += 1;
                }
            }
        }
        require(got == int32_t(expected.size()), "readSectors returned " + std::to_string(got) + ", the model " +
                                                     std::to_string(expected.size()));
        require(std::equal(expected.begin(), expected.end(), buffer.begin()), "readSectors delivered other bytes");
        // The check starts at length, not at got: a sector that falls short may leave part of its
        // data in between without being counted.
        require(std::all_of(buffer.begin() + std::max(length, 0), buffer.end(), [](uint8_t b) { return b == kCanary; }),
                "readSectors wrote past its length");
        require(marks.total == int32_t(expectedMarks.size()), "readSectors counted " + std::to_string(marks.total) +
                                                                   " marked sectors, the model " +
                                                                   std::to_string(expectedMarks.size()));
        // total covers every marked sector of the run, while the array holds the first kCapacity
        // of them.
        require(marks.count == std::min(marks.total, RunMarks::kCapacity),
                "readSectors stored a wrong number of marks");
        for (int32_t k = 0; k < marks.count; ++k)
            require(sameMark(marks.sectors[k], expectedMarks[size_t(k)]), "readSectors mark " + std::to_string(k) +
                                                                              " differs from the model's");
    }
};

void checkSelectedDisk(const D88Image& image, const Model& model, int32_t disk)
{
    const uint8_t* header = model.header(disk);
    require(image.mediaType() == header[kMediaTypeOffset], "mediaType differs from header byte 27");
    const size_t nameLength = std::strlen(image.diskName());
    require(nameLength <= size_t(kDiskNameLength), "disk name longer than 16 bytes");
    // A name shorter than 16 bytes must be followed by a zero in the header, so one cut off too
    // early fails as well.
    require(std::memcmp(image.diskName(), header, nameLength) == 0 &&
                (nameLength == size_t(kDiskNameLength) || header[nameLength] == 0),
            "disk name differs from the header");
}

}  // namespace

int fuzzReader(const uint8_t* data, size_t size)
{
    // Declared before the image, so it is destroyed after it and the path stays valid throughout.
    const MemoryFile file(data, size);
    const Model model(data, size);
    D88Image image;
    require(image.open(file.path().c_str()), "a regular file failed to open");
    require(image.diskCount() == model.diskCount(), "diskCount " + std::to_string(image.diskCount()) +
                                                        ", the model " + std::to_string(model.diskCount()));

    // The last bytes of the input choose one more track, a run's start and a sector range.
    uint8_t knobs[8] = {};
    // An input shorter than 8 bytes fills the first knobs and leaves the others 0. The bytes
    // remain part of the image as well.
    if (size > 0)
        std::memcpy(knobs, data + (size > 8 ? size - 8 : 0), std::min<size_t>(size, 8));
    // The top bit of the last byte switches to an unusual range, whose ends are read as signed and
    // so may be negative or in reverse order.
    const bool oddRange = (knobs[7] & 0x80) != 0;
    const int32_t firstSector = oddRange ? int8_t(knobs[5]) : 1;
    const int32_t lastSector = oddRange ? int8_t(knobs[6]) : 16;
    image.setSectorRange(firstSector, lastSector);

    for (int32_t disk = 0; disk < image.diskCount(); ++disk) {
        require(image.selectDisk(disk), "selectDisk failed on a disk the scan found");
        checkSelectedDisk(image, model, disk);
        if (disk >= kDeepDisks)
            continue;
        Probe probe{image, model, disk, firstSector, lastSector};
        const int32_t extraTrack = knobs[0];  // 164..255 are out of range on purpose
        for (int32_t track : {0, 1, 42, extraTrack}) {
            // The larger buffer has room for more IDs than a walk may visit, so the record limit
            // must end the list; the smaller one ends it by capacity, with 3 bytes over.
            probe.checkTrackIds(track, knobs[1] & 1 ? 4 * kMaxSectorRecords + 8 : 64 + 3);
            probe.checkRun(track, track >> 1, track & 1, 1, 1, kRunLength);
        }
        // The size code is held to 0 to 7, sectors of 128 to 16384 bytes. The length runs from 1
        // to 16321 and is always odd, so a full run ends in a partial chunk.
        probe.checkRun(extraTrack, knobs[2], knobs[3], knobs[4], int8_t(knobs[7]) & 0x07,
                       int32_t(knobs[1]) * 64 + 1);
        // Here n is an unrestricted byte and the capacity can be 0, up to 1020.
        probe.checkSector(extraTrack, knobs[2], knobs[3], knobs[4], knobs[5], int32_t(knobs[6]) * 4);
    }

    // diskCount() is the first index past the end. A refused selection must also drop the disk
    // selected before it, or later reads would quietly use the old one.
    for (int32_t bad : {image.diskCount(), -1, INT32_MIN, INT32_MAX}) {
        require(!image.selectDisk(bad), "selectDisk accepted index " + std::to_string(bad));
        require(image.mediaType() == -1 && image.diskName()[0] == '\0', "a failed selectDisk left a disk current");
        uint8_t buffer[256];
        require(image.readSector(0, 0, 0, 1, 1, buffer, 256) == 0, "readSector read with no disk current");
    }

    // Opening a null path closes the image and must report success.
    require(image.open(nullptr), "closing failed");
    require(!D88ImageInspector(image).isOpen(), "the image is still open after closing");
    require(image.diskCount() == 0 && image.mediaType() == -1, "closing left disks behind");
    uint8_t buffer[16];
    require(image.readTrackIds(0, buffer, 16) == 0, "readTrackIds read after closing");
    return 0;
}
