// SPDX-License-Identifier: MIT
#pragma once
// A SurveyView that records what the run did to the window, for the engine tests.
#include <ctime>
#include <string>
#include <vector>

#include "engine/surveyview.h"

namespace kazoemi::testing {

// The clock of a run under test: 1 April 1999, 9:05, so reports can be compared line by line.
inline std::tm fixedTime()
{
    std::tm t{};
    // Years count from 1900 and months from 0, so 99 and 3 stand for 1999 and April.
    t.tm_year = 99;
    t.tm_mon = 3;
    t.tm_mday = 1;
    t.tm_hour = 9;
    t.tm_min = 5;
    return t;
}

// Stands in for the window without drawing anything. Texts that arrive one by one are kept in
// order in lists, settings keep only their last value, and repeated requests are counted, so a
// test can read the public fields once the run is over.
class RecordingView : public SurveyView {
public:
    std::vector<std::string> report;
    std::vector<std::string> progress;
    std::vector<std::string> inputFiles;
    std::string filesTitle;
    std::string status;
    // Starting at -1 tells a value never set from one set to 0.
    int progressMax = -1;
    int progressPosition = -1;
    int pendingEventPasses = 0;
    int logPageShown = 0;
    int tableRebuilds = 0;
    int logSaves = 0;
    bool busy = false;
    bool barVisible = false;
    bool counterVisible = false;
    bool inBatch = false;
    std::vector<std::string> counterTexts;
    std::vector<std::string> fileErrors;  // "path: reason"

    void AppendReport(const std::string& line) override { report.push_back(line); }
    // Drops the recorded lines too, so report holds only what was appended since the last clear.
    void ClearReport() override { report.clear(); }
    // A flag, not a depth: one end call closes the batch however many begins came before.
    void BeginReportUpdate() override { inBatch = true; }
    void EndReportUpdate() override { inBatch = false; }
    void ShowReportStart() override {}
    void AppendProgress(const std::string& line) override { progress.push_back(line); }
    void ClearProgress() override { progress.clear(); }
    void ShowProgressBar(bool visible) override { barVisible = visible; }
    void SetProgressMax(int maximum) override { progressMax = maximum; }
    void SetProgressPosition(int position) override { progressPosition = position; }
    // Counts on from the last position set; with none set, the first step goes from -1 to 0.
    void StepProgress() override { ++progressPosition; }
    void ShowFileCounter(bool visible) override { counterVisible = visible; }
    void SetFileCounterText(const std::string& text) override { counterTexts.push_back(text); }
    void SetStatusText(const std::string& text) override { status = text; }
    void ShowProgressLogPage() override { ++logPageShown; }
    void SetInputFiles(const std::vector<std::string>& names) override { inputFiles = names; }
    void SetFilesTitle(const std::string& title) override { filesTitle = title; }
    void SetBusyCursor(bool b) override { busy = b; }
    void ProcessPendingEvents() override { ++pendingEventPasses; }
    void RebuildResultTable() override { ++tableRebuilds; }
    // Only counts the request; no log file is written.
    void SaveProgressLog() override { ++logSaves; }
    void ShowFileError(const std::string& path, const std::string& reason) override
    {
        fileErrors.push_back(path + ": " + reason);
    }
};

}  // namespace kazoemi::testing
