// Disk recognition and the fixed catalogue of sector runs copied into raw output files.
#pragma once

#include <cstdint>

#include "image/d88_image.h"

// The tool's one image reader; it closes the image file when the process exits.
extern D88Image diskImage;

constexpr int32_t kStagingSize = 327680;
constexpr int32_t kSignatureLength = 17;

// Receives the boot sector and, in turn, every sector run. Never cleared between uses: whoever
// reads from it must look only at the bytes a read delivered.
extern uint8_t stagingBuffer[kStagingSize];

// One catalogue row: a run of 256-byte sectors from sector `sector` of track index `track`
// (C = track >> 1, H = track & 1), `length` bytes long. A row whose sector is 0 ends its table.
struct ExtractEntry {
    int32_t track;
    int32_t sector;
    int32_t length;
};

// What the current disk's boot sector says it is. A boot sector that cannot be read, or holds
// fewer than 18 bytes, makes it neither.
struct DiskKind {
    bool program;
    bool data;
};
DiskKind recogniseDisk();

// Called once per file of a recognised disk, in catalogue order; returning false stops the walk.
// The callers' `context` is a bool that a visit clears when its file is not complete.
using FileVisitor = bool (*)(const char* name, const ExtractEntry& run, void* context);

// Visits the files of the program disk (`programDisk`) or of the data disk. Returns false when a
// visit stopped it.
bool visitDiskFiles(bool programDisk, FileVisitor visit, void* context);

// Reads `length` bytes of the run into the staging buffer and returns how many of them could not be
// read (a missing or short sector ends a run); those are set to zero.
int32_t readRun(const ExtractEntry& run);

// Where output files go: a directory path, or null for the current directory.
void setOutputDirectory(const char* path);

// Reads the current disk's boot sector and, when it carries the program-disk or the data-disk
// signature, writes that disk's files. Returns false when some file could not be read in full
// (its gap is written as zeros) or could not be written; every file is still attempted and each
// failure has been reported on standard error. A read error on the image stops it at once, before
// any file its bytes would go into: the caller reports it (diskImage.readError()).
bool extractDisk();

// Reads offset + length bytes of consecutive sectors from (c, h, r, n) of `track` and writes
// `length` of them, from `offset` on, to the file `name`, replacing it whole (the old file stays
// when the new one cannot be written in full). Bytes the image could not deliver are written as
// zeros. Returns false after reporting a short read or a failed write on standard error, or, saying
// nothing and writing nothing, when the image could not be read.
bool cutFile(const char* name, int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, int32_t offset,
             int32_t length);
