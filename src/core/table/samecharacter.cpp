// SPDX-License-Identifier: MIT
#include "table/samecharacter.h"

#include <map>

#include "engine/charcatalogue.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

// True when `utf8` is exactly one code point.
bool IsOneCharacter(const std::string& utf8)
{
    if (utf8.empty()) {
        return false;
    }
    std::size_t points = 0;
    for (const char c : utf8) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts code
        // points: E3 81 82 has one lead byte and counts as one.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++points;
        }
    }
    return points == 1;
}

// Label -> the other labels of its character, for the characters held at two or three codes.
std::map<std::string, std::vector<std::string>, std::less<>> BuildGroups()
{
    // Works in two passes: first every double-byte code is filed under the character it decodes
    // to, then each shared character is turned round into one entry per label.
    std::map<std::string, std::vector<std::string>> byCharacter;  // UTF-8 -> labels, code order
    for (const GroupRange& range : kGroups) {
        if (range.group != CharGroup::DbcsLow && range.group != CharGroup::DbcsHigh) {
            continue;  // the single bytes are each their own character
        }
        for (std::uint32_t code = range.first; code < range.first + range.size; ++code) {
            // CP932 stores the high byte first, so 0x81E0 becomes the bytes 81 E0.
            const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
            const std::string label(bytes, 2);
            const std::optional<std::string> utf8 = SjisToUtf8Exact(label);
            // Codes that do not decode, or that decode to several code points, join no group.
            if (utf8 && IsOneCharacter(*utf8)) {
                byCharacter[*utf8].push_back(label);
            }
        }
    }
    std::map<std::string, std::vector<std::string>, std::less<>> groups;
    for (const auto& [character, labels] : byCharacter) {
        if (labels.size() < 2) {
            continue;
        }
        // For the labels 81E6, 879A and FA5B, the entry of 879A becomes 81E6, FA5B: the group
        // without itself.
        for (const std::string& label : labels) {
            std::vector<std::string>& others = groups[label];
            for (const std::string& other : labels) {
                if (other != label) {
                    others.push_back(other);
                }
            }
        }
    }
    return groups;
}

}  // namespace

const std::vector<std::string>& SameCharacterLabels(std::string_view label)
{
    // The first call pays for the full scan; later ones only look up. The map never changes
    // afterwards, so returned references stay valid. Its transparent std::less<> lets a
    // string_view be searched for without building a string.
    static const std::map<std::string, std::vector<std::string>, std::less<>> groups = BuildGroups();
    static const std::vector<std::string> none;
    if (label.size() != 2) {
        return none;
    }
    const auto found = groups.find(label);
    return found == groups.end() ? none : found->second;
}

}  // namespace kazoemi
