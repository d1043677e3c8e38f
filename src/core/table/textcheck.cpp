// SPDX-License-Identifier: MIT
#include "table/textcheck.h"

#include <uninorm.h>
#include <unistr.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <utility>

#include "engine/sjisbytes.h"
#include "engine/unicodecp932.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

struct RuleText {
    CheckRule rule;
    std::string_view name;
    const char* label;  // UTF-8
};

constexpr std::array<RuleText, kCheckRuleCount> kRules{{
    {CheckRule::Nec, "nec", "NEC特殊文字"},
    {CheckRule::Ibm, "ibm", "IBM拡張文字"},
    {CheckRule::Gaiji, "gaiji", "外字"},
    {CheckRule::HalfKana, "halfkana", "半角カナ"},
    {CheckRule::Radicals, "radicals", "部首"},
    {CheckRule::Compat, "compat", "互換漢字"},
    {CheckRule::Invalid, "invalid", "不正な文字コード"},
    {CheckRule::OutsideJis, "outside-jis", "JIS X 0208外"},
}};

// Characters NFKC leaves as they are although a plain form exists. The CJK radicals supplement
// holds the shapes a radical takes inside a kanji; text extracted from PDF files and some fonts
// puts them where the ideograph of the same shape belongs, so the ideograph is what to write (the
// Kangxi radicals need no entry: NFKC maps them). The NEC row 13 quotation marks 〝 〟 become the
// double quotation marks of JIS X 0208. Any other character NFKC keeps has no suggestion.
constexpr std::array<std::pair<char32_t, char32_t>, 30> kPlainForms{{
    {0x2E80, 0x4E36},  // ⺀ → 丶
    {0x2E84, 0x4E59},  // ⺄ → 乙
    {0x2E85, 0x4EBB},  // ⺅ → 亻
    {0x2E86, 0x5182},  // ⺆ → 冂
    {0x2E89, 0x5202},  // ⺉ → 刂
    {0x2E8A, 0x535C},  // ⺊ → 卜
    {0x2E8C, 0x5C0F},  // ⺌ → 小
    {0x2E8D, 0x5C0F},  // ⺍ → 小
    {0x2E8F, 0x5C23},  // ⺏ → 尣
    {0x2E96, 0x5FC4},  // ⺖ → 忄
    {0x2E97, 0x5FC3},  // ⺗ → 心
    {0x2E98, 0x624C},  // ⺘ → 扌
    {0x2E99, 0x6535},  // ⺙ → 攵
    {0x2EA1, 0x6C35},  // ⺡ → 氵
    {0x2EA3, 0x706C},  // ⺣ → 灬
    {0x2EA8, 0x72AD},  // ⺨ → 犭
    {0x2EAA, 0x7592},  // ⺪ → 疒
    {0x2EAE, 0x7AF9},  // ⺮ → 竹
    {0x2EB2, 0x7F52},  // ⺲ → 罒
    {0x2EBC, 0x6708},  // ⺼ → 月
    {0x2EC4, 0x897F},  // ⻄ → 西
    {0x2ECC, 0x8FB6},  // ⻌ → 辶
    {0x2ECD, 0x8FB6},  // ⻍ → 辶
    {0x2ECF, 0x961D},  // ⻏ → 阝
    {0x2ED6, 0x961D},  // ⻖ → 阝
    {0x2EDD, 0x98DF},  // ⻝ → 食
    {0x2EE9, 0x9EC4},  // ⻩ → 黄
    {0x2EEB, 0x6589},  // ⻫ → 斉
    {0x301D, 0x201C},  // 〝 → “
    {0x301F, 0x201D},  // 〟 → ”
}};

bool InRange(char32_t c, char32_t lo, char32_t hi)
{
    return c >= lo && c <= hi;
}

bool IsRadical(char32_t c)
{
    return InRange(c, 0x2E80, 0x2EFF) || InRange(c, 0x2F00, 0x2FDF);
}
bool IsCompat(char32_t c)
{
    return InRange(c, 0xF900, 0xFAFF) || InRange(c, 0x2F800, 0x2FA1F);
}
bool IsPrivateUse(char32_t c)
{
    return InRange(c, 0xE000, 0xF8FF) || c >= 0xF0000;
}

// The code point of UTF-8 text that is exactly one character, or none.
std::optional<char32_t> OneCodePoint(std::string_view utf8)
{
    ucs4_t c = 0;
    const auto* p = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const int length = u8_mbtouc(&c, p, utf8.size());
    if (utf8.empty() || length <= 0 || static_cast<std::size_t>(length) != utf8.size() || c == 0xFFFD) {
        return std::nullopt;
    }
    return static_cast<char32_t>(c);
}

// The one code point of a double-byte CP932 code, or none.
std::optional<char32_t> CodePointOfCode(unsigned code)
{
    const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    const std::optional<std::string> utf8 = SjisToUtf8Exact(std::string_view(bytes, 2));
    if (!utf8) {
        return std::nullopt;
    }
    const std::optional<char32_t> c = OneCodePoint(*utf8);
    return c;
}

// Whether a double-byte CP932 code is a character of JIS X 0208: rows 1 to 84 less NEC's row 13,
// where CP932 assigns a character.
bool InJis0208(unsigned code)
{
    const unsigned lead = code >> 8;
    if (lead > 0xEA || (lead >= 0x85 && lead <= 0x87)) {
        return false;
    }
    return Cp932Tables::Get().assigned[code];
}

