// SPDX-License-Identifier: MIT
#include "engine/readahead.h"

#include <algorithm>
#include <new>

#include "engine/unicodecp932.h"

namespace kazoemi {

ReadAhead::ReadAhead(const std::vector<std::string>& paths, int jobs, FileScanner& own,
                     const ScannerMaker& makeScanner)
    : m_paths(paths), m_own(own), m_ownJobs(own.jobs())
{
    jobs = UsefulJobs(jobs);
    // The conversion tables are built here, once, rather than by the first worker to meet a byte
    // above 0x7F, which may find the process out of descriptors for the conversions' modules.
    Cp932Tables::Get();
    // A large file is cut into parts for the jobs, whichever thread takes it (see
    // FileScanner::SetJobs); the run's own scanner is given back its setting at the end.
    const auto partThreads = std::make_shared<PartThreads>(std::max(jobs, 1) - 1);
    own.SetJobs(jobs, own.splitBytes(), partThreads);
    // A thread with no file of its own to read would only hold its scanner's memory.
    const std::size_t threads =
        std::min(static_cast<std::size_t>(std::max(jobs, 1)), std::max<std::size_t>(paths.size(), 1));
    try {
        m_slots.resize(threads * kWindowPerJob);
        m_scanners.reserve(threads - 1);
        for (std::size_t w = 1; w < threads; ++w) {
            m_scanners.push_back(makeScanner());
            m_scanners.back()->SetJobs(jobs, own.splitBytes(), partThreads);
        }
        m_threads.reserve(threads - 1);
        for (const std::unique_ptr<FileScanner>& scanner : m_scanners) {
            m_threads.emplace_back([this, &scanner = *scanner] { work(scanner); });
        }
    } catch (const std::bad_alloc&) {
        // Memory running out ends the run as a failed read does, with the system's words for it.
        stop();
        m_own.SetJobs(m_ownJobs, m_own.splitBytes());
        throw OutOfMemoryError();
    } catch (...) {
        stop();
        m_own.SetJobs(m_ownJobs, m_own.splitBytes());
        throw;
    }
}

ReadAhead::~ReadAhead()
{
    stop();
    m_own.SetJobs(m_ownJobs, m_own.splitBytes());
}

ScannedFile& ReadAhead::Take(std::size_t index)
{
    std::unique_lock lock(m_mutex);
    m_taken = index;  // files below `index` are done with: their slots may be reused
    if (m_sleepingWorkers > 0 && halfFree()) {
        m_workReady.notify_all();
    }
    Slot& slot = m_slots[index % m_slots.size()];
    for (;;) {
        if (slot.done && slot.index == index) {
            return slot.file;
        }
        // Nobody has started the file yet (the workers are busy with earlier ones), or it is
        // under way and there is a later one to count meanwhile: count here, don't wait.
        if (canStart()) {
            count(m_own, lock);
        } else {
            m_runWaiting = true;
            m_fileDone.wait(lock);
            m_runWaiting = false;
        }
    }
}

void ReadAhead::count(FileScanner& scanner, std::unique_lock<std::mutex>& lock)
{
    const std::size_t index = m_next++;
    Slot& slot = m_slots[index % m_slots.size()];
    slot.index = index;
    slot.done = false;
    lock.unlock();
    scanner.CountFile(m_paths[index], slot.file, &m_cancel);
    lock.lock();
    slot.done = true;
    if (m_runWaiting) {
        m_fileDone.notify_one();
    }
}

void ReadAhead::work(FileScanner& scanner)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_stop && m_next < m_paths.size() && !canStart()) {
            ++m_sleepingWorkers;
            m_workReady.wait(lock, [&] { return m_stop || m_next == m_paths.size() || halfFree(); });
            --m_sleepingWorkers;
        }
        if (m_stop || m_next == m_paths.size()) {
            return;
        }
        count(scanner, lock);
    }
}

void ReadAhead::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_cancel.store(true);
    m_workReady.notify_all();
    for (std::thread& t : m_threads) {
        t.join();
    }
}

}  // namespace kazoemi
