// Extraction: the recognised disks of each image, cut into their files (extractImages, in job.h).
#pragma once

#include <cstdint>

#include "job/best_copy.h"
#include "job/catalogue.h"

class D88Image;

// Reads `file`'s run of sectors from the current disk into `bytes` (at least file.length), each
// sector that is not held in full as zeros, and what each lookup found into `sectors` (one per
// 256 bytes). With `pastGaps`, each sector is looked up by its own ID, so that a sector the disk
// lacks does not hide the ones after it (another image of the run may lack others); without, the
// run ends at the first sector the disk lacks, as a lone image's run is read, and the sectors
// after it are lacking. Stops at a read error of the image, leaving the rest unset.
void readFileCopy(D88Image& image, const ExtractEntry& file, uint8_t* bytes, SectorCopy* sectors, bool pastGaps);
