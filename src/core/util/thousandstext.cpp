// SPDX-License-Identifier: MIT
#include "util/thousandstext.h"

namespace kazoemi {

std::string ThousandsText(std::int64_t value)
{
    // Work on the magnitude as unsigned, so the most negative value has a magnitude too.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                        : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    if (value < 0) {
        out += '-';
    }
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

}  // namespace kazoemi
