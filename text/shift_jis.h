// Shift_JIS as the tool's own Japanese texts and the disks' names hold it (code page 932), read one
// character at a time: to Unicode, for UTF-8 and UTF-16, and to EUC-JP by the JIS row and cell.
// The table behind it is made at build time from the build machine's own converter
// (make_cp932_table.cpp); the same decoder serves every target. Allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sjis {

// One character of a Shift_JIS text: `length` bytes (1 or 2), and its Unicode scalar value `code`,
// or kNoCharacter. A byte that cannot start a character, or a lead byte without a trail byte, is
// one byte of no character; two bytes of the two-byte form that code page 932 does not define, or
// defines only as a private-use character, are two bytes of no character.
constexpr uint32_t kNoCharacter = 0xFFFFFFFF;
struct Character {
    uint32_t code;
    int length;
};

// Whether `byte` can start a two-byte character, and whether it can end one.
bool isLead(unsigned byte);
bool isTrail(unsigned byte);

// `byte` as the four characters \xNN (upper-case hex), as the tool shows a byte that is no
// character, or a control byte, wherever it shows text that came from a file.
void escapeByte(uint8_t byte, char out[4]);

// The character at the start of `bytes` (`available` bytes, at least 1).
Character decode(const uint8_t* bytes, size_t available);

// The EUC-JP form of the Shift_JIS character of `length` bytes at `bytes` into `out` (room for 2
// bytes): ASCII stays, a half-width katakana takes the single-shift 8E, a two-byte character of
// JIS X 0208 moves to its row and cell plus A0. Returns the bytes written, 0 for a character that
// EUC-JP (JIS X 0208 and the half-width katakana) does not have, such as code page 932's own rows.
size_t toEucJp(const uint8_t* bytes, int length, uint8_t* out);

// `code` (a Unicode scalar value) as UTF-8 into `out` (room for 4 bytes); returns the bytes written.
size_t toUtf8(uint32_t code, uint8_t* out);

// `code` as UTF-16 into `out` (room for 2 units); returns the units written.
size_t toUtf16(uint32_t code, char16_t* out);

// The character of UTF-8 text at the start of `bytes` (`available` bytes, at least 1): its code
// and length, or kNoCharacter and 1 for a byte that does not begin a well-formed sequence.
Character decodeUtf8(const uint8_t* bytes, size_t available);

}  // namespace sjis
