// SPDX-License-Identifier: MIT
// One large file counted in parts at the same time (FileScanner::SetJobs) against the same file
// counted in one pass: every count, tally, pair, docs figure, character outside CP932, log line
// (its number and its place), the encoding read and the lookalike must be the same, in every input
// encoding, and so must a failed read. Small chunks and a split size of one byte keep the files a
// few kilobytes long while they are cut into two or three parts.
#include <atomic>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/filescan.h"
#include "engine/charwalker.h"
#include "engine/filesplit.h"
#include "engine/ngramcounter.h"
#include "failingopener.h"
#include "scantestutil.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

using testing::FailingReadOpener;
using testing::ReadFault;
using testing::TempDir;

// ---- Text in each encoding, from a table of tokens -------------------------------------------

enum class Form { Sjis, Utf8, Utf16Le, Utf16Be, EucJp, Iso2022Jp };

// A character as each encoding writes it; `jisMode` and `jis` for ISO-2022-JP (0: ASCII, 1: JIS X
// 0208, 2: half-width kana, 3: control code or space, whatever the mode).
struct Token {
    const char* sjis;
    char32_t codePoint;
    const char* euc;
    int jisMode;
    const char* jis;
};

constexpr Token kTokens[] = {
    {"\n", U'\n', "\n", 3, "\n"},
    {"\r\n", 0, "\r\n", 3, "\r\n"},  // code point 0: two units, CR and LF
    {"\r", U'\r', "\r", 3, "\r"},
    {"\t", U'\t', "\t", 3, "\t"},
    {" ", U' ', " ", 3, " "},
    {"\x82\xA0", U'\u3042', "\xA4\xA2", 1, "\x24\x22"},  // あ
    {"\x8A\xBF", U'\u6F22', "\xB4\xC1", 1, "\x34\x41"},  // 漢
    {"\x83\x41", U'\u30A2', "\xA5\xA2", 1, "\x25\x22"},  // ア
    {"\x87\x40", U'\u2460', "\xAD\xA1", 1, "\x2D\x21"},  // ① (NEC row 13)
    {"\xB6", U'\uFF76', "\x8E\xB6", 2, "\x36"},          // ｶ
    {"\xCA", U'\uFF8A', "\x8E\xCA", 2, "\x4A"},          // ﾊ
    {"\xB1", U'\uFF71', "\x8E\xB1", 2, "\x31"},          // ｱ (takes no mark)
    {"\xDE", U'\uFF9E', "\x8E\xDE", 2, "\x5E"},          // ﾞ
    {"\xDF", U'\uFF9F', "\x8E\xDF", 2, "\x5F"},          // ﾟ
};
constexpr std::size_t kLetter = std::size(kTokens);  // an ASCII letter, digit or sign
constexpr std::size_t kBroken = kLetter + 1;         // a broken sequence of the encoding
constexpr std::size_t kOutside = kLetter + 2;        // a character CP932 cannot hold
constexpr std::size_t kBrokenLine = kLetter + 3;     // a sequence cut short by a line feed
constexpr std::size_t kControl = kLetter + 4;        // a control code (not text at a file's start)

void appendUnit(std::string& out, unsigned unit, bool bigEndian)
{
    const auto hi = static_cast<char>(unit >> 8);
    const auto lo = static_cast<char>(unit & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
}

void appendUtf16(std::string& out, char32_t c, bool bigEndian)
{
    if (c >= 0x10000) {
        appendUnit(out, 0xD800 + ((c - 0x10000) >> 10), bigEndian);
        appendUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF), bigEndian);
    } else {
        appendUnit(out, static_cast<unsigned>(c), bigEndian);
    }
}

// Writes tokens in one encoding, keeping ISO-2022-JP's mode, which runs on across line feeds
// unless the text switches back.
class TextWriter {
public:
    explicit TextWriter(Form form) : m_form(form) {}

