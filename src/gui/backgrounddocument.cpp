#include "backgrounddocument.h"

#include <QPlainTextDocumentLayout>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>

#include <system_error>
#include <utility>

#include "util/sjistext.h"

namespace kazoemi {

namespace {

void insertAtEnd(QTextDocument& document, const std::string& sjis)
{
    const std::string utf8 = SjisToUtf8(sjis);
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

}  // namespace

BackgroundDocument::~BackgroundDocument()
{
    finish();
}

std::unique_ptr<QTextDocument> BackgroundDocument::newDocument() const
{
    auto document = std::make_unique<QTextDocument>();
    // A read-only memo: nothing to undo, and an undo stack would hold a copy of every line.
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(m_font);
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(m_wrap);
    document->setDefaultTextOption(option);
    return document;
}

void BackgroundDocument::start(const QFont& font, QTextOption::WrapMode wrap)
{
    finish();
    m_owner = QThread::currentThread();
    m_font = font;
    m_wrap = wrap;
    m_finishing = false;
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        m_document = newDocument();
    }
}

void BackgroundDocument::append(std::string sjis)
{
    if (sjis.empty()) {
        return;
    }
    if (m_thread.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_pieces.push_back(std::move(sjis));
        }
        m_wake.notify_one();
    } else if (m_document) {
        insertAtEnd(*m_document, sjis);
    }
}

std::unique_ptr<QTextDocument> BackgroundDocument::finish()
{
    if (m_thread.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_finishing = true;
        }
        m_wake.notify_one();
        // The thread has moved its document to the owner's thread and stored it before it ends.
        m_thread.join();
    } else if (m_document) {
        finishLayout(*m_document);
    }
    return std::move(m_document);
}

void BackgroundDocument::run()
{
    // Made here, so the document belongs to this thread while it is being filled.
    std::unique_ptr<QTextDocument> document = newDocument();
    for (;;) {
        std::string piece;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_pieces.empty() || m_finishing; });
            if (m_pieces.empty()) {
                break;
            }
            piece = std::move(m_pieces.front());
            m_pieces.pop_front();
        }
        insertAtEnd(*document, piece);
    }
    finishLayout(*document);
    document->moveToThread(m_owner);
    m_document = std::move(document);
}

void BackgroundDocument::finishLayout(QTextDocument& document) const
{
    // The layout a QPlainTextEdit requires. An edit taking the document over lays every line out
    // again at its width; each line's layout object is made here, so that pass finds them made.
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        block.layout();
    }
}

}  // namespace kazoemi
