// The block-wise counter against the plain byte-by-byte decoder of plaindecoder.h, on
// seeded random text whose structure reaches every path of the block loop: ASCII blocks, runs of
// lead-range bytes of every length and parity, marks at block edges, broken sequences, pieces and
// 32-bit cell moves at every offset. Every block loop the processor can run is checked.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/filescan.h"
#include "engine/surveyrun.h"
#include "failingopener.h"
#include "plaindecoder.h"
#include "recordingview.h"
#include "scantestutil.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

using testing::Decoded;
using testing::invalidLine;
using testing::plainDecode;
using testing::usedEntries;

// ---- The counter under test --------------------------------------------------------------------

// Feeds `text` to `counter` in the given piece sizes (cycled), then folds it into an emptied
// catalogue.
Decoded countInPieces(ByteCounter& counter, const std::string& text, const std::vector<std::size_t>& pieces)
{
    static const auto catalogue = std::make_unique<CharCatalogue>();
    catalogue->ResetCatalogue();
    Decoded d;
    const LineSink log = [&](const std::string& line) { d.log.push_back(line); };
    counter.Begin();
    std::size_t pos = 0;
    for (std::size_t k = 0; pos < text.size(); ++k) {
        const std::size_t piece = std::min(text.size() - pos, std::max<std::size_t>(1, pieces[k % pieces.size()]));
        counter.Feed(reinterpret_cast<const unsigned char*>(text.data() + pos), piece, log);
        pos += piece;
    }
    counter.End(log);
    counter.FoldInto(*catalogue, d.half, d.full);
    d.entries = usedEntries(*catalogue);
    return d;
}

const CharCatalogue& classes()
{
    static const auto catalogue = std::make_unique<CharCatalogue>();
    return *catalogue;
}

// Text made of runs, so that whole 64-byte blocks of each kind occur: ASCII lines, double-byte
// runs whose trail bytes are often in the lead range, kana with marks, lone lead-range bytes
// (which shift the pairing of everything after them), and now and then a broken sequence.
std::string structuredText(std::mt19937& rng, std::size_t size)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto byte = [](int b) { return static_cast<char>(b); };
    auto at = [](int i) { return static_cast<std::size_t>(i); };
    std::string t;
    while (t.size() < size) {
        switch (pick(0, 9)) {
        case 0:
        case 1:  // an ASCII run, with line ends
            for (int n = pick(1, 150); n > 0; --n) {
                t += pick(0, 15) == 0 ? '\n' : byte(pick(0x20, 0x7E));
            }
            break;
        case 2:
        case 3:
        case 4:  // double-byte characters
            for (int n = pick(1, 70); n > 0; --n) {
                t += byte(pick(0, 1) ? pick(0x81, 0x9F) : pick(0xE0, 0xFC));
                t += byte(pick(0, 2) == 0 ? pick(0x40, 0x7E) : pick(0x80, 0xFC));
            }
            break;
        case 5:  // half-width kana, marks after kana that take them and after those that do not
            for (int n = pick(1, 20); n > 0; --n) {
                t += byte(pick(0, 3) == 0 ? pick(0xDE, 0xDF) : pick(0xA1, 0xDD));
            }
            break;
        case 6:  // a run of lead-range bytes of any length
            for (int n = pick(1, 9); n > 0; --n) {
                t += byte(pick(0, 1) ? pick(0x81, 0x9F) : pick(0xE0, 0xFC));
            }
            break;
        case 7:  // control codes and bytes passed over
            t += byte(std::array{0x00, 0x09, 0x0A, 0x0D, 0x1A, 0x7F, 0x80, 0xA0, 0xFD, 0xFE, 0xFF}[at(pick(0, 10))]);
            break;
        case 8:  // a lead byte with a bad second byte, sometimes a line feed
            t += byte(pick(0x81, 0x9F));
            t += byte(pick(0, 1) ? 0x0A : std::array{0x00, 0x20, 0x3F, 0xFD, 0xFF}[at(pick(0, 4))]);
            break;
        default:  // kana right before a lead-range run: a mark after it may or may not pair
            t += byte(pick(0xCA, 0xCE));
            t += byte(pick(0xDE, 0xDF));
            t += byte(0x82);
            t += byte(pick(0x9F, 0xF1));
            break;
        }
    }
    t.resize(size);
    return t;
}

struct LoopCase {
    const char* name;
    BlockLoopChoice loop;
};