    void token(std::size_t t, std::mt19937& rng)
    {
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        if (t == kLetter) {
            text(std::string(1, static_cast<char>(pick(0x21, 0x7E))), std::string(1, static_cast<char>(pick(0x21, 0x7E))));
            return;
        }
        if (t == kBroken) {
            broken(pick(0, 3));
            return;
        }
        if (t == kOutside) {
            outside(pick(0, 2));
            return;
        }
        if (t == kControl) {
            if (m_form == Form::Utf16Le || m_form == Form::Utf16Be) {
                unicode(pick(0, 1) == 0 ? U'\x01' : U'\x1A');
            } else {
                m_out += pick(0, 1) == 0 ? '\x01' : '\x1A';
            }
            return;
        }
        if (t == kBrokenLine) {
            // In Shift_JIS the line feed is the lead byte's broken second byte: no line ends here,
            // but the file may be cut after it.
            broken(0);
            token(0, rng);
            return;
        }
        const Token& k = kTokens[t];
        switch (m_form) {
        case Form::Sjis:
            m_out += k.sjis;
            break;
        case Form::EucJp:
            m_out += k.euc;
            break;
        case Form::Utf8:
        case Form::Utf16Le:
        case Form::Utf16Be:
            if (k.codePoint == 0) {
                unicode(U'\r');
                unicode(U'\n');
            } else {
                unicode(k.codePoint);
            }
            break;
        case Form::Iso2022Jp:
            if (k.jisMode == 2 && m_mode != 2 && m_mode != 4 && m_escaped && pick(0, 3) == 0) {
                m_out += "\x0E";  // SO: kana until SI
                m_mode = 4;
            }
            if (k.jisMode != 3 && !(k.jisMode == 2 && m_mode == 4)) {
                switchTo(k.jisMode);
            }
            m_out += k.jis;
            if (k.codePoint == U'\n' && m_mode != 0 && pick(0, 2) == 0) {
                switchTo(0);  // as mail does: back to ASCII at the line's end (here after it)
            }
            break;
        }
    }

    std::string take() { return std::move(m_out); }

private:
    void unicode(char32_t c)
    {
        if (m_form == Form::Utf8) {
            m_out += CodePointUtf8(c);
        } else {
            appendUtf16(m_out, c, m_form == Form::Utf16Be);
        }
    }

    void text(const std::string& ascii, const std::string& other)
    {
        if (m_form == Form::Utf16Le || m_form == Form::Utf16Be) {
            unicode(static_cast<unsigned char>(other[0]));
            return;
        }
        if (m_form == Form::Iso2022Jp) {
            if (m_mode == 4) {
                m_out += "\x0F";  // SI
                m_mode = 0;
            }
            switchTo(0);
        }
        m_out += ascii;
    }

    void switchTo(int mode)
    {
        if (m_mode == 4) {
            m_out += "\x0F";
            m_mode = 0;
        }
        if (m_mode == mode) {
            return;
        }
        m_out += mode == 0 ? "\x1B(B" : mode == 1 ? "\x1B$B" : "\x1B(I";
        m_mode = mode;
        m_escaped = true;
    }

    // Sequences each decoder must log and count as invalid, several of them cut short so that
    // whatever follows (often a line feed) breaks them.
    void broken(int which)
    {
        static const char* const sjis[] = {"\x81", "\x9F", "\xFD", "\xE0\x7F"};
        static const char* const utf8[] = {"\xE3\x81", "\xC3", "\xFF", "\xED\xA0\x80"};
        static const char* const euc[] = {"\xA4", "\x8E\x41", "\x8F\xA1", "\xFF"};
        static const char* const iso[] = {"\x1Bx", "\x80", "\x1B$", "\x7F\xA0"};
        const auto at = static_cast<std::size_t>(which);
        switch (m_form) {
        case Form::Sjis:
            m_out += sjis[at];
            break;
        case Form::Utf8:
            m_out += utf8[at];
            break;
        case Form::Utf16Le:
        case Form::Utf16Be:
            appendUnit(m_out, which % 2 == 0 ? 0xD800u : 0xDC00u, m_form == Form::Utf16Be);
            break;
        case Form::EucJp:
            m_out += euc[at];
            break;
        case Form::Iso2022Jp:
            m_out += iso[at];
            break;
        }
    }

