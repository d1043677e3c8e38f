// SPDX-License-Identifier: MIT
#pragma once
// The survey behind the window: the catalogue it counts into, the Survey and its SurveySession (the
// table, search and export of the counts), the thread a run goes on, cancelling, and saved surveys
// (saved from a run's record, loaded and played back as if they had just run). The window asks it
// for runs and hears of their ends; it never touches the thread itself.
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/archivesource.h"
#include "engine/charcatalogue.h"
#include "engine/surveyrun.h"
#include "table/surveysession.h"
#include "windowsurveyview.h"

class QThread;

namespace kazoemi {

class FileOpener;

class SurveyController : public QObject {
    Q_OBJECT
public:
    // How a run ended, on the window's thread.
    struct RunEnd {
        bool cancelled = false;   // 中止, Esc, a close or a new drop ended it
        bool emptied = false;     // cancelled or nothing processed: no counts to show
        bool playedBack = false;  // a loaded survey played back
        std::exception_ptr failure;  // what ended it otherwise, when it did not go through
    };

    // `controls` and `actions` go to the run's WindowSurveyView; `opener` opens the files and must
    // outlive the controller; `levels` (may be null) gives the table its KANJIDIC columns.
    SurveyController(const WindowSurveyView::Controls& controls, WindowSurveyView::Actions actions,
                     FileOpener& opener, const KanjiLevels* levels, QObject* parent = nullptr);
    // A run still under way is ended first: it uses the catalogue and the view, and the calls it
    // is waiting on are let through (as nothing) so that it can end.
    ~SurveyController() override;

    // Called on the window's thread once a run has ended and its thread is gone.
    void setRunEnded(std::function<void(const RunEnd&)> ended) { m_ended = std::move(ended); }

    // The counts of the last run (emptied by clearCounts).
    const CharCatalogue& catalogue() const { return *m_catalogue; }
    const Survey& survey() const { return *m_survey; }
    Survey& survey() { return *m_survey; }
    const SurveySession& session() const { return *m_session; }
    SurveySession& session() { return *m_session; }
    WindowSurveyView& view() { return *m_view; }
    const WindowSurveyView& view() const { return *m_view; }
    bool running() const { return m_running; }
    int completedRuns() const { return m_completedRuns; }
    const std::vector<std::string>& paths() const { return m_survey->state().paths; }
    void setPaths(std::vector<std::string> paths) { m_survey->state().paths = std::move(paths); }
    // `paths` with each archive among them standing for its members (ArchiveOpener::Expand); not
    // while a run is under way, since the run opens the members listed.
    std::vector<std::string> expandArchives(std::vector<std::string> paths) { return m_archives->Expand(std::move(paths)); }
    // What the survey opens its files with: archive members from their archives, other files as
    // they are.
    FileOpener& opener() { return *m_archives; }

    // Starts a run over paths() read as `encoding`, on a thread of its own with the command line's
    // default jobs; the run-ended callback follows.
    void start(InputEncoding encoding);
    // The survey saved at `file` (file-system text) loaded and played back as if it had just run;
    // throws SystemError, before anything changes, when the file is no survey this program reads.
    void replay(const QString& file, InputEncoding encoding);
    // The run under way ends before its next file.
    void cancel();
    // The counts of a run that processed nothing, or that was cancelled, belong to no survey.
    void clearCounts();

    // A finished run or a loaded survey, and no run under way.
    bool canSave() const { return !m_running && m_survey->hasRecord(); }
    // Writes the survey shown to `file`; false when there is nothing to save (a run started or no
    // record). Throws SystemError when it cannot, or when `file` is one of the files surveyed.
    bool save(const QString& file);
    // The file the survey shown was loaded from or saved to; empty after a run.
    const QString& surveyFile() const { return m_surveyFile; }
    // Throws SystemError (OutputIsInputText()) when `path` is one of the files surveyed: an export
    // or a save there would destroy it.
    void refuseInputAsOutput(const std::string& path) const;

private:
    void startThread();
    void endRun(std::exception_ptr failure);

    std::unique_ptr<CharCatalogue> m_catalogue;
    // Over the opener given: an archive stands for its members. The survey opens through it, so it
    // is declared before the survey.
    std::unique_ptr<ArchiveOpener> m_archives;
    // The survey holds on to the view, so the view is declared first and goes last.
    std::unique_ptr<WindowSurveyView> m_view;
    std::unique_ptr<Survey> m_survey;
    std::unique_ptr<SurveySession> m_session;
    std::unique_ptr<QThread> m_runThread;  // the run under way; declared after what it uses
    std::optional<SurveyRecord> m_replay;  // the survey being played back
    QString m_replaySource;                // the file it was loaded from
    QString m_surveyFile;
    std::function<void(const RunEnd&)> m_ended;
    bool m_running = false;
    int m_completedRuns = 0;
};

}  // namespace kazoemi
