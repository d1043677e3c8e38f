// SPDX-License-Identifier: MIT
#pragma once
// Lines of text held compactly, for a view that shows a few of them at a time.
//
// A survey of a million files writes tens of millions of report lines. One std::string per line
// costs more in allocations than the text itself, and one buffer that doubles as it grows holds
// the text up to three times over while it is copied into the next. Here the bytes go one after
// another into blocks that never move once allocated, each line followed by "\n", and an index
// gives where each line starts: about one byte per byte of text plus nine per line.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kazoemi {

class LineStore {
public:
    // Most lines share blocks of this many bytes; a longer line gets a block of its own size.
    static constexpr std::size_t kDefaultBlockBytes = std::size_t{1} << 20;

    // `blockBytes` (at least 1) is only ever made small by tests, to put lines across block edges.
    explicit LineStore(std::size_t blockBytes = kDefaultBlockBytes);
    LineStore(LineStore&&) noexcept = default;
    LineStore& operator=(LineStore&&) noexcept = default;
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;

    // Appends one line, its bytes as they are (the store never looks inside them: a "\n" within
    // `line` stays part of that line). Amortised O(1); lines already stored never move.
    void append(std::string_view line);
    // Drops every line and gives their memory back.
    void clear();

    std::size_t lineCount() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // Line `k` (k < lineCount()) without a line end. Valid until clear() or destruction.
    std::string_view line(std::size_t k) const;
    // Bytes of all lines, line ends not counted.
    std::uint64_t totalBytes() const { return m_totalBytes; }
    // Bytes of the longest line appended since the last clear().
    std::size_t longestLine() const { return m_longest; }

    // Lines [first, last) as consecutive runs of stored bytes (last <= lineCount()): put end to
    // end they are those lines with "\n" between them and none after the last. One run per block
    // touched, so a copy of a million lines takes a few hundred pieces, not a million. Valid until
    // the next append, clear() or destruction.
    std::vector<std::string_view> runs(std::size_t first, std::size_t last) const;

    // Bytes allocated for the lines and their index, for measurements.
    std::size_t memoryBytes() const;

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t used = 0;
        std::size_t capacity = 0;
    };
    // Where a line starts: its block in the high 32 bits, the offset in that block in the low.
    using Start = std::uint64_t;
    static constexpr unsigned kPageBits = 16;
    static constexpr std::size_t kPageLines = std::size_t{1} << kPageBits;

    Start start(std::size_t k) const { return m_pages[k >> kPageBits][k & (kPageLines - 1)]; }
    // One past the last byte of line `k`, its "\n" not included.
    std::size_t endOffset(std::size_t k, std::size_t block) const;

    std::size_t m_blockBytes;
    // Blocks are filled in order: a line starts in the last block or in a new one, so the lines
    // of a block are consecutive and a line ends where the next one in its block starts.
    std::vector<Block> m_blocks;
    // The index in pages of kPageLines starts, so it too grows without copying what it holds.
    std::vector<std::unique_ptr<Start[]>> m_pages;
    std::size_t m_count = 0;
    std::uint64_t m_totalBytes = 0;
    std::size_t m_longest = 0;
};

}  // namespace kazoemi