    void outside(int which)
    {
        switch (m_form) {
        case Form::Utf8:
        case Form::Utf16Le:
        case Form::Utf16Be:
            unicode(which == 0 ? U'\u00E9' : which == 1 ? U'\U00020BB7' : U'\u4E02');
            break;
        case Form::EucJp:
            m_out += which == 0 ? "\x8F\xB0\xA1" : "\x8F\xA2\xB7";  // JIS X 0212
            break;
        case Form::Iso2022Jp:
            switchTo(0);
            m_out += "\x1B$(D\x30\x21";
            m_mode = 5;
            break;
        case Form::Sjis:
            m_out += "\xED\x40";  // an NEC-selected IBM extension
            break;
        }
    }

    Form m_form;
    int m_mode = 0;  // ISO-2022-JP: the mode of the last escape (4: shifted out to kana)
    bool m_escaped = false;  // an escape sequence has been written (SO before one is a control code)
    std::string m_out;
};

// Seeded text of about `size` bytes with lines of every length (empty ones too), kana right
// before and after line feeds, CR LF pairs and broken sequences, most of them near line feeds.
// The first `clean` bytes have no broken sequence, so that Auto decides on them; an ASCII start
// of `asciiStart` bytes comes first.
std::string makeText(Form form, std::uint32_t seed, std::size_t size, std::size_t clean, std::size_t asciiStart = 0)
{
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    TextWriter writer(form);
    std::string out;
    std::size_t written = 0;
    for (std::size_t n = 0; n < asciiStart; ++n) {
        writer.token(n % 50 == 49 ? 0 : kLetter, rng);
    }
    while (written < size) {
        std::size_t t;
        const int roll = pick(0, 99);
        if (roll < 12) {
            t = 0;  // LF
        } else if (roll < 16) {
            t = 1;  // CR LF
        } else if (roll < 30) {
            t = static_cast<std::size_t>(pick(9, 13));  // kana and marks
        } else if (roll < 34 && written >= clean) {
            t = kBroken;
        } else if (roll < 37 && written >= clean) {
            t = kBrokenLine;
        } else if (roll < 38 && written >= std::max<std::size_t>(clean, 1000)) {
            t = kControl;
        } else if (roll < 40) {
            t = kOutside;
        } else if (roll < 60) {
            t = kLetter;
        } else {
            t = static_cast<std::size_t>(pick(2, 8));
        }
        writer.token(t, rng);
        const std::string piece = writer.take();
        out += piece;
        written += piece.size();
    }
    return out;
}

// ---- Surveying a file, once in one pass and once in parts ------------------------------------

// Opens files normally and counts the readers of parts its sources give: the file was read in
// parts when there were any.
class CountingOpener : public FileOpener {
public:
    explicit CountingOpener(FileOpener& inner) : m_inner(inner) {}
    OpenResult open(const std::string& path) override
    {
        OpenResult real = m_inner.open(path);
        if (real.source) {
            real.source = std::make_unique<Source>(std::move(real.source), m_readers);
        }
        return real;
    }
    int readers() const { return m_readers.load(); }

private:
    class Source : public ByteSource {
    public:
        Source(std::unique_ptr<ByteSource> real, std::atomic<int>& readers) : m_real(std::move(real)), m_readers(readers) {}
        std::size_t read(char* dst, std::size_t capacity) override { return m_real->read(dst, capacity); }
        std::int64_t size() const override { return m_real->size(); }
        bool changed(std::int64_t bytesRead) const override { return m_real->changed(bytesRead); }
        std::unique_ptr<ByteSource> readerAt(std::int64_t offset) override
        {
            ++m_readers;  // also from the threads that find each ISO-2022-JP part's starting mode
            std::unique_ptr<ByteSource> real = m_real->readerAt(offset);
            return real ? std::make_unique<Source>(std::move(real), m_readers) : nullptr;
        }

    private:
        std::unique_ptr<ByteSource> m_real;
        std::atomic<int>& m_readers;
    };

    FileOpener& m_inner;
    std::atomic<int> m_readers{0};
};

