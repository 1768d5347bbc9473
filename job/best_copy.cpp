// The best copy of each catalogue file across the images of a run.
#include "job/best_copy.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Where sector `index` of a run of sectors starts.
constexpr size_t at(int32_t index)
{
    return size_t(index) * size_t(kSectorSize);
}

constexpr int32_t sectorCount(const ExtractEntry& file)
{
    return file.length / kSectorSize;
}

// The status byte's high four bits 0x1 are the deleted-data mark, as the header's own flag is.
bool onlyDeleted(uint8_t status)
{
    return (status & kStatusKind) == kStatusDeletedData;
}

static_assert(kMaxFileSectors <= RunMarks::kCapacity);

constexpr int32_t kNoSlot = -1;

// The length of `text` up to `most` bytes; one cut short ends before the character it would split.
size_t lengthWithin(const char* text, size_t most)
{
    size_t length = 0;
    while (length < most && text[length] != '\0')
        ++length;
    if (text[length] != '\0') {
        while (length > 0 && (uint8_t(text[length]) & 0xC0) == 0x80)
            --length;
    }
    return length;
}

}  // namespace

Standing standingOf(const SectorCopy& sector)
{
    if (sector.delivered <= 0)
        return Standing::Lacking;
    if (sector.delivered < kSectorSize)
        return Standing::Short;
    if (sector.mark.copiesDiffer || (sector.mark.status != 0 && !onlyDeleted(sector.mark.status)))
        return Standing::Marked;
    return Standing::Unmarked;
}

void BestCopy::clear()
{
    std::fill(std::begin(files), std::end(files), FileState{0, false, false, false, 0});
    for (SourceSlot& slot : sources)
        slot.imageNumber = 0;
}

int32_t BestCopy::firstSector(const ExtractEntry& file)
{
    const int32_t index = catalogueIndex(file);
    int32_t first = 0;
    for (int32_t k = 0; k < index; ++k)
        first += sectorCount(catalogueFile(k));
    return first;
}

// The slot of the copy's image: the one it has, or a free one. A slot that no sector of any file
// refers to any more is free; the table's 74 sectors refer to at most 74 slots, so one of the 75 is.
int32_t BestCopy::slotFor(const DumpCopy& copy)
{
    bool used[kSourceSlots] = {};
    for (int32_t f = 0; f < kCatalogueFileCount; ++f) {
        if (files[f].imageNumber == 0)
            continue;
        const ExtractEntry& file = catalogueFile(f);
        const Sector* first = table + firstSector(file);
        for (int32_t s = 0; s < sectorCount(file); ++s)
            used[first[s].source] = true;
    }
    int32_t free = kNoSlot;
    for (int32_t slot = 0; slot < kSourceSlots; ++slot) {
        if (used[slot] && sources[slot].imageNumber == copy.imageNumber)
            return slot;
        if (!used[slot])
            sources[slot].imageNumber = 0;
        if (!used[slot] && free == kNoSlot)
            free = slot;
    }
    if (free == kNoSlot)
        free = kSourceSlots - 1;  // never: see above
    // The name as it is now: the member whole (the reader keeps no longer one), the path in the rest,
    // 4,095 bytes or more. Only on Windows does a path that opens take more (UTF-8 of up to 4,095
    // UTF-16 units): one longer than the rest is cut, before a character.
    SourceSlot& taken = sources[free];
    taken.imageNumber = copy.imageNumber;
    char* text = names[free];
    const char* member = copy.name->member;
    const char* inner = member == nullptr ? nullptr : copy.name->inner;
    const size_t memberLength = member == nullptr ? 0 : lengthWithin(member, kMaxMemberName - 1);
    const size_t innerLength = inner == nullptr ? 0 : lengthWithin(inner, kMaxMemberName - 1);
    const size_t pathLength = lengthWithin(copy.name->path, kNameText - 1 - (member == nullptr ? 0 : memberLength + 1) -
                                                                (inner == nullptr ? 0 : innerLength + 1));
    std::memcpy(text, copy.name->path, pathLength);
    text[pathLength] = '\0';
    taken.memberAt = -1;
    taken.innerAt = -1;
    taken.inFolder = copy.name->inFolder;
    if (member != nullptr) {
        taken.memberAt = int32_t(pathLength + 1);
        std::memcpy(text + taken.memberAt, member, memberLength);
        text[taken.memberAt + int32_t(memberLength)] = '\0';
    }
    if (inner != nullptr) {
        taken.innerAt = taken.memberAt + int32_t(memberLength + 1);
        std::memcpy(text + taken.innerAt, inner, innerLength);
        text[taken.innerAt + int32_t(innerLength)] = '\0';
    }
    return free;
}

