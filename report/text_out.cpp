// The run's streams, each written in its own encoding.
#include "report/text_out.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "text/shift_jis.h"

namespace {

// The encoding of a terminal whose locale has `charset`: the Japanese sets as they are, and UTF-8
// for every other, which is what terminals of today show (also under the C locale, whose
// ASCII cannot hold the Japanese words at all).
Encoding terminalEncoding(const char* charset)
{
    char name[32];
    size_t length = 0;
    for (const char* p = charset; *p != '\0' && length + 1 < sizeof name; ++p) {
        if (*p != '-' && *p != '_')
            name[length++] = char(std::toupper(static_cast<unsigned char>(*p)));
    }
    name[length] = '\0';
    struct Charset {
        const char* name;
        Encoding encoding;
    };
    constexpr Charset kJapanese[] = {
        {"SHIFTJIS", Encoding::ShiftJis}, {"SJIS", Encoding::ShiftJis},  {"CP932", Encoding::ShiftJis},
        {"WINDOWS31J", Encoding::ShiftJis}, {"MSKANJI", Encoding::ShiftJis}, {"EUCJP", Encoding::EucJp},
        {"EUCJPMS", Encoding::EucJp},      {"UJIS", Encoding::EucJp},
    };
    for (const Charset& known : kJapanese) {
        if (std::strcmp(name, known.name) == 0)
            return known.encoding;
    }
    return Encoding::Utf8;
}

}  // namespace

Encoding chooseEncoding(EncodingChoice choice, platform::StreamKind kind)
{
    switch (choice) {
    case EncodingChoice::ShiftJis:
        return Encoding::ShiftJis;
    case EncodingChoice::Utf8:
        return Encoding::Utf8;
    case EncodingChoice::Auto:
        break;
    }
    switch (kind) {
    case platform::StreamKind::Other:
        return Encoding::ShiftJis;
    case platform::StreamKind::Console:
        return Encoding::Console;
    case platform::StreamKind::Terminal:
        break;
    }
    return terminalEncoding(platform::localeCharset());
}

void TextOut::reset(std::FILE* stream, Encoding encoding, bool onScreen)
{
    file = stream;
    how = encoding;
    screen = onScreen;
    colourOn = false;
    writeError = 0;
    consoleError = 0;
    lineLength = 0;
}

// A C variadic function, as printf is: the compiler checks each call's arguments against its format.
void TextOut::print(const char* format, ...)  // NOLINT(cert-dcl50-cpp)
{
    beforeWrite();
    va_list arguments;
    va_start(arguments, format);
    printList(format, arguments);
    va_end(arguments);
}

// The analyzer takes a va_list parameter for one never started; print() starts it.
void TextOut::printList(const char* format, va_list arguments)
{
    if (how == Encoding::ShiftJis) {
        if (writeError == 0)
            written(std::vfprintf(file, format, arguments) >= 0);  // NOLINT(clang-analyzer-valist.Uninitialized)
        return;
    }
    char formatted[kFormatted];
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
    const int length = std::vsnprintf(formatted, sizeof formatted, format, arguments);
    if (length > 0)
        shiftJis(formatted, size_t(length) < sizeof formatted ? size_t(length) : sizeof formatted - 1);
}

void TextOut::text(const char* text)
{
    beforeWrite();
    if (how == Encoding::ShiftJis) {
        if (writeError == 0)
            written(std::fputs(text, file) >= 0);
    } else {
        shiftJis(text, std::strlen(text));
    }
}

// Text that is already safe to show, or a name as given into a file or a pipe.
void TextOut::path(const char* text)
{
    beforeWrite();
    switch (how) {
    case Encoding::ShiftJis:
        if (writeError == 0)
            written(std::fputs(platform::displayName(text), file) >= 0);
        return;
    case Encoding::Utf8:
    case Encoding::EucJp:
        if (writeError == 0)
            written(std::fputs(text, file) >= 0);
        return;
    case Encoding::Console:
        utf8(text, std::strlen(text));
        return;
    }
}

void TextOut::name(const ImageName& image)
{
    name(image.path, image.inFolder ? NameSource::Folder : NameSource::Given);
    if (image.member != nullptr) {
        text("#");
        name(image.member, NameSource::Archive);
    }
    if (image.inner != nullptr) {
        text("#");
        name(image.inner, NameSource::Archive);
    }
}

void TextOut::name(const char* text, NameSource source)
{
    if (source == NameSource::Given && !screen) {
        path(text);
        return;
    }
    char safe[4 * platform::kMaxPath + 1];
    shown(text, source, safe, sizeof safe);
    path(safe);
}

