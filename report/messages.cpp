// The tables of the tool's own words, one per language, and the run's choice among them.
#include "report/messages.h"

#include "report/messages_tables.h"

namespace {

// Message's enumerators come from the same include, so each text sits at the index of its
// enumerator and a message's value can index the table directly.
constexpr const char* kEnglish[] = {
#define D88_MESSAGE(id, text) text,
#include "report/messages_en.inc"
#undef D88_MESSAGE
};
static_assert(sizeof kEnglish / sizeof *kEnglish == kMessageCount, "one English text for each message");
// plural() takes the many for the message after the one.
static_assert(uint16_t(Message::SectorMany) == uint16_t(Message::SectorOne) + 1 &&
                  uint16_t(Message::FileMany) == uint16_t(Message::FileOne) + 1 &&
                  uint16_t(Message::ImageMany) == uint16_t(Message::ImageOne) + 1 &&
                  uint16_t(Message::DiskMany) == uint16_t(Message::DiskOne) + 1 &&
                  uint16_t(Message::FileHoldsMany) == uint16_t(Message::FileHoldsOne) + 1 &&
                  uint16_t(Message::FileIsFromMany) == uint16_t(Message::FileIsFromOne) + 1,
              "each many right after its one");

// Shared by the whole program and read anew at each words(message) call, so setLanguage affects
// later lookups only; a pointer already fetched keeps its old text.
Language chosen = Language::English;

}  // namespace

void setLanguage(Language language)
{
    chosen = language;
}

Language runLanguage()
{
    return chosen;
}

const char* tableWords(Message message, Language language)
{
    // Message::Count and anything above it give null here instead of indexing past the end of the
    // English table.
    if (size_t(message) >= kMessageCount)
        return nullptr;
    return language == Language::Japanese ? japaneseWords(message) : kEnglish[size_t(message)];
}

const char* words(Message message, Language language)
{
    const char* text = tableWords(message, language);
    // A null from the Japanese table falls back to the English text at the same index, so an
    // untranslated message still prints.
    return text != nullptr ? text : kEnglish[size_t(message)];
}

const char* words(Message message)
{
    return words(message, chosen);
}
