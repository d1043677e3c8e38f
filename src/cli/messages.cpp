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
#include <regex>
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
    // CLI11's texts, each as a pattern and the message that words it again; a message that
    // matches none (the program's own, already translated) is shown as it is.
    struct Wording {
        const char* pattern;
        const char* message;
    };
    static const std::array<Wording, 7> wordings{{
        {"The following argument was not expected: (.*)", N_("The following argument was not expected: %s")},
        {"The following arguments were not expected: (.*)", N_("The following arguments were not expected: %s")},
        {"(\\S+): Value (.*) not in range (\\S+) to (\\S+)", N_("%s: Value %s not in range %s to %s")},
        {"(\\S+): (\\d+) required (\\S+) missing", N_("%s: %s required %s missing")},
        {"(\\S+): (.*) not in (\\{.*\\})", N_("%s: %s not in %s")},
        {"Could not convert: (\\S+) = (.*)", N_("Could not convert: %s = %s")},
        {"(.*) is required", N_("%s is required")},
    }};
    const std::string text = error.what();
    for (const Wording& wording : wordings) {
        std::smatch match;
        if (!std::regex_match(text, match, std::regex(wording.pattern))) {
            continue;
        }
        std::vector<std::string> parts;
        for (std::size_t i = 1; i < match.size(); ++i) {
            parts.push_back(match[i].str());
        }
        parts.resize(4);
        // Every message has as many %s as its pattern has groups; the rest are never read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
        return Format(gettext(wording.message), parts[0].c_str(), parts[1].c_str(), parts[2].c_str(),
                      parts[3].c_str());
#pragma GCC diagnostic pop
    }
    return text;
}

}  // namespace kazoemi
