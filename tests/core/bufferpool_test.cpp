// SPDX-License-Identifier: MIT
// The read buffers of a run: sized to the files read, grown as a file turns out larger than it
// said, given back after a large file, and counting the same whatever buffer a file was read in.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/bufferpool.h"
#include "engine/filescan.h"
#include "failingopener.h"
#include "plaindecoder.h"
#include "scantestutil.h"
#include "structuredtext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

using testing::TempDir;
using testing::usedEntries;

TEST(BufferPool, GivesBackWhatItKeepsAndFreesBeyondItsLimit)
{
    BufferPool pool(64 << 10);
    ReadBuffer small = pool.Take(100);
    EXPECT_EQ(small.size(), BufferPool::kSmallest);
    ReadBuffer large = pool.Take((32 << 10) + 1);
    EXPECT_EQ(large.size(), std::size_t{64} << 10);
    EXPECT_EQ(pool.liveBytes(), BufferPool::kSmallest + (64 << 10));

    // A buffer given back is the one the next request it fits gets.
    const char* largeBytes = large.data();
    pool.Give(large);
    EXPECT_EQ(large.size(), 0u);
    ReadBuffer again = pool.Take(40 << 10);
    EXPECT_EQ(again.data(), largeBytes);
    EXPECT_EQ(pool.keptBytes(), 0u);

    // Beyond the limit the smallest go: the large one stays for a later large file.
    pool.Give(small);
    pool.Give(again);
    EXPECT_EQ(pool.keptBytes(), std::size_t{64} << 10);
    EXPECT_EQ(pool.liveBytes(), std::size_t{64} << 10);
    pool.Release();
    EXPECT_EQ(pool.keptBytes(), 0u);
    EXPECT_EQ(pool.liveBytes(), 0u);
}

TEST(BufferPool, GrowKeepsTheBytesReadSoFar)
{
    BufferPool pool(1 << 20);
    ReadBuffer buffer = pool.Take(10);
    std::memcpy(buffer.data(), "0123456789", 10);
    pool.Grow(buffer, 100000, 10);
    ASSERT_GE(buffer.size(), 100000u);
    EXPECT_EQ(std::string(buffer.data(), 10), "0123456789");
    // The small buffer went back to the pool.
    EXPECT_EQ(pool.keptBytes(), BufferPool::kSmallest);
    pool.Give(buffer);
}

// Opens files normally but hides their size, as a pipe or a stream would: the scanner cannot
// size the buffer and grows it as the bytes come.
class SizeHidingOpener : public FileOpener {
public:
    explicit SizeHidingOpener(FileOpener& inner = DefaultFileOpener()) : m_inner(inner) {}
    OpenResult open(const std::string& path) override
    {
        OpenResult real = m_inner.open(path);
        if (real.source) {
            real.source = std::make_unique<Hidden>(std::move(real.source));
        }
        return real;
    }

private:
    class Hidden : public ByteSource {
    public:
        explicit Hidden(std::unique_ptr<ByteSource> real) : m_real(std::move(real)) {}
        std::size_t read(char* dst, std::size_t capacity) override { return m_real->read(dst, capacity); }

    private:
        std::unique_ptr<ByteSource> m_real;
    };
    FileOpener& m_inner;
};

struct Scanned {
    ScanResult result;
    HalfWidthTally half;
    FullWidthTally full;
    std::vector<std::string> log;
    std::map<unsigned, std::int64_t> entries;

    bool operator==(const Scanned&) const = default;
};

Scanned scanAlone(const std::string& path, std::size_t chunk, FileOpener& opener)
{
    const auto catalogue = std::make_unique<CharCatalogue>();
    FileScanner scanner(*catalogue, chunk, opener);
    Scanned s;
    s.result = scanner.ScanFile(path, s.half, s.full, [&](const std::string& line) { s.log.push_back(line); });
    s.entries = usedEntries(*catalogue);
    return s;
}

TEST(ScannerBuffers, SmallAndLargeFilesInterleavedCountAsEachAlone)
{
    // Sizes about a small buffer's and a chunk's edges, with broken sequences throughout, read by
    // two scanners sharing one pool, in turns, with and without the size told: each file's counts
    // and lines are those of a fresh scanner. Chunks end where they would in a whole-chunk buffer.
    constexpr std::size_t kChunk = 256 << 10;
    TempDir dir;
    std::mt19937 rng(31);
    std::vector<std::string> paths;
    for (const std::size_t size : {std::size_t{10}, kChunk + 5, std::size_t{4095}, std::size_t{4096},
                                   std::size_t{70000}, 3 * kChunk, kChunk - 1, kChunk, std::size_t{300}}) {
        std::string text = "text\n" + testing::structuredText(rng, size);
        paths.push_back(dir.write("f" + std::to_string(paths.size()) + ".txt", text));
    }
    SizeHidingOpener hiding;
    for (FileOpener* opener : {&DefaultFileOpener(), static_cast<FileOpener*>(&hiding)}) {
        const auto pool = std::make_shared<BufferPool>(2 * kChunk);
        const auto catalogue = std::make_unique<CharCatalogue>();
        FileScanner first(*catalogue, kChunk, *opener, InputEncoding::Sjis, pool);
        FileScanner second(*catalogue, kChunk, *opener, InputEncoding::Sjis, pool);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(paths[i]);
            const Scanned alone = scanAlone(paths[i], kChunk, DefaultFileOpener());
            const auto mine = std::make_unique<CharCatalogue>();
            FileScanner& scanner = i % 2 == 0 ? first : second;
            ScannedFile out;
            scanner.CountFile(paths[i], out);
            ASSERT_FALSE(out.failure);
            Scanned s;
            s.result = out.result;
            s.log = out.log;
            out.counts.AddTo(*mine, s.half, s.full);
            s.entries = usedEntries(*mine);
            EXPECT_EQ(s, alone);
            EXPECT_EQ(s.log, alone.log);
            // After a large file the scanner holds a small buffer at most; the large one is the
            // pool's, for the next large file.
            EXPECT_LE(pool->liveBytes(), 2 * kChunk + 2 * (std::size_t{64} << 10));
        }
    }
}

TEST(ScannerBuffers, AReadFailingInAGrowingBufferTakesBackTheWholeChunk)
{
    // The read fails part-way through the first chunk: one pass with a whole-chunk buffer has
    // counted nothing of the file and logged none of its lines, so neither does a buffer that
    // grows from a small one, whether the file told its size or not.
    constexpr std::size_t kChunk = 512 << 10;
    TempDir dir;
    std::string text = "text\n";
    for (int i = 0; i < 40000; ++i) {
        text += "a\x81\n";  // a broken sequence on every line
    }
    const std::string path = dir.write("fails.txt", text);
    for (const std::size_t goodBytes : {std::size_t{5000}, std::size_t{100000}}) {
        SCOPED_TRACE(goodBytes);
        testing::FailingReadOpener failing(goodBytes);
        SizeHidingOpener hiding(failing);
        for (FileOpener* opener : {static_cast<FileOpener*>(&failing), static_cast<FileOpener*>(&hiding)}) {
            const Scanned s = scanAlone(path, kChunk, *opener);
            EXPECT_EQ(s.result.outcome, FileOutcome::OpenFailed);
            EXPECT_EQ(s.result.reason, SystemErrorText(EIO));
            ASSERT_EQ(s.log.size(), 1u) << s.log[0];
            EXPECT_TRUE(s.entries.empty());
        }
    }
}

}  // namespace
}  // namespace kazoemi
