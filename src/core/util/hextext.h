// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace kazoemi {

// A plain hexadecimal number that fits in 32 bits: one or more digits of either case and nothing
// else, leading zeros allowed, at most eight significant digits. Nothing for any other text.
std::optional<std::uint32_t> ParseHex32(std::string_view digits);

}  // namespace kazoemi