// The rules a CP932 code falls under, as bits by rule number.
unsigned RulesOfCode(unsigned code)
{
    unsigned bits = 0;
    const auto set = [&bits](CheckRule r) { bits |= 1u << static_cast<unsigned>(r); };
    if ((code >= 0xA1 && code <= 0xDF) || (code >= 224 && code <= 249)) {
        set(CheckRule::HalfKana);
        return bits;
    }
    if (code <= 0xFF || !detail::isLeadByte(code >> 8) || !detail::isTrailByte(code & 0xFF)) {
        return bits;
    }
    if (code >= 0x8740 && code <= 0x879C) {
        set(CheckRule::Nec);
    }
    if ((code >= 0xED40 && code <= 0xEEFC) || (code >= 0xFA40 && code <= 0xFC4B)) {
        set(CheckRule::Ibm);
    }
    if (code >= 0xF040 && code <= 0xF9FC) {
        set(CheckRule::Gaiji);
    }
    if (const std::optional<char32_t> c = CodePointOfCode(code)) {
        if (IsCompat(*c)) {
            set(CheckRule::Compat);
        }
        if (IsRadical(*c)) {
            set(CheckRule::Radicals);
        }
    }
    if (!InJis0208(code)) {
        set(CheckRule::OutsideJis);
    }
    return bits;
}

unsigned RulesOfOutside(char32_t c)
{
    unsigned bits = 1u << static_cast<unsigned>(CheckRule::OutsideJis);
    if (IsRadical(c)) {
        bits |= 1u << static_cast<unsigned>(CheckRule::Radicals);
    }
    if (IsCompat(c)) {
        bits |= 1u << static_cast<unsigned>(CheckRule::Compat);
    }
    if (IsPrivateUse(c)) {
        bits |= 1u << static_cast<unsigned>(CheckRule::Gaiji);
    }
    return bits;
}

// The first rule of `chosen` (bits) among `bits`, as a tag; 0 for none.
std::uint8_t FirstRule(unsigned bits, unsigned chosen)
{
    const unsigned both = bits & chosen;
    for (const RuleText& r : kRules) {
        if ((both & (1u << static_cast<unsigned>(r.rule))) != 0) {
            return static_cast<std::uint8_t>(r.rule);
        }
    }
    return 0;
}

}  // namespace

std::string_view CheckRuleName(CheckRule rule)
{
    return kRules[static_cast<std::size_t>(rule) - 1].name;
}

std::string CheckRuleLabel(CheckRule rule)
{
    return Utf8ToSjis(kRules[static_cast<std::size_t>(rule) - 1].label);
}

std::optional<std::vector<CheckRule>> CheckRulesNamed(std::string_view names)
{
    std::vector<CheckRule> rules;
    std::size_t start = 0;
    while (start <= names.size()) {
        const std::size_t comma = std::min(names.find(',', start), names.size());
        const std::string_view name = names.substr(start, comma - start);
        start = comma + 1;
        if (name == "all") {
            for (const RuleText& r : kRules) {
                rules.push_back(r.rule);
            }
            continue;
        }
        const auto found = std::find_if(kRules.begin(), kRules.end(),
                                        [&](const RuleText& r) { return r.name == name; });
        if (found == kRules.end()) {
            return std::nullopt;
        }
        rules.push_back(found->rule);
    }
    return rules;
}

CharMatcher CheckMatcher(const std::vector<CheckRule>& rules)
{
    unsigned chosen = 0;
    for (const CheckRule r : rules) {
        chosen |= 1u << static_cast<unsigned>(r);
    }
    CharMatcher m;
    for (unsigned code = 0; code < 0x10000; ++code) {
        if (const std::uint8_t tag = FirstRule(RulesOfCode(code), chosen); tag != 0) {
            m.SetCode(code, tag);
        }
    }
    m.SetOutsideRule([chosen](char32_t c) { return FirstRule(RulesOfOutside(c), chosen); });
    if ((chosen & (1u << static_cast<unsigned>(CheckRule::Invalid))) != 0) {
        m.SetInvalid(static_cast<std::uint8_t>(CheckRule::Invalid));
    }
    return m;
}

std::string SuggestionFor(std::string_view utf8)
{
    if (utf8.empty()) {
        return {};
    }
    std::size_t length = 0;
    const std::unique_ptr<std::uint8_t, decltype(&std::free)> nfkc(
        u8_normalize(UNINORM_NFKC, reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size(), nullptr,
                     &length),
        &std::free);
    if (nfkc) {
        const std::string normalised(reinterpret_cast<const char*>(nfkc.get()), length);
        if (normalised != utf8) {
            return normalised;
        }
    }
    // One character NFKC keeps: a plain form from the list, if any.
    if (const std::optional<char32_t> c = OneCodePoint(utf8)) {
        for (const auto& [from, to] : kPlainForms) {
            if (*c == from) {
                return CodePointUtf8(to);
            }
        }
    }
    return {};
}

std::string CheckSuggestion(const WalkedChar& c)
{
    if (c.kind == WalkedChar::Invalid) {
        return {};
    }
    const std::string text = WalkedCharUtf8(c);
    if (text == "\xEF\xBF\xBD") {
        return {};  // a code CP932 leaves unassigned
    }
    return SuggestionFor(text);
}

}  // namespace kazoemi
