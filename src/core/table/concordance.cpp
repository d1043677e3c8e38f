// SPDX-License-Identifier: MIT
#include "table/concordance.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "engine/sjisbytes.h"
#include "engine/unicodecp932.h"
#include "table/displaylist.h"
#include "table/samecharacter.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// UTF-8 to code points; nothing for text that is not UTF-8.
std::optional<std::u32string> CodePoints(std::string_view utf8)
{
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        int need = 0;
        char32_t c = 0;
        if (b < 0x80) {
            c = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            c = b & 0x07;
        } else {
            return std::nullopt;
        }
        if (i + static_cast<std::size_t>(need) >= utf8.size() && need > 0) {
            return std::nullopt;
        }
        for (int k = 1; k <= need; ++k) {
            const auto t = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            if ((t & 0xC0) != 0x80) {
                return std::nullopt;
            }
            c = c << 6 | (t & 0x3F);
        }
        if ((need == 2 && c < 0x800) || (need == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF)) {
            return std::nullopt;
        }
        out += c;
        i += static_cast<std::size_t>(need) + 1;
    }
    return out;
}

// The UTF-8 of every catalogue code, made once.
const std::vector<std::string>& CodeTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t(0x10000, std::string(kReplacement));
        for (unsigned c = 0; c < 0x20; ++c) {
            t[c] = CodePointUtf8(0x2400 + c);  // the control pictures
        }
        t[0x7F] = CodePointUtf8(0x2421);
        for (unsigned c = 0x20; c < 0x7F; ++c) {
            t[c] = std::string(1, static_cast<char>(c));
        }
        for (unsigned c = 0xA1; c <= 0xDF; ++c) {
            t[c] = SjisToUtf8(std::string(1, static_cast<char>(c)));
        }
        for (unsigned base = 0xA1; base <= 0xDD; ++base) {
            for (unsigned mark = 0xDE; mark <= 0xDF; ++mark) {
                if (const unsigned pair = detail::voicedCode(base, mark); pair != 0) {
                    t[pair] = t[base] + t[mark];
                }
            }
        }
        for (unsigned c = 0x8140; c <= 0xFCFC; ++c) {
            if (detail::isLeadByte(c >> 8) && detail::isTrailByte(c & 0xFF)) {
                const char bytes[2] = {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
                if (const std::optional<std::string> u =
                        SjisToUtf8Exact(std::string_view(bytes, 2))) {
                    t[c] = *u;
                }
            }
        }
        return t;
    }();
    return texts;
}

constexpr PackedChar kPackedCarriageReturn = 0x0D;

std::string ContextText(const PackedChar* begin, const PackedChar* end)
{
    const std::vector<std::string>& texts = CodeTexts();
    std::string s;
    s.reserve(static_cast<std::size_t>(end - begin) * 3);
    for (const PackedChar* c = begin; c != end; ++c) {
        if (*c == kPackedLineFeed) {
            s += "\xE2\x86\xB5";  // ↵
        } else if (*c < 0x10000) {
            s += texts[*c];  // a carriage return never comes here
        } else {
            s += WalkedCharUtf8(Unpack(*c), true);
        }
    }
    return s;
}

// Collects the occurrences of one file as the walker hands its characters over. The characters
// are looked at one by one in a tight loop; only a match (rare) makes texts.
class FileFinder {
public:
    FileFinder(const CharMatcher& matcher, int context, std::int64_t limit, const std::string& path,
               std::vector<Occurrence>& out)
        : m_matcher(matcher), m_context(static_cast<std::size_t>(std::max(context, 0))),
          m_limit(limit), m_path(path), m_out(out)
    {
    }

