// The best copy of each catalogue file across the images of one run. Collections often hold two or
// three dumps of one disk, read from different copies with bad reads in different places: when
// several images give the same file, it is built sector by sector from the best copy of each sector
// that any of them holds. A file that one image alone gives is kept exactly as that image gives it.
//
// No I/O and no words here: extraction and the survey read each image's sectors and hand them
// over, and the sinks say what became of them. This keeps the eleven files as built so far (74
// sectors, 18,944 bytes), each sector's standing and source, and the names of the images that gave
// sectors, all in fixed-size storage.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/archive_reader.h"
#include "image/d88_image.h"
#include "job/catalogue.h"
#include "job/image_name.h"
#include "platform/platform.h"

// How well an image holds one sector, worst first.
enum class Standing : uint8_t {
    Lacking,   // not found
    Short,     // stored shorter than 256 bytes, or cut short by the end of the image: the bytes it has
    Marked,    // held, but marked as read badly: a CRC error, another bad status, two differing copies
    Unmarked,  // held and unmarked; a deleted-data mark alone counts as unmarked (disks carry it on purpose)
};

// One sector of a file as one image holds it, looked up by its own ID: the bytes the lookup
// delivered (0 when the sector is not found) and the lookup's mark, which carries the ID asked for.
struct SectorCopy {
    int32_t delivered;
    SectorMark mark;
};

Standing standingOf(const SectorCopy& sector);

// What a file as written lacks: each of its sectors that no copy holds whole (not found, or
// short), in the file's order, with its ID and the bytes of it written as zeros.
struct FileGaps {
    struct Gap {
        SectorMark mark;  // the sector's ID (and, for a short one, what the image says of it)
        int32_t bytes;    // the bytes of it missing: 256 for a sector not found
    };
    int32_t bytes;  // missing in all
    int32_t count;
    Gap sectors[kMaxFileSectors];
};

// The gaps of one image's copy of `file`: its sectors as readFileCopy read them.
void gapsOf(const ExtractEntry& file, const SectorCopy* sectors, FileGaps& out);

// One image's copy of one file: file.length / 256 sectors, their bytes one after another.
struct DumpCopy {
    const uint8_t* bytes;
    const SectorCopy* sectors;
    int32_t imageNumber;  // the image's number in the run: the same number for every disk of one image
    int32_t disk;         // the disk's index in the image
    const ImageName* name;
};

// What becomes of a file offered, by the rule of the best copy:
//   - the first copy of a file, or a later disk's of the same image, is kept whole;
//   - two copies that hold a sector unmarked in both with other bytes are two different disks,
//     not two reads of one: nothing is mixed, and the later copy is kept whole;
//   - otherwise each sector is the better copy by its standing (unmarked and whole, then marked,
//     then short, then lacking), and of two as good, the later image's.
enum class OfferKind : uint8_t {
    First,      // no image gave it before
    SameImage,  // a later disk of the same image, as a lone image's replaces the file
    Differs,    // two different disks: this image's file is kept whole
    Merged,     // built sector by sector from the best copies
};

struct OfferResult {
    OfferKind kind;
    int32_t differing;  // sectors both hold unmarked with other bytes (Differs)
    // The images that gave sectors to the copy before this offer (its one image when it had no
    // sector), as source slots in image order; valid until the next offer.
    int32_t earlier[kMaxFileSectors];
    int32_t earlierCount;
};

// A group of a file's sectors that come from one image's disk, as nextGroup finds them in turn.
// Starts zeroed (value-initialised): no sector is done yet.
struct SectorGroup {
    int32_t slot;                    // the image's source slot (BestCopy::source)
    int32_t disk;                    // the disk of that image
    int32_t count;                   // the sectors in the group
    bool inGroup[kMaxFileSectors];   // which of the file's sectors, in the file's order
    bool done[kMaxFileSectors];      // the sectors of this group and the groups before it
};

// Left as it is at construction: restart() clears it, and the process's run, in static storage,
// starts zeroed anyway.
// cppcheck-suppress noConstructor
class BestCopy {
public:
    // One image that gave sectors: its number in the run and its name, as the best copy keeps it
    // (valid while the slot is, at least until the next offer).
    struct Source {
        int32_t imageNumber;
        const char* path;
        const char* member;  // null: a file
        const char* inner;   // a member of the archive `member` is, or null
        bool inFolder;       // the path was read from a folder
        ImageName name() const { return ImageName{path, member, ArchiveFormat::None, inFolder, inner}; }
    };

    // One sector of a file as it stands: the best copy so far.
    struct Sector {
        Standing standing;
        bool inFile;      // the file as written carries these bytes (else zeros)
        int16_t delivered;  // the bytes of the sector the copy holds (the rest are zeros)
        int16_t source;   // source slot of the copy
        int16_t disk;     // the disk of that image it came from
        SectorMark mark;  // the copy's mark, with the sector's ID
    };