struct FileSurvey {
    FileOutcome outcome = FileOutcome::OpenFailed;
    std::int64_t size = 0;
    InputEncoding encoding = InputEncoding::Sjis;
    InputEncoding lookalike = InputEncoding::Sjis;
    std::int64_t outsideCp932 = 0;
    HalfWidthTally half;
    FullWidthTally full;
    std::map<unsigned, std::pair<std::int64_t, std::int64_t>> entries;  // code: count, docs
    std::map<char32_t, std::pair<std::int64_t, std::int64_t>> outside;  // code point: count, docs
    std::vector<std::string> log;
    std::string failure;  // what memory running out threw, or why the file is an error file
    NgramCounts ngrams;   // when the setup counts them

    bool operator==(const FileSurvey&) const = default;
};

void readCatalogue(const CharCatalogue& catalogue, FileSurvey& s)
{
    for (const CharEntry& entry : catalogue.entries()) {
        if (entry.count != 0 || entry.docs != 0) {
            s.entries[entry.code] = {entry.count, entry.docs};
        }
    }
    for (const CharEntry* entry : catalogue.OutsideEntries()) {
        s.outside[entry->codePoint] = {entry->count, entry->docs};
    }
}

struct Setup {
    InputEncoding encoding;
    std::size_t chunk;
    int jobs;  // 1: one pass
    int ngrams = 0;
};

// The file surveyed as the run with one job does (ScanFile), and as the read-ahead does
// (CountFile, the counts added afterwards): both must give the same.
std::pair<FileSurvey, FileSurvey> survey(const std::string& path, const Setup& setup, FileOpener& opener)
{
    std::pair<FileSurvey, FileSurvey> result;
    {
        FileSurvey& s = result.first;
        auto catalogue = std::make_unique<CharCatalogue>();
        FileScanner scanner(*catalogue, setup.chunk, opener, setup.encoding);
        scanner.SetJobs(setup.jobs, 1);
        scanner.SetNgrams(setup.ngrams);
        try {
            const ScanResult r = scanner.ScanFile(path, s.half, s.full, [&s](const std::string& line) { s.log.push_back(line); });
            s.outcome = r.outcome;
            s.size = r.size;
            s.encoding = r.encoding;
            s.lookalike = r.lookalike;
            s.outsideCp932 = r.outsideCp932;
            s.failure = r.reason;
            s.ngrams = scanner.fileNgrams();
        } catch (const std::exception& e) {
            s.failure = e.what();
        }
        readCatalogue(*catalogue, s);
    }
    {
        FileSurvey& s = result.second;
        auto catalogue = std::make_unique<CharCatalogue>();
        FileScanner scanner(*catalogue, setup.chunk, opener, setup.encoding);
        scanner.SetJobs(setup.jobs, 1);
        scanner.SetNgrams(setup.ngrams);
        ScannedFile file;
        scanner.CountFile(path, file);
        s.log = file.log;
        if (file.failure) {
            try {
                std::rethrow_exception(file.failure);
            } catch (const std::exception& e) {
                s.failure = e.what();
            }
        } else {
            s.outcome = file.result.outcome;
            s.size = file.result.size;
            s.encoding = file.result.encoding;
            s.lookalike = file.result.lookalike;
            s.outsideCp932 = file.result.outsideCp932;
            s.failure = file.result.reason;
            if (s.outcome == FileOutcome::Processed) {
                file.counts.AddTo(*catalogue, s.half, s.full);
                s.ngrams = file.counts.ngrams;
            }
        }
        readCatalogue(*catalogue, s);
    }
    return result;
}

// The n-grams of the characters the walk hands over, counted here as plainly as can be.
NgramCounts walkedNgrams(const std::string& path, InputEncoding mode, int length)
{
    std::map<NgramKey, std::int64_t> counts;
    std::vector<std::uint32_t> run;
    CharWalker walker(mode);
    walker.Walk(path, [&](std::span<const PackedChar> batch) {
        for (const PackedChar c : batch) {
            const std::uint32_t member = NgramMember(c);
            if (member == 0) {
                run.clear();
                continue;
            }
            run.push_back(member);
            if (run.size() > static_cast<std::size_t>(length)) {
                run.erase(run.begin());
            }
            if (run.size() == static_cast<std::size_t>(length)) {
                ++counts[NgramKeyOf(run)];
            }
        }
    });
    return NgramCounts(counts.begin(), counts.end());
}

