// A folder given as an image: every file below it, one after another, in an order that depends on
// nothing but the names as stored. In each folder its files come first, then its subfolders, each
// in the byte order of their names (UTF-8 on Windows), so that the merge of several dumps, which
// depends on their order, comes out the same whatever the locale or --encoding. A link to a folder
// is followed, unless it leads back to a folder above it (the chain of folders above is kept by
// identity); a file reached by two paths is read twice.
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

    // Written before they are read: none is cleared when a run starts.
    char names[kNameBytes];
    Entry entries[kEntries];
    Level levels[kDepth];
    char path[platform::kMaxPath];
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
        TooMany,  // path() is a folder whose names do not fit beside those of the folders above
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
    const char* path() const { return store.path; }
    int error() const { return stepError; }

private:
    bool enter(Step& failure);

    FolderStore& store;
    int32_t depth = 0;
    bool rootPending = false;
    int stepError = 0;
};
