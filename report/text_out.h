// The one writer of the run's two streams. Every message of the tool goes out through it, and it
// alone knows how each stream wants its text: as the tool's bytes (Shift_JIS), as UTF-8, as EUC-JP,
// or as UTF-16 on a Windows console. Each piece of a message is converted from where it came from:
// the tool's own texts and the disks' names are Shift_JIS, a path is the argument as given, the JSON
// listing is UTF-8. Nothing is allocated; a stream that could not be written is remembered and
// told by flush().
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "job/image_name.h"
#include "platform/platform.h"

// What the user asked for with --encoding.
enum class EncodingChoice {
    Auto,      // each stream by what it is connected to
    ShiftJis,  // the tool's bytes everywhere
    Utf8,      // UTF-8 everywhere
};

// How one stream is written.
enum class Encoding {
    ShiftJis,  // the tool's bytes unconverted, paths as the platform shows them: files and pipes
    Utf8,
    EucJp,
    Console,  // UTF-16 lines through the Windows console
};

// The encoding of a stream for `choice`: with Auto, by what the stream is (`kind`: a file or a
// pipe keeps the tool's bytes, a terminal the locale's character set, a Windows console UTF-16).
Encoding chooseEncoding(EncodingChoice choice, platform::StreamKind kind);

// Where a name from outside came from: what it is made of, and so what of it is shown as it is.
enum class NameSource : uint8_t {
    Given,   // an argument as the user gave it (a path, an option): written as given into a file
             // or a pipe, shown safe on a terminal or a console, as ls does
    Folder,  // read from a folder: always shown safe
    Archive, // read from an archive (or a link's target there), decoded to UTF-8: always shown safe
};

#if defined(__GNUC__)
#define D88_PRINTF_FORMAT(formatAt, argumentsAt) __attribute__((format(printf, formatAt, argumentsAt)))
#else
#define D88_PRINTF_FORMAT(formatAt, argumentsAt)
#endif

class TextOut {
public:
    // The line is left as it is: nothing of it is read before it is written (and the process's
    // run, in static storage, is not cleared at start-up for it).
    // cppcheck-suppress uninitMemberVar
    explicit TextOut(std::FILE* stream) noexcept : file(stream) {}
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    // A new stream, written in `how`; whatever is pending for the old one is dropped. `onScreen`: it
    // is a terminal or a console, where a name is shown safe even as given.
    void reset(std::FILE* stream, Encoding encoding, bool onScreen = false);
    // Whether the stream is a terminal or a console.
    bool onScreen() const { return screen; }
    // Whether colour is written (on a terminal or console unless NO_COLOR is set, or as --color
    // says); colour() writes an SGR sequence ("31", "1;44") then, and nothing otherwise. Colour never
    // carries anything alone: every mark it sets has its character or its words too.
    void setColour(bool on) { colourOn = on; }
    bool coloured() const { return colourOn; }
    void colour(const char* sgr)
    {
        if (!colourOn)
            return;
        text("\x1b[");
        text(sgr);
        text("m");
    }
    std::FILE* stream() const { return file; }

    // The tool's own text (ASCII, with Japanese in Shift_JIS), formatted as printf does; a %s
    // argument must be the tool's text too (a file name, a system's reason), never a path. One
    // call formats at most kFormatted bytes.
    static constexpr size_t kFormatted = 2048;
    void print(const char* format, ...) D88_PRINTF_FORMAT(2, 3);
    void text(const char* text);

    // The one writer of a name from outside: an image's (the path as given or as read from a
    // folder, then #MEMBER and #INNER of an archive), or one name that came from `source`. Shown
    // safe, every control character (C0, DEL, C1 as a byte or as a character) and every byte that
    // is no character of the name's encoding as \xNN, and on a terminal or console the
    // bidirectional controls (U+202A to U+202E, U+2066 to U+2069) as \uNNNN, so that no name can
    // move the cursor, recolour or retitle a terminal, or turn a line round; a name as given is
    // written as given into a file or a pipe. On POSIX a path's bytes are already in the locale's
    // character set; on Windows a path is UTF-8, shown in the console's code page where the
    // stream keeps the tool's bytes.
    void name(const ImageName& image);
    void name(const char* text, NameSource source);

    // A status line on a terminal or console (the progress of a long run): `prefix` (the tool's
    // text) and the tail of `path` (read from a folder, shown as name() shows it) that fits the
    // terminal's width, written over
    // the line the cursor is on, which it leaves there. Whatever is written next to this stream,
    // or to one given statusOf (below), erases it first; eraseStatus() does so at once; an
    // interrupt or termination signal that ends the process while it is shown erases it too
    // (platform::setInterruptErase).
    void status(const char* prefix, const char* path, int width);
    void eraseStatus();
    // The stream whose status line this one erases before it writes (itself, or the other stream
    // on the same screen); null: none.
    void eraseStatusOf(TextOut* stream) { statusStream = stream; }

    // A disk's name (Shift_JIS bytes) in double quotes, readable and unambiguous: `"` and `\` get a
    // backslash, and a byte that is not part of a character, or a character this stream cannot
    // show, is written as \xNN, control bytes included.
    void diskName(const char* name);

    // UTF-8 text that stays UTF-8 whatever the stream (the JSON listing); UTF-16 on a console.
    void utf8(const char* text, size_t length);
    void utf8(char byte) { utf8(&byte, 1); }

    // Writes out whatever is pending. False when anything written to the stream failed, with the
    // reason in errno.
    bool flush();

private:
    void printList(const char* format, va_list arguments);
    void path(const char* text);
    void written(bool whole);
    size_t shown(const char* text, NameSource source, char* out, size_t capacity) const;
    void shiftJis(const char* text, size_t length);
    void bytes(const void* data, size_t length);
    void unit(char16_t value);
    void writeCharacter(uint32_t code);
    void flushLine();
    void beforeWrite()
    {
        if (statusStream != nullptr && statusStream->statusWidth > 0)
            statusStream->eraseStatus();
    }

    std::FILE* file;
    TextOut* statusStream = nullptr;
    int statusWidth = 0;  // columns the status line takes on the screen; 0: none shown
    Encoding how = Encoding::ShiftJis;
    bool screen = false;
    bool colourOn = false;
    int consoleError = 0;
    int writeError = 0;  // errno of the first write that failed: nothing is written after it
    size_t lineLength = 0;
    // A console line in UTF-16, written whole at its end; only its first lineLength units count.
    char16_t line[512];
};
