// What the POSIX and the Windows implementations of platform.h share.
#include "platform/common.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace platform {

namespace {

constexpr char kTemporarySuffix[] = ".d88extract-";

}  // namespace

bool temporaryName(char* out, size_t capacity, const char* path, long processId, int attempt)
{
    const int length = attempt == 0
                           ? std::snprintf(out, capacity, "%s%s%ld.tmp", path, kTemporarySuffix, processId)
                           : std::snprintf(out, capacity, "%s%s%ld-%d.tmp", path, kTemporarySuffix, processId, attempt);
    // snprintf returns the length the full name needs without its NUL, so a length equal to the
    // capacity means it was cut: 20 characters need 21 bytes.
    return length > 0 && size_t(length) < capacity;
}

const char* errorText(int error)
{
    return std::strerror(error);
}

namespace {

const char* setting(const char* name)
{
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, so the next one is tried.
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The C locale, which reads no language (C.UTF-8 and the like are a character set alone).
bool plainLocale(const char* locale)
{
    return std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0;
}

}  // namespace

bool readsJapanese()
{
    const int page = pageLanguage();
    if (page >= 0)
        return page == 1;
    const char* locale = setting("LC_ALL");
    if (locale == nullptr)
        locale = setting("LC_MESSAGES");
    if (locale == nullptr)
        locale = setting("LANG");
    // Tested before LANGUAGE is read: with LC_ALL=C, LANGUAGE=ja still gives false.
    if (locale != nullptr && plainLocale(locale))
        return false;
    // Otherwise LANGUAGE wins over the locale, and the system's interface language is asked only
    // when neither is set.
    const char* language = setting("LANGUAGE");
    if (language == nullptr)
        language = locale;
    if (language == nullptr)
        return interfaceJapanese();
    // Looks at the start alone: "ja_JP.UTF-8" matches, while a list such as "en:ja" does not.
    return language[0] == 'j' && language[1] == 'a';
}

}  // namespace platform
