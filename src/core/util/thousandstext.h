// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <string>

namespace kazoemi {

// Decimal text of `value` with a comma between groups of three digits: 1234567 -> "1,234,567",
// -1000 -> "-1,000", 0 -> "0". 64-bit so that the totals of a large corpus never wrap.
std::string ThousandsText(std::int64_t value);

}  // namespace kazoemi