// ---- The cases -------------------------------------------------------------------------------

struct SplitCase {
    const char* name;
    Form form;
    InputEncoding read;   // how the file is read
    const char* start;    // bytes before the text: a byte-order mark
    std::size_t asciiStart;  // 7-bit bytes before the text
    std::size_t chunk;
    bool cut;             // whether the file is to be read in parts
};

const SplitCase kCases[] = {
    {"Sjis", Form::Sjis, InputEncoding::Sjis, "", 0, 512, true},
    {"SjisLookalikeUtf8Late", Form::Utf8, InputEncoding::Sjis, "", 2000, 512, true},
    {"SjisLookalikeEucLate", Form::EucJp, InputEncoding::Sjis, "", 1500, 512, true},
    {"SjisLookalikeIsoLate", Form::Iso2022Jp, InputEncoding::Sjis, "", 3000, 512, true},
    {"SjisAllAsciiButLate", Form::Sjis, InputEncoding::Sjis, "", 5000, 512, true},
    {"Utf8", Form::Utf8, InputEncoding::Utf8, "", 0, 512, true},
    {"Utf8WithMark", Form::Utf8, InputEncoding::Utf8, "\xEF\xBB\xBF", 0, 512, true},
    {"Utf16Le", Form::Utf16Le, InputEncoding::Utf16Le, "", 0, 512, true},
    {"Utf16Be", Form::Utf16Be, InputEncoding::Utf16Be, "", 0, 512, true},
    {"Utf16LeOddChunk", Form::Utf16Le, InputEncoding::Utf16Le, "", 0, 333, true},
    {"EucJp", Form::EucJp, InputEncoding::EucJp, "", 0, 512, true},
    {"Iso2022Jp", Form::Iso2022Jp, InputEncoding::Iso2022Jp, "", 0, 512, true},
    {"AutoSjis", Form::Sjis, InputEncoding::Auto, "", 0, 1024, true},
    {"AutoUtf8", Form::Utf8, InputEncoding::Auto, "", 0, 1024, true},
    {"AutoEucJp", Form::EucJp, InputEncoding::Auto, "", 0, 2048, true},
    {"AutoUtf16LeMark", Form::Utf16Le, InputEncoding::Auto, "\xFF\xFE", 0, 512, true},
    {"AutoUtf16BeMark", Form::Utf16Be, InputEncoding::Auto, "\xFE\xFF", 0, 512, true},
    {"AutoIso2022Jp", Form::Iso2022Jp, InputEncoding::Auto, "", 0, 512, true},
    // 7-bit text past the first chunk: the file is cut once the encoding is known.
    {"AutoDecidedAfterTheFirstChunk", Form::Utf8, InputEncoding::Auto, "", 800, 512, true},
};

class FileSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(FileSplitTest, PartsGiveWhatOnePassGives)
{
    const SplitCase& c = GetParam();
    TempDir dir;
    int cutSeeds = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const int jobs = seed % 2 == 0 ? 2 : 3;
        // Three to five chunks' worth of text a part, so that each part spans several reads.
        const std::size_t size = c.chunk * (static_cast<std::size_t>(jobs) * 2 + seed % 5) + seed * 7;
        const std::size_t clean = c.read == InputEncoding::Auto ? 1500 : 0;
        const std::string bytes = c.start + makeText(c.form, seed, size, clean, c.asciiStart);
        const std::string path = dir.write("text.txt", bytes);

