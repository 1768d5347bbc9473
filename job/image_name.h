// An image of a run: a file given on the command line, or a member of an archive given there,
// named ARCHIVE#MEMBER.
#pragma once

#include "archive/archive_reader.h"

struct ImageName {
    const char* path = nullptr;    // the argument: the image, or the archive holding it
    const char* member = nullptr;  // the member's name (UTF-8, '/' between folders), or null
    ArchiveFormat format = ArchiveFormat::None;
    bool inFolder = false;         // found below a folder given, not named by an argument
};
