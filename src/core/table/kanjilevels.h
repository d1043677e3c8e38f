// SPDX-License-Identifier: MIT
#pragma once
// What KANJIDIC (the EDRDG's kanji dictionary, Debian's package kanjidic) says of a kanji that
// teachers and list makers ask about: its school grade or other official list, and its rank in
// newspaper frequency.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/charcatalogue.h"

namespace kazoemi {

// The largest dictionary read: Debian's is about 1.2 MB, the fullest KANJIDIC2 text a few times
// that.
inline constexpr long long kKanjidicMaxBytes = 64LL << 20;

// Where Debian puts the dictionary.
inline constexpr const char* kDefaultKanjidicPath = "/usr/share/edict/kanjidic";

enum class KanjiLevel : std::uint8_t {
    None = 0,     // another kanji, or no kanji
    Kyouiku1 = 1,  // 教育漢字, taught in grade 1 (up to 6)
    Kyouiku6 = 6,
    Jouyou = 7,   // 常用漢字 beyond the grades
    Jinmei = 8,   // 人名用漢字
};

// The kanji classes a table can be filtered by: the school grades together (教育), the rest of
// the 常用 list, 人名用, and every other kanji (表外).
enum class KanjiClass : std::uint8_t { Kyouiku, Jouyou, Jinmei, Hyougai };

struct KanjiInfo {
    KanjiLevel level = KanjiLevel::None;
    std::uint16_t newsRank = 0;  // 1..2500, 0 when KANJIDIC gives none

    bool operator==(const KanjiInfo&) const = default;
};

class KanjiLevels {
public:
    // The dictionary at `path`; none when it cannot be read (it is optional), when it is no
    // regular file (a FIFO, a device: never waited on or read without end) or when it is larger
    // than kKanjidicMaxBytes.
    static std::optional<KanjiLevels> Load(const std::string& path);
    // The dictionary's text. Only ASCII fields are read (U for the code point, G for the grade or
    // list, F for the rank), so the EUC-JP of the other fields needs no decoding; comment lines
    // ("#") and lines without a code point are skipped.
    static KanjiLevels Parse(std::string_view text);

    KanjiInfo Of(char32_t codePoint) const;
    // The entry's kanji: a double-byte character of CP932 or one CP932 cannot hold.
    KanjiInfo Of(const CharEntry& entry) const;
    // Which of the four kanji classes of the display filter the entry is in; none for an entry
    // that is no kanji (a CJK ideograph).
    std::optional<KanjiClass> ClassOf(const CharEntry& entry) const;
    std::size_t size() const { return m_info.size(); }

private:
    std::unordered_map<char32_t, KanjiInfo> m_info;
};

// The one code point an entry stands for: a CP932 character's, or that of a character CP932
// cannot hold; none for a voiced pair or a code CP932 leaves unassigned.
std::optional<char32_t> EntryCodePoint(const CharEntry& entry);

// True for a CJK ideograph (the unified ideographs and their extensions, the compatibility
// ideographs, 々 and 〆 aside).
bool IsKanji(char32_t codePoint);

// The 区分 text (CP932): "教育1" to "教育6", "常用", "人名用"; empty for None.
std::string KanjiLevelText(KanjiLevel level);

// What is lost without the dictionary at `path` (CP932): "KANJIDIC (/usr/share/edict/kanjidic)
// が読めないため、区分と新聞順位は空欄になり、漢字の区分では絞り込めません".
std::string NoKanjidicText(const std::string& path);

}  // namespace kazoemi