        // Without n-grams, bigrams and trigrams by turns: the n-grams are the walk's, in one pass
        // and in parts.
        const int ngrams = static_cast<int>(seed % 3) == 0 ? 0 : static_cast<int>(seed % 3) + 1;
        CountingOpener onePassOpener(DefaultFileOpener());
        const auto [onePass, onePassAhead] = survey(path, {c.read, c.chunk, 1, ngrams}, onePassOpener);
        CountingOpener partsOpener(DefaultFileOpener());
        const auto [parts, partsAhead] = survey(path, {c.read, c.chunk, jobs, ngrams}, partsOpener);

        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(jobs) + " jobs, n-grams " +
                     std::to_string(ngrams));
        ASSERT_EQ(onePass.outcome, FileOutcome::Processed);
        if (ngrams != 0) {
            EXPECT_FALSE(onePass.ngrams.empty());
            EXPECT_EQ(onePass.ngrams, walkedNgrams(path, c.read, ngrams));
        }
        EXPECT_EQ(onePassAhead, onePass);
        EXPECT_EQ(parts, onePass);
        EXPECT_EQ(partsAhead, onePass);
        EXPECT_EQ(onePassOpener.readers(), 0);
        // Readers for the cut points and the parts, for both surveys.
        cutSeeds += partsOpener.readers() >= 4 ? 1 : 0;
    }
    // A file is cut once the text check is over and nothing is cut off at the end of a chunk
    // (in ISO-2022-JP a chunk ends inside a character now and then): nearly always.
    if (c.cut) {
        EXPECT_GE(cutSeeds, 36);
    } else {
        EXPECT_EQ(cutSeeds, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, FileSplitTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SplitCase>& param) { return std::string(param.param.name); });

// In Shift_JIS mode the watch for another encoding sees the bytes of every part in order, as far
// as it needs them, wherever its sign stands.
TEST(FileSplitLookalikeTest, TheWatchSeesEveryPartInOrder)
{
    struct Case {
        const char* name;
        std::string bytes;
        InputEncoding expected;
    };
    auto ascii = [](std::size_t n) {
        std::string t;
        for (std::size_t k = 0; k < n; ++k) {
            t += k % 40 == 39 ? '\n' : static_cast<char>('a' + k % 26);
        }
        return t;
    };
    std::string sjis;
    std::string utf8;
    for (int k = 0; k < 400; ++k) {
        sjis += k % 20 == 19 ? "\n" : "\x82\xA0\x8A\xBF";
        utf8 += k % 20 == 19 ? "\n" : "\xE3\x81\x82\xE6\xBC\xA2";
    }
    const Case cases[] = {
        {"an escape sequence in the first part, after its first chunk", ascii(700) + "\x1B$B\x24\x22\x1B(B\n" + sjis,
         InputEncoding::Iso2022Jp},
        {"UTF-8 after two parts of ASCII", ascii(3000) + utf8, InputEncoding::Utf8},
        {"an escape sequence at the very end", ascii(3000) + "\x1B(B\n", InputEncoding::Iso2022Jp},
        {"UTF-8 in the first part, Shift_JIS after it", ascii(600) + utf8.substr(0, 120) + "\n" + sjis + sjis,
         InputEncoding::Utf8},
        {"nothing but ASCII", ascii(4000), InputEncoding::Sjis},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("text.txt", c.bytes);
        CountingOpener counting(DefaultFileOpener());
        const auto [onePass, onePassAhead] = survey(path, {InputEncoding::Sjis, 512, 1}, DefaultFileOpener());
        const auto [parts, partsAhead] = survey(path, {InputEncoding::Sjis, 512, 3}, counting);
        EXPECT_EQ(onePass.lookalike, c.expected);
        EXPECT_EQ(parts, onePass);
        EXPECT_EQ(partsAhead, onePass);
        EXPECT_GE(counting.readers(), 4);
    }
}

