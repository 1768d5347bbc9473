// The Japanese table of the tool's own words, apart from the English one: a run in English never
// reads it (it is placed with the code a plain run never uses).
#include "report/messages.h"
#include "report/messages_tables.h"

namespace {

// The Japanese table is written in any order, by ID; it is laid out in the order of `Message` here,
// with null where it lacks a message (the tests name each).
struct Entry {
    Message id;
    const char* text;
};

struct Table {
    const char* text[kMessageCount];
};

template <size_t count>
constexpr Table inOrder(const Entry (&entries)[count])
{
    Table table{};
    for (const Entry& entry : entries)
        table.text[size_t(entry.id)] = entry.text;
    return table;
}

constexpr Entry kJapaneseEntries[] = {
#define D88_MESSAGE(id, text) {Message::id, text},
#include "report/messages_ja.inc"  // generated/: made Shift_JIS from the UTF-8 table at build time
#undef D88_MESSAGE
};
constexpr Table kJapanese = inOrder(kJapaneseEntries);

}  // namespace

const char* japaneseWords(Message message)
{
    return kJapanese.text[size_t(message)];
}
