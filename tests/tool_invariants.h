// What must hold after any run of the tool on any image: checked by the damaged-image tests and by
// the whole-tool fuzz target. Knows the catalogue independently of the tool's own tables.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/d88_builder.h"

// One output file: a run of 256-byte sectors from sector `r` of track index `track` on.
struct CatalogueFile {
    const char* name;
    int32_t track;
    int32_t r;
    int32_t length;
};

// The files of the program disk and of the data disk, in the order the tool cuts them.
const std::vector<CatalogueFile>& programFiles();
const std::vector<CatalogueFile>& dataFiles();

struct ToolOutcome {
    int status = -1;
    std::string out;                            // standard output, as bytes
    std::string err;                            // standard error, as bytes
    bool outDiscarded = false;                  // standard output went to a stream that fails writes
    std::map<std::string, fixture::Bytes> files;  // every regular file the run left, by name
    int32_t disks = 0;                          // disks the image holds (diskCount after open)
    int64_t headersRead = -1;                   // sector headers the reader read; -1 when unknown
};

// The invariants, for a run in a fresh, writable directory with one image argument:
//  - the status is 0 or 1, and 1 exactly when standard error reports a short read (or when standard
//    output was discarded after the tool wrote to it); sectors the image marks are no failure;
//  - standard output is a series of blocks, a recognition line followed by that disk's "cutting"
//    lines in catalogue order, at most one block per disk;
//  - the files are exactly the ones announced, each of its catalogue length;
//  - standard error holds only short-read lines (each naming the sectors it lacks), one per
//    announced cut at most, in order, each with 1..length missing bytes, each followed by at most
//    one line naming the cut's marked sectors; a file whose last cut reported n missing bytes holds
//    at least n zero bytes;
//  - the reader read at most kMaxSectorRecords sector headers per sector lookup that the catalogue
//    can cause.
// Returns an empty string when every invariant holds, otherwise what broke.
std::string checkToolInvariants(const ToolOutcome& outcome);

// What must hold for a run over one image given twice (`IMAGE IMAGE`), against the run over it
// alone, both in a fresh, writable directory, their standard output kept, the image read without
// an I/O error. The second reading is a second dump of the same disks, so it can only supply
// sectors the first lacked:
//  - the status is 0 or 1, and no more than the lone run's;
//  - standard output is `heading` and the lone run's output, twice;
//  - standard error starts with the lone run's; the lines after it each name a file written, and
//    the last is the run's verdict;
//  - the same files are written, and every byte the lone run wrote other than 0 is there again.
// Returns an empty string when every invariant holds, otherwise what broke.
std::string checkSameImageTwice(const ToolOutcome& alone, const ToolOutcome& twice, const std::string& heading);

// The most sector lookups that one disk can cause: the boot sector, each of the program disk's
// files read as one run, and, for a run that lacks a sector, one lookup per 256-byte sector of it
// (the program disk's catalogue is the larger one).
int64_t maxSectorLookupsPerDisk();