// ISO-2022-JP: a designation or a shift to kana made once runs on across every later part, and
// each part starts in it.
TEST(FileSplitIsoTest, TheModeRunsOnAcrossParts)
{
    struct Case {
        const char* name;
        std::string head;
        std::string line;
    };
    const Case cases[] = {
        {"JIS X 0208 from the start", "\x1B$B", "\x24\x22\x34\x41\x25\x22\n"},
        {"shifted to kana from the start", "\x1B$B\x24\x22\x0E", "\x36\x5E\x4A\x5F\x31\n"},
        {"kana designated, then shifted in", "\x1B(I\x36\x0E\x0F", "\x36\x5E\x4A\x5F\x31\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.head;
        while (bytes.size() < 4000) {
            bytes += c.line;
        }
        const std::string path = dir.write("text.txt", bytes);
        CountingOpener counting(DefaultFileOpener());
        const auto [onePass, onePassAhead] = survey(path, {InputEncoding::Iso2022Jp, 512, 1}, DefaultFileOpener());
        const auto [parts, partsAhead] = survey(path, {InputEncoding::Iso2022Jp, 512, 3}, counting);
        EXPECT_EQ(onePass.half.invalid, 0);
        EXPECT_EQ(parts, onePass);
        EXPECT_EQ(partsAhead, onePass);
        EXPECT_GE(counting.readers(), 4);
    }
}

// Where the file is cut: just after a line feed, after which every decoder starts afresh.
TEST(FindSplitTest, CutsJustAfterALineFeedThatEndsALine)
{
    struct Case {
        const char* name;
        std::string bytes;
        InputEncoding encoding;
        std::int64_t from;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"first line feed at the start point", "ab\ncd\n", InputEncoding::Utf8, 2, 3},
        {"line feed before the start point passed over", "a\nbcd\nef", InputEncoding::EucJp, 2, 6},
        {"Shift_JIS: after a lead byte's broken second byte too", "ab\x81\ncd\nef", InputEncoding::Sjis, 1, 4},
        {"Shift_JIS: a line feed after a trail byte in the lead range", "\x88\x9F\nab", InputEncoding::Sjis, 1, 3},
        {"UTF-16LE: whole units only", std::string("a\0\n\0\0\n\0\0", 8) + "x", InputEncoding::Utf16Le, 1, 4},
        {"UTF-16BE: the unit 0x000A", std::string("\0a\n\0\0\n\0b", 8), InputEncoding::Utf16Be, 0, 6},
        {"ISO-2022-JP: the line feed after a cut escape sequence", "\x1B$\ncd\n", InputEncoding::Iso2022Jp, 1, 3},
        {"the undecided ASCII is not cut", "ab\ncd\n", InputEncoding::Ascii, 1, -1},
        {"no line feed", "abcdef", InputEncoding::Utf8, 1, -1},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("f.txt", c.bytes);
        std::unique_ptr<ByteSource> source = DefaultFileOpener().open(path).source;
        ASSERT_TRUE(source);
        EXPECT_EQ(FindSplit(*source, c.from, static_cast<std::int64_t>(c.bytes.size()), c.encoding), c.expected);
    }
}

TEST(ShiftLineNumberTest, RaisesTheNumberALineEndsIn)
{
    EXPECT_EQ(ShiftLineNumber("Line 12", 30), "Line 42");
    EXPECT_EQ(ShiftLineNumber("Line 9", 1), "Line 10");
    EXPECT_EQ(ShiftLineNumber("no number", 5), "no number");
    EXPECT_EQ(ShiftLineNumber("Line 12", 0), "Line 12");
}

// A read that fails in any part fails the file as one pass fails it: the same error (the file's
// reason for a failing disk, the run's error for memory running out), the file's log lines up to
// the chunk that failed and then the open-error line, and nothing of the file counted.
TEST(FileSplitFailureTest, AFailedReadInAnyPartFailsTheFileAsOnePassDoes)
{
    struct Case {
        const char* name;
        Form form;
        InputEncoding read;
        ReadFault fault;
    };
    const Case cases[] = {
        {"Shift_JIS, disk", Form::Sjis, InputEncoding::Sjis, ReadFault::Disk},
        {"Shift_JIS, memory", Form::Sjis, InputEncoding::Sjis, ReadFault::Memory},
        {"UTF-8, disk", Form::Utf8, InputEncoding::Utf8, ReadFault::Disk},
        {"Auto on EUC-JP, disk", Form::EucJp, InputEncoding::Auto, ReadFault::Disk},
        {"ISO-2022-JP, disk", Form::Iso2022Jp, InputEncoding::Iso2022Jp, ReadFault::Disk},
    };
    TempDir dir;
    constexpr std::size_t kChunk = 2048;
    for (const Case& c : cases) {
        const std::string bytes = makeText(c.form, 7, kChunk * 7 + 100, 1500);
        const std::string path = dir.write("fails.txt", bytes);
        int inParts = 0;
        // Failing at every 37th byte reaches every part, the cut points and the chunk edges.
        for (std::size_t good = kChunk - 1; good < bytes.size(); good += 37) {
            SCOPED_TRACE(std::string(c.name) + ", failing at " + std::to_string(good));
            FailingReadOpener failing(good, c.fault);
            const auto [onePass, onePassAhead] = survey(path, {c.read, kChunk, 1}, failing);
            CountingOpener counting(failing);
            const auto [parts, partsAhead] = survey(path, {c.read, kChunk, 3}, counting);
            ASSERT_FALSE(onePass.failure.empty());
            EXPECT_TRUE(onePass.entries.empty());
            EXPECT_TRUE(onePass.outside.empty());
            EXPECT_EQ(onePassAhead, onePass);
            EXPECT_EQ(parts, onePass);
            EXPECT_EQ(partsAhead, onePass);
            inParts += counting.readers() > 2 ? 1 : 0;
        }
        // Most failures are met while the file is read in parts.
        EXPECT_GT(inParts, 200) << c.name;
    }
}

