// --map: each disk one character a sector, and the best copy of several dumps.
#include "report/disk_map.h"

#include <cstdio>
#include <initializer_list>

#include "report/messages.h"
#include "report/text_out.h"

namespace {

constexpr int32_t kBandCylinders = 40;

// Each state's character, and its colour outside a file's sectors.
struct Look {
    char character;
    const char* colour;
};
constexpr Look kLooks[kSectorStates] = {
    {'.', "32"},    // good
    {'d', "33"},    // deleted
    {'B', "1;31"},  // marked
    {'s', "35"},    // short
    {'X', "1;31"},  // missing
    {'+', "36"},    // extra
};

// The files of one disk each on a background of its own, in the order the disk gives them.
constexpr const char* kFileBackgrounds[kMaxFilesPerDisk] = {"44", "45", "46", "43", "42", "47", "104", "105"};

const Look& lookOf(SectorState state)
{
    return kLooks[static_cast<int32_t>(state)];
}

// The place of `file` among its disk's files.
int32_t placeOf(const ExtractEntry& file)
{
    const int32_t index = catalogueIndex(file);
    return index < kProgramFileCount ? index : index - kProgramFileCount;
}

// A sector's place along the disk's tracks of sixteen.
constexpr int32_t placeAlong(int32_t track, int32_t r)
{
    return track * kLayoutSectors + r - 1;
}

// The file of `kind` that sector R `r` of track `track` belongs to, or null; with `sector`, which
// of its sectors it is.
const ExtractEntry* fileAt(DiskKind kind, int32_t track, int32_t r, int32_t* sector = nullptr)
{
    for (const ExtractEntry& file : filesOf(kind)) {
        const int32_t s = placeAlong(track, r) - placeAlong(file.track, file.sector);
        if (s >= 0 && s < file.length / kSectorSize) {
            if (sector != nullptr)
                *sector = s;
            return &file;
        }
    }
    return nullptr;
}

// One cell: its character, coloured as its state, or, in a file's sector, on the file's background.
void cell(TextOut& out, char character, const char* colour, const ExtractEntry* file, bool bad)
{
    char sgr[16];
    if (file != nullptr) {
        std::snprintf(sgr, sizeof sgr, "%s;%s", bad ? "1;97" : "30", kFileBackgrounds[placeOf(*file)]);
        colour = sgr;
    }
    if (colour != nullptr)
        out.colour(colour);
    const char text[2] = {character, '\0'};
    out.text(text);
    if (colour != nullptr)
        out.colour("0");
}

// The two lines over a band's columns: the tens of each cylinder number where it starts a ten, then
// the units.
void printCylinders(TextOut& out, int32_t first, int32_t end)
{
    char tens[kBandCylinders + 1] = {};
    char units[kBandCylinders + 1] = {};
    for (int32_t c = first; c < end; ++c) {
        tens[c - first] = c % 10 == 0 ? char('0' + (c / 10) % 10) : ' ';
        units[c - first] = char('0' + c % 10);
    }
    for (int32_t k = end - first - 1; k >= 0 && tens[k] == ' '; --k)
        tens[k] = '\0';
    out.print(words(Message::MapCylinderTens), tens);
    out.print(kMapCylinderUnits, units);
}

}  // namespace

void DiskMap::clear()
{
    for (int32_t t = 0; t < kTrackSlots; ++t) {
        held[t] = false;
        extraCount[t] = 0;
        more[t] = false;
    }
    tracks = 0;
}

void DiskMap::track(const TrackSurvey& track)
{
    const int32_t t = track.index;
    if (t < 0 || t >= kTrackSlots)
        return;
    held[t] = true;
    tracks = t + 1 > tracks ? t + 1 : tracks;
    bool found[kLayoutSectors] = {};
    for (int32_t r = 0; r < kLayoutSectors; ++r)
        cells[t][r] = SectorState::Missing;
    for (int32_t k = 0; k < track.count; ++k) {
        const SectorState state = track.states[k];
        const int32_t r = track.records[k].r - 1;
        // A lookup finds the first record with an ID: that one is the sector; the rest is extra.
        if (state != SectorState::Extra && !found[r]) {
            found[r] = true;
            cells[t][r] = state;
        } else if (extraCount[t] < kExtraRows) {
            extras[t][extraCount[t]++] = state;
        } else {
            more[t] = true;
        }
    }
}

void DiskMap::draw(TextOut& out, DiskKind kind) const
{
    const int32_t cylinders = (tracks + 1) / 2 > kBandCylinders ? (tracks + 1) / 2 : kBandCylinders;
    for (int32_t first = 0; first < cylinders; first += kBandCylinders) {
        const int32_t end = first + kBandCylinders < cylinders ? first + kBandCylinders : cylinders;
        printCylinders(out, first, end);
        for (int32_t h = 0; h < 2; ++h) {
            for (int32_t r = 1; r <= kLayoutSectors; ++r) {
                out.print(kMapRow, unsigned(h), unsigned(r));
                for (int32_t c = first; c < end; ++c) {
                    const int32_t t = 2 * c + h;
                    // Past the 2D layout's tracks there is no sector to lack: what a track holds
                    // there is on the rows after R 16.
                    if (t >= kTrackSlots || !held[t] || t >= kLayoutTracks) {
                        out.text(" ");
                        continue;
                    }
                    const SectorState state = cells[t][r - 1];
                    cell(out, lookOf(state).character, lookOf(state).colour, fileAt(kind, t, r), state != SectorState::Good);
                }
                out.text(kLineEnd);
            }
            int32_t rows = 0;
            for (int32_t c = first; c < end; ++c) {
                const int32_t t = 2 * c + h;
                rows = t < kTrackSlots && extraCount[t] > rows ? extraCount[t] : rows;
            }
            for (int32_t e = 0; e < rows; ++e) {
                out.print(kMapExtraRow, unsigned(h), unsigned(e + 1));
                for (int32_t c = first; c < end; ++c) {
                    const int32_t t = 2 * c + h;
                    if (t >= kTrackSlots || e >= extraCount[t]) {
                        out.text(" ");
                        continue;
                    }
                    // The last row of a track that holds more says so.
                    const bool last = more[t] && e == kExtraRows - 1;
                    cell(out, last ? '>' : lookOf(extras[t][e]).character, lookOf(extras[t][e]).colour, nullptr, false);
                }
                out.text(kLineEnd);
            }
        }
    }
}

