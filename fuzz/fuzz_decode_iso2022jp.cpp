// SPDX-License-Identifier: MIT
// The ISO-2022-JP decoder takes any bytes a dropped file may hold, in pieces of any size; see
// decodefuzz.h for the input and the checks.
#include "decodefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kazoemi::fuzz::Check(kazoemi::InputEncoding::Iso2022Jp, data, size);
    return 0;
}
