#pragma once
// A plain-text document built on a thread of its own while the caller goes on with its work.
// The report of a survey of thousands of files runs to tens of thousands of lines; laying them
// into a QTextDocument costs more than counting the files, so the document grows piece by piece
// next to the run and is ready for the memo when the run ends.
#include <QFont>
#include <QTextOption>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QTextDocument;
class QThread;

namespace kazoemi {

class BackgroundDocument {
public:
    BackgroundDocument() = default;
    ~BackgroundDocument();
    BackgroundDocument(const BackgroundDocument&) = delete;
    BackgroundDocument& operator=(const BackgroundDocument&) = delete;

    // Starts an empty document for a QPlainTextEdit with this font and wrap mode; a document
    // still under way is dropped. Without a thread to be had, the document is built in
    // the calling thread instead, with the same result.
    void start(const QFont& font, QTextOption::WrapMode wrap);
    // Appends `sjis`, CP932 text of whole lines ("\n" between lines), at the end of the document.
    // Ignored when nothing was started.
    void append(std::string sjis);
    // Waits for every piece to be in and hands the document over to the thread that called
    // start, with a QPlainTextDocumentLayout. Null when nothing was started.
    std::unique_ptr<QTextDocument> finish();

private:
    std::unique_ptr<QTextDocument> newDocument() const;
    void run();
    void finishLayout(QTextDocument& document) const;

    QThread* m_owner = nullptr;
    QFont m_font;
    QTextOption::WrapMode m_wrap = QTextOption::NoWrap;
    // The thread's document, or the calling thread's when there is no thread; handed over by
    // the thread when it ends.
    std::unique_ptr<QTextDocument> m_document;

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::string> m_pieces;
    bool m_finishing = false;
};

}  // namespace kazoemi
