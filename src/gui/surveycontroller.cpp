// SPDX-License-Identifier: MIT
#include "surveycontroller.h"

#include <QMetaObject>
#include <QThread>

#include <utility>

#include "shell/surveyfile.h"
#include "qtsjis.h"
#include "util/outputfile.h"
#include "util/systemerror.h"

namespace kazoemi {

SurveyController::SurveyController(const WindowSurveyView::Controls& controls, WindowSurveyView::Actions actions,
                                   FileOpener& opener, const KanjiLevels* levels, QObject* parent)
    : QObject(parent), m_catalogue(std::make_unique<CharCatalogue>()), m_archives(std::make_unique<ArchiveOpener>(opener))
{
    m_session = std::make_unique<SurveySession>(*m_catalogue);
    m_session->setLevels(levels);
    m_view = std::make_unique<WindowSurveyView>(controls, std::move(actions));
    m_survey = std::make_unique<Survey>(*m_catalogue, *m_view, kDefaultChunkSize, *m_archives);
    // Every run is kept for 保存: a few hundred bytes a file besides its progress lines, which the
    // memo holds as well.
    m_survey->setKeepRecord(true);
}

SurveyController::~SurveyController()
{
    if (m_runThread) {
        m_survey->cancel();
        m_view->detach();
        while (!m_runThread->wait(QDeadlineTimer(10))) {
            m_view->deliverPending();
        }
        m_runThread.reset();
    }
}

void SurveyController::start(InputEncoding encoding)
{
    m_replay.reset();
    m_survey->setInputEncoding(encoding);
    startThread();
}

void SurveyController::replay(const QString& file, InputEncoding encoding)
{
    // Refused before anything of the window is touched: the survey shown stays.
    SurveyRecord record = LoadSurvey(PathBytes(file));
    m_replay = std::move(record);
    m_replaySource = file;  // the survey shown comes from there once it has been played back
    // A played-back survey reads in its own mode; the choice stays for the next run.
    m_survey->setInputEncoding(encoding);
    startThread();
}

void SurveyController::startThread()
{
    m_running = true;
    m_surveyFile.clear();
    m_survey->setJobs(SurveySession::DefaultJobs());
    // A cancel that came after the last run had gone through its files is no part of this one.
    m_survey->clearCancel();
    // The run has a thread of its own, so the window answers throughout; what it shows comes
    // through the view as queued calls, and its end as one more (endRun).
    m_runThread.reset(QThread::create([this] {
        std::exception_ptr failure;
        try {
            if (m_replay) {
                m_survey->ReplaySurvey(*m_replay);
            } else {
                m_survey->RunSurvey();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(this, [this, failure] { endRun(failure); }, Qt::QueuedConnection);
    }));
    m_runThread->start();
}

void SurveyController::cancel()
{
    if (m_running) {
        m_survey->cancel();
    }
}

void SurveyController::clearCounts()
{
    m_catalogue->ResetCatalogue();
    m_session->clear();
}

void SurveyController::endRun(std::exception_ptr failure)
{
    if (m_runThread) {
        m_runThread->wait();
        m_runThread.reset();
    }
    // The run's last calls may still wait for their batch; they come before its end.
    m_view->deliverPending();
    m_running = false;
    ++m_completedRuns;
    m_view->flushProgress();

    RunEnd end;
    end.playedBack = m_replay.has_value();
    m_replay.reset();
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const RunCancelled& cancel) {
            end.cancelled = true;
            m_view->AppendReport(cancel.what());
            m_view->SetStatusText(cancel.what());
        } catch (...) {
            end.failure = failure;
        }
    }
    end.emptied = end.cancelled || m_survey->processedFiles() == 0;
    if (end.playedBack && !end.failure) {
        m_surveyFile = m_replaySource;
    }
    if (m_ended) {
        m_ended(end);
    }
}

void SurveyController::refuseInputAsOutput(const std::string& path) const
{
    if (OutputAmongInputs({path}, m_survey->state().paths)) {
        throw SystemError(OutputIsInputText());
    }
}

bool SurveyController::save(const QString& file)
{
    // The record is taken only now, so a cancelled dialog costs no copy of it.
    const std::optional<SurveyRecord> record = m_survey->record();
    if (m_running || !record) {
        return false;
    }
    refuseInputAsOutput(PathBytes(file));
    SaveSurvey(*record, PathBytes(file));
    m_surveyFile = file;
    return true;
}

}  // namespace kazoemi