OfferResult BestCopy::offer(const ExtractEntry& file, const DumpCopy& copy)
{
    OfferResult result{};
    FileState& state = files[catalogueIndex(file)];
    const int32_t slot = slotFor(copy);

    if (state.imageNumber == 0 || state.imageNumber == copy.imageNumber) {
        result.kind = state.imageNumber == 0 ? OfferKind::First : OfferKind::SameImage;
        const bool earlierFailed = state.imageNumber != 0 && state.failed;
        keepWhole(file, copy, slot, 0);
        state.failed = earlierFailed || missingBytes(file) > 0;
        return result;
    }

    listEarlier(file, result);
    state.several = true;
    result.differing = differingSectors(file, copy);
    if (result.differing > 0) {
        result.kind = OfferKind::Differs;
        keepWhole(file, copy, slot, result.differing);
    } else {
        result.kind = OfferKind::Merged;
        takeBetterSectors(file, copy, slot);
    }
    state.failed = missingBytes(file) > 0;
    return result;
}

// The images that gave the copy so far its sectors, in image order; when it carries none, the
// image it came from.
void BestCopy::listEarlier(const ExtractEntry& file, OfferResult& result) const
{
    const FileState& state = files[catalogueIndex(file)];
    const Sector* sector = sectors(file);
    bool named[kSourceSlots] = {};
    bool any = false;
    int32_t fallback = -1;
    for (int32_t s = 0; s < sectorCount(file); ++s) {
        named[sector[s].source] = named[sector[s].source] || sector[s].inFile;
        any = any || sector[s].inFile;
        if (sources[sector[s].source].imageNumber == state.imageNumber)
            fallback = sector[s].source;
    }
    if (!any && fallback >= 0)
        named[fallback] = true;
    for (;;) {
        int32_t next = -1;
        for (int32_t k = 0; k < kSourceSlots; ++k) {
            if (named[k] && (next < 0 || sources[k].imageNumber < sources[next].imageNumber))
                next = k;
        }
        if (next < 0 || result.earlierCount == kMaxFileSectors)
            break;
        named[next] = false;
        result.earlier[result.earlierCount++] = next;
    }
}

// Two reads of one disk agree wherever both read well: the sectors where they do not.
int32_t BestCopy::differingSectors(const ExtractEntry& file, const DumpCopy& copy) const
{
    const int32_t first = firstSector(file);
    int32_t count = 0;
    for (int32_t s = 0; s < sectorCount(file); ++s) {
        if (table[first + s].standing == Standing::Unmarked && standingOf(copy.sectors[s]) == Standing::Unmarked &&
            std::memcmp(bytes + at(first + s), copy.bytes + at(s), kSectorSize) != 0)
            ++count;
    }
    return count;
}

// The file becomes this image's copy alone: each sector as the image holds it, zeros for a sector
// it lacks.
void BestCopy::keepWhole(const ExtractEntry& file, const DumpCopy& copy, int32_t slot, int32_t differing)
{
    const int32_t first = firstSector(file);
    for (int32_t s = 0; s < sectorCount(file); ++s) {
        Sector& sector = table[first + s];
        sector.standing = standingOf(copy.sectors[s]);
        sector.inFile = sector.standing != Standing::Lacking;
        sector.delivered = int16_t(sector.inFile ? copy.sectors[s].delivered : 0);
        sector.source = int16_t(slot);
        sector.disk = int16_t(copy.disk);
        sector.mark = copy.sectors[s].mark;
    }
    std::memcpy(bytes + at(first), copy.bytes, size_t(file.length));
    FileState& state = files[catalogueIndex(file)];
    state.imageNumber = copy.imageNumber;
    state.merged = false;
    state.differing = differing;
}

// Each sector the better of the copy so far and this one; of two as good, this later image's.
void BestCopy::takeBetterSectors(const ExtractEntry& file, const DumpCopy& copy, int32_t slot)
{
    const int32_t first = firstSector(file);
    for (int32_t s = 0; s < sectorCount(file); ++s) {
        Sector& sector = table[first + s];
        const Standing offered = standingOf(copy.sectors[s]);
        if (offered >= sector.standing) {
            sector.standing = offered;
            sector.delivered = int16_t(offered == Standing::Lacking ? 0 : copy.sectors[s].delivered);
            sector.source = int16_t(slot);
            sector.disk = int16_t(copy.disk);
            sector.mark = copy.sectors[s].mark;
            std::memcpy(bytes + at(first + s), copy.bytes + at(s), kSectorSize);
        }
        sector.inFile = sector.standing != Standing::Lacking;
    }
    FileState& state = files[catalogueIndex(file)];
    state.imageNumber = copy.imageNumber;
    state.merged = true;
    state.differing = 0;
}