    // Forgets every file: a new run.
    void clear();

    // Hands this image's copy of `file` over, and keeps the better of it and what the images
    // before gave, by the rule of OfferKind. The file's bytes as they stand afterwards are given by
    // fileBytes.
    OfferResult offer(const ExtractEntry& file, const DumpCopy& copy);

    // Whether an image gave `file` in this run.
    bool given(const ExtractEntry& file) const { return files[catalogueIndex(file)].imageNumber != 0; }
    // Whether more than one image gave it.
    bool givenBySeveral(const ExtractEntry& file) const { return files[catalogueIndex(file)].several; }
    // Whether it was built sector by sector from several images (else it is one image's, whole).
    bool merged(const ExtractEntry& file) const { return files[catalogueIndex(file)].merged; }
    // The sectors two images held unmarked with other bytes, when the last offer kept one whole.
    int32_t differing(const ExtractEntry& file) const { return files[catalogueIndex(file)].differing; }
    // Whether any file as it stands lacks bytes: the copy as it stands, or within the image that
    // gave it, an earlier disk's copy too (as a lone image reports it).
    bool anyFailed() const;

    // The file's bytes as written: each sector the file carries, zeros for the others.
    void fileBytes(const ExtractEntry& file, uint8_t* out) const;
    // The bytes of the file as written that no image could give, and which sectors they are in.
    int32_t missingBytes(const ExtractEntry& file) const;
    void gaps(const ExtractEntry& file, FileGaps& out) const;
    // Its sectors, in the file's order (file.length / 256 of them).
    const Sector* sectors(const ExtractEntry& file) const { return table + firstSector(file); }
    // The marked sectors of the file as written, in the file's order: every sector's chosen copy.
    void marks(const ExtractEntry& file, RunMarks& out) const;
    // Its sectors whose best copy is Marked, Short or Lacking.
    void remaining(const ExtractEntry& file, Standing standing, RunMarks& out) const;
    // Whether every sector of the file is the copy of the image numbered `imageNumber`, unmarked.
    bool wholly(const ExtractEntry& file, int32_t imageNumber) const;

    // The next group of the file's sectors that come from one image's disk: of the sectors the file
    // carries that are not yet done, those of the earliest image (then disk). False when none is
    // left.
    bool nextGroup(const ExtractEntry& file, SectorGroup& group) const;

    Source source(int32_t slot) const
    {
        const SourceSlot& taken = sources[slot];
        return Source{taken.imageNumber, names[slot], taken.memberAt < 0 ? nullptr : names[slot] + taken.memberAt,
                      taken.innerAt < 0 ? nullptr : names[slot] + taken.innerAt, taken.inFolder};
    }

private:
    static constexpr int32_t kSourceSlots = kCatalogueSectors + 1;
    // A slot's name: the path, its NUL, then the member's name and its NUL, then the inner member's
    // and its NUL. The names are copied: a member's lasts only while its archive is read, and the
    // path of an ARCHIVE#MEMBER argument only until the next such argument is split. Room for the
    // longest member names the archive readers keep (4,095 bytes each) and a path of at least the
    // platform's 4,095 (what the members leave).
    static constexpr size_t kNameText = platform::kMaxPath + 2 * kMaxMemberName;

    // A slot: its image (0: free) and where the member's and the inner member's names start in its
    // text (-1: none).
    struct SourceSlot {
        int32_t imageNumber;
        int32_t memberAt;
        int32_t innerAt;
        bool inFolder;
    };

    struct FileState {
        int32_t imageNumber;  // the last image that gave it; 0: none yet
        bool several;
        bool merged;
        bool failed;
        int32_t differing;
    };

    static int32_t firstSector(const ExtractEntry& file);
    int32_t slotFor(const DumpCopy& copy);
    void listEarlier(const ExtractEntry& file, OfferResult& result) const;
    int32_t differingSectors(const ExtractEntry& file, const DumpCopy& copy) const;
    void keepWhole(const ExtractEntry& file, const DumpCopy& copy, int32_t slot, int32_t differing);
    void takeBetterSectors(const ExtractEntry& file, const DumpCopy& copy, int32_t slot);

    // Each slot's name, written when the slot is taken and never cleared: a run touches each only as
    // far as its name goes, and clear() only the slots. Each starts a page, which a short name
    // keeps to.
    alignas(4096) char names[kSourceSlots][kNameText];
    uint8_t bytes[kCatalogueBytes];
    Sector table[kCatalogueSectors];
    FileState files[kCatalogueFileCount];
    SourceSlot sources[kSourceSlots];
};
