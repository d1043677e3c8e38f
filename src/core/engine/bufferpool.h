// SPDX-License-Identifier: MIT
#pragma once
// The read buffers of a run's scanners: each file is read into a buffer sized to it, not into a
// whole chunk, and a buffer a scanner no longer needs goes back to the pool for the next file
// that does.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace kazoemi {

// Bytes to read a file into. Moved, never copied; it goes back to its pool (BufferPool::Give) or is
// freed when it is let go.
class ReadBuffer {
public:
    ReadBuffer() = default;
    char* data() { return m_bytes.get(); }
    std::size_t size() const { return m_size; }

private:
    friend class BufferPool;
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_size = 0;
};

// Hands out read buffers and keeps those given back, up to `keepBytes` of them; beyond that a
// buffer given back is freed. Sizes are powers of two from kSmallest, so that files of about the
// same size share buffers. Safe to use from any number of threads.
class BufferPool {
public:
    static constexpr std::size_t kSmallest = std::size_t{4} << 10;

    explicit BufferPool(std::size_t keepBytes) : m_keepBytes(keepBytes) {}
    BufferPool(const BufferPool&) = delete;
    BufferPool& operator=(const BufferPool&) = delete;

    // A buffer of at least `bytes`: the smallest one kept that is large enough, else a new one.
    // Throws std::bad_alloc.
    ReadBuffer Take(std::size_t bytes);
    // Makes `buffer` at least `bytes` large, keeping its first `keep` bytes (one it holds is given
    // back). Throws std::bad_alloc, `buffer` then unchanged.
    void Grow(ReadBuffer& buffer, std::size_t bytes, std::size_t keep);
    // Takes the buffer back (it is empty after), keeping it while the pool keeps no more than
    // keepBytes; the smallest buffers go first when it would keep more.
    void Give(ReadBuffer& buffer);

    // Frees the buffers kept.
    void Release();

    // The bytes of the buffers kept now, and of all the pool's buffers that exist, handed out or
    // kept.
    std::size_t keptBytes() const;
    std::size_t liveBytes() const;

    // The size a buffer for `bytes` bytes is made with.
    static std::size_t SizeFor(std::size_t bytes);

private:
    mutable std::mutex m_mutex;
    std::size_t m_keepBytes;
    std::vector<ReadBuffer> m_kept;  // by size, smallest first
    std::size_t m_keptBytes = 0;
    std::size_t m_liveBytes = 0;
};

}  // namespace kazoemi
