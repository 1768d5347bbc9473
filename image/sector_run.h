// The loop of D88Image::readSectors, one copy for each format's lookup: included by the files that
// define the two, so that each run calls its own lookup directly (and a D88 run inlines it).
#pragma once

#include "image/d88_image.h"

template <D88Image::Format format>
int32_t D88Image::readSectorRun(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                                int32_t length, RunMarks* marks)
{
    if (marks != nullptr) {
        marks->count = 0;
        marks->total = 0;
    }
    // 128 << n must stay a positive 32-bit value.
    if (n < 0 || n > 23)
        return 0;
    int32_t total = 0;
    int32_t chunk = 128 << n;
    SectorMark mark{};
    while (total < length) {
        if (chunk > length - total)
            chunk = length - total;
        SectorMark* const sectorMark = marks != nullptr ? &mark : nullptr;
        const int32_t got = format == Format::Raw2D
                                ? readRaw2DSector(track, c, h, r, n, buffer + total, chunk, sectorMark)
                                : readD88Sector(track, c, h, r, n, buffer + total, chunk, sectorMark);
        if (marks != nullptr && mark.marked()) {
            if (marks->count < RunMarks::kCapacity)
                marks->sectors[marks->count++] = mark;
            marks->total += 1;
        }
        if (got < chunk)
            return total;
        total += chunk;
        if (r == lastSector) {
            track += 1;
            if (h == 0) {
                h = 1;
            } else {
                h = 0;
                c += 1;
            }
            r = firstSector;
        } else {
            r += 1;
        }
    }
    return total;
}