void PrintTo(const LoopCase& c, std::ostream* os)
{
    *os << c.name;
}

class BlockLoopTest : public ::testing::TestWithParam<LoopCase> {
protected:
    void SetUp() override
    {
        if (!BlockLoopAvailable(GetParam().loop)) {
            GTEST_SKIP() << "this processor lacks the instructions of " << GetParam().name;
        }
    }
};

TEST_P(BlockLoopTest, StructuredRandomTextMatchesThePlainDecoder)
{
    std::mt19937 rng(20261216);
    ByteCounter counter(kCounterFlushBytes, GetParam().loop);
    for (int round = 0; round < 150; ++round) {
        const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 20000)(rng);
        const std::string text = structuredText(rng, size);
        const Decoded expected = plainDecode(text, classes());
        // Whole, in odd pieces around the block size, and in pieces of a few bytes.
        for (const std::vector<std::size_t>& pieces :
             {std::vector<std::size_t>{text.size()}, std::vector<std::size_t>{63, 64, 65, 129, 1000, 7},
              std::vector<std::size_t>{1, 2, 3, 5, 8}}) {
            ASSERT_EQ(countInPieces(counter, text, pieces), expected) << "round " << round << " size " << size;
        }
    }
}

TEST_P(BlockLoopTest, AnyByteAtAnyPositionOfALongAsciiRun)
{
    // A lone byte of every kind at every offset of two blocks, inside ASCII: the block with it is
    // counted the mixed way, the blocks around it the plain-ASCII way.
    ByteCounter counter(kCounterFlushBytes, GetParam().loop);
    const std::vector<std::string> inserts = {
        "\x88\x9F", "\x82\xA0", "\x81\x0A", "\x81", "\xB6\xDE", "\xCA\xDF", "\xDE", "\x83\xB6\xDE",
        "\x9F\x9F\x9F", "\xE0\x40\x41", "\xFC\xFC", "\x80", "\xFF", "\x81\x81\x81\x81\x0A"};
    for (const std::string& insert : inserts) {
        for (std::size_t at = 0; at < 160; ++at) {
            std::string text(300, 'a');
            text[20] = '\n';
            text[250] = '\n';
            text.replace(at, insert.size(), insert);
            const Decoded expected = plainDecode(text, classes());
            ASSERT_EQ(countInPieces(counter, text, {text.size()}), expected) << "at " << at;
            ASSERT_EQ(countInPieces(counter, text, {at + 1}), expected) << "piece edge at " << at;
        }
    }
}

TEST_P(BlockLoopTest, LeadRangeRunsOfEveryLengthAndParity)
{
    // The pairing inside a run of lead-range bytes depends on the run's length and on where it
    // starts; a block may end in the middle of a pair.
    ByteCounter counter(kCounterFlushBytes, GetParam().loop);
    for (std::size_t start = 0; start < 70; ++start) {
        for (std::size_t length = 1; length <= 140; length += length < 10 ? 1 : 13) {
            for (const char after : {'A', '\n', '\x00', '\xFD', '\xB6'}) {
                std::string text(start, 'x');
                for (std::size_t k = 0; k < length; ++k) {
                    text += static_cast<char>(k % 3 == 0 ? 0x82 : (k % 3 == 1 ? 0xE0 : 0x9F));
                }
                text += after;
                text += "\xDE" "tail of plain text to make the last block a full one................";
                const Decoded expected = plainDecode(text, classes());
                ASSERT_EQ(countInPieces(counter, text, {text.size()}), expected)
                    << "start " << start << " length " << length << " after " << int(after);
            }
        }
    }
}

