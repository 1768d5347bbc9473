// The tables of the tool's own words, one per language, and the run's choice among them.
#include "report/messages.h"

#include "report/messages_tables.h"

namespace {

constexpr const char* kEnglish[] = {
#define D88_MESSAGE(id, text) text,
#include "report/messages_en.inc"
#undef D88_MESSAGE
};
static_assert(sizeof kEnglish / sizeof *kEnglish == kMessageCount, "one English text for each message");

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
    if (size_t(message) >= kMessageCount)
        return nullptr;
    return language == Language::Japanese ? japaneseWords(message) : kEnglish[size_t(message)];
}

const char* words(Message message, Language language)
{
    const char* text = tableWords(message, language);
    return text != nullptr ? text : kEnglish[size_t(message)];
}

const char* words(Message message)
{
    return words(message, chosen);
}
