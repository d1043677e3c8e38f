// SPDX-License-Identifier: MIT
// The check: each rule on a small text with the rule it reports and the replacement NFKC (or the
// short list of plain forms) suggests, the order in which rules take a character, and the names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/textcheck.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

struct Finding {
    std::int64_t column;
    std::string text;
    std::string rule;
    std::string suggestion;

    bool operator==(const Finding&) const = default;
};

void PrintTo(const Finding& f, std::ostream* os)
{
    *os << f.column << " " << f.text << " " << f.rule << " -> " << f.suggestion;
}

std::vector<Finding> check(const std::string& bytes, InputEncoding encoding, const char* rules)
{
    const std::optional<std::vector<CheckRule>> chosen = CheckRulesNamed(rules);
    if (!chosen) {
        throw std::invalid_argument(rules);
    }
    std::vector<Finding> out;
    for (const Occurrence& o : FindInBytes(bytes, CheckMatcher(*chosen), encoding, 0)) {
        out.push_back({o.column, o.text, std::string(CheckRuleName(static_cast<CheckRule>(o.tag))),
                       CheckSuggestion(o.ch)});
    }
    return out;
}

TEST(CheckRules, EachRuleWithItsSuggestion)
{
    struct Case {
        const char* name;
        std::string bytes;
        InputEncoding encoding;
        const char* rules;
        std::vector<Finding> found;
    };
    const std::vector<Case> cases = {
        {"NecRow13", "a\x87\x40\x87\x54\x87\x8A\x87\x80", InputEncoding::Sjis, "nec",
         {{2, "①", "nec", "1"}, {3, "Ⅰ", "nec", "I"}, {4, "㈱", "nec", "(株)"}, {5, "〝", "nec", "“"}}},
        {"IbmBothPlacesAndAKanjiWithNoOtherForm", "\xFA\x40\xED\x40\xFA\x5C", InputEncoding::Sjis, "ibm",
         {{1, "ⅰ", "ibm", "i"}, {2, "纊", "ibm", ""}, {3, "纊", "ibm", ""}}},
        {"GaijiHasNoSuggestion", "\xF0\x40" "a", InputEncoding::Sjis, "gaiji", {{1, "\xEE\x80\x80", "gaiji", ""}}},
        {"HalfKanaAndAVoicedPair", "\xB6\xDE\xB1", InputEncoding::Sjis, "halfkana",
         {{1, "ｶﾞ", "halfkana", "ガ"}, {2, "ｱ", "halfkana", "ア"}}},
        {"KangxiRadicalAndRadicalsSupplement", "⼈⺌人", InputEncoding::Utf8, "radicals",
         {{1, "⼈", "radicals", "人"}, {2, "⺌", "radicals", "小"}}},
        {"CompatIdeograph", "\uF900\u8C48", InputEncoding::Utf8, "compat", {{1, "\uF900", "compat", "\u8C48"}}},
        {"Invalid", "a\x81\x20", InputEncoding::Sjis, "invalid", {{2, "\xEF\xBF\xBD", "invalid", ""}}},
        // A CP932 extension and a character CP932 cannot hold are both outside JIS X 0208; the
        // JIS X 0208 form of the same character is not.
        {"OutsideJisOnACp932Extension", "\x87\x90\x81\xE0\xFA\x5C\x88\x9F", InputEncoding::Sjis, "outside-jis",
         {{1, "≒", "outside-jis", ""}, {3, "纊", "outside-jis", ""}}},
        {"OutsideJisOnACharacterCp932CannotHold", "a𠮷", InputEncoding::Utf8, "outside-jis",
         {{2, "𠮷", "outside-jis", ""}}},
        // A character falls under the first rule chosen: ① is NEC's, not merely outside JIS X 0208.
        {"FirstRuleTakesIt", "\x87\x40\xB1\xFA\x5C", InputEncoding::Sjis, "outside-jis,nec",
         {{1, "①", "nec", "1"}, {3, "纊", "outside-jis", ""}}},
        {"NothingInPlainText", Utf8ToSjis("日本語のテキスト、ＡＢＣ。"), InputEncoding::Sjis, "all", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check(c.bytes, c.encoding, c.rules), c.found) << c.name;
    }
}

TEST(CheckRules, NamesAndLabels)
{
    EXPECT_EQ(CheckRulesNamed("all")->size(), kCheckRuleCount);
    EXPECT_EQ(*CheckRulesNamed("nec,outside-jis"), (std::vector<CheckRule>{CheckRule::Nec, CheckRule::OutsideJis}));
    EXPECT_FALSE(CheckRulesNamed("nec,nosuch"));
    EXPECT_FALSE(CheckRulesNamed(""));
    EXPECT_EQ(SjisToUtf8(CheckRuleLabel(CheckRule::Nec)), "NEC特殊文字");
    for (std::size_t r = 1; r <= kCheckRuleCount; ++r) {
        EXPECT_EQ(*CheckRulesNamed(CheckRuleName(static_cast<CheckRule>(r))),
                  std::vector<CheckRule>{static_cast<CheckRule>(r)});
    }
}

}  // namespace
}  // namespace kazoemi
