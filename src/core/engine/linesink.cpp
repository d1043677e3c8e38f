// SPDX-License-Identifier: MIT
#include "engine/linesink.h"

#include "util/sjistext.h"

namespace kazoemi {
namespace {

// Puts one CP932 prefix before error lines, converting it on first use and reusing it from then
// on.
const std::string& errorPrefix()
{
    static const std::string text = Utf8ToSjis("エラー  ==> ");
    return text;
}

}  // namespace

void LogFileError(const LineSink& log, const std::string& message)
{
    log(errorPrefix() + message);
}

}  // namespace kazoemi
