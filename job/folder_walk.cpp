// The files below a folder, in a stable order.
#include "job/folder_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

enum EntryKind : uint8_t { kFile, kFailed, kFolder };

}  // namespace

bool FolderWalk::start(const char* folder)
{
    depth = 0;
    stepError = 0;
    const size_t length = std::strlen(folder);
    rootPending = length < sizeof store.path;
    if (rootPending)
        std::memcpy(store.path, folder, length + 1);
    return rootPending;
}

// Reads the folder that store.path names into a new level, above those of the folders it is in.
bool FolderWalk::enter(Step& failure)
{
    bool isFolder = false;
    platform::FileIdentity identity{};
    stepError = platform::identify(store.path, isFolder, identity);
    failure = Step::Failed;
    if (stepError != 0)
        return false;
    for (int32_t k = 0; k < depth; ++k) {
        if (store.levels[k].identity == identity) {
            failure = Step::Loop;
            return false;
        }
    }
    failure = Step::TooMany;
    if (depth == FolderStore::kDepth)
        return false;
    const size_t namesStart = depth > 0 ? store.levels[depth - 1].namesEnd : 0;
    const int32_t first = depth > 0 ? store.levels[depth - 1].endEntry : 0;
    size_t used = 0;
    int32_t count = 0;
    stepError = platform::listFolder(store.path, store.names + namesStart, sizeof store.names - namesStart, used, count);
    if (stepError == ENOBUFS || (stepError == 0 && count > FolderStore::kEntries - first))
        return false;
    failure = Step::Failed;
    if (stepError != 0)
        return false;

    // Each name's kind: a folder (a link to one included), or a file to read, or an entry that
    // cannot be looked at, which is told among the files.
    const char* names = store.names + namesStart;
    char entryPath[platform::kMaxPath];
    size_t at = 0;
    for (int32_t k = 0; k < count; ++k) {
        FolderStore::Entry& entry = store.entries[first + k];
        entry.nameAt = int32_t(namesStart + at);
        bool entryIsFolder = false;
        platform::FileIdentity entryIdentity{};
        if (!platform::joinPath(store.path, names + at, entryPath, sizeof entryPath)) {
            entry.error = ENAMETOOLONG;
        } else {
            entry.error = platform::identify(entryPath, entryIsFolder, entryIdentity);
        }
        entry.kind = entry.error != 0 ? kFailed : entryIsFolder ? kFolder : kFile;
        at += std::strlen(names + at) + 1;
    }
    // Files (and what cannot be looked at) before subfolders, each in the byte order of the names.
    const char* allNames = store.names;
    std::sort(store.entries + first, store.entries + first + count,
              [allNames](const FolderStore::Entry& a, const FolderStore::Entry& b) {
                  const bool aFolder = a.kind == kFolder;
                  const bool bFolder = b.kind == kFolder;
                  if (aFolder != bFolder)
                      return bFolder;
                  return std::strcmp(allNames + a.nameAt, allNames + b.nameAt) < 0;
              });
    FolderStore::Level& level = store.levels[depth++];
    level.firstEntry = first;
    level.endEntry = first + count;
    level.nextEntry = first;
    level.pathLength = int32_t(std::strlen(store.path));
    level.namesEnd = namesStart + used;
    level.identity = identity;
    return true;
}

FolderWalk::Step FolderWalk::next()
{
    Step failure = Step::Failed;
    if (rootPending) {
        rootPending = false;
        if (!enter(failure))
            return failure;
    }
    while (depth > 0) {
        FolderStore::Level& level = store.levels[depth - 1];
        if (level.nextEntry == level.endEntry) {
            --depth;
            continue;
        }
        const FolderStore::Entry& entry = store.entries[level.nextEntry++];
        // The folder's own path, then the entry's name.
        store.path[level.pathLength] = '\0';
        char joined[platform::kMaxPath];
        if (!platform::joinPath(store.path, store.names + entry.nameAt, joined, sizeof joined)) {
            stepError = ENAMETOOLONG;
            return Step::Failed;
        }
        std::memcpy(store.path, joined, std::strlen(joined) + 1);
        stepError = entry.error;
        if (entry.kind == kFile)
            return Step::File;
        if (entry.kind == kFailed)
            return Step::Failed;
        if (!enter(failure))
            return failure;
    }
    return Step::Ended;
}
