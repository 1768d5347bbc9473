// What TextOut writes only for a run over folders: paths whose names were read from a folder, and
// the status line of its progress. Apart from the rest, which every run uses.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "report/text_out.h"
#include "text/shift_jis.h"

void TextOut::storedPath(const char* path)
{
    char shown[4 * platform::kMaxPath + 1];
    size_t used = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(path);
    for (size_t at = 0; p[at] != '\0' && used + 5 < sizeof shown; ++at) {
        const bool c1 = p[at] == 0xC2 && p[at + 1] >= 0x80 && p[at + 1] <= 0x9F;
        if (p[at] < 0x20 || p[at] == 0x7F || c1) {
            at += c1 ? 1 : 0;  // U+0080..U+009F is C2 80..C2 9F: shown by its code, as member() does
            sjis::escapeByte(p[at], shown + used);
            used += 4;
        } else {
            shown[used++] = char(p[at]);
        }
    }
    shown[used] = '\0';
    this->path(shown);
}

namespace {

// The columns a UTF-8 character takes on a terminal, as storedPath writes it: four for a control
// character (\xNN), two for the wide scripts (CJK, kana, Hangul, full-width forms), one for the
// rest; near enough for cutting a line to fit.
int columnsOf(uint32_t code)
{
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F))
        return 4;
    return code >= 0x1100 && code != sjis::kNoCharacter ? 2 : 1;
}

}  // namespace

void TextOut::status(const char* prefix, const char* name, int width)
{
    beforeWrite();
    if (width < 2)
        return;
    const int room = width - 1;  // the last column would wrap the cursor on some terminals
    int used = int(std::strlen(prefix));
    if (used > room)
        return;
    // The tail of the name that fits, after "...".
    const auto* p = reinterpret_cast<const uint8_t*>(name);
    const size_t length = std::strlen(name);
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
    statusWidth = 0;  // what follows is the status itself
    TextOut* const erasing = statusStream;
    statusStream = nullptr;
    bytes("\r", 1);
    text(prefix);
    if (cut)
        bytes("...", 3);
    storedPath(name + from);
    const int shown = used + nameColumns;
    for (int k = shown; k < previous; ++k)
        bytes(" ", 1);
    bytes("\r", 1);
    if (how == Encoding::Console)
        flushLine();
    std::fflush(file);
    statusStream = erasing;
    statusWidth = shown > 0 ? shown : 1;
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
}