namespace {

// The character at `bytes` of a path in EUC-JP (a POSIX path on a terminal whose locale is EUC-JP):
// its length, or 0 for a byte that begins no character. ASCII, a JIS X 0208 pair (A1-FE twice),
// a half-width katakana (8E, then A1-DF) and a JIS X 0212 triple (8F, then A1-FE twice).
size_t eucJpLength(const uint8_t* bytes, size_t available)
{
    const auto high = [&](size_t k, uint8_t least, uint8_t most) {
        return k < available && bytes[k] >= least && bytes[k] <= most;
    };
    if (bytes[0] < 0x80)
        return 1;
    if (bytes[0] == 0x8E)
        return high(1, 0xA1, 0xDF) ? 2 : 0;
    if (bytes[0] == 0x8F)
        return high(1, 0xA1, 0xFE) && high(2, 0xA1, 0xFE) ? 3 : 0;
    return high(0, 0xA1, 0xFE) && high(1, 0xA1, 0xFE) ? 2 : 0;
}

bool isBidiControl(uint32_t code)
{
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

// `text` as it is shown safe into `out` (`capacity` bytes, terminated; a longer one is cut
// before a character): its length.
size_t TextOut::shown(const char* text, NameSource source, char* out, size_t capacity) const
{
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    const size_t length = std::strlen(text);
    // A path on POSIX is in the locale's character set: EUC-JP where the terminal's is; anything
    // else, and an archive's name always, is read as UTF-8.
    const bool euc = source != NameSource::Archive && how == Encoding::EucJp;
    size_t used = 0;
    for (size_t at = 0; at < length;) {
        uint32_t code = sjis::kNoCharacter;
        size_t count = 1;
        if (euc) {
            // Only its ASCII and whether it is a character matter here.
            count = eucJpLength(p + at, length - at);
            code = count == 0 ? sjis::kNoCharacter : count == 1 ? p[at] : 0x3000;
            count = count == 0 ? 1 : count;
        } else {
            const sjis::Character character = sjis::decodeUtf8(p + at, length - at);
            code = character.code;
            count = size_t(character.length);
        }
        char piece[8];
        size_t pieceLength = 0;
        if (code == sjis::kNoCharacter || code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F)) {
            // A control character shown by its code, a byte that is no character by its value.
            sjis::escapeByte(code == sjis::kNoCharacter ? p[at] : uint8_t(code), piece);
            pieceLength = 4;
        } else if (screen && isBidiControl(code)) {
            pieceLength = size_t(std::snprintf(piece, sizeof piece, "\\u%04X", unsigned(code)));
        } else {
            if (used + count >= capacity)
                break;
            std::memcpy(out + used, p + at, count);
            used += count;
            at += count;
            continue;
        }
        if (used + pieceLength >= capacity)
            break;
        std::memcpy(out + used, piece, pieceLength);
        used += pieceLength;
        at += count;
    }
    out[used] = '\0';
    return used;
}

void TextOut::diskName(const char* name)
{
    beforeWrite();
    const auto* p = reinterpret_cast<const uint8_t*>(name);
    const size_t length = std::strlen(name);
    const auto escape = [this](const uint8_t* from, size_t count) {
        for (size_t k = 0; k < count; ++k) {
            char hex[4];
            sjis::escapeByte(from[k], hex);
            bytes(hex, sizeof hex);
        }
    };
    bytes("\"", 1);
    for (size_t at = 0; at < length;) {
        const unsigned byte = p[at];
        if (byte == '"' || byte == '\\') {
            const char quoted[2] = {'\\', char(byte)};
            bytes(quoted, sizeof quoted);
            ++at;
            continue;
        }
        if (byte >= 0x20 && byte < 0x7F) {
            bytes(p + at, 1);
            ++at;
            continue;
        }
        if (byte < 0x80) {
            escape(p + at, 1);  // a control byte
            ++at;
            continue;
        }
        if (how == Encoding::ShiftJis) {
            // The bytes as they are, wherever they form a half-width katakana or a lead and a trail.
            const bool katakana = byte >= 0xA1 && byte <= 0xDF;
            const size_t count = katakana ? 1 : sjis::isLead(byte) && sjis::isTrail(p[at + 1]) ? 2 : 0;
            if (count == 0) {
                escape(p + at, 1);
                ++at;
            } else {
                bytes(p + at, count);
                at += count;
            }
            continue;
        }
        const sjis::Character character = sjis::decode(p + at, length - at);
        uint8_t euc[2];
        const size_t eucLength =
            how == Encoding::EucJp && character.code != sjis::kNoCharacter ? sjis::toEucJp(p + at, character.length, euc) : 0;
        if (character.code == sjis::kNoCharacter || (how == Encoding::EucJp && eucLength == 0)) {
            escape(p + at, size_t(character.length));
        } else if (how == Encoding::EucJp) {
            bytes(euc, eucLength);
        } else {
            writeCharacter(character.code);
        }
        at += size_t(character.length);
    }
    bytes("\"", 1);
}

void TextOut::utf8(const char* text, size_t length)
{
    beforeWrite();
    if (how != Encoding::Console) {
        if (writeError == 0)
            written(std::fwrite(text, 1, length, file) == length);
        return;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    for (size_t at = 0; at < length;) {
        const sjis::Character character = sjis::decodeUtf8(p + at, length - at);
        writeCharacter(character.code != sjis::kNoCharacter ? character.code : 0xFFFD);
        at += size_t(character.length);
    }
}

bool TextOut::flush()
{
    if (how == Encoding::Console) {
        flushLine();
        if (consoleError != 0) {
            errno = consoleError;
            return false;
        }
    }
    if (writeError == 0)
        written(std::fflush(file) == 0 && std::ferror(file) == 0);
    errno = writeError;
    return writeError == 0;
}

// A write that failed (a full disk, a pipe whose reader has gone): nothing more is written to the
// stream, and flush() tells why.
void TextOut::written(bool whole)
{
    if (!whole && writeError == 0)
        writeError = errno != 0 ? errno : EIO;
}

// The tool's own text, converted character by character; a byte that is no character (which its
// texts do not hold) is shown as \xNN, as in a disk's name.
void TextOut::shiftJis(const char* text, size_t length)
{
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    uint8_t converted[256];
    size_t used = 0;
    for (size_t at = 0; at < length;) {
        if (used + 16 > sizeof converted) {
            bytes(converted, used);
            used = 0;
        }
        const sjis::Character character = sjis::decode(p + at, length - at);
        size_t wrote = 0;
        if (character.code != sjis::kNoCharacter) {
            if (how == Encoding::EucJp) {
                wrote = sjis::toEucJp(p + at, character.length, converted + used);
            } else if (how == Encoding::Utf8) {
                wrote = sjis::toUtf8(character.code, converted + used);
            } else {
                writeCharacter(character.code);
                at += size_t(character.length);
                continue;
            }
        }
        if (wrote == 0) {
            for (int k = 0; k < character.length; ++k) {
                char hex[4];
                sjis::escapeByte(p[at + size_t(k)], hex);
                if (how == Encoding::Console) {
                    for (const char digit : hex)
                        unit(char16_t(digit));
                } else {
                    std::memcpy(converted + used + wrote, hex, sizeof hex);
                    wrote += sizeof hex;
                }
            }
        }
        used += wrote;
        at += size_t(character.length);
    }
    bytes(converted, used);
}

// Bytes that read the same in every encoding the stream may have (ASCII), or are already in its.
void TextOut::bytes(const void* data, size_t length)
{
    if (how != Encoding::Console) {
        if (length > 0 && writeError == 0)
            written(std::fwrite(data, 1, length, file) == length);
        return;
    }
    for (size_t k = 0; k < length; ++k)
        unit(char16_t(static_cast<const uint8_t*>(data)[k]));
}

void TextOut::writeCharacter(uint32_t code)
{
    if (how == Encoding::Console) {
        if (lineLength + 4 > sizeof line / sizeof line[0])
            flushLine();  // a pair of surrogates goes out in one piece
        char16_t units[2];
        const size_t count = sjis::toUtf16(code, units);
        for (size_t k = 0; k < count; ++k)
            unit(units[k]);
        return;
    }
    uint8_t encoded[4];
    bytes(encoded, sjis::toUtf8(code, encoded));
}

void TextOut::unit(char16_t value)
{
    // A line ends in CR LF on a console; a long one goes out in pieces, never splitting a pair.
    if (lineLength + 3 > sizeof line / sizeof line[0])
        flushLine();
    if (value == u'\n')
        line[lineLength++] = u'\r';
    line[lineLength++] = value;
    if (value == u'\n')
        flushLine();
}

void TextOut::flushLine()
{
    if (lineLength > 0 && consoleError == 0)
        consoleError = platform::writeConsole(file, line, lineLength);
    lineLength = 0;
}
