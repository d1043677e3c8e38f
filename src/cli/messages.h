// SPDX-License-Identifier: MIT
#pragma once
// kazoemi-cli's own messages (usage errors, refusals, notices on standard error) in the language
// of the locale, through gettext. The report, the progress log and the exports are the system's
// texts and never pass through here.
#include <libintl.h>

#include <string>

#define _(text) gettext(text)
// Marks a text for the catalogue where it is translated later (a table of texts).
#define N_(text) text

namespace CLI {
class Error;
}

namespace kazoemi {

// Takes the messages' language from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) and
// finds the catalogues: $KAZOEMI_LOCALEDIR when set, else those of the build tree the program
// was built in, else those installed beside it. Numbers and dates keep the C locale's form.
void SetUpMessages();

// printf into a std::string; a translated format may take its arguments in another order (%2$s).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A usage error's text in the messages' language: CLI11 words its own errors in English.
std::string UsageErrorText(const CLI::Error& error);

}  // namespace kazoemi
