// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "engine/filescan.h"
#include "failingopener.h"
#include "plaindecoder.h"
#include "scantestutil.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

using testing::TempDir;

using testing::Decoded;
using testing::invalidLine;
using testing::usedEntries;


// Checks that Shift_JIS bytes are counted into a character catalogue and two tallies, and that
// broken sequences are logged by line number. Fixed byte strings go through CountBuffer; random
// ones go through ByteCounter in small pieces and through FileScanner in chunks, and both are
// compared with a plain reference decoder. The remaining tests cover files that are turned away,
// reads that fail part way, descriptors left open and a scanner used for several files. They share
// one rule: a file that fails or is rejected adds nothing to the catalogue or the tallies.
struct CountCase {
    const char* name;
    std::string bytes;
    HalfWidthTally half;
    FullWidthTally full;
    std::map<unsigned, std::int64_t> entries;  // every entry with a count
    std::vector<int> invalidLines;             // line numbers of the broken-sequence lines
};

class CountBufferTest : public ::testing::TestWithParam<CountCase> {};

// The expected tallies, entries and log are compared whole, so a count that a case does not name
// must be zero. In "A\r\nB\t" the tab, CR and LF each add to their own field and to control, which
// gives control = 3, while among the entries only the tab (9) appears, not CR or LF.
TEST_P(CountBufferTest, CountsEntriesTalliesAndBrokenSequences)
{
    const CountCase& c = GetParam();
    const auto catalogue = std::make_unique<CharCatalogue>();
    HalfWidthTally half;
    FullWidthTally full;
    std::vector<std::string> log;
    CountBuffer(c.bytes, *catalogue, half, full, [&](const std::string& line) { log.push_back(line); });

    EXPECT_EQ(half, c.half);
    EXPECT_EQ(full, c.full);
    EXPECT_EQ(usedEntries(*catalogue), c.entries);
    std::vector<std::string> expectedLog;
    // The cases hold only line numbers; the log text is built here, one line for each broken
    // sequence and in the order they are met.
    for (int line : c.invalidLines) {
        expectedLog.push_back(invalidLine(line));
    }
    EXPECT_EQ(log, expectedLog);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, CountBufferTest,
    ::testing::Values(
        CountCase{"ControlCodesAndLetters", "A\x0D\x0A" "B\x09",
                  {.control = 3, .tab = 1, .cr = 1, .lf = 1, .upper = 2}, {},
                  {{9, 1}, {'A', 1}, {'B', 1}}, {}},
        CountCase{"AsciiClasses", " 0a!~", {.symbol = 2, .space = 1, .digit = 1, .lower = 1}, {},
                  {{' ', 1}, {'0', 1}, {'a', 1}, {'!', 1}, {'~', 1}}, {}},
        CountCase{"VoicedPair", "\xB6\xDE", {.kana = 1, .voiced = 1}, {}, {{225, 1}}, {}},
        CountCase{"MarkThatTakesNoPair", "\xB1\xDE", {.kana = 2}, {}, {{0xB1, 1}, {0xDE, 1}}, {}},
        CountCase{"SemiVoicedPair", "\xCA\xDF", {.kana = 1, .voiced = 1}, {}, {{245, 1}}, {}},
        CountCase{"SemiVoicedMarkAfterKa", "\xB6\xDF", {.kana = 2}, {}, {{0xB6, 1}, {0xDF, 1}}, {}},
        CountCase{"VoicedU", "\xB3\xDE", {.kana = 1, .voiced = 1}, {}, {{224, 1}}, {}},
        CountCase{"VoicedHo", "\xCE\xDE", {.kana = 1, .voiced = 1}, {}, {{244, 1}}, {}},
        CountCase{"MarkFirstInFile", "\xDE", {.kana = 1}, {}, {{0xDE, 1}}, {}},
        CountCase{"SecondMarkStandsAlone", "\xB6\xDE\xDE", {.kana = 2, .voiced = 1}, {},
                  {{225, 1}, {0xDE, 1}}, {}},
        CountCase{"MarkAfterAsciiTakesNoPair", "\xB6" "A\xDE", {.upper = 1, .kana = 2}, {},
                  {{0xB6, 1}, {'A', 1}, {0xDE, 1}}, {}},
        CountCase{"TrailByteIsNoKana", "\x83\xB6\xDE", {.kana = 1}, {.greek = 1},
                  {{0x83B6, 1}, {0xDE, 1}}, {}},
        CountCase{"LeadWithLineFeedTrail", "\x81\x0A" "A", {.upper = 1, .invalid = 2}, {},
                  {{'A', 1}}, {1}},
        CountCase{"LeadAsLastByte", "A\x81", {.upper = 1, .invalid = 1}, {}, {{'A', 1}}, {1}},
        CountCase{"BrokenAfterTwoLines", "\n\n\x81\x20", {.control = 2, .lf = 2, .invalid = 2}, {},
                  {}, {3}},
        CountCase{"SwallowedLineFeedLowersLaterLines", "\x81\n\n\x9F\xFD",
                  {.control = 1, .lf = 1, .invalid = 4}, {}, {}, {1, 2}},
        CountCase{"TrailByte7FCounts", "\x81\x7F", {}, {.symbol = 1}, {{0x817F, 1}}, {}},
        CountCase{"EntryWithoutCategory", "\x82\x40\xEF\x40", {}, {}, {{0x8240, 1}, {0xEF40, 1}}, {}},
        CountCase{"FullWidthCategories",
                  "\x81\x40\x81\x41\x82\x4F\x82\x60\x82\x81\x82\xA0\x83\x40\x83\x9F\x84\x40\x84\x9F"
                  "\x87\x40\x88\x9F\x98\x9F\xE0\x40\xF0\x40",
                  {},
                  {.space = 1, .symbol = 1, .digit = 1, .upper = 1, .lower = 1, .hiragana = 1,
                   .katakana = 1, .greek = 1, .cyrillic = 1, .special = 2, .kanji1 = 1,
                   .kanji2 = 2, .gaiji = 1},
                  {{0x8140, 1}, {0x8141, 1}, {0x824F, 1}, {0x8260, 1}, {0x8281, 1}, {0x82A0, 1},
                   {0x8340, 1}, {0x839F, 1}, {0x8440, 1}, {0x849F, 1}, {0x8740, 1}, {0x889F, 1},
                   {0x989F, 1}, {0xE040, 1}, {0xF040, 1}},
                  {}},
        CountCase{"BytesPassedOver", std::string("\x80\xA0\xFD\xFE\xFF\x7F\x00", 7), {}, {}, {}, {}},
        CountCase{"EndOfFileMarkIsAControlCode", "\x1A", {.control = 1}, {}, {}, {}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(LooksLikeText, ChecksOnlyTheFirst300Bytes)
{
    std::string text(400, 'a');
    EXPECT_TRUE(LooksLikeText(text));
    // Index 299 is the 300th byte, the last one the check looks at; index 300 below is the first
    // it ignores.
    text[299] = '\x1A';
    EXPECT_FALSE(LooksLikeText(text));
    text[299] = 'a';
    text[300] = '\x1A';
    EXPECT_TRUE(LooksLikeText(text));
    for (int b = 0; b < 0x20; ++b) {
        // Of the codes below 0x20 only 0x07 to 0x0D pass, a range that holds tab, LF and CR; 0x00
        // to 0x06 and 0x0E to 0x1F, with 0x1A among them, mark the data as not text.
        const bool passes = b >= 0x07 && b <= 0x0D;
        EXPECT_EQ(LooksLikeText(std::string(1, static_cast<char>(b))), passes) << b;
    }
    // DEL and the high bytes must pass, since Shift_JIS uses bytes from 0x80 up for lead bytes and
    // kana.
    EXPECT_TRUE(LooksLikeText("\x7F\x80\xFF"));
}

// The plain decoder's counts, put into `catalogue` as the scanner puts its own.
Decoded referenceScan(const std::string& bytes, CharCatalogue& catalogue)
{
    Decoded d = testing::plainDecode(bytes, catalogue);
    for (const auto& [code, count] : d.entries) {
        // Counts are added to what the catalogue already holds, so callers pass one that is new or
        // has just been reset. The entry is used unchecked: every code the decoder reports must
        // have one.
        catalogue.EntryOf(code)->count += count;
    }
    return d;
}

// Random bytes weighted towards what matters: lead bytes, kana, marks, line feeds, bad trails.
std::string randomText(std::mt19937& rng, std::size_t size)
{
    // 0x9F and 0xFC are listed twice and so are drawn twice as often as the other pool bytes.
    static const unsigned char kPool[] = {0x0A, 0x0D, 0x09, 'a', 'Z', '5', ' ', 0x81, 0x82, 0x88,
                                          0x9F, 0xE0, 0xEA, 0xF0, 0xFC, 0x40, 0x7F, 0x80, 0xFD,
                                          0xB3, 0xB6, 0xC4, 0xCA, 0xCE, 0xDE, 0xDF, 0xA1, 0xA0,
                                          0x00, 0x1A, 0x9E, 0x9F, 0xFC};
    // Both bounds of the distribution are inclusive, hence the minus one; sizeof gives the number
    // of elements because each is one byte.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kPool - 1);
    std::uniform_int_distribution<int> any(0, 255);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        // The first draw is below 32 in 32 of 256 cases, so about one byte in eight can have any
        // value and the rest come from the pool.
        c = static_cast<char>(any(rng) < 32 ? any(rng) : kPool[pick(rng)]);
    }
    return bytes;
}

TEST(ByteCounter, MatchesTheReferenceWhateverThePiecesAreCutAt)
{
    // A fixed seed repeats the same rounds on each run, so the round number in a failure message
    // is enough to find the input again.
    std::mt19937 rng(20261215);
    const auto expected = std::make_unique<CharCatalogue>();
    const auto actual = std::make_unique<CharCatalogue>();
    // One counter serves all 200 rounds, so Begin has to clear whatever the previous round left,
    // including a pending lead byte or kana.
    ByteCounter counter;
    for (int round = 0; round < 200; ++round) {
        const std::string bytes = randomText(rng, std::uniform_int_distribution<std::size_t>(0, 3000)(rng));
        // Both catalogues add up counts, so each must be emptied before the round or the totals of
        // earlier rounds would remain.
        expected->ResetCatalogue();
        actual->ResetCatalogue();
        const Decoded ref = referenceScan(bytes, *expected);

        HalfWidthTally half;
        FullWidthTally full;
        std::vector<std::string> log;
        const LineSink sink = [&](const std::string& line) { log.push_back(line); };
        // The order is Begin, any number of Feed calls, End, then FoldInto. A round may draw a
        // length of 0, in which case End follows Begin directly.
        counter.Begin();
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            // Pieces of 1 to 64 bytes, so every edge falls on leads, trails, kana and marks.
            const std::size_t piece = std::min(bytes.size() - pos,
                                               std::uniform_int_distribution<std::size_t>(1, 64)(rng));
            counter.Feed(reinterpret_cast<const unsigned char*>(bytes.data() + pos), piece, sink);
            pos += piece;
        }
        // End needs the sink too: a lead byte at the very end is known to be broken only once no
        // more pieces can follow.
        counter.End(sink);
        counter.FoldInto(*actual, half, full);

        // ASSERT rather than EXPECT, so that the first round that differs ends the test instead of
        // being followed by many more failures.
        ASSERT_EQ(half, ref.half) << "round " << round;
        ASSERT_EQ(full, ref.full) << "round " << round;
        ASSERT_EQ(log, ref.log) << "round " << round;
        ASSERT_EQ(usedEntries(*actual), usedEntries(*expected)) << "round " << round;
    }
}

TEST(FileScanner, ChunkedReadsMatchTheReference)
{
    TempDir dir;
    std::mt19937 rng(7);
    for (std::size_t chunk : {std::size_t{300}, std::size_t{301}, std::size_t{1024}, std::size_t{4096}}) {
        // The 300 leading bytes add to each size. With a chunk of 300, sizes 299, 300 and 301 give
        // files of 599, 600 and 601 bytes, just under, at and just over two full chunks.
        for (std::size_t size : {std::size_t{299}, std::size_t{300}, std::size_t{301}, chunk - 1, chunk,
                                 chunk + 1, 2 * chunk, 3 * chunk + 17}) {
            // A text line first, so the file passes the text check whatever follows.
            std::string bytes = std::string(300, 'x') + randomText(rng, size);
            const std::string path = dir.write("f.txt", bytes);

            const auto expected = std::make_unique<CharCatalogue>();
            const Decoded ref = referenceScan(bytes, *expected);
            const auto actual = std::make_unique<CharCatalogue>();
            FileScanner scanner(*actual, chunk);
            HalfWidthTally half;
            FullWidthTally full;
            std::vector<std::string> log;
            const ScanResult result = scanner.ScanFile(path, half, full,
                                                       [&](const std::string& line) { log.push_back(line); });
            ASSERT_EQ(result.outcome, FileOutcome::Processed);
            // The size is that of the whole file, including bytes that are broken or passed over
            // and so appear in no entry.
            EXPECT_EQ(result.size, static_cast<std::int64_t>(bytes.size()));
            EXPECT_EQ(half, ref.half) << chunk << ' ' << size;
            EXPECT_EQ(full, ref.full) << chunk << ' ' << size;
            EXPECT_EQ(log, ref.log) << chunk << ' ' << size;
            EXPECT_EQ(usedEntries(*actual), usedEntries(*expected)) << chunk << ' ' << size;
        }
    }
}

struct RejectCase {
    const char* name;
    // A function and not a ready path, because the temporary folder exists only once the test body
    // runs, long after the parameters are built.
    std::function<std::string(const TempDir&)> makePath;
    FileOutcome outcome;
    // Written in UTF-8, as this source is; the test puts the error prefix before it and converts
    // the whole line to Shift_JIS, the encoding of the log.
    const char* message;
};

class FileScannerRejectTest : public ::testing::TestWithParam<RejectCase> {};

TEST_P(FileScannerRejectTest, LogsTheErrorAndCountsNothing)
{
    const RejectCase& c = GetParam();
    TempDir dir;
    const std::string path = c.makePath(dir);
    const auto catalogue = std::make_unique<CharCatalogue>();
    FileScanner scanner(*catalogue, 1024);
    HalfWidthTally half;
    FullWidthTally full;
    std::vector<std::string> log;
    const ScanResult result =
        scanner.ScanFile(path, half, full, [&](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(result.outcome, c.outcome);
    // Comparing with a one-element list also checks that nothing else was logged.
    EXPECT_EQ(log, std::vector<std::string>{Utf8ToSjis(std::string("エラー  ==> ") + c.message)});
    EXPECT_EQ(half, HalfWidthTally{});
    EXPECT_EQ(full, FullWidthTally{});
    EXPECT_TRUE(usedEntries(*catalogue).empty());
}

// Two of these paths could hang a careless reader: opening a FIFO for reading normally waits for a
// writer, and /dev/zero never ends. Both must be refused as open errors. The mark in
// EndOfFileMarkAt300 follows 299 letters, so it is the last byte checked. In Binary the 0x7F
// passes and the 0x02 at index 4 is what fails; its length is given because the data ends in a
// NUL.
INSTANTIATE_TEST_SUITE_P(
    Files, FileScannerRejectTest,
    ::testing::Values(
        RejectCase{"Missing", [](const TempDir& d) { return d.path("missing.txt"); },
                   FileOutcome::OpenFailed, "ファイルのオープンエラーです"},
        RejectCase{"Directory", [](const TempDir& d) { return d.path(""); }, FileOutcome::OpenFailed,
                   "ファイルのオープンエラーです"},
        RejectCase{"FifoWithoutWriter",
                   [](const TempDir& d) {
                       const std::string p = d.path("fifo");
                       mkfifo(p.c_str(), 0600);
                       return p;
                   },
                   FileOutcome::OpenFailed, "ファイルのオープンエラーです"},
        RejectCase{"EndlessDevice", [](const TempDir&) { return std::string("/dev/zero"); },
                   FileOutcome::OpenFailed, "ファイルのオープンエラーです"},
        RejectCase{"Empty", [](const TempDir& d) { return d.write("empty.txt", ""); },
                   FileOutcome::EmptyFile, "ファイルが空です"},
        RejectCase{"EndOfFileMarkAt300",
                   [](const TempDir& d) { return d.write("eof.txt", std::string(299, 'a') + "\x1A" + "b"); },
                   FileOutcome::NotText, "テキストファイルではありません"},
        RejectCase{"Binary",
                   [](const TempDir& d) { return d.write("bin.dat", std::string("\x7F" "ELF\x02\x01\x01\x00", 8)); },
                   FileOutcome::NotText, "テキストファイルではありません"}),
    [](const auto& param) { return std::string(param.param.name); });

// Descriptors this process holds open (the listing's own included, the same each time).
std::size_t openDescriptors()
{
    std::size_t n = 0;
    // On Linux this folder has one entry for each open descriptor of the process, so counting
    // entries is enough and their names are not needed.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

TEST(DefaultFileOpener, LeavesNoDescriptorOpenOnAnyPath)
{
    // Turned away (missing, a folder, a FIFO, a device) or opened, read and let go.
    TempDir dir;
    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> paths = {dir.path("missing.txt"), dir.path(""), fifo, "/dev/zero",
                                            dir.write("a.txt", "text")};
    // Taken after the FIFO and the file have been created, so that only what the opener does lies
    // between the two counts.
    const std::size_t before = openDescriptors();
    for (const std::string& path : paths) {
        // The source is owned by this variable and destroyed at the end of each turn, which is
        // when its descriptor has to be closed.
        std::unique_ptr<ByteSource> source = DefaultFileOpener().open(path).source;
        EXPECT_EQ(source != nullptr, path == paths.back()) << path;
        if (source) {
            char c = 0;
            // Only one of the four bytes is read, so the source is let go before the end of its
            // file.
            EXPECT_EQ(source->read(&c, 1), 1u);
        }
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST(FileScanner, EndOfFileMarkAfter300BytesIsAControlCode)
{
    TempDir dir;
    const std::string path = dir.write("eof.txt", std::string(300, 'a') + "\x1A");
    const auto catalogue = std::make_unique<CharCatalogue>();
    // The chunk of 256 is smaller than the 300 bytes that the text check covers.
    FileScanner scanner(*catalogue, 256);
    HalfWidthTally half;
    FullWidthTally full;
    const ScanResult result = scanner.ScanFile(path, half, full, [](const std::string&) {});
    EXPECT_EQ(result.outcome, FileOutcome::Processed);
    EXPECT_EQ(result.size, 301);
    // The mark stands at index 300, just past the checked range, so the file is accepted and the
    // byte is counted like other control codes.
    EXPECT_EQ(half.control, 1);
    EXPECT_EQ(half.lower, 300);
}

TEST(FileScanner, ReadFailureHalfWayIsAnErrorFileWithNoCounts)
{
    TempDir dir;
    const std::string path = dir.write("fails.txt", std::string(5000, 'a') + "\x88\x9F");
    // With chunks of 1024, four full chunks (4096 bytes) are read before the failure at 5000 falls
    // in the fifth. Letters have been seen by then, so the empty results below show that counts
    // are held back until the whole file has been read.
    testing::FailingReadOpener opener(5000);
    const auto catalogue = std::make_unique<CharCatalogue>();
    FileScanner scanner(*catalogue, 1024, opener);
    HalfWidthTally half;
    FullWidthTally full;
    std::vector<std::string> log;
    const ScanResult result = scanner.ScanFile(path, half, full, [&](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(result.outcome, FileOutcome::OpenFailed);
    // The reason carries the system's text for the error, while the log gets only the general
    // open-error line.
    EXPECT_EQ(result.reason, SystemErrorText(EIO));
    EXPECT_EQ(log, std::vector<std::string>{Utf8ToSjis("エラー  ==> ファイルのオープンエラーです")});
    EXPECT_EQ(half, HalfWidthTally{});
    EXPECT_EQ(full, FullWidthTally{});
    EXPECT_TRUE(usedEntries(*catalogue).empty());

    // The next file starts from nothing: none of the failed file's counts leak into it.
    FileScanner fresh(*catalogue, 1024);
    fresh.ScanFile(dir.write("b.txt", "b"), half, full, [](const std::string&) {});
    EXPECT_EQ(usedEntries(*catalogue), (std::map<unsigned, std::int64_t>{{'b', 1}}));
}

TEST(FileScanner, MemoryRunningOutIsTheSystemsOutOfMemoryError)
{
    // Half way through a file: the error a failed read gives, with the system's text for ENOMEM,
    // thrown by ScanFile and kept by CountFile, and nothing of the file counted.
    TempDir dir;
    const std::string path = dir.write("fails.txt", std::string(5000, 'a') + "\x88\x9F");
    // The failure at 3000 falls in the third chunk of 1024, after 2048 bytes have been read.
    testing::FailingReadOpener opener(3000, testing::ReadFault::Memory);
    const auto catalogue = std::make_unique<CharCatalogue>();
    FileScanner scanner(*catalogue, 1024, opener);
    HalfWidthTally half;
    FullWidthTally full;
    try {
        scanner.ScanFile(path, half, full, [](const std::string&) {});
        // Reached only if ScanFile returns normally; without it a missing exception would go
        // unnoticed.
        ADD_FAILURE() << "ScanFile: no error";
    } catch (const SystemError& e) {
        EXPECT_EQ(std::string(e.what()), SystemErrorText(ENOMEM));
    }
    EXPECT_EQ(half, HalfWidthTally{});
    EXPECT_TRUE(usedEntries(*catalogue).empty());

    ScannedFile out;
    // CountFile must not throw here: it stores the exception in the result for the caller to
    // rethrow. The same scanner is used again straight after its failed ScanFile.
    scanner.CountFile(path, out);
    // This has to stop the test, because rethrowing a null exception pointer is undefined
    // behaviour.
    ASSERT_TRUE(out.failure);
    try {
        std::rethrow_exception(out.failure);
    } catch (const SystemError& e) {
        EXPECT_EQ(std::string(e.what()), SystemErrorText(ENOMEM));
    } catch (...) {
        ADD_FAILURE() << "CountFile: not a SystemError";
    }
}

TEST(FileScanner, ReusedScannerForgetsThePreviousFile)
{
    TempDir dir;
    const auto catalogue = std::make_unique<CharCatalogue>();
    FileScanner scanner(*catalogue, 512);
    HalfWidthTally half;
    FullWidthTally full;
    const LineSink ignore = [](const std::string&) {};
    // The first file ends with a kana and a lead byte; neither may reach into the second.
    scanner.ScanFile(dir.write("a.txt", "\xB6\x88"), half, full, ignore);
    // Fresh tallies, since the first pair already holds the counts of a.txt.
    HalfWidthTally second;
    FullWidthTally secondFull;
    std::vector<std::string> log;
    scanner.ScanFile(dir.write("b.txt", "\xDE\x9F"), second, secondFull,
                     [&](const std::string& line) { log.push_back(line); });
    // A kana B6 carried over would join with DE into a voiced pair, and a lead byte 88 carried
    // over would take DE as its second byte, leaving no kana at all. Started afresh, DE is a kana
    // on its own and 9F is a lead byte with nothing after it, so invalid is 1.
    EXPECT_EQ(second.kana, 1);
    EXPECT_EQ(second.voiced, 0);
    EXPECT_EQ(second.invalid, 1);
    EXPECT_EQ(log, std::vector<std::string>{invalidLine(1)});
}

}  // namespace
}  // namespace kazoemi
