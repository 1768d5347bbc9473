// A folder given as an image: every file below it, one after another, in an order that depends on
// nothing but the names as stored. In each folder its files come first, then its subfolders, each
// in the byte order of their names (UTF-8 on Windows), so that the merge of several dumps, which
// depends on their order, comes out the same whatever the locale or --encoding. A link to a folder
// is followed, unless it leads back to a folder above it (the chain of folders above is kept by
// identity) or to a folder this walk has read already (every folder read is kept by identity, with
// the path it was read by): each folder is read once, so that no tree of links makes the walk
// endless. A file reached by two paths is read twice.
//
// Nothing is allocated: the names of the folders being read (the one walked and those above it)
// are kept in fixed storage that the run places (FolderStore); a folder whose names would not fit
// there is not read, and says so (TooMany).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

struct FolderStore {
    static constexpr size_t kNameBytes = size_t(4) << 20;
    static constexpr int32_t kEntries = 262144;
    static constexpr int32_t kDepth = 1024;
    // The folders one walk reads, and the bytes of their paths.
    static constexpr int32_t kFolders = 65536;
    static constexpr size_t kFolderPathBytes = size_t(4) << 20;

    struct Entry {
        int32_t nameAt;  // in names
        int32_t error;   // why it cannot be looked at (kind Failed)
        uint8_t kind;
    };
    struct Level {
        int32_t firstEntry;
        int32_t endEntry;
        int32_t nextEntry;
        int32_t pathLength;  // of the folder's path in FolderWalk's path
        size_t namesEnd;
        platform::FileIdentity identity;
    };

    // Written before they are read: none is cleared when a run starts. The table of folders read is
    // cleared by each walk's start as far as the walk before used it: the count outlives a walk (and
    // a run, in a process that runs the tool again), and starts zeroed, as static storage does.
    char names[kNameBytes];
    Entry entries[kEntries];
    Level levels[kDepth];
    char path[platform::kMaxPath];
    char cutPath[platform::kMaxPath];  // an entry's path too long for the system, as it is named
    // Each folder read: its identity and where its path starts in folderPaths; an open-addressed
    // table of their indices + 1 (0: a free slot), by identity.
    platform::FileIdentity folderIdentity[kFolders];
    int32_t folderPathAt[kFolders];
    int32_t folderSlots[2 * kFolders];
    char folderPaths[kFolderPathBytes];
    int32_t folderCount;      // folders read by the last walk
    size_t folderPathsUsed;
};

class FolderWalk {
public:
    explicit FolderWalk(FolderStore& store) noexcept : store(store) {}
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;

    enum class Step {
        File,     // path() names a file (or something else that is not a folder) to read
        Failed,   // path() cannot be looked at, or is a folder that cannot be read: error()
        Loop,     // path() is a link back to a folder above it: not followed
        Seen,     // path() is a folder this walk has read already, by readAs(): not read again
        TooMany,  // path() is a folder whose names do not fit beside those of the folders above
        TooManyFolders,  // path() is a folder past the most one walk reads (kFolders, or their paths)
        Ended,    // every file below the folder has been given
    };

    // Starts a walk below the folder `folder` (as given, which begins every path); the first
    // next() reads it. False when the path is too long to walk below.
    bool start(const char* folder);
    // The next file below the folder, or what kept one from being read; Failed or TooMany for the
    // folder itself when it cannot be read.
    Step next();

    // The path of the last step: the folder as given, then the names below it, joined by the
    // platform's separator. Valid until the next step.
    const char* path() const { return pathCut ? store.cutPath : store.path; }
    int error() const { return stepError; }
    // With Seen: the path the folder was read by.
    const char* readAs() const { return store.folderPaths + store.folderPathAt[seenFolder]; }

private:
    bool enter(Step& failure);
    int32_t findFolder(const platform::FileIdentity& identity, int32_t& slot) const;

    FolderStore& store;
    int32_t depth = 0;
    int32_t seenFolder = 0;
    bool pathCut = false;  // path() is store.cutPath
    bool rootPending = false;
    int stepError = 0;
};
