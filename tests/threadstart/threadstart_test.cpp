// SPDX-License-Identifier: MIT
// A run whose worker threads cannot all be started goes on with one job: its counts, n-grams and
// report are those of a run with one job, with nothing of the workers that did start counted twice.
// A program of its own, because it puts a pthread_create in front of the system's that fails the
// chosen start with EAGAIN (a process limit, or no memory for a thread's stack).
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/surveyrun.h"
#include "plaindecoder.h"
#include "recordingview.h"
#include "scantestutil.h"

namespace {

// Thread starts to let through before one fails; below zero, none fails.
std::atomic<int> g_startsBeforeFailure{-1};

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    const int left = g_startsBeforeFailure.load();
    if (left == 0) {
        // The workers already started get to count files before the run gives up on them.
        usleep(50000);
        return EAGAIN;
    }
    if (left > 0) {
        g_startsBeforeFailure.fetch_sub(1);
    }
    return real(thread, attr, start, arg);
}

namespace kazoemi {
namespace {

struct Outcome {
    std::vector<std::pair<NgramKey, NgramTotal>> ngrams;
    std::map<unsigned, std::int64_t> entries;
    std::vector<std::string> report;
};

Outcome SurveyOf(const std::vector<std::string>& paths, int jobs, int startsBeforeFailure)
{
    testing::RecordingView view;
    auto catalogue = std::make_unique<CharCatalogue>();
    Survey survey(*catalogue, view);
    survey.setJobs(jobs);
    survey.setNgrams(2);
    survey.state().paths = paths;
    survey.state().now = testing::fixedTime;
    g_startsBeforeFailure = startsBeforeFailure;
    survey.RunSurvey();
    g_startsBeforeFailure = -1;
    return {survey.ngrams().sorted(), testing::usedEntries(*catalogue), view.report};
}

TEST(WorkerStartFailure, TheRunGoesOnAsOneJob)
{
    const testing::TempDir dir;
    std::vector<std::string> paths;
    std::mt19937 random(5);
    const auto below = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
    for (int i = 0; i < 400; ++i) {
        std::string text;
        for (unsigned line = 0, lines = 1 + below(50); line < lines; ++line) {
            for (unsigned k = 0, length = below(40); k < length; ++k) {
                text += static_cast<char>('a' + below(6));
            }
            text += '\n';
        }
        paths.push_back(dir.write("f" + std::to_string(i), text));
    }
    const Outcome one = SurveyOf(paths, 1, -1);
    for (const int startsBefore : {1, 2, 3}) {
        SCOPED_TRACE(startsBefore);
        const Outcome fallen = SurveyOf(paths, 4, startsBefore);
        EXPECT_EQ(fallen.entries, one.entries);
        EXPECT_TRUE(fallen.ngrams == one.ngrams);
        EXPECT_EQ(fallen.report, one.report);
    }
}

}  // namespace
}  // namespace kazoemi