    void Take(std::span<const PackedChar> batch)
    {
        const PackedChar* const begin = batch.data();
        const PackedChar* const end = begin + batch.size();
        fillPending(begin, end);
        const std::uint8_t* const codes = m_matcher.codeTags();
        std::int64_t line = m_place.line;
        std::int64_t column = m_place.column;
        for (const PackedChar* c = begin; c != end; ++c) {
            const PackedChar v = *c;
            const std::uint8_t tag = v < 0x10000 ? codes[v] : m_matcher.Match(Unpack(v));
            if (tag != 0 && !full()) {
                found(c, begin, end, tag, line, column);
            }
            if (v == kPackedLineFeed) {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        m_place.line = line;
        m_place.column = column;
        keepTail(begin, end);
    }

    void Finish()
    {
        while (!m_pending.empty()) {
            finishFront();
        }
    }

private:
    struct Pending {
        Occurrence occurrence;
        std::vector<PackedChar> right;
    };

    bool full() const
    {
        return m_limit >= 0 &&
               static_cast<std::int64_t>(m_finished + m_pending.size()) >= m_limit;
    }

    void found(const PackedChar* at, const PackedChar* begin, const PackedChar* end,
               std::uint8_t tag, std::int64_t line, std::int64_t column)
    {
        Pending p;
        Occurrence& o = p.occurrence;
        o.path = m_path;
        o.line = line;
        o.column = column;
        o.ch = Unpack(*at, line, column);
        o.tag = tag;
        o.text = WalkedCharUtf8(o.ch);
        // Left: the characters before it, carriage returns left out, from this batch and then from
        // the tail of the ones before.
        std::vector<PackedChar> left;
        for (const PackedChar* c = at; c != begin && left.size() < m_context;) {
            --c;
            if (*c != kPackedCarriageReturn) {
                left.push_back(*c);
            }
        }
        for (std::size_t k = m_tail.size(); k > 0 && left.size() < m_context; --k) {
            left.push_back(m_tail[k - 1]);
        }
        std::reverse(left.begin(), left.end());
        o.left = ContextText(left.data(), left.data() + left.size());
        for (const PackedChar* c = at + 1; c != end && p.right.size() < m_context; ++c) {
            if (*c != kPackedCarriageReturn) {
                p.right.push_back(*c);
            }
        }
        m_pending.push_back(std::move(p));
        if (m_pending.back().right.size() >= m_context) {
            finishBack();
        }
    }

    // The occurrences of the batches before that still wait for text after them.
    void fillPending(const PackedChar* begin, const PackedChar* end)
    {
        for (Pending& p : m_pending) {
            for (const PackedChar* c = begin; c != end && p.right.size() < m_context; ++c) {
                if (*c != kPackedCarriageReturn) {
                    p.right.push_back(*c);
                }
            }
        }
        while (!m_pending.empty() && m_pending.front().right.size() >= m_context) {
            finishFront();
        }
    }

    // The last characters (carriage returns left out), for the left text of the next batch's first.
    void keepTail(const PackedChar* begin, const PackedChar* end)
    {
        std::vector<PackedChar> tail;
        for (const PackedChar* c = end; c != begin && tail.size() < m_context;) {
            --c;
            if (*c != kPackedCarriageReturn) {
                tail.push_back(*c);
            }
        }
        for (std::size_t k = m_tail.size(); k > 0 && tail.size() < m_context; --k) {
            tail.push_back(m_tail[k - 1]);
        }
        std::reverse(tail.begin(), tail.end());
        m_tail = std::move(tail);
    }

    // Occurrences are handed on in file order: one complete at once waits behind those before it.
    void finishBack()
    {
        if (m_pending.size() == 1) {
            finishFront();
        }
    }

    void finishFront()
    {
        Pending& p = m_pending.front();
        p.occurrence.right = ContextText(p.right.data(), p.right.data() + p.right.size());
        m_out.push_back(std::move(p.occurrence));
        ++m_finished;
        m_pending.pop_front();
    }

    const CharMatcher& m_matcher;
    std::size_t m_context;
    std::int64_t m_limit;
    const std::string& m_path;
    std::vector<Occurrence>& m_out;  // emptied by the caller as it likes
    std::size_t m_finished = 0;      // occurrences put in m_out, all told
    PlaceCounter m_place;
    std::vector<PackedChar> m_tail;  // the last m_context characters before this batch
    std::deque<Pending> m_pending;   // waiting for their right text, in file order
};

// The display classes as code sets: the table's own selection over a catalogue that counts every
// character once.
void AddDisplayClass(CharMatcher& matcher, const DisplayFilter& filter, const KanjiLevels* levels)
{
    const auto catalogue = std::make_unique<CharCatalogue>();
    for (CharEntry& e : catalogue->entries()) {
        e.count = 1;
    }
    DisplayList list;
    PlainGridCells grid;
    BuildDisplayList(*catalogue, filter, list, grid, levels);
    for (const CharEntry* e : list.CodeOrder) {
        matcher.SetCode(e->code, 1);
    }
}

// The category counters a character is counted in, as bits: the single-byte ones from 0, the
// double-byte ones from 16; kNoCategory for a character no counter counts.
enum : std::uint32_t { kHalfBase = 0, kFullBase = 16, kOutsideCategory = 30, kNoCategory = 31 };

std::uint32_t CategoryOf(const CharCatalogue& catalogue, unsigned code)
{
    const auto bit = [](std::uint32_t n) { return std::uint32_t{1} << n; };
    if (code == 0x09) {
        return bit(kHalfBase + 1);
    }
    if (code == 0x0A) {
        return bit(kHalfBase + 3);
    }
    if (code == 0x0D) {
        return bit(kHalfBase + 2);
    }
    if (code >= 0x01 && code <= 0x1F) {
        return bit(kHalfBase + 0);
    }
    if (code >= 0xA1 && code <= 0xDF) {
        return bit(kHalfBase + 9);
    }
    if (code >= 224 && code <= 249) {
        return bit(kHalfBase + 10);
    }
    const CharEntry* e = code >= 0x20 ? catalogue.EntryOf(code) : nullptr;
    if (e == nullptr) {
        return bit(kNoCategory);
    }
    const CharClass c = e->classes;
    if (code <= 0x7E) {
        return bit(kHalfBase + ((c & ccUpper) ? 7u : (c & ccLower) ? 8u : (c & ccDigit) ? 6u : (c & ccSpace) ? 5u : 4u));
    }
    // The first of the double-byte categories the entry is in, in the order the counter takes them.
    static constexpr std::pair<CharClass, std::uint32_t> kOrder[] = {
        {ccKanji1, 10}, {ccKanji2, 11}, {ccHiragana, 5}, {ccKatakana, 6}, {ccUpper, 3},   {ccLower, 4}, {ccDigit, 2},
        {ccFullSpace, 0}, {ccSymbol, 1}, {ccGreek, 7},    {ccCyrillic, 8}, {ccSpecial, 9}, {ccGaiji, 12}};
    for (const auto& [cls, index] : kOrder) {
        if ((c & cls) != 0) {
            return bit(kFullBase + index);
        }
    }
    return bit(kNoCategory);
}

std::uint32_t CategoriesOf(const FileRecord& f)
{
    const HalfWidthTally& h = f.half;
    const FullWidthTally& w = f.full;
    const std::int64_t counts[] = {h.control, h.tab,    h.cr,     h.lf,      h.symbol, h.space,
                                   h.digit,   h.upper,  h.lower,  h.kana,    h.voiced, h.invalid};
    const std::int64_t full[] = {w.space, w.symbol,   w.digit,   w.upper,  w.lower,  w.hiragana, w.katakana,
                                 w.greek, w.cyrillic, w.special, w.kanji1, w.kanji2, w.gaiji};
    std::uint32_t present = 0;
    for (std::uint32_t k = 0; k < std::size(counts); ++k) {
        present |= counts[k] > 0 ? std::uint32_t{1} << (kHalfBase + k) : 0;
    }
    for (std::uint32_t k = 0; k < std::size(full); ++k) {
        present |= full[k] > 0 ? std::uint32_t{1} << (kFullBase + k) : 0;
    }
    present |= f.result.outsideCp932 > 0 ? std::uint32_t{1} << kOutsideCategory : 0;
    return present;
}

}  // namespace

std::vector<std::string> FilesThatMayHold(const SurveyRecord& record, const CharMatcher& matcher)
{
    const auto catalogue = std::make_unique<CharCatalogue>();
    std::uint32_t wanted = 0;
    const std::uint8_t* tags = matcher.codeTags();
    for (unsigned code = 0; code < 0x10000; ++code) {
        if (tags[code] != 0) {
            wanted |= CategoryOf(*catalogue, code);
        }
    }
    if (matcher.mayMatchOutside()) {
        wanted |= std::uint32_t{1} << kOutsideCategory;
    }
    if (matcher.matchesInvalid()) {
        wanted |= std::uint32_t{1} << (kHalfBase + 11);
    }
    const std::size_t n = record.files.size();
    std::vector<bool> kept(n, false);
    // A name held twice (an archive may hold one twice) is opened as the one at its place among
    // the files of that name, so a copy kept brings every copy before it: the places line up.
    std::unordered_map<std::string_view, std::size_t> lastKept;
    for (std::size_t i = 0; i < n; ++i) {
        const FileRecord& f = record.files[i];
        if (f.result.outcome == FileOutcome::Processed &&
            ((wanted >> kNoCategory) != 0 || (CategoriesOf(f) & wanted) != 0)) {
            kept[i] = true;
            lastKept[f.path] = i;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (const auto last = lastKept.find(record.files[i].path); last != lastKept.end() && i < last->second) {
            kept[i] = true;
        }
    }
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < n; ++i) {
        if (kept[i]) {
            paths.push_back(record.files[i].path);
        }
    }
    return paths;
}

CharMatcher::CharMatcher() : m_codes(0x10000, 0)
{
}

std::uint8_t CharMatcher::matchOutside(char32_t codePoint) const
{
    if (const auto it = m_outside.find(codePoint); it != m_outside.end()) {
        return it->second;
    }
    return m_outsideRule ? m_outsideRule(codePoint) : std::uint8_t{0};
}

std::optional<CharMatcher> CharMatcher::FromText(std::string_view utf8)
{
    const std::optional<std::u32string> cps = CodePoints(utf8);
    if (!cps || cps->empty()) {
        return std::nullopt;
    }
    const Cp932Tables& tables = Cp932Tables::Get();
    CharMatcher m;
    for (std::size_t i = 0; i < cps->size(); ++i) {
        const char32_t c = (*cps)[i];
        const Cp932Target target = TargetOfCodePoint(tables, c);
        if (target >= 0x10000) {
            m.SetOutside(c, 1);
            continue;
        }
        if (target >= 0xA1 && target <= 0xDD && i + 1 < cps->size()) {
            const Cp932Target mark = TargetOfCodePoint(tables, (*cps)[i + 1]);
            if (const unsigned pair =
                    mark == 0xDE || mark == 0xDF ? detail::voicedCode(target, mark) : 0;
                pair != 0) {
                m.SetCode(pair, 1);
                ++i;
                continue;
            }
        }
        m.SetCode(target, 1);
        if (target > 0xFF) {
            const std::string label{static_cast<char>(target >> 8),
                                    static_cast<char>(target & 0xFF)};
            for (const std::string& other : SameCharacterLabels(label)) {
                m.SetCode(std::uint32_t{static_cast<unsigned char>(other[0])} << 8 |
                              std::uint32_t{static_cast<unsigned char>(other[1])},
                          1);
            }
        }
    }
    return m;
}

const std::vector<std::string>& CharMatcher::ClassNames()
{
    static const std::vector<std::string> names{"tab",    "space",  "ascii", "kana",    "zspace",
                                                "kanji1", "kanji2", "other", "kyoiku",  "joyo",
                                                "jinmei", "hyogai", "izon",  "outside", "invalid"};
    return names;
}

std::optional<CharMatcher> CharMatcher::FromClass(std::string_view names, const KanjiLevels* levels)
{
    CharMatcher m;
    std::string display;
    bool any = false;
    std::size_t start = 0;
    while (start <= names.size()) {
        const std::size_t comma = std::min(names.find(',', start), names.size());
        const std::string_view name = names.substr(start, comma - start);
        start = comma + 1;
        if (name == "izon") {
            for (unsigned c = 0x8740; c <= 0x879C; ++c) {
                m.SetCode(c, 1);
            }
            for (unsigned c = 0xED40; c <= 0xEEFC; ++c) {
                m.SetCode(c, 1);
            }
            for (unsigned c = 0xF040; c <= 0xFC4B; ++c) {
                m.SetCode(c, 1);
            }
        } else if (name == "outside") {
            m.SetOutsideRule([](char32_t) { return std::uint8_t{1}; });
        } else if (name == "invalid") {
            m.SetInvalid(1);
        } else {
            if (std::find(ClassNames().begin(), ClassNames().end(), name) == ClassNames().end()) {
                return std::nullopt;
            }
            if (!display.empty()) {
                display += ',';
            }
            display += name;
            continue;
        }
        any = true;
    }
    if (!display.empty()) {
        bool byList = false;
        const std::optional<DisplayFilter> filter = DisplayFilterFromNames(display, &byList);
        if (!filter || (byList && levels == nullptr)) {
            return std::nullopt;
        }
        DisplayFilter f = *filter;
        // A KANJIDIC list named alone stands for the kanji of that list, wherever they are.
        const bool groups =
            f.Tab || f.Space || f.Ascii || f.Kana || f.ZSpace || f.Dai1 || f.Dai2 || f.Sonota;
        if (byList && !groups) {
            f.Dai1 = f.Dai2 = f.Sonota = true;
            f.ZSpace = false;
        }
        AddDisplayClass(m, f, levels);
        if (f.Sonota) {
            // Characters CP932 cannot hold are among the others, narrowed by the kanji lists as
            // the table narrows them.
            const bool kanjiAll = f.Kyouiku && f.Jouyou && f.Jinmei && f.Hyougai;
            const std::function<std::uint8_t(char32_t)> before = m.m_outsideRule;
            m.SetOutsideRule([f, levels, kanjiAll, before](char32_t c) -> std::uint8_t {
                if (before && before(c) != 0) {
                    return 1;
                }
                if (levels == nullptr || kanjiAll) {
                    return 1;
                }
                CharEntry e;
                e.codePoint = c;
                const std::optional<KanjiClass> k = levels->ClassOf(e);
                if (!k) {
                    return 1;
                }
                switch (*k) {
                case KanjiClass::Kyouiku:
                    return f.Kyouiku;
                case KanjiClass::Jouyou:
                    return f.Jouyou;
                case KanjiClass::Jinmei:
                    return f.Jinmei;
                case KanjiClass::Hyougai:
                    return f.Hyougai;
                }
                return 1;
            });
        }
        any = true;
    }
    if (!any) {
        return std::nullopt;
    }
    return m;
}

std::string WalkedCharUtf8(const WalkedChar& c, bool forContext)
{
    switch (c.kind) {
    case WalkedChar::Code:
        if (forContext && c.value == 0x0A) {
            return "\xE2\x86\xB5";  // ↵
        }
        if (forContext && c.value == 0x0D) {
            return std::string();
        }
        return c.value < 0x10000 ? CodeTexts()[c.value] : std::string(kReplacement);
    case WalkedChar::Outside:
        return CodePointUtf8(c.value);
    case WalkedChar::Invalid:
        return std::string(kReplacement);
    }
    return std::string(kReplacement);
}

std::vector<Occurrence> FindInBytes(std::string_view bytes, const CharMatcher& matcher,
                                    InputEncoding mode, int context, std::size_t chunkSize)
{
    std::vector<Occurrence> out;
    const std::string path;
    FileFinder finder(matcher, context, -1, path, out);
    CharWalker walker(mode, DefaultFileOpener(), chunkSize);
    walker.WalkBytes(bytes, [&](std::span<const PackedChar> batch) { finder.Take(batch); });
    finder.Finish();
    return out;
}

std::int64_t RunConcordance(const std::vector<std::string>& paths, const CharMatcher& matcher,
                            const ConcordanceOptions& options,
                            const std::function<void(Occurrence&&)>& found,
                            const std::function<void(const ConcordanceProblem&)>& problem,
                            const std::atomic<bool>* cancel, FileOpener& opener)
{
    // A file's occurrences, handed over by its reader a batch at a time and taken by the calling
    // thread when that file's turn comes.
    struct Slot {
        std::vector<Occurrence> occurrences;
        bool done = false;
        std::optional<ConcordanceProblem> problem;
    };
    // A reader hands over what it found every kHandOver occurrences, and holds at most kHeld of a
    // file that is not being handed on yet, so that a common character in a large file takes no
    // more memory than a few batches.
    constexpr std::size_t kHandOver = 4096;
    constexpr std::size_t kHeld = std::size_t{1} << 16;
    struct Stopped {};

    const std::size_t n = paths.size();
    // A reader holding a file it may not hand on yet keeps it open; members of an archive are read
    // from one stream, so a reader waiting to hand on one of them could block another reader of
    // the same archive whose file must come first: those are read by one job.
    const bool shared = std::any_of(paths.begin(), paths.end(),
                                    [&opener](const std::string& path) { return opener.sharesAStream(path); });
    const std::size_t jobs = shared ? 1
                                    : std::clamp<std::size_t>(static_cast<std::size_t>(std::max(options.jobs, 1)), 1,
                                                              std::max<std::size_t>(n, 1));
    // Files read ahead of the one being handed on: enough to keep every thread busy when files
    // are small, few enough to bound the memory their occurrences take.
    const std::size_t window = jobs * 8;
    std::vector<Slot> slots(n);
    std::mutex mutex;
    std::condition_variable ready;  // a slot got occurrences or is done: for the calling thread
    std::condition_variable room;   // the window moved on, a slot was emptied, or the run stops
    std::size_t next = 0;
    std::size_t handed = 0;
    bool stop = false;

    const auto work = [&] {
        CharWalker walker(options.mode, opener);
        std::vector<Occurrence> out;
        for (;;) {
            std::size_t i = 0;
            {
                std::unique_lock lock(mutex);
                room.wait(lock, [&] { return stop || next >= n || next < handed + window; });
                if (stop || next >= n) {
                    return;
                }
                i = next++;
            }
            // Hands `out` to the slot, waiting while the slot holds kHeld; throws Stopped when the
            // run ends meanwhile.
            const auto handOver = [&](bool last, std::optional<ConcordanceProblem> trouble) {
                {
                    std::unique_lock lock(mutex);
                    Slot& slot = slots[i];
                    room.wait(lock, [&] { return stop || slot.occurrences.size() < kHeld; });
                    if (stop) {
                        throw Stopped{};
                    }
                    if (slot.occurrences.empty()) {
                        slot.occurrences = std::move(out);
                    } else {
                        slot.occurrences.insert(slot.occurrences.end(), std::make_move_iterator(out.begin()),
                                                std::make_move_iterator(out.end()));
                    }
                    slot.done = last;
                    slot.problem = std::move(trouble);
                }
                out.clear();
                ready.notify_one();
            };
            try {
                std::optional<ConcordanceProblem> trouble;
                try {
                    FileFinder finder(matcher, options.context, options.max, paths[i], out);
                    const WalkResult r = walker.Walk(paths[i], [&](std::span<const PackedChar> batch) {
                        finder.Take(batch);
                        if (out.size() >= kHandOver) {
                            handOver(false, std::nullopt);
                        }
                    }, i);
                    finder.Finish();
                    if (r.outcome != FileOutcome::Processed) {
                        trouble = ConcordanceProblem{paths[i], r.outcome, r.reason};
                    }
                } catch (const std::exception& e) {
                    // What was found before the failure stands; the file is named after it.
                    trouble = ConcordanceProblem{paths[i], FileOutcome::Processed, e.what()};
                }
                handOver(true, std::move(trouble));
            } catch (const Stopped&) {
                return;
            }
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < jobs; ++k) {
        threads.emplace_back(work);
    }

    std::int64_t total = 0;
    std::exception_ptr failure;
    bool done = false;
    for (std::size_t i = 0; i < n && !done; ++i) {
        for (;;) {
            std::vector<Occurrence> taken;
            bool last = false;
            std::optional<ConcordanceProblem> trouble;
            {
                std::unique_lock lock(mutex);
                Slot& slot = slots[i];
                ready.wait(lock, [&] { return !slot.occurrences.empty() || slot.done; });
                taken = std::move(slot.occurrences);
                slot.occurrences = {};
                last = slot.done;
                trouble = std::move(slot.problem);
            }
            if (taken.size() >= kHeld) {
                room.notify_all();  // its reader may wait for the slot to empty
            }
            try {
                for (Occurrence& o : taken) {
                    if (options.max >= 0 && total >= options.max) {
                        break;
                    }
                    found(std::move(o));
                    ++total;
                }
                if (last && trouble) {
                    problem(*trouble);
                }
            } catch (...) {
                failure = std::current_exception();
            }
            done = failure || (options.max >= 0 && total >= options.max) ||
                   (cancel != nullptr && cancel->load());
            if (last || done) {
                break;
            }
        }
        bool wake = false;
        {
            std::lock_guard lock(mutex);
            handed = i + 1;
            stop = done;
            // Readers wait for the window only when it is full: wake them when it has room again.
            wake = done || next == handed + window - 1;
        }
        if (wake) {
            room.notify_all();
        }
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    room.notify_all();
    for (std::thread& t : threads) {
        t.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return total;
}

}  // namespace kazoemi
