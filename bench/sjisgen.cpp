// SPDX-License-Identifier: MIT
#include "sjisgen.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kazoemi::bench {
namespace {

// splitmix64: tiny, fast and fully specified, so the text does not depend on the standard
// library's distributions (which differ between implementations).
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        // The state moves on by an odd constant, so it passes through all 2^64 values before one
        // repeats, whatever the seed, zero included. The lines below scramble only the returned
        // copy, never the state itself.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi].
    unsigned range(unsigned lo, unsigned hi)
    {
        // The span is computed in 64 bits, so a range of 0 to 0xFFFFFFFF gives 2^32 instead of
        // wrapping to a modulus of zero. lo must not exceed hi. For range(2, 6) the draw is taken
        // modulo 5 and 2 is added.
        return lo + static_cast<unsigned>(next() % (std::uint64_t{hi} - lo + 1));
    }
    // True with probability percent / 100.
    bool chance(unsigned percent) { return next() % 100 < percent; }

private:
    std::uint64_t m_state;
};

template <typename T>
void shuffle(std::vector<T>& items, Rng& rng)
{
    // Fisher-Yates from the back: slot i - 1 swaps with one of the slots 0 to i - 1, itself
    // included, and is then final. A list of n items takes n - 1 draws from the caller's
    // generator, so changing a list's length also changes whatever is drawn after it.
    for (std::size_t i = items.size(); i > 1; --i) {
        std::swap(items[i - 1], items[static_cast<std::size_t>(rng.next() % i)]);
    }
}

// Picks item r with a weight of 1 / (r + offset)^exponent: a few items are very common, most are
// rare, as with the characters of real text.
template <typename T>
class Zipf {
public:
    // The list must not be empty, since the last table entry is written unconditionally, and the
    // offset must be above zero, or rank 0 would divide by zero. The body reads m_items because
    // the parameter has already been moved from.
    Zipf(std::vector<T> items, double exponent, double offset) : m_items(std::move(items))
    {
        std::vector<double> weights(m_items.size());
        double total = 0;
        for (std::size_t r = 0; r < m_items.size(); ++r) {
            weights[r] = 1.0 / std::pow(static_cast<double>(r) + offset, exponent);
            total += weights[r];
        }
        double sum = 0;
        m_cdf.resize(m_items.size());
        for (std::size_t r = 0; r < m_items.size(); ++r) {
            sum += weights[r];
            // Each entry holds the share of all ranks up to r, scaled to 32 bits. With three
            // items, exponent 1 and offset 2 the weights are 1/2, 1/3 and 1/4, so the entries
            // stand at about 46%, 77% and 100% of the scale.
            m_cdf[r] = static_cast<std::uint32_t>(std::min(4294967295.0, sum / total * 4294967295.0));
        }
        // Rounding could leave the last entry a little short of the maximum. Pinning it there
        // guarantees that the search in pick() finds an entry for every possible draw.
        m_cdf.back() = 0xFFFFFFFFu;
    }
    const T& pick(Rng& rng) const
    {
        // The upper half of the draw is a point on the same 32-bit scale as the table. The first
        // entry not below it marks the chosen item, so an item's chance is the gap between its
        // entry and the one before.
        const auto u = static_cast<std::uint32_t>(rng.next() >> 32);
        const auto it = std::lower_bound(m_cdf.begin(), m_cdf.end(), u);
        return m_items[static_cast<std::size_t>(it - m_cdf.begin())];
    }

private:
    std::vector<T> m_items;
    std::vector<std::uint32_t> m_cdf;
};

// Shift-JIS codes first..last whose trail byte is a valid one (0x40..0x7E, 0x80..0xFC).
std::vector<unsigned> codeRange(unsigned first, unsigned last)
{
    std::vector<unsigned> codes;
    // Both ends are inclusive, and only the trail byte is checked, so the caller must pass ranges
    // whose lead bytes are valid. Going up from 0x88FC, the next code kept is 0x8940.
    for (unsigned code = first; code <= last; ++code) {
        const unsigned trail = code & 0xFF;
        if (trail >= 0x40 && trail <= 0xFC && trail != 0x7F) {
            codes.push_back(code);
        }
    }
    return codes;
}

std::vector<unsigned> shuffled(std::vector<unsigned> codes, Rng& rng)
{
    shuffle(codes, rng);
    return codes;
}

void putCode(std::string& out, unsigned code)
{
    // The lead byte goes first. Only two-byte codes belong here: a single-byte one would come out
    // with a zero byte in front, which is why half-width katakana are appended directly.
    out.push_back(static_cast<char>(code >> 8));
    out.push_back(static_cast<char>(code & 0xFF));
}

