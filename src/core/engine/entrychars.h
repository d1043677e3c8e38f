// SPDX-License-Identifier: MIT
#pragma once
// What a catalogue entry is as a character, apart from how the table labels it: the tab, the space
// and the ideographic space carry the labels "TAB", "SPC" and "WSP" so that a grid cell shows
// something, but every output that hands the character on (Unicode, JSON, a saved survey, Python)
// wants the character itself.
#include <string>

#include "engine/charcatalogue.h"

namespace kazoemi {

// The code points the entry stands for: one for most entries, two for a voiced pair (the kana and
// its mark), the character CP932 cannot hold for an outside entry, none for a code CP932 leaves
// unassigned.
std::u32string EntryCodePoints(const CharEntry& entry);

// The same as UTF-8 text (empty for an unassigned code).
std::string EntryUtf8(const CharEntry& entry);

}  // namespace kazoemi
