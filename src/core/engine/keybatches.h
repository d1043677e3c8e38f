#pragma once
// The cell numbers the vector block loops make, counted a batch of blocks at a time. Internal to
// the engine.
#include <cstdint>
#include <cstring>

#include "engine/blockloop.h"

namespace kazoemi::detail {

// Read right after the vector stores that wrote them, the cell numbers would wait for those stores
// to complete, so each batch is counted while the next one is made; and one counting loop per batch
// rather than per block is one mispredicted loop end less. The counting goes in rounds of eight: a
// round that runs past the last number counts spare cells instead.
class KeyBatches {
public:
    // The spare cells are kSpareRow and the seven after it; the decoders' loops give their own.
    KAZOEMI_ALWAYS_INLINE explicit KeyBatches(unsigned spareBase = kSpareRow)
    {
        for (unsigned k = 0; k < 8; ++k) {
            m_spareKeys[k] = static_cast<std::uint16_t>(spareBase + k);
        }
    }

    // Where the current block's cell numbers go.
    KAZOEMI_ALWAYS_INLINE std::uint16_t* out() { return m_keys[m_filling] + m_filled; }
    // The block's numbers end before `next`.
    KAZOEMI_ALWAYS_INLINE void endBlock(std::uint32_t* cells, const std::uint16_t* next)
    {
        m_filled = static_cast<unsigned>(next - m_keys[m_filling]);
        if (++m_blocks == kBatchBlocks) {
            endBatch(cells);
        }
    }
    // Counts every number still waiting.
    KAZOEMI_ALWAYS_INLINE void finish(std::uint32_t* cells)
    {
        endBatch(cells);
        countPending(cells);
    }

private:
    static constexpr unsigned kBatchBlocks = 4;

    KAZOEMI_ALWAYS_INLINE void countPending(std::uint32_t* cells)
    {
        const std::uint16_t* k = m_keys[m_filling ^ 1];
        for (const std::uint16_t* const stop = k + m_pending; k < stop; k += 8) {
            for (std::size_t c = 0; c < 8; ++c) {
                ++cells[k[c]];
            }
        }
        m_pending = 0;
    }
    KAZOEMI_ALWAYS_INLINE void endBatch(std::uint32_t* cells)
    {
        countPending(cells);
        std::memcpy(m_keys[m_filling] + m_filled, m_spareKeys, sizeof m_spareKeys);
        m_pending = m_filled;
        m_filling ^= 1;
        m_filled = 0;
        m_blocks = 0;
    }

    // A block adds at most 64 numbers; the last round of a batch reads up to 8 past them.
    alignas(64) std::uint16_t m_keys[2][kBatchBlocks * kBlockBytes + 8];
    unsigned m_filling = 0;  // m_keys[m_filling] takes the numbers of the current batch
    unsigned m_filled = 0;   // how many it has
    unsigned m_blocks = 0;   // blocks in the current batch
    unsigned m_pending = 0;  // numbers of the previous batch still to count, in m_keys[m_filling ^ 1]
    std::uint16_t m_spareKeys[8];
};

}  // namespace kazoemi::detail
