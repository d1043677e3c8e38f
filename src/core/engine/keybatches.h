// SPDX-License-Identifier: MIT
#pragma once
// The cell numbers the vector block loops make, counted a batch of blocks at a time. Internal to
// the engine.
#include <cstdint>
#include <cstring>

#include "engine/blockloop.h"

namespace kazoemi::detail {

// Where the batches' numbers are kept: outside the KeyBatches, and outside whatever holds them,
// so that the compiler can see that the loops' vector stores change none of their state and keep
// it in registers.
struct KeyBatchStore {
    static constexpr unsigned kBatchBlocks = 4;
    // A batch holds at most kBatchBlocks * kBlockBytes numbers; its last round reads up to 8
    // past them.
    alignas(64) std::uint16_t keys[2][kBatchBlocks * kBlockBytes + 8];
};

// Read right after the vector stores that wrote them, the cell numbers would wait for those stores
// to complete, so each batch is counted while the next one is made; and one counting loop per batch
// rather than per block is one mispredicted loop end less. The counting goes in rounds of eight: a
// round that runs past the last number counts spare cells instead.
class KeyBatches {
public:
    // The spare cells are kSpareRow and the seven after it; the decoders' loops give their own.
    KAZOEMI_ALWAYS_INLINE explicit KeyBatches(KeyBatchStore& store, unsigned spareBase = kSpareRow)
        : m_store(store), m_pending(store.keys[1]), m_pendingEnd(store.keys[1])
    {
        for (unsigned k = 0; k < 8; ++k) {
            m_spareKeys[k] = static_cast<std::uint16_t>(spareBase + k);
        }
        startBatch(m_store.keys[0]);
    }

    // Where the current block's cell numbers go.
    KAZOEMI_ALWAYS_INLINE std::uint16_t* out() { return m_out; }
    // The block's numbers end before `next`.
    KAZOEMI_ALWAYS_INLINE void endBlock(std::uint32_t* cells, std::uint16_t* next)
    {
        m_out = next;
        if (next > m_last) {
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
    static constexpr unsigned kBatchBlocks = KeyBatchStore::kBatchBlocks;

    // A batch ends once it has no room for another whole block: every block writes its numbers
    // and whatever it likes after them up to kBlockBytes, so the one counter (where the numbers
    // end) is all a block has to update.
    KAZOEMI_ALWAYS_INLINE void startBatch(std::uint16_t* keys)
    {
        m_out = keys;
        m_last = keys + (kBatchBlocks - 1) * kBlockBytes;
    }
    KAZOEMI_ALWAYS_INLINE void countPending(std::uint32_t* cells)
    {
        for (const std::uint16_t* k = m_pending; k < m_pendingEnd; k += 8) {
            for (std::size_t c = 0; c < 8; ++c) {
                ++cells[k[c]];
            }
        }
        m_pendingEnd = m_pending;
    }
    KAZOEMI_ALWAYS_INLINE void endBatch(std::uint32_t* cells)
    {
        countPending(cells);
        std::memcpy(m_out, m_spareKeys, sizeof m_spareKeys);
        std::uint16_t* const batch = m_last - (kBatchBlocks - 1) * kBlockBytes;
        m_pending = batch;
        m_pendingEnd = m_out;
        startBatch(batch == m_store.keys[0] ? m_store.keys[1] : m_store.keys[0]);
    }

    KeyBatchStore& m_store;
    std::uint16_t* m_out;   // where the current batch's next numbers go
    std::uint16_t* m_last;  // once m_out is past this, the batch ends
    const std::uint16_t* m_pending;     // the previous batch's numbers, still to count,
    const std::uint16_t* m_pendingEnd;  // up to here
    std::uint16_t m_spareKeys[8];
};

}  // namespace kazoemi::detail
