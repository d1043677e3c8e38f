// SPDX-License-Identifier: MIT
#include "engine/bufferpool.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kazoemi {

std::size_t BufferPool::SizeFor(std::size_t bytes)
{
    return std::bit_ceil(std::max(bytes, kSmallest));
}

ReadBuffer BufferPool::Take(std::size_t bytes)
{
    const std::size_t size = SizeFor(bytes);
    {
        const std::lock_guard lock(m_mutex);
        const auto fits = std::find_if(m_kept.begin(), m_kept.end(), [size](const ReadBuffer& b) { return b.m_size >= size; });
        if (fits != m_kept.end()) {
            ReadBuffer taken = std::move(*fits);
            m_kept.erase(fits);
            m_keptBytes -= taken.m_size;
            return taken;
        }
    }
    // Not filled here: a small file's buffer is written before it is read, and a large one's pages
    // are only touched as a file reaches them.
    ReadBuffer made;
    made.m_bytes.reset(new char[size]);
    made.m_size = size;
    const std::lock_guard lock(m_mutex);
    m_liveBytes += size;
    return made;
}

void BufferPool::Grow(ReadBuffer& buffer, std::size_t bytes, std::size_t keep)
{
    if (buffer.m_size >= bytes) {
        return;
    }
    ReadBuffer larger = Take(bytes);
    if (keep > 0) {
        std::memcpy(larger.m_bytes.get(), buffer.m_bytes.get(), std::min(keep, buffer.m_size));
    }
    Give(buffer);
    buffer = std::move(larger);
}

void BufferPool::Give(ReadBuffer& buffer)
{
    if (!buffer.m_bytes) {
        return;
    }
    ReadBuffer given = std::move(buffer);
    buffer.m_size = 0;
    const std::lock_guard lock(m_mutex);
    const auto at = std::lower_bound(m_kept.begin(), m_kept.end(), given.m_size,
                                     [](const ReadBuffer& b, std::size_t size) { return b.m_size < size; });
    const std::size_t size = given.m_size;
    try {
        m_kept.insert(at, std::move(given));
    } catch (const std::bad_alloc&) {
        // No room to keep it (this runs in destructors, so it must not throw): it is let go.
        m_liveBytes -= size;
        return;
    }
    m_keptBytes += size;
    // The largest buffers are the ones a later large file cannot do without; the small ones are
    // made again in no time.
    while (m_keptBytes > m_keepBytes && !m_kept.empty()) {
        m_keptBytes -= m_kept.front().m_size;
        m_liveBytes -= m_kept.front().m_size;
        m_kept.erase(m_kept.begin());
    }
}

void BufferPool::Release()
{
    const std::lock_guard lock(m_mutex);
    m_liveBytes -= m_keptBytes;
    m_keptBytes = 0;
    m_kept.clear();
}

std::size_t BufferPool::keptBytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_keptBytes;
}

std::size_t BufferPool::liveBytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_liveBytes;
}

}  // namespace kazoemi
