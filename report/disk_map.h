// --map: a disk drawn one character a sector, as its tracks come from the walk, and the best copy
// of several dumps drawn the same way, each file sector naming the image it came from.
#pragma once

#include <cstdint>

#include "job/best_copy.h"
#include "job/catalogue.h"
#include "job/survey.h"

class TextOut;

// One disk's sectors as the walk hands its tracks over: each sector of the 2D layout by the state of
// the record a lookup finds (or missing), and after them what else each track holds (other IDs, a
// second copy of one), up to kExtraRows of them. Left as it is at construction: clear() comes before
// each disk.
// cppcheck-suppress noConstructor
class DiskMap final : public TrackSink {
public:
    static constexpr int32_t kExtraRows = 8;

    void clear();
    void track(const TrackSurvey& track) override;

    // The map: cylinders as columns, in bands of 40; head and R as rows, then each head's extra
    // rows; the sectors of `kind`'s files in their colours (on a colour terminal). Every line fits
    // 80 columns.
    void draw(TextOut& out, DiskKind kind) const;

private:
    SectorState cells[kTrackSlots][kLayoutSectors];
    SectorState extras[kTrackSlots][kExtraRows];
    uint8_t extraCount[kTrackSlots];
    bool more[kTrackSlots];  // held more than kExtraRows further records
    bool held[kTrackSlots];
    int32_t tracks;  // one past the highest slot walked
};

// The legend of the characters, one line.
void printMapLegend(TextOut& out);

// After a file's listing line, with --map: its first and last sector (" C21 H0 R1 to C21 H1 R16"),
// and its name in the colour its sectors have in the map.
void printFileSpan(TextOut& out, const ExtractEntry& file);
void printFileName(TextOut& out, const ExtractEntry& file);

// The files several images give, drawn from the best copy: each file sector the character of the
// image it comes from (1 to 9, then a to z), with the key; nothing when no file was given by more
// than one image.
void drawBestCopyMap(TextOut& out, const BestCopy& best);