void printMapLegend(TextOut& out)
{
    out.text(words(Message::MapLegend));
}

void printFileName(TextOut& out, const ExtractEntry& file)
{
    char sgr[16];
    std::snprintf(sgr, sizeof sgr, "30;%s", kFileBackgrounds[placeOf(file)]);
    out.colour(sgr);
    out.text(file.name);
    out.colour("0");
}

void printFileSpan(TextOut& out, const ExtractEntry& file)
{
    if (file.length == kSectorSize) {
        out.print(words(Message::MapFileSector), unsigned(file.track >> 1), unsigned(file.track & 1), unsigned(file.sector));
        return;
    }
    const RunSector last = runSector(file, file.length / kSectorSize - 1);
    out.print(words(Message::MapFileSpan), unsigned(file.track >> 1), unsigned(file.track & 1), unsigned(file.sector),
              unsigned(last.track >> 1), unsigned(last.track & 1), unsigned(last.r));
}

void drawBestCopyMap(TextOut& out, const BestCopy& best)
{
    // The images whose sectors the files several images give hold, in image order: 1 to 9, a to z.
    constexpr char kKeys[] = "123456789abcdefghijklmnopqrstuvwxyz";
    int32_t slots[kCatalogueSectors + 1];
    int32_t keyCount = 0;
    bool any = false;
    for (int32_t f = 0; f < kCatalogueFileCount; ++f) {
        const ExtractEntry& file = catalogueFile(f);
        if (!best.givenBySeveral(file))
            continue;
        any = true;
        const BestCopy::Sector* sectors = best.sectors(file);
        for (int32_t s = 0; s < file.length / kSectorSize; ++s) {
            if (!sectors[s].inFile)
                continue;
            int32_t k = 0;
            while (k < keyCount && slots[k] != sectors[s].source)
                ++k;
            if (k == keyCount)
                slots[keyCount++] = sectors[s].source;
        }
    }
    if (!any)
        return;
    // In image order.
    for (int32_t i = 1; i < keyCount; ++i) {
        for (int32_t j = i; j > 0 && best.source(slots[j]).imageNumber < best.source(slots[j - 1]).imageNumber; --j) {
            const int32_t swap = slots[j];
            slots[j] = slots[j - 1];
            slots[j - 1] = swap;
        }
    }
    const auto keyOf = [&](int32_t slot) {
        int32_t k = 0;
        while (k < keyCount && slots[k] != slot)
            ++k;
        return k < int32_t(sizeof kKeys - 1) ? kKeys[k] : '*';
    };
    out.text(words(Message::MapBestHeading));
    for (const DiskKind kind : {DiskKind::Program, DiskKind::Data}) {
        bool shown = false;
        for (const ExtractEntry& file : filesOf(kind))
            shown = shown || best.givenBySeveral(file);
        if (!shown)
            continue;
        out.text(kind == DiskKind::Program ? words(Message::MapBestProgram) : words(Message::MapBestData));
        printCylinders(out, 0, kBandCylinders);
        for (int32_t h = 0; h < 2; ++h) {
            for (int32_t r = 1; r <= kLayoutSectors; ++r) {
                // Only the rows that hold a sector of such a file.
                bool row = false;
                for (int32_t c = 0; c < kBandCylinders; ++c) {
                    const ExtractEntry* file = fileAt(kind, 2 * c + h, r);
                    row = row || (file != nullptr && best.givenBySeveral(*file));
                }
                if (!row)
                    continue;
                out.print(kMapRow, unsigned(h), unsigned(r));
                for (int32_t c = 0; c < kBandCylinders; ++c) {
                    int32_t s = 0;
                    const ExtractEntry* file = fileAt(kind, 2 * c + h, r, &s);
                    if (file == nullptr || !best.givenBySeveral(*file)) {
                        out.text(" ");
                        continue;
                    }
                    const BestCopy::Sector& sector = best.sectors(*file)[s];
                    cell(out, sector.inFile ? keyOf(sector.source) : lookOf(SectorState::Missing).character, nullptr, file,
                         !sector.inFile || sector.standing != Standing::Unmarked);
                }
                out.text(kLineEnd);
            }
        }
    }
    for (int32_t k = 0; k < keyCount; ++k) {
        out.print(kMapKey, keyOf(slots[k]));
        out.name(best.source(slots[k]).name());
        out.text(kLineEnd);
    }
}