// The character inventories, built once from a fixed seed: the order of the shuffles decides
// which kanji and kana are the common ones.
struct Inventory {
    // Members are initialised in the order they are declared, and they all draw from one
    // generator. Moving, adding or resizing one therefore changes the contents of those after it,
    // and with them the generated text.
    Zipf<unsigned> kanji;
    Zipf<unsigned> hiragana;
    Zipf<unsigned> katakana;
    Zipf<unsigned> halfKana;  // 0xA6..0xDD, single bytes
    Zipf<std::string> words;  // ASCII words

    static std::vector<unsigned> kanjiOrder(Rng& rng)
    {
        // Level 1 (the common kanji) ahead of level 2, each shuffled: level 2 falls in the tail.
        // Both end where JIS X 0208 does (0x9872, 0xEAA4), so every code is an assigned one.
        std::vector<unsigned> codes = shuffled(codeRange(0x889F, 0x9872), rng);
        std::vector<unsigned> level2 = shuffled(codeRange(0x989F, 0x9FFC), rng);
        std::vector<unsigned> high = codeRange(0xE040, 0xEAA4);
        // Level 2 comes in two ranges because the lead bytes 0xA0 to 0xDF between them do not
        // start a double-byte character. The joined list is shuffled as a whole. It starts at rank
        // 2965, where the weight is 1/2973 against 1/8 for the first kanji, some 370 times rarer.
        level2.insert(level2.end(), high.begin(), high.end());
        shuffle(level2, rng);
        codes.insert(codes.end(), level2.begin(), level2.end());
        return codes;
    }

    static std::vector<std::string> wordList(Rng& rng)
    {
        static const char* const kSyllables[] = {"th", "e", "an", "in", "er", "on", "re", "at", "st", "en",
                                                 "nd", "or", "al", "it", "ou", "ing", "ed", "is", "ar", "le",
                                                 "s", "t", "c", "m", "p", "b", "w", "ly", "ti", "ve"};
        std::vector<std::string> words = {"the", "of", "and", "to", "a", "in", "is", "that", "for", "it",
                                          "was", "on", "with", "as", "be", "by", "at", "this", "from", "or"};
        // The real words stay unshuffled at the front, so they get the highest weights. Made-up
        // words may repeat one another or a real one, which only adds to that word's share. Every
        // entry must be non-empty and start with a lower-case letter, because putAsciiLine()
        // capitalises by arithmetic on the first character.
        while (words.size() < 3000) {
            std::string word;
            const unsigned parts = rng.range(1, 4);
            for (unsigned i = 0; i < parts; ++i) {
                word += kSyllables[rng.range(0, std::size(kSyllables) - 1)];
            }
            words.push_back(word);
        }
        return words;
    }

    explicit Inventory(Rng rng)
        : kanji(kanjiOrder(rng), 1.0, 8.0),
          hiragana(shuffled(codeRange(0x829F, 0x82F1), rng), 1.0, 2.0),
          katakana(shuffled(codeRange(0x8340, 0x8396), rng), 1.0, 3.0),
          halfKana(
              [&] {
                  std::vector<unsigned> kana;
                  for (unsigned b = 0xA6; b <= 0xDD; ++b) {
                      kana.push_back(b);
                  }
                  return shuffled(kana, rng);
              }(),
              0.8, 3.0),
          words(wordList(rng), 1.0, 1.5)
    {
    }
};

const Inventory& inventory()
{
    // Built on the first call and read-only afterwards. It has a generator of its own, so the
    // caller's draws are the same whether or not this call is the first.
    static const Inventory inv(Rng(0x6B617A6F656D69ULL));
    return inv;
}

// Full-width punctuation: 、 。 「 」 ・ ー ？ ！
constexpr unsigned kComma = 0x8141;
constexpr unsigned kStop = 0x8142;
constexpr unsigned kOpenQuote = 0x8175;
constexpr unsigned kCloseQuote = 0x8176;
constexpr unsigned kMiddleDot = 0x8145;
constexpr unsigned kLongVowel = 0x815B;
constexpr unsigned kIdeographicSpace = 0x8140;

