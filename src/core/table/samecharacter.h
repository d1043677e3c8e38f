// SPDX-License-Identifier: MIT
#pragma once
// Characters CP932 holds at more than one code. Microsoft's code page took in both NEC's and IBM's
// extensions, so "≒" is 0x81E0 and also 0x8790, "∵" is 0x81E6, 0x879A and 0xFA5B, "纊" is 0xED40
// and 0xFA5C, "Ⅰ" is 0x8754 and 0xFA4A. A text converted from Unicode always gets one of them; a
// file may hold any.
#include <string>
#include <string_view>
#include <vector>

namespace kazoemi {

// The other double-byte labels (CP932 bytes) that decode to the same character as `label`, in
// code order; empty when `label` is not one double-byte character held twice. The groups are
// worked out once, from the system's CP932 decoder over every double-byte code of the catalogue.
const std::vector<std::string>& SameCharacterLabels(std::string_view label);

}  // namespace kazoemi
