// SPDX-License-Identifier: MIT
#include "util/linestore.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

namespace kazoemi {

// A shared block stays below 4 GiB, so a line's offset in it fits the low half of its start.
LineStore::LineStore(std::size_t blockBytes)
    : m_blockBytes(std::clamp<std::size_t>(blockBytes, 1, std::size_t{1} << 31))
{
}

void LineStore::append(std::string_view line)
{
    const std::size_t need = line.size() + 1;  // the line and its "\n"
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < need) {
        // The rest of the last block stays unused: at most one line's worth per block.
        Block block;
        block.capacity = std::max(m_blockBytes, need);
        // Not zero-filled: pages of a large block the lines have not reached yet cost nothing.
        block.bytes = std::make_unique_for_overwrite<char[]>(block.capacity);
        m_blocks.push_back(std::move(block));
        assert(m_blocks.size() - 1 <= std::numeric_limits<std::uint32_t>::max());
    }
    Block& block = m_blocks.back();
    if ((m_count & (kPageLines - 1)) == 0 && (m_count >> kPageBits) == m_pages.size()) {
        m_pages.push_back(std::make_unique_for_overwrite<Start[]>(kPageLines));
    }
    // A line of a block of its own starts at offset 0 whatever its size.
    m_pages[m_count >> kPageBits][m_count & (kPageLines - 1)] =
        (static_cast<Start>(m_blocks.size() - 1) << 32) | static_cast<Start>(block.used);
    if (!line.empty()) {
        std::memcpy(block.bytes.get() + block.used, line.data(), line.size());
    }
    block.bytes[block.used + line.size()] = '\n';
    block.used += need;
    ++m_count;
    m_totalBytes += line.size();
    m_longest = std::max(m_longest, line.size());
}

void LineStore::clear()
{
    std::vector<Block>().swap(m_blocks);
    std::vector<std::unique_ptr<Start[]>>().swap(m_pages);
    m_count = 0;
    m_totalBytes = 0;
    m_longest = 0;
}

std::size_t LineStore::endOffset(std::size_t k, std::size_t block) const
{
    if (k + 1 < m_count) {
        const Start next = start(k + 1);
        if ((next >> 32) == block) {
            return static_cast<std::size_t>(next & 0xFFFFFFFFu) - 1;
        }
    }
    return m_blocks[block].used - 1;
}

std::string_view LineStore::line(std::size_t k) const
{
    assert(k < m_count);
    const Start s = start(k);
    const std::size_t block = static_cast<std::size_t>(s >> 32);
    const std::size_t begin = static_cast<std::size_t>(s & 0xFFFFFFFFu);
    return std::string_view(m_blocks[block].bytes.get() + begin, endOffset(k, block) - begin);
}

std::vector<std::string_view> LineStore::runs(std::size_t first, std::size_t last) const
{
    assert(last <= m_count);
    std::vector<std::string_view> out;
    if (first >= last) {
        return out;
    }
    const Start firstStart = start(first);
    const std::size_t firstBlock = static_cast<std::size_t>(firstStart >> 32);
    const std::size_t lastBlock = static_cast<std::size_t>(start(last - 1) >> 32);
    out.reserve(lastBlock - firstBlock + 1);
    for (std::size_t b = firstBlock; b <= lastBlock; ++b) {
        const char* bytes = m_blocks[b].bytes.get();
        const std::size_t begin = b == firstBlock ? static_cast<std::size_t>(firstStart & 0xFFFFFFFFu) : 0;
        // Whole blocks keep the "\n" of their last line, which joins it to the next block's first.
        const std::size_t end = b == lastBlock ? endOffset(last - 1, b) : m_blocks[b].used;
        out.emplace_back(bytes + begin, end - begin);
    }
    return out;
}

std::size_t LineStore::memoryBytes() const
{
    std::size_t bytes = m_blocks.capacity() * sizeof(Block) + m_pages.capacity() * sizeof(m_pages[0]);
    for (const Block& block : m_blocks) {
        bytes += block.capacity;
    }
    return bytes + m_pages.size() * kPageLines * sizeof(Start);
}

}  // namespace kazoemi