void putHalfWidthWord(std::string& out, Rng& rng)
{
    const Inventory& inv = inventory();
    const unsigned length = rng.range(2, 6);
    for (unsigned i = 0; i < length; ++i) {
        const unsigned kana = inv.halfKana.pick(rng);
        out.push_back(static_cast<char>(kana));
        // Some kana that take a mark get one: ｶﾞ, ﾊﾟ and the like.
        const bool voices = kana == 0xB3 || (kana >= 0xB6 && kana <= 0xC4);
        const bool semi = kana >= 0xCA && kana <= 0xCE;
        // The mark comes on top of the drawn length, so a word takes 2 to 12 bytes. Of the kana in
        // the semi range 35% get a mark, 0xDF in 14% of cases and 0xDE in 21%.
        if ((voices || semi) && rng.chance(35)) {
            out.push_back(static_cast<char>(semi && rng.chance(40) ? 0xDF : 0xDE));
        }
    }
}

// How often each kind of token appears in a sentence, in percent; the rest are half-width
// katakana words.
struct SentenceMix {
    // The five percentages must add up to 100 at most. Prose uses 91 and markup 96, which leaves
    // 9% and 4% for half-width words.
    unsigned kanji;
    unsigned hiragana;
    unsigned katakana;
    unsigned punctuation;
    unsigned ascii;  // digits or a short Latin word
    unsigned minTokens;
    unsigned maxTokens;
};
constexpr SentenceMix kProseMix{33, 38, 7, 3, 10, 4, 18};
constexpr SentenceMix kMarkupMix{38, 44, 8, 3, 3, 2, 7};

void putAsciiToken(std::string& out, Rng& rng)
{
    static const char* const kTerms[] = {"PC", "OK", "CD", "Web", "SNS", "DVD", "TV", "NHK", "JR", "AI"};
    if (rng.chance(50)) {
        for (unsigned i = rng.range(1, 4); i > 0; --i) {
            out.push_back(static_cast<char>('0' + rng.range(0, 9)));
        }
    } else {
        out += kTerms[rng.range(0, std::size(kTerms) - 1)];
    }
}

// One sentence of Japanese: runs of kanji, hiragana and katakana, commas, now and then a quote, a
// half-width katakana word or a bit of ASCII.
void putSentence(std::string& out, Rng& rng, const SentenceMix& mix)
{
    const Inventory& inv = inventory();
    const unsigned tokens = rng.range(mix.minTokens, mix.maxTokens);
    const bool quoted = rng.chance(8);
    if (quoted) {
        putCode(out, kOpenQuote);
    }
    for (unsigned t = 0; t < tokens; ++t) {
        // One draw walks through the shares: each failed test takes its share off before the next,
        // so the unsigned value cannot wrap. In prose 75 becomes 42, then 4, which is below 7 and
        // gives katakana; 95 ends at 14, not below 10, and gives a half-width word.
        unsigned kind = rng.range(0, 99);
        if (kind < mix.kanji) {
            for (unsigned i = rng.range(1, 3); i > 0; --i) {
                putCode(out, inv.kanji.pick(rng));
            }
        } else if ((kind -= mix.kanji) < mix.hiragana) {
            for (unsigned i = rng.range(1, 4); i > 0; --i) {
                putCode(out, inv.hiragana.pick(rng));
            }
        } else if ((kind -= mix.hiragana) < mix.katakana) {
            for (unsigned i = rng.range(2, 5); i > 0; --i) {
                putCode(out, inv.katakana.pick(rng));
            }
            if (rng.chance(30)) {
                putCode(out, kLongVowel);
            }
        } else if ((kind -= mix.katakana) < mix.punctuation) {
            putCode(out, rng.chance(60) ? kComma : kMiddleDot);
        } else if ((kind -= mix.punctuation) < mix.ascii) {
            putAsciiToken(out, rng);
        } else {
            putHalfWidthWord(out, rng);
        }
    }
    if (quoted) {
        putCode(out, kCloseQuote);
    }
    // Nine sentences in ten end in a full stop; the rest split evenly between ？ and ！.
    putCode(out, rng.chance(90) ? kStop : (rng.chance(50) ? 0x8148 : 0x8149));
}

void putProseLine(std::string& out, Rng& rng)
{
    putCode(out, kIdeographicSpace);
    for (unsigned s = rng.range(1, 5); s > 0; --s) {
        putSentence(out, rng, kProseMix);
    }
    out += "\r\n";
}

