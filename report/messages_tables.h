// Between the run's choice of words (messages.cpp) and the tables of languages other than English.
#pragma once

#include "report/messages.h"

// The Japanese text of `message` (below Message::Count), or null when the table lacks it.
const char* japaneseWords(Message message);
