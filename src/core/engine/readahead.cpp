// SPDX-License-Identifier: MIT
#include "engine/readahead.h"

#include <algorithm>
#include <new>

#include "engine/unicodecp932.h"

namespace kazoemi {

ReadAhead::ReadAhead(const std::vector<std::string>& paths, int jobs, FileScanner& own,
                     const ScannerMaker& makeScanner, FileFinisher finish, bool foldCounts)
    : m_paths(paths), m_own(own), m_ownJobs(own.jobs()), m_finish(std::move(finish)), m_foldCounts(foldCounts)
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
        m_slots = std::vector<Slot>(threads * kWindowPerJob);
        if (m_foldCounts) {
            m_sheets.resize(threads);
        }
        m_scanners.reserve(threads - 1);
        for (std::size_t w = 1; w < threads; ++w) {
            m_scanners.push_back(makeScanner());
            m_scanners.back()->SetJobs(jobs, own.splitBytes(), partThreads);
        }
        m_threads.reserve(threads - 1);
        for (std::size_t w = 0; w < m_scanners.size(); ++w) {
            m_threads.emplace_back([this, &scanner = *m_scanners[w], w] { work(scanner, w + 1); });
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

void ReadAhead::moveOn(std::size_t index)
{
    // Files below `index` are done with: their slots may be reused. A worker going to sleep
    // counts itself among the sleeping before it looks at m_taken, and this stores m_taken before
    // it looks at the sleeping (both sequentially consistent): either it sees the worker and
    // wakes it, or the worker sees the new m_taken and does not sleep.
    m_taken.store(index);
    // One wake at a time: a thread takes a while to wake, and the files the run takes meanwhile
    // would each wake another.
    if (m_sleepingWorkers.load() > 0 && halfFree() && !m_wakePending.exchange(true)) {
        // Every sleeping worker has gone to sleep once this lock is had. One is woken, and it
        // wakes the others (see work): each thread woken costs its waker a system call, which the
        // run's thread, the one all others wait for, can spare least.
        { const std::lock_guard lock(m_mutex); }
        m_workReady.notify_one();
    }
}

ScannedFile& ReadAhead::Take(std::size_t index)
{
    Slot& slot = m_slots[index % m_slots.size()];
    // Most files are done before their turn: taken without the lock, which the workers want far
    // more often than the run's thread.
    if (slot.doneIndex.load(std::memory_order_acquire) == index + 1) {
        moveOn(index);
        return slot.file;
    }
    moveOn(index);
    std::unique_lock lock(m_mutex);
    if (m_sleepingWorkers.load() > 0 && halfFree()) {
        // The file is not done: the workers may be behind, whatever wake is thought under way.
        m_workReady.notify_all();
    }
    for (;;) {
        if (slot.done && slot.index == index) {
            return slot.file;
        }
        // Nobody has started the file yet (the workers are busy with earlier ones), or it is
        // under way and there is a later one to count meanwhile: count here, don't wait.
        if (canStart()) {
            count(m_own, 0, lock);
        } else {
            m_runWaiting = true;
            m_fileDone.wait(lock);
            m_runWaiting = false;
        }
    }
}

void ReadAhead::count(FileScanner& scanner, std::size_t sheet, std::unique_lock<std::mutex>& lock)
{
    const std::size_t index = m_next++;
    Slot& slot = m_slots[index % m_slots.size()];
    slot.index = index;
    slot.done = false;
    slot.folded = false;
    lock.unlock();
    ScannedFile& file = slot.file;
    scanner.CountFile(m_paths[index], file, &m_cancel, index);
    if (!m_cancel.load(std::memory_order_relaxed)) {
        if (m_foldCounts && !file.failure && file.result.outcome == FileOutcome::Processed) {
            try {
                m_sheets[sheet].Add(file.counts);
                slot.sheet = sheet;
                slot.folded = true;
            } catch (const std::bad_alloc&) {
                file.failure = std::make_exception_ptr(OutOfMemoryError());
            }
        }
        if (m_finish) {
            m_finish(index, file);
        }
    }
    lock.lock();
    slot.done = true;
    // Only now, under the lock: once the run has taken the file and moved on, a worker may claim
    // the slot for a later file, and that needs the lock this thread is done with the slot under.
    slot.doneIndex.store(index + 1, std::memory_order_release);
    if (m_runWaiting) {
        m_fileDone.notify_one();
    }
}

void ReadAhead::work(FileScanner& scanner, std::size_t sheet)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_stop && m_next < m_paths.size() && !canStart()) {
            ++m_sleepingWorkers;
            while (!m_stop && m_next < m_paths.size() && !halfFree()) {
                m_workReady.wait(lock);
                m_wakePending.store(false);
            }
            --m_sleepingWorkers;
            if (m_sleepingWorkers.load() > 0) {
                m_workReady.notify_all();
            }
        }
        if (m_stop || m_next == m_paths.size()) {
            return;
        }
        count(scanner, sheet, lock);
    }
}

void ReadAhead::FoldInto(CharCatalogue& catalogue, std::size_t taken)
{
    stop();
    // Every file the workers are done with is in a slot still: the run takes a slot's file before
    // the slot is given to a later one.
    for (Slot& slot : m_slots) {
        if (slot.done && slot.folded && slot.index >= taken) {
            m_sheets[slot.sheet].Remove(slot.file.counts);
            slot.folded = false;
        }
    }
    // One sheet for the catalogue to take, so that an overflow leaves the catalogue untouched.
    CountSheet sum;
    for (const CountSheet& sheet : m_sheets) {
        sum.Add(sheet);
    }
    sum.AddTo(catalogue);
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
        if (t.joinable()) {
            t.join();
        }
    }
}

}  // namespace kazoemi
