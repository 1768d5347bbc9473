// An image of a run: a file given on the command line, or a member of an archive given there,
// named ARCHIVE#MEMBER, or a member of an archive inside it, ARCHIVE#MEMBER#INNER.
#pragma once

#include "archive/archive_reader.h"

struct ImageName {
    const char* path = nullptr;    // the argument: the image, or the archive holding it
    const char* member = nullptr;  // the member's name (UTF-8, '/' between folders), or null
    ArchiveFormat format = ArchiveFormat::None;
    bool inFolder = false;         // found below a folder given, not named by an argument
    // A member of an archive that is itself the member `member`: its name and that archive's format.
    const char* inner = nullptr;
    ArchiveFormat innerFormat = ArchiveFormat::None;
};
