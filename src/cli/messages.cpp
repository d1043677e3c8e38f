// SPDX-License-Identifier: MIT
#include "messages.h"

#include <langinfo.h>

#include <CLI/CLI.hpp>

#include <array>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace kazoemi {
namespace {

std::filesystem::path localeDir()
{
    if (const char* dir = std::getenv("KAZOEMI_LOCALEDIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    // Relative to the program, so that neither the build's path nor the install prefix is
    // built into it: a build-tree program finds the build's catalogues, an installed one those
    // of its own prefix.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        for (const char* relative : {KAZOEMI_BUILD_LOCALEDIR_FROM_PROGRAM, KAZOEMI_LOCALEDIR_FROM_PROGRAM}) {
            const std::filesystem::path dir = (program.parent_path() / relative).lexically_normal();
            if (std::filesystem::is_directory(dir, error)) {
                return dir;
            }
        }
    }
    return KAZOEMI_LOCALEDIR;
}

// The parts of `text` that stand where `message` has %s, each at least one character and ending
// at the first place the rest of the message's words follow; none when the text is not worded so.
std::optional<std::vector<std::string>> partsOf(const std::string& text, std::string_view message)
{
    std::vector<std::string_view> words;
    for (std::size_t start = 0;;) {
        const std::size_t hole = message.find("%s", start);
        words.push_back(message.substr(start, hole == std::string_view::npos ? hole : hole - start));
        if (hole == std::string_view::npos) {
            break;
        }
        start = hole + 2;
    }
    if (text.compare(0, words.front().size(), words.front()) != 0) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    std::size_t at = words.front().size();
    for (std::size_t i = 1; i < words.size(); ++i) {
        const bool last = i + 1 == words.size();
        const std::string_view word = words[i];
        std::size_t found = std::string::npos;
        if (last) {
            if (text.size() >= at + 1 + word.size() && text.compare(text.size() - word.size(), word.size(), word) == 0) {
                found = text.size() - word.size();
            }
        } else {
            found = text.find(word, at + 1);
        }
        if (found == std::string::npos) {
            return std::nullopt;
        }
        parts.push_back(text.substr(at, found - at));
        at = found + word.size();
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    return parts;
}

}  // namespace

void SetUpMessages()
{
    std::setlocale(LC_ALL, "");
    // The outputs' numbers (the compare table's decimals) and anything else formatted by the C
    // library stay as they have always been, whatever the locale.
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    std::setlocale(LC_COLLATE, "C");
    // Standard error is UTF-8 (the names of files, the system's texts converted from CP932), and
    // so are the C library's own messages (strerror), which are converted to CP932 as the
    // system's texts are. A locale of another encoding would garble them.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    bindtextdomain("kazoemi", localeDir().c_str());
    bind_textdomain_codeset("kazoemi", "UTF-8");
    textdomain("kazoemi");
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

std::string UsageErrorText(const CLI::Error& error)
{
    // CLI11's texts, each as the English message that words it, its parts as %s: a text that
    // matches it is given in that message's translation, with the same parts. A text that
    // matches none (the program's own, already translated) is shown as it is. The first that
    // matches is taken: a range's text also reads as "%s: %s not in %s".
    static const std::array<const char*, 7> wordings{
        N_("The following argument was not expected: %s"),
        N_("The following arguments were not expected: %s"),
        N_("%s: Value %s not in range %s to %s"),
        N_("%s: %s required %s missing"),
        N_("%s: %s not in %s"),
        N_("Could not convert: %s = %s"),
        N_("%s is required"),
    };
    const std::string text = error.what();
    for (const char* wording : wordings) {
        const std::optional<std::vector<std::string>> parts = partsOf(text, wording);
        if (!parts) {
            continue;
        }
        std::vector<std::string> arguments = *parts;
        arguments.resize(4);
        // Every message has as many %s as it has parts; the rest are never read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
        return Format(gettext(wording), arguments[0].c_str(), arguments[1].c_str(), arguments[2].c_str(),
                      arguments[3].c_str());
#pragma GCC diagnostic pop
    }
    return text;
}

}  // namespace kazoemi
