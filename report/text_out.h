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

// The encoding of a stream for `choice`: with Auto, by what `stream` is (a file or a pipe keeps
// the tool's bytes, a terminal the locale's character set, a Windows console UTF-16).
Encoding chooseEncoding(EncodingChoice choice, std::FILE* stream);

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

    // A new stream, written in `how`; whatever is pending for the old one is dropped.
    void reset(std::FILE* stream, Encoding encoding);
    std::FILE* stream() const { return file; }

    // The tool's own text (ASCII, with Japanese in Shift_JIS), formatted as printf does; a %s
    // argument must be the tool's text too (a file name, a system's reason), never a path. One
    // call formats at most kFormatted bytes.
    static constexpr size_t kFormatted = 2048;
    void print(const char* format, ...) D88_PRINTF_FORMAT(2, 3);
    void text(const char* text);

    // A path or another argument as the user gave it: on POSIX the bytes given, which are already
    // in the locale's character set; on Windows its UTF-8, shown in the console's code page where
    // the stream keeps the tool's bytes.
    void path(const char* argument);

    // A name from an archive (UTF-8), written as a path is, but with every control character
    // (C0, DEL, C1) shown as \xNN, so that no name can move the cursor or recolour a terminal.
    void member(const char* name);

    // A path whose names were read from a folder, not given: written as a path is, with its
    // control bytes (C0, DEL, and C1 where written as UTF-8) shown as \xNN; other bytes as stored.
    void storedPath(const char* path);

    // A status line on a terminal or console (the progress of a long run): `prefix` (the tool's
    // text) and the tail of `name` (a stored path) that fits the terminal's width, written over
    // the line the cursor is on, which it leaves there. Whatever is written next to this stream,
    // or to one given statusOf (below), erases it first; eraseStatus() does so at once.
    void status(const char* prefix, const char* name, int width);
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
    int consoleError = 0;
    size_t lineLength = 0;
    // A console line in UTF-16, written whole at its end; only its first lineLength units count.
    char16_t line[512];
};
