// The files below a folder, in a stable order.
#include "job/folder_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

enum EntryKind : uint8_t { kFile, kFailed, kFolder };

constexpr int32_t kSlots = 2 * FolderStore::kFolders;
static_assert((kSlots & (kSlots - 1)) == 0, "the table of folders read is a power of two");

int32_t slotOf(const platform::FileIdentity& identity)
{
    const uint64_t mixed = identity.device * 0x9E3779B97F4A7C15u ^ identity.file * 0xC2B2AE3D27D4EB4Fu;
    return int32_t((mixed ^ mixed >> 29) & uint64_t(kSlots - 1));
}

// The parent's path and an entry's name that do not fit the system's paths together, as the entry
// is named: the parent's path cut in the middle with "...", so that the entry's name shows (its
// start cut too, when it alone takes the room), never inside a UTF-8 character.
void cutPath(const char* parent, const char* name, char* out, size_t capacity)
{
    const auto start = [](const char* text, size_t at) {
        while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            --at;
        return at;
    };
    const size_t nameLength = std::strlen(name);
    const size_t room = capacity - 1;
    constexpr size_t kCut = 4;  // "..." and the separator
    if (nameLength + kCut + 1 > room) {
        size_t from = nameLength - (room - 3);
        while (from < nameLength && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80)
            ++from;
        std::snprintf(out, capacity, "...%s", name + from);
        return;
    }
    const size_t keep = start(parent, std::min(std::strlen(parent), room - nameLength - kCut));
    std::snprintf(out, capacity, "%.*s.../%s", int(keep), parent, name);
}

}  // namespace

// The folder of `identity` among those this walk has read: its index, or -1 with `slot` where it
// would go.
int32_t FolderWalk::findFolder(const platform::FileIdentity& identity, int32_t& slot) const
{
    for (slot = slotOf(identity);; slot = (slot + 1) & (kSlots - 1)) {
        const int32_t held = store.folderSlots[slot];
        if (held == 0)
            return -1;
        if (store.folderIdentity[held - 1] == identity)
            return held - 1;
    }
}

bool FolderWalk::start(const char* folder)
{
    // The table of the last walk's folders, cleared as far as it was used.
    for (int32_t k = 0; k < store.folderCount; ++k) {
        int32_t slot = 0;
        findFolder(store.folderIdentity[k], slot);
        store.folderSlots[slot] = 0;
    }
    store.folderCount = 0;
    store.folderPathsUsed = 0;
    pathCut = false;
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
    // Each folder once: a second path to one is named and not read again.
    int32_t slot = 0;
    seenFolder = findFolder(identity, slot);
    failure = Step::Seen;
    if (seenFolder >= 0)
        return false;
    const size_t pathLength = std::strlen(store.path);
    failure = Step::TooManyFolders;
    if (store.folderCount == FolderStore::kFolders || store.folderPathsUsed + pathLength + 1 > sizeof store.folderPaths)
        return false;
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
    store.folderIdentity[store.folderCount] = identity;
    store.folderPathAt[store.folderCount] = int32_t(store.folderPathsUsed);
    std::memcpy(store.folderPaths + store.folderPathsUsed, store.path, pathLength + 1);
    store.folderPathsUsed += pathLength + 1;
    store.folderSlots[slot] = ++store.folderCount;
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
    pathCut = false;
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
            // Too long for the system: the entry is named all the same, not its folder.
            cutPath(store.path, store.names + entry.nameAt, store.cutPath, sizeof store.cutPath);
            pathCut = true;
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
