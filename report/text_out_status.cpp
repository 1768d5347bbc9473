// What TextOut writes only for a run over folders: the status line of its progress. Apart from the
// rest, which every run uses.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "report/text_out.h"
#include "text/shift_jis.h"

namespace {

// The columns a character of a name shown safe takes on a terminal: two for the wide scripts (CJK,
// kana, Hangul, full-width forms), one for the rest (an escape is ASCII); near enough for cutting
// a line to fit.
int columnsOf(uint32_t code)
{
    return code >= 0x1100 && code != sjis::kNoCharacter ? 2 : 1;
}

}  // namespace

void TextOut::status(const char* prefix, const char* path, int width)
{
    beforeWrite();
    if (width < 2)
        return;
    char safe[4 * platform::kMaxPath + 1];
    shown(path, NameSource::Folder, safe, sizeof safe);
    const int room = width - 1;  // the last column would wrap the cursor on some terminals
    int used = int(std::strlen(prefix));  // the tool's Shift_JIS: a byte a column
    if (used > room)
        return;
    // The tail of the name that fits, after "...".
    const auto* p = reinterpret_cast<const uint8_t*>(safe);
    const size_t length = std::strlen(safe);
    int nameColumns = 0;
    for (size_t at = 0; at < length;) {
        const sjis::Character character = sjis::decodeUtf8(p + at, length - at);
        nameColumns += columnsOf(character.code);
        at += size_t(character.length);
    }
    size_t from = 0;
    bool cut = false;
    while (used + nameColumns > room && from < length) {
        const sjis::Character character = sjis::decodeUtf8(p + from, length - from);
        nameColumns -= columnsOf(character.code);
        from += size_t(character.length);
        if (!cut) {
            cut = true;
            nameColumns += 3;
        }
    }
    const int previous = statusWidth;
    const int drawn = used + nameColumns;
    // Before the first byte: an interrupt in the middle of the line erases what is there already,
    // the old line's or the new one's.
    platform::setInterruptErase(file, drawn > previous ? drawn : previous);
    statusWidth = 0;  // what follows is the status itself
    TextOut* const erasing = statusStream;
    statusStream = nullptr;
    bytes("\r", 1);
    text(prefix);
    if (cut)
        bytes("...", 3);
    this->path(safe + from);
    for (int k = drawn; k < previous; ++k)
        bytes(" ", 1);
    bytes("\r", 1);
    if (how == Encoding::Console)
        flushLine();
    std::fflush(file);
    statusStream = erasing;
    statusWidth = drawn > 0 ? drawn : 1;
}

void TextOut::eraseStatus()
{
    const int width = statusWidth;
    statusWidth = 0;
    if (width == 0)
        return;
    bytes("\r", 1);
    for (int k = 0; k < width; ++k)
        bytes(" ", 1);
    bytes("\r", 1);
    if (how == Encoding::Console)
        flushLine();
    std::fflush(file);
    platform::clearInterruptErase();
}

