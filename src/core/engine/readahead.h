// SPDX-License-Identifier: MIT
#pragma once
// Reading and counting the files of a survey run ahead of their turn, on worker threads.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/filescan.h"

namespace kazoemi {

// Makes the scanner of one worker: a counter, and a read buffer from the run's pool.
using ScannerMaker = std::function<std::unique_ptr<FileScanner>()>;

// What the thread that counted file `index` does with it next, before the run takes it: whatever
// of the file's turn depends only on the file (its report block, its lines), so that the run's
// own thread is left with the writing in order. Called on any of the threads, for different files
// at the same time; it must not throw (a failure is kept in the file instead).
using FileFinisher = std::function<void(std::size_t index, ScannedFile& file)>;

// Reads and counts the files of a run with `jobs` threads (no more than UsefulJobs(jobs)): the
// thread of the run, which takes the files one by one in list order and, rather than wait for a
// worker, counts the file it needs (or one ahead) itself, and up to jobs - 1 workers, never more
// than there are other files for them. Jobs beyond that cost nothing.
// A file is started only when fewer than kWindowPerJob files per thread are being read or waiting
// to be taken, so the memory held stays bounded however long the list: each thread's scanner, and
// the small per-file counts of that window.
//
// A large file is counted in parts by whichever thread takes it (FileScanner::SetJobs with
// `jobs`; for the read-ahead's lifetime the run's own scanner is set so too), with part threads
// taken from jobs - 1 shared by all the scanners: the threads of the run and of parts together are
// never more than twice the jobs, and far fewer while the list still has many files.
//
// Threads wait for each other as seldom as possible, since each wait costs a switch of threads,
// which on a small file costs more than the file: the run thread counts files itself instead of
// waiting, and a worker that found the window full sleeps until half of it is free again.
class ReadAhead {
public:
    // `paths` and `own` (the run's own scanner, for the files it counts itself) must outlive the
    // read-ahead. The workers' scanners are made here, by `makeScanner` on this thread, before any
    // worker starts. Throws OutOfMemoryError() when there is not the memory for them,
    // std::system_error when a thread cannot be started; no worker is left running then.
    // With `foldCounts`, each thread folds the counts of the processed files it counted into a
    // sheet of its own (CountSheet) rather than leaving them for the run to add; FoldInto then
    // adds the files the run took to the catalogue.
    ReadAhead(const std::vector<std::string>& paths, int jobs, FileScanner& own, const ScannerMaker& makeScanner,
              FileFinisher finish = {}, bool foldCounts = false);
    ~ReadAhead();

    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Returns file `index`, which follows the one taken before, once it is counted. It stays valid
    // until the next call; the file before it is let go.
    ScannedFile& Take(std::size_t index);

    // With foldCounts: stops the workers and adds the counts of files 0 .. taken - 1 to the
    // catalogue (the files read ahead beyond them are taken back out of the sheets). Once, after
    // the last Take; throws CountOverflowError before adding anything when a sum would pass the
    // 64-bit range.
    void FoldInto(CharCatalogue& catalogue, std::size_t taken);

    // Worker threads running besides the run's own.
    std::size_t workers() const { return m_threads.size(); }

private:
    struct Slot {
        ScannedFile file;
        std::size_t index = 0;
        bool done = false;
        // One more than the index of the file last done in the slot (0 for none): `done` and
        // `index` in one, for the run's thread to see without the lock.
        std::atomic<std::size_t> doneIndex{0};
        std::size_t sheet = 0;  // where its counts were folded, with `folded`
        bool folded = false;
    };

    // Files per thread started ahead of the run. Four kept the workers waiting on a host where
    // threads are often descheduled (the run's thread fell behind a late file and the window
    // filled); sixteen cost some 18 KB each.
    static constexpr std::size_t kWindowPerJob = 16;

    bool canStart() const { return m_next < m_paths.size() && m_next < m_taken + m_slots.size(); }
    bool halfFree() const { return m_next + m_slots.size() / 2 <= m_taken + m_slots.size(); }
    // Lets sleeping workers know that the run has moved on to file `index`.
    void moveOn(std::size_t index);

    // Counts the next file with `scanner`; `lock` is held on entry and on return, not meanwhile.
    // `sheet`: the counting thread's own (0 for the run's thread).
    void count(FileScanner& scanner, std::size_t sheet, std::unique_lock<std::mutex>& lock);
    void work(FileScanner& scanner, std::size_t sheet);
    // Stops the workers (a file half read is dropped) and waits for them.
    void stop();

    const std::vector<std::string>& m_paths;
    FileScanner& m_own;
    int m_ownJobs;  // the own scanner's setting before
    std::vector<Slot> m_slots;  // file i in slot i % size
    std::vector<std::unique_ptr<FileScanner>> m_scanners;  // one per worker
    FileFinisher m_finish;
    bool m_foldCounts;
    std::vector<CountSheet> m_sheets;  // with foldCounts, one per thread
    std::mutex m_mutex;
    std::condition_variable m_workReady;
    std::condition_variable m_fileDone;
    // Changed under the mutex, but read without it by the run's thread when the file it takes is
    // done already: then it takes no lock, and wakes no thread waiting for one.
    std::atomic<std::size_t> m_next{0};   // the next file to start
    std::atomic<std::size_t> m_taken{0};  // the file the run takes or holds now
    std::atomic<int> m_sleepingWorkers{0};
    std::atomic<bool> m_wakePending{false};  // the run's thread has woken a worker, not yet awake
    bool m_runWaiting = false;
    bool m_stop = false;
    std::atomic<bool> m_cancel{false};
    std::vector<std::thread> m_threads;  // last: started once everything else is set up
};

}  // namespace kazoemi