void putMarkupLine(std::string& out, Rng& rng)
{
    const Inventory& inv = inventory();
    static const char* const kIndent[] = {"", "  ", "    ", "      "};
    out += kIndent[rng.range(0, 3)];
    const unsigned kind = rng.range(0, 99);
    if (kind < 20) {
        out += "<div class=\"section\" id=\"s";
        out += std::to_string(rng.range(1, 400));
        out += "\">\n";
        return;
    }
    // Opening and closing tags are drawn independently, with no count of open sections. The shares
    // are 20% opening, 16% closing, 6% headings and 58% paragraphs.
    if (kind < 36) {
        out += "</div>\n";
        return;
    }
    if (kind < 42) {
        out += "<h2 class=\"title\">";
        for (unsigned i = rng.range(2, 8); i > 0; --i) {
            putCode(out, inv.kanji.pick(rng));
        }
        out += "</h2>\n";
        return;
    }
    out += "<p class=\"body\" id=\"p";
    out += std::to_string(rng.range(1, 99999));
    out += "\">";
    for (unsigned part = rng.range(1, 3); part > 0; --part) {
        const unsigned what = rng.range(0, 99);
        if (what < 25) {
            out += "<ruby>";
            putCode(out, inv.kanji.pick(rng));
            putCode(out, inv.kanji.pick(rng));
            out += "<rt>";
            for (unsigned i = rng.range(2, 4); i > 0; --i) {
                putCode(out, inv.hiragana.pick(rng));
            }
            out += "</rt></ruby>";
        } else if (what < 50) {
            out += "<a href=\"/wiki/page_";
            out += std::to_string(rng.range(1, 9999));
            out += ".html\">";
            for (unsigned i = rng.range(2, 5); i > 0; --i) {
                putCode(out, inv.katakana.pick(rng));
            }
            out += "</a>";
        } else if (what < 65) {
            out += "<br />";
        }
        // Every part ends in a sentence, including the 35% that get no ruby, link or break before
        // it.
        putSentence(out, rng, kMarkupMix);
    }
    out += "</p>\n";
}

void putAsciiLine(std::string& out, Rng& rng)
{
    const Inventory& inv = inventory();
    std::size_t column = 0;
    const std::size_t width = rng.range(40, 78);
    bool sentenceStart = true;
    while (column < width) {
        std::string word = inv.words.pick(rng);
        if (sentenceStart) {
            // The word is a copy, so the shared inventory keeps its lower-case form.
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
            sentenceStart = false;
        }
        if (rng.chance(2)) {
            word = std::to_string(rng.range(1, 2030));
        }
        if (rng.chance(8)) {
            word += ',';
        } else if (rng.chance(7)) {
            word += rng.chance(85) ? '.' : '?';
            sentenceStart = true;
        }
        out += word;
        out += ' ';
        column += word.size() + 1;
    }
    // The width is at least 40, so the loop has run at least once and the last byte is the space
    // after the final word. That word may carry the line past the drawn width.
    out.back() = '\n';
}

}  // namespace

std::string_view KindName(TextKind kind)
{
    switch (kind) {
    case TextKind::Prose:
        return "prose";
    case TextKind::Markup:
        return "markup";
    case TextKind::Ascii:
        return "ascii";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

std::string GenerateText(TextKind kind, std::size_t size, std::uint64_t seed)
{
    // The kind is part of the starting state, so the same seed gives each kind a different one.
    Rng rng(seed * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(kind) + 1);
    std::string out;
    out.reserve(size + 4096);
    std::string line;
    while (out.size() < size) {
        line.clear();
        // Each case must add at least one byte, or the loop would never end; a new kind needs a
        // case here.
        switch (kind) {
        case TextKind::Prose:
            putProseLine(line, rng);
            break;
        case TextKind::Markup:
            putMarkupLine(line, rng);
            break;
        case TextKind::Ascii:
            putAsciiLine(line, rng);
            break;
        }
        // A line that fits exactly is kept. With 950 of 1000 bytes filled, an 80-byte line is
        // dropped and 50 line feeds take its place.
        if (out.size() + line.size() > size) {
            // Never cut a character in two: the tail is padded with line feeds.
            out.append(size - out.size(), '\n');
            break;
        }
        out += line;
    }
    return out;
}

double DoubleByteShare(std::string_view text)
{
    std::size_t doubleBytes = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Half-width katakana, 0xA1 to 0xDF, fall between the two lead ranges and count as single
        // bytes.
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        if (lead && i + 1 < text.size()) {
            const auto t = static_cast<unsigned char>(text[i + 1]);
            if (t >= 0x40 && t <= 0xFC) {
                doubleBytes += 2;
            }
            // The trail byte is skipped with its lead, since its value may itself look like a lead
            // byte or an ASCII character.
            i += 2;
        } else {
            ++i;
        }
    }
    return text.empty() ? 0.0 : static_cast<double>(doubleBytes) / static_cast<double>(text.size());
}

}  // namespace kazoemi::bench