// A scanner adding each file's n-grams to a table of totals, as the run's threads do: a file cut
// into parts adds its n-grams once, as one file; one whose read fails in a part adds nothing; the
// files after either count on their own as before.
TEST(FileSplitNgramTotalsTest, FilesInPartsAndFailedOnesAmongOthersAddWhatTheWalkGives)
{
    struct Case {
        const char* name;
        Form form;
        InputEncoding read;
        int length;
    };
    const Case cases[] = {
        {"Shift_JIS, bigrams", Form::Sjis, InputEncoding::Sjis, 2},
        {"Auto on UTF-8, trigrams", Form::Utf8, InputEncoding::Auto, 3},
        {"EUC-JP, bigrams", Form::EucJp, InputEncoding::EucJp, 2},
    };
    TempDir dir;
    constexpr std::size_t kChunk = 2048;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cut in parts, failing in its second part, too small to cut, cut in parts.
        const std::vector<std::string> paths = {
            dir.write("big1.txt", makeText(c.form, 3, kChunk * 8 + 77, 1500)),
            dir.write("fails.txt", makeText(c.form, 4, kChunk * 8 + 5, 1500)),
            dir.write("small.txt", makeText(c.form, 5, 300, 0)),
            dir.write("big2.txt", makeText(c.form, 6, kChunk * 9 + 13, 1500)),
        };
        NgramTable expected;
        expected.Reset(c.length);
        for (const std::string& path : paths) {
            if (path.find("fails") == std::string::npos) {
                expected.AddFile(walkedNgrams(path, c.read, c.length));
            }
        }
        FailingReadOpener failing(kChunk * 5 + 11);
        for (const bool ahead : {false, true}) {
            SCOPED_TRACE(ahead ? "CountFile" : "ScanFile");
            CountingOpener counting(failing);
            auto catalogue = std::make_unique<CharCatalogue>();
            FileScanner scanner(*catalogue, kChunk, counting, c.read);
            scanner.SetJobs(3, 1);
            scanner.SetNgrams(c.length);
            NgramTable totals;
            totals.Reset(c.length);
            scanner.SetNgramTotals(&totals);
            for (const std::string& path : paths) {
                if (ahead) {
                    ScannedFile file;
                    scanner.CountFile(path, file);
                    EXPECT_TRUE(file.counts.ngrams.empty());
                } else {
                    HalfWidthTally half;
                    FullWidthTally full;
                    try {
                        scanner.ScanFile(path, half, full, [](const std::string&) {});
                    } catch (const std::exception&) {
                        EXPECT_NE(path.find("fails"), std::string::npos);
                    }
                    EXPECT_TRUE(scanner.fileNgrams().empty());
                }
            }
            EXPECT_GT(counting.readers(), 4);  // the large files were cut
            EXPECT_EQ(totals.sorted(), expected.sorted());
        }
    }
}

}  // namespace
}  // namespace kazoemi