void BestCopy::fileBytes(const ExtractEntry& file, uint8_t* out) const
{
    const int32_t first = firstSector(file);
    for (int32_t s = 0; s < sectorCount(file); ++s) {
        if (table[first + s].inFile) {
            std::memcpy(out + at(s), bytes + at(first + s), kSectorSize);
        } else {
            std::memset(out + at(s), 0, kSectorSize);
        }
    }
}

int32_t BestCopy::missingBytes(const ExtractEntry& file) const
{
    const int32_t first = firstSector(file);
    int32_t missing = 0;
    for (int32_t s = 0; s < sectorCount(file); ++s)
        missing += kSectorSize - table[first + s].delivered;
    return missing;
}

void BestCopy::gaps(const ExtractEntry& file, FileGaps& out) const
{
    const Sector* sector = sectors(file);
    out.bytes = 0;
    out.count = 0;
    for (int32_t s = 0; s < sectorCount(file); ++s) {
        const int32_t missing = kSectorSize - sector[s].delivered;
        if (missing > 0) {
            out.sectors[out.count++] = FileGaps::Gap{sector[s].mark, missing};
            out.bytes += missing;
        }
    }
}

void gapsOf(const ExtractEntry& file, const SectorCopy* sectors, FileGaps& out)
{
    out.bytes = 0;
    out.count = 0;
    for (int32_t s = 0; s < sectorCount(file); ++s) {
        const int32_t missing = kSectorSize - (sectors[s].delivered > 0 ? sectors[s].delivered : 0);
        if (missing > 0) {
            out.sectors[out.count++] = FileGaps::Gap{sectors[s].mark, missing};
            out.bytes += missing;
        }
    }
}

void BestCopy::marks(const ExtractEntry& file, RunMarks& out) const
{
    out.count = 0;
    const Sector* sector = sectors(file);
    for (int32_t s = 0; s < sectorCount(file); ++s) {
        if (sector[s].mark.marked())
            out.sectors[out.count++] = sector[s].mark;
    }
    out.total = out.count;
}

void BestCopy::remaining(const ExtractEntry& file, Standing standing, RunMarks& out) const
{
    out.count = 0;
    const Sector* sector = sectors(file);
    for (int32_t s = 0; s < sectorCount(file); ++s) {
        if (sector[s].standing == standing)
            out.sectors[out.count++] = sector[s].mark;
    }
    out.total = out.count;
}

bool BestCopy::anyFailed() const
{
    return std::any_of(std::begin(files), std::end(files),
                       [](const FileState& file) { return file.imageNumber != 0 && file.failed; });
}

bool BestCopy::wholly(const ExtractEntry& file, int32_t imageNumber) const
{
    const Sector* sector = sectors(file);
    for (int32_t s = 0; s < sectorCount(file); ++s) {
        if (sector[s].standing != Standing::Unmarked || sources[sector[s].source].imageNumber != imageNumber)
            return false;
    }
    return true;
}

bool BestCopy::nextGroup(const ExtractEntry& file, SectorGroup& group) const
{
    const Sector* sector = sectors(file);
    const int32_t count = sectorCount(file);
    const auto imageOf = [&](int32_t s) { return sources[sector[s].source].imageNumber; };
    int32_t lead = -1;
    for (int32_t s = 0; s < count; ++s) {
        if (group.done[s] || !sector[s].inFile)
            continue;
        if (lead < 0 || imageOf(s) < imageOf(lead) || (imageOf(s) == imageOf(lead) && sector[s].disk < sector[lead].disk))
            lead = s;
    }
    group.count = 0;
    for (int32_t s = 0; s < count; ++s) {
        group.inGroup[s] = lead >= 0 && !group.done[s] && sector[s].inFile && imageOf(s) == imageOf(lead) &&
                           sector[s].disk == sector[lead].disk;
        group.done[s] = group.done[s] || group.inGroup[s];
        group.count += group.inGroup[s] ? 1 : 0;
    }
    if (lead < 0)
        return false;
    group.slot = sector[lead].source;
    group.disk = sector[lead].disk;
    return true;
}
