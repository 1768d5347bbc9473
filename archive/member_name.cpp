// Member names to UTF-8.
#include "archive/member_name.h"

#include <archive_entry.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "text/shift_jis.h"

namespace {

bool isUtf8(const uint8_t* bytes, size_t length)
{
    for (size_t at = 0; at < length;) {
        const sjis::Character character = sjis::decodeUtf8(bytes + at, length - at);
        if (character.code == sjis::kNoCharacter || (character.code >= 0xD800 && character.code < 0xE000))
            return false;
        at += size_t(character.length);
    }
    return true;
}

// Appends `count` bytes to `out` when they fit with the terminator.
bool append(char* out, size_t capacity, size_t& used, const void* bytes, size_t count)
{
    if (used + count >= capacity)
        return false;
    std::memcpy(out + used, bytes, count);
    used += count;
    return true;
}

}  // namespace

// `length` raw bytes of a name, UTF-8 or Shift_JIS, decoded as decodeMemberName says.
void decodeNameBytes(const char* text, size_t length, char* out, size_t capacity)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    const bool utf8 = isUtf8(bytes, length);
    size_t used = 0;
    for (size_t at = 0; at < length;) {
        uint8_t pair[2] = {bytes[at], at + 1 < length ? bytes[at + 1] : uint8_t(0)};
        // libarchive turns the DOS separator '\' of ZIP and LHA names into '/' before we see them,
        // also where 5C was the second byte of a Shift_JIS character (83 5C is "ソ"): a lead byte
        // before '/' is such a character, as no Shift_JIS character ends in '/'.
        if (!utf8 && pair[1] == '/' && sjis::isLead(pair[0]))
            pair[1] = 0x5C;
        const sjis::Character character =
            utf8 ? sjis::decodeUtf8(bytes + at, length - at) : sjis::decode(pair, at + 1 < length ? 2 : 1);
        uint8_t encoded[16];
        size_t count = 0;
        if (character.code == '\\') {
            encoded[count++] = '/';  // the separator, once decoded
        } else if (character.code != sjis::kNoCharacter) {
            count = sjis::toUtf8(character.code, encoded);
        } else {
            for (int k = 0; k < character.length; ++k) {
                sjis::escapeByte(bytes[at + size_t(k)], reinterpret_cast<char*>(encoded + count));
                count += 4;
            }
        }
        if (!append(out, capacity, used, encoded, count))
            break;
        at += size_t(character.length);
    }
    out[used] = '\0';
}

void decodeMemberName(struct archive_entry* entry, bool utf16Names, char* out, size_t capacity)
{
    if (capacity == 0)
        return;
    out[0] = '\0';
    // libarchive gives a name's bytes as stored, and a name it holds as characters (UTF-16, a
    // stated code page) as UTF-8: its character set is ours on every target (libarchive_charset.h).
    // 7z's names are UTF-16, asked for as UTF-8 first.
    const char* name = utf16Names ? archive_entry_pathname_utf8(entry) : archive_entry_pathname(entry);
    if (name == nullptr)
        name = utf16Names ? archive_entry_pathname(entry) : archive_entry_pathname_utf8(entry);
    if (name != nullptr) {
        decodeNameBytes(name, std::strlen(name), out, capacity);
        return;
    }
    // A name of wide characters that its set cannot hold (half of a UTF-16 pair alone) is given
    // only as those (UTF-16 on Windows).
    const wchar_t* wide = archive_entry_pathname_w(entry);
    if (wide == nullptr)
        return;
    size_t used = 0;
    for (const wchar_t* unit = wide; *unit != 0; ++unit) {
        auto code = uint32_t(std::make_unsigned_t<wchar_t>(*unit));
        if (sizeof(wchar_t) == 2 && code >= 0xD800 && code < 0xDC00 && uint32_t(std::make_unsigned_t<wchar_t>(unit[1])) >= 0xDC00 &&
            uint32_t(std::make_unsigned_t<wchar_t>(unit[1])) < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (uint32_t(std::make_unsigned_t<wchar_t>(unit[1])) - 0xDC00);
            ++unit;
        }
        uint8_t encoded[4];
        const size_t count = sjis::toUtf8(code == uint32_t('\\') ? uint32_t('/') : code, encoded);
        if (!append(out, capacity, used, encoded, count))
            break;
    }
    out[used] = '\0';
}