TEST_P(BlockLoopTest, MarkRightAfterABlockPairsWithTheKanaThatEndedIt)
{
    ByteCounter counter(kCounterFlushBytes, GetParam().loop);
    for (std::size_t kanaAt = 55; kanaAt < 140; ++kanaAt) {
        for (const std::string pair : {"\xB6\xDE", "\xCA\xDF", "\xB6\xDF", "\x88\xB6\xDE"}) {
            std::string text(300, 'k');
            text.replace(kanaAt, pair.size(), pair);
            const Decoded expected = plainDecode(text, classes());
            ASSERT_EQ(countInPieces(counter, text, {text.size()}), expected) << "at " << kanaAt;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, BlockLoopTest,
                         ::testing::Values(LoopCase{"Portable", BlockLoopChoice::Portable},
                                           LoopCase{"Avx2", BlockLoopChoice::Avx2},
                                           LoopCase{"Avx512", BlockLoopChoice::Avx512}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- Choosing the loop -------------------------------------------------------------------------

struct ResolveCase {
    const char* name;
    const char* forced;  // the variable's value, nullptr for unset
    BlockLoopSupport support;
    BlockLoopChoice expected;
};

constexpr BlockLoopSupport kPortableOnly{};
constexpr BlockLoopSupport kAvx2Only{.avx2 = true};
constexpr BlockLoopSupport kAvx512{.avx2 = true, .avx512 = true};

class ResolveFastestTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveFastestTest, GivesTheLoopFastestStandsFor)
{
    const ResolveCase& c = GetParam();
    EXPECT_EQ(ResolveFastestBlockLoop(c.forced, c.support), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ResolveFastestTest,
    ::testing::Values(
        ResolveCase{"UnsetOnAvx512", nullptr, kAvx512, BlockLoopChoice::Avx512},
        ResolveCase{"UnsetOnAvx2", nullptr, kAvx2Only, BlockLoopChoice::Avx2},
        ResolveCase{"UnsetOnPortableOnly", nullptr, kPortableOnly, BlockLoopChoice::Portable},
        ResolveCase{"PortableOnAvx512", "portable", kAvx512, BlockLoopChoice::Portable},
        ResolveCase{"PortableOnPortableOnly", "portable", kPortableOnly, BlockLoopChoice::Portable},
        ResolveCase{"Avx2OnAvx512", "avx2", kAvx512, BlockLoopChoice::Avx2},
        ResolveCase{"Avx512OnAvx512", "avx512", kAvx512, BlockLoopChoice::Avx512},
        ResolveCase{"Avx512LackedFallsBackToAvx2", "avx512", kAvx2Only, BlockLoopChoice::Avx2},
        ResolveCase{"Avx2LackedFallsBackToPortable", "avx2", kPortableOnly, BlockLoopChoice::Portable},
        ResolveCase{"EmptyIsTheBest", "", kAvx512, BlockLoopChoice::Avx512},
        ResolveCase{"UnknownNameIsTheBest", "sse4", kAvx2Only, BlockLoopChoice::Avx2},
        ResolveCase{"FastestIsTheBest", "fastest", kAvx512, BlockLoopChoice::Avx512},
        ResolveCase{"OldNameBmi2IsNoName", "bmi2", kAvx512, BlockLoopChoice::Avx512},
        ResolveCase{"NamesAreLowerCase", "PORTABLE", kAvx512, BlockLoopChoice::Avx512},
        ResolveCase{"TrailingSpaceIsNoName", "avx2 ", kAvx512, BlockLoopChoice::Avx512}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(BlockLoopName, EachLoopIsForcedByItsName)
{
    for (const BlockLoopChoice loop : {BlockLoopChoice::Portable, BlockLoopChoice::Avx2, BlockLoopChoice::Avx512}) {
        EXPECT_EQ(ResolveFastestBlockLoop(BlockLoopName(loop), kAvx512), loop) << BlockLoopName(loop);
    }
}

// Run by the suite as it is and again under each value of the variable (tests/CMakeLists.txt):
// the loop that Fastest counts with is the one the variable names, when this processor has it.
TEST(BlockLoopVariable, FastestIsTheLoopItNames)
{
    const char* value = std::getenv(kBlockLoopVariable);
    const std::string forced = value != nullptr ? value : "";
    const BlockLoopChoice best = BlockLoopAvailable(BlockLoopChoice::Avx512) ? BlockLoopChoice::Avx512
                                 : BlockLoopAvailable(BlockLoopChoice::Avx2) ? BlockLoopChoice::Avx2
                                                                             : BlockLoopChoice::Portable;
    BlockLoopChoice expected = best;
    for (const BlockLoopChoice loop : {BlockLoopChoice::Portable, BlockLoopChoice::Avx2, BlockLoopChoice::Avx512}) {
        if (forced == BlockLoopName(loop) && BlockLoopAvailable(loop)) {
            expected = loop;
        }
    }
    EXPECT_EQ(FastestBlockLoop(), expected) << kBlockLoopVariable << "=" << forced;

    // And it counts as the plain decoder does.
    std::mt19937 rng(31);
    ByteCounter counter;
    for (int round = 0; round < 20; ++round) {
        const std::string text = structuredText(rng, 5000);
        ASSERT_EQ(countInPieces(counter, text, {text.size()}), plainDecode(text, classes())) << round;
    }
}

// ---- Moving the 32-bit cells -------------------------------------------------------------------

TEST(ByteCounterFlush, SmallFlushLimitsGiveTheSameCounts)
{
    // Every limit moves the cells at a different offset: inside blocks, between a lead byte and
    // its trail, between a kana and its mark (whose pair takes the kana back after the move).
    std::mt19937 rng(99);
    for (const std::size_t limit : {std::size_t{1}, std::size_t{2}, std::size_t{63}, std::size_t{64},
                                    std::size_t{65}, std::size_t{200}, std::size_t{4097}}) {
        ByteCounter counter(limit);
        // Each move visits all cells, so the tiniest limits get short texts.
        const std::size_t longest = limit < 64 ? 400 : 9000;
        for (int round = 0; round < 20; ++round) {
            const std::string text = structuredText(rng, std::uniform_int_distribution<std::size_t>(0, longest)(rng));
            const Decoded expected = plainDecode(text, classes());
            ASSERT_EQ(countInPieces(counter, text, {text.size()}), expected) << "limit " << limit;
            ASSERT_EQ(countInPieces(counter, text, {100, 1, 64}), expected) << "limit " << limit;
        }
    }
}

TEST(ByteCounterFlush, AsciiRunLongerThanTheLimitKeepsLineNumbers)
{
    // Thousands of line feeds pass through moves of the cells before a broken sequence needs
    // their number.
    std::string text;
    for (int line = 0; line < 3000; ++line) {
        text += "plain ASCII line of text\n";
    }
    text += "\x81\x0A" "\xB6";
    text += std::string(500, 'z');
    text += "\xDE\x9F";
    for (const std::size_t limit : {std::size_t{64}, std::size_t{1000}, std::size_t{7777}}) {
        ByteCounter counter(limit);
        const Decoded expected = plainDecode(text, classes());
        ASSERT_EQ(expected.log, (std::vector<std::string>{invalidLine(3001), invalidLine(3001)}));
        EXPECT_EQ(countInPieces(counter, text, {text.size()}), expected) << limit;
        EXPECT_EQ(countInPieces(counter, text, {999}), expected) << limit;
    }
}

TEST(ByteCounterFlush, VoicedPairAcrossAMoveOfTheCells)
{
    // The kana is counted before the move, its mark after: the pair takes back a count that has
    // already left the cells.
    for (std::size_t kanaAt = 60; kanaAt < 70; ++kanaAt) {
        std::string text(kanaAt, 'a');
        text += "\xB6\xDE";
        text += std::string(100, 'b');
        ByteCounter counter(kanaAt + 1);
        const Decoded expected = plainDecode(text, classes());
        EXPECT_EQ(countInPieces(counter, text, {text.size()}), expected) << kanaAt;
    }
}

// ---- Taking the counts out ---------------------------------------------------------------------

TEST(FileCounts, TakenCountsAddUpAcrossFilesLikeFolding)
{
    std::mt19937 rng(5);
    const auto folded = std::make_unique<CharCatalogue>();
    const auto added = std::make_unique<CharCatalogue>();
    HalfWidthTally foldedHalf;
    FullWidthTally foldedFull;
    HalfWidthTally addedHalf;
    FullWidthTally addedFull;
    ByteCounter a;
    ByteCounter b;
    FileCounts counts;  // reused from file to file
    const LineSink ignore = [](const std::string&) {};
    for (int file = 0; file < 10; ++file) {
        const std::string text = structuredText(rng, 5000);
        const auto* data = reinterpret_cast<const unsigned char*>(text.data());
        a.Begin();
        a.Feed(data, text.size(), ignore);
        a.End(ignore);
        a.FoldInto(*folded, foldedHalf, foldedFull);
        b.Begin();
        b.Feed(data, text.size(), ignore);
        b.End(ignore);
        b.TakeCounts(counts);
        const Decoded expected = plainDecode(text, classes());
        EXPECT_EQ(counts.half(), expected.half);
        EXPECT_EQ(counts.full(), expected.full);
        counts.AddTo(*added, addedHalf, addedFull);
    }
    EXPECT_EQ(usedEntries(*added), usedEntries(*folded));
    EXPECT_EQ(addedHalf, foldedHalf);
    EXPECT_EQ(addedFull, foldedFull);
}

TEST(FileCounts, CountsOfAFileThatWasNeverTakenAreForgotten)
{
    // A read that fails half way leaves counts behind; the next file must not see them.
    ByteCounter counter;
    const LineSink ignore = [](const std::string&) {};
    const std::string first = std::string(1000, 'q') + "\x88\x9F\x88\x9F";
    counter.Begin();
    counter.Feed(reinterpret_cast<const unsigned char*>(first.data()), first.size(), ignore);
    const std::string second = "\x82\xA0 second file";
    EXPECT_EQ(countInPieces(counter, second, {second.size()}), plainDecode(second, classes()));
}

// ---- Several files at once ---------------------------------------------------------------------

using testing::RecordingView;
using testing::TempDir;

std::tm fixedTime()
{
    std::tm t{};
    t.tm_year = 99;
    t.tm_mon = 3;
    t.tm_mday = 1;
    return t;
}

// Everything a run leaves behind that the window or the CLI shows.
struct RunOutcome {
    std::vector<std::string> report;
    std::vector<std::string> progress;
    std::vector<std::string> counterTexts;
    int pendingEventPasses = 0;
    int progressPosition = 0;
    std::map<unsigned, std::int64_t> entries;
    UsedCounts used;
    HalfWidthTally totalHalf;
    FullWidthTally totalFull;
    std::int64_t totalSize = 0;
    bool failed = false;

    bool operator==(const RunOutcome&) const = default;
};

RunOutcome runSurvey(const std::vector<std::string>& paths, int jobs, std::size_t chunk,
                     FileOpener& opener = DefaultFileOpener())
{
    RecordingView view;
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey survey(*catalogue, view, chunk, opener);
    survey.setJobs(jobs);
    survey.state().paths = paths;
    survey.state().now = fixedTime;
    RunOutcome r;
    try {
        survey.RunSurvey();
    } catch (const SystemError&) {
        r.failed = true;
    }
    r.report = view.report;
    r.progress = view.progress;
    r.counterTexts = view.counterTexts;
    r.pendingEventPasses = view.pendingEventPasses;
    r.progressPosition = view.progressPosition;
    r.entries = usedEntries(*catalogue);
    r.used = survey.state().used;
    r.totalHalf = survey.state().totalHalf;
    r.totalFull = survey.state().totalFull;
    r.totalSize = survey.state().totalSize;
    return r;
}

// Files of every outcome and size: big ones over several chunks, tiny ones, broken sequences,
// empty, missing, not text, a folder.
std::vector<std::string> mixedFiles(const TempDir& dir, int count)
{
    std::mt19937 rng(77);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const std::string name = std::string("f").append(std::to_string(i)).append(".txt");
        switch (i % 9) {
        case 0:
            paths.push_back(dir.write(name, ""));
            break;
        case 1:
            paths.push_back(dir.path(std::string("missing").append(std::to_string(i))));
            break;
        case 2:
            paths.push_back(dir.write(name, std::string("\x7F" "ELF\x02\x01", 6)));
            break;
        case 3:
            paths.push_back(dir.path(""));
            break;
        default: {
            // A line of text first, so that the file passes the text check.
            const std::size_t size = std::uniform_int_distribution<std::size_t>(0, i % 2 == 0 ? 200 : 40000)(rng);
            std::string text = "text line\n";
            text += structuredText(rng, size);
            paths.push_back(dir.write(name, text));
            break;
        }
        }
    }
    return paths;
}

TEST(SurveyJobs, ManyJobsGiveTheRunOfOneJob)
{
    TempDir dir;
    const std::vector<std::string> paths = mixedFiles(dir, 40);
    const RunOutcome one = runSurvey(paths, 1, 4096);
    ASSERT_FALSE(one.failed);
    ASSERT_GT(one.totalHalf.invalid, 0);
    for (const int jobs : {2, 3, 8}) {
        EXPECT_EQ(runSurvey(paths, jobs, 4096), one) << jobs << " jobs";
    }
    // One file, and no file at all, with several jobs.
    EXPECT_EQ(runSurvey({paths[5]}, 4, 4096), runSurvey({paths[5]}, 1, 4096));
    EXPECT_EQ(runSurvey({}, 4, 4096), runSurvey({}, 1, 4096));
}

// Opens files normally, except that a file whose name holds "fails" gives `goodBytes` bytes and
// then fails as a failing disk does. Records every path it opens; callable from any thread.
class RecordingOpener : public FileOpener {
public:
    explicit RecordingOpener(std::size_t goodBytes = 0) : m_goodBytes(goodBytes) {}

    std::unique_ptr<ByteSource> open(const std::string& path) override
    {
        {
            const std::lock_guard lock(m_mutex);
            opened.push_back(path);
            threads.insert(std::this_thread::get_id());
        }
        std::unique_ptr<ByteSource> real = DefaultFileOpener().open(path);
        if (!real || path.find("fails") == std::string::npos) {
            return real;
        }
        return std::make_unique<testing::FailingSource>(std::move(real), m_goodBytes);
    }

    std::mutex m_mutex;
    std::vector<std::string> opened;
    std::set<std::thread::id> threads;

private:
    std::size_t m_goodBytes;
};

TEST(SurveyJobs, ReadFailureEndsTheRunAtThatFileAsWithOneJob)
{
    // The failing file's broken-sequence lines up to the failure are logged, nothing of it or of
    // the files after it is counted, whether it fails at once or after some chunks.
    TempDir dir;
    std::vector<std::string> paths = mixedFiles(dir, 12);
    std::string failing = "text\n";
    failing.append(3000, 'z');
    failing += "\x81\x0A";
    failing.append(3000, 'y');
    paths.insert(paths.begin() + 6, dir.write("fails.txt", failing));
    for (const std::size_t goodBytes : {std::size_t{0}, std::size_t{2000}, std::size_t{5000}}) {
        RecordingOpener sequential(goodBytes);
        const RunOutcome one = runSurvey(paths, 1, 1024, sequential);
        ASSERT_TRUE(one.failed);
        RecordingOpener parallel(goodBytes);
        EXPECT_EQ(runSurvey(paths, 3, 1024, parallel), one) << goodBytes;
    }
}

TEST(SurveyJobs, FilesAreReadAtMostFourPerJobAhead)
{
    // No file is opened before the run's turn has come to the file 4 * jobs - 1 places before it,
    // which the run announces with its progress line; the view counts those lines. That bounds
    // the counts and log lines held at any time.
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 30; ++i) {
        paths.push_back(dir.write(std::string("n").append(std::to_string(i)).append(".txt"), std::string(5000, 'a')));
    }
    class CountingView : public RecordingView {
    public:
        std::atomic<int> announced{0};
        void ProcessPendingEvents() override
        {
            RecordingView::ProcessPendingEvents();
            ++announced;
        }
    };
    class WindowOpener : public FileOpener {
    public:
        WindowOpener(const std::vector<std::string>& paths, const std::atomic<int>& announced, int jobs)
            : m_paths(paths), m_announced(announced), m_jobs(jobs)
        {
        }
        std::unique_ptr<ByteSource> open(const std::string& path) override
        {
            const auto index = static_cast<int>(std::find(m_paths.begin(), m_paths.end(), path) - m_paths.begin());
            const int taking = std::max(m_announced.load() - 1, 0);
            if (index > taking + 4 * m_jobs - 1) {
                ++tooEarly;
            }
            return DefaultFileOpener().open(path);
        }
        std::atomic<int> tooEarly{0};

    private:
        const std::vector<std::string>& m_paths;
        const std::atomic<int>& m_announced;
        int m_jobs;
    };
    for (const int jobs : {2, 4}) {
        CountingView view;
        WindowOpener opener(paths, view.announced, jobs);
        const auto catalogue = std::make_unique<CharCatalogue>();
        Survey survey(*catalogue, view, 1024, opener);
        survey.setJobs(jobs);
        survey.state().paths = paths;
        survey.RunSurvey();
        EXPECT_EQ(survey.processedFiles(), 30);
        EXPECT_EQ(opener.tooEarly.load(), 0) << jobs;
    }
}

TEST(SurveyJobs, OneJobUnlessToldOtherwise)
{
    // The window relies on it: its files are opened in their turn, on its own thread.
    TempDir dir;
    RecordingView view;
    RecordingOpener opener;
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey survey(*catalogue, view, 1024, opener);
    EXPECT_EQ(survey.jobs(), 1);
    survey.state().paths = {dir.write("a.txt", "a"), dir.write("b.txt", "b"), dir.write("c.txt", "c")};
    survey.RunSurvey();
    EXPECT_EQ(opener.threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
    survey.setJobs(0);
    EXPECT_EQ(survey.jobs(), 1);
}

}  // namespace
}  // namespace kazoemi
