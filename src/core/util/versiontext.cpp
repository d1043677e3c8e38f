// SPDX-License-Identifier: MIT
#include "util/versiontext.h"

namespace kazoemi {

std::string_view CopyrightLine()
{
    return "Copyright (C) 2027 The kazoemi developers";
}

std::string VersionText(std::string_view program)
{
    std::string text(program);
    // KAZOEMI_VERSION must expand to a string literal, since adjacent literals are joined at
    // compile time.
    text += " " KAZOEMI_VERSION "\n";
    text += CopyrightLine();
    text += "\nLicense MIT <https://opensource.org/licenses/MIT>.\n"
            "This is free software: you are free to use, copy, modify and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.";
    return text;
}

}  // namespace kazoemi
