// Extraction: the recognised disks of each image, cut into their files (extractImages, in job.h).
#pragma once

#include <cstdint>

#include "job/best_copy.h"
#include "job/catalogue.h"

class D88Image;

// Reads `file`'s run of sectors from the current disk into `bytes` (at least file.length), each
// sector looked up by its own ID, so that a sector the disk lacks costs that sector alone: one not
// found is zeros, one stored short (or cut short by the end of the image) its bytes and zeros
// after them. What each lookup found goes into `sectors` (one per 256 bytes). Reads from the
// file's sector `from` on (those before are left as they are). Stops at a read error of the
// image, leaving the rest unset.
void readFileCopy(D88Image& image, const ExtractEntry& file, uint8_t* bytes, SectorCopy* sectors, int32_t from = 0);
