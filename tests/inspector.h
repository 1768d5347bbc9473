// Test access to D88Image's tables and work counters.
#pragma once

#include "image/d88_image.h"

class D88ImageInspector {
public:
    explicit D88ImageInspector(const D88Image& image) : image(image) {}
    int32_t diskOffset(int32_t index) const { return image.diskOffsets[index]; }
    int32_t diskBase() const { return image.diskBase; }
    int32_t diskSize() const { return image.diskSize; }
    int32_t trackOffset(int32_t track) const { return image.trackOffsets[track]; }
    bool isOpen() const { return image.source.isOpen(); }
    // Sector headers read by readSector (its look-ahead included) and readTrackIds since the image
    // was opened.
    int64_t headersRead() const { return image.headersRead; }
    // Reads of the image file since it was opened.
    int64_t fileReads() const { return image.fileReads; }

private:
    const D88Image& image;
};
