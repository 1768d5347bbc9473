// A member's name as the archive stores it, decoded to UTF-8 whatever the locale.
#pragma once

#include <cstddef>

struct archive_entry;

// Writes `entry`'s path into `out` (`capacity` bytes, terminated) as UTF-8: 7z names are UTF-16;
// a name that is valid UTF-8 (ZIP's flagged names among them) stays as it is; any other is Shift_JIS
// (code page 932), which nearly every Japanese archive of the time used, and a byte of it that is no
// character is written as the text \xNN. '\' becomes '/' once the name is decoded (the Shift_JIS
// character 83 5C holds a 5C byte).
void decodeMemberName(struct archive_entry* entry, bool utf16Names, char* out, size_t capacity);

// `length` raw bytes of a name (a link's target), decoded as decodeMemberName decodes a name.
void decodeNameBytes(const char* text, size_t length, char* out, size_t capacity);
