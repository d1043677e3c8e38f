// SPDX-License-Identifier: MIT
#include "wherewindows.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include <exception>

#include "engine/charwalker.h"
#include "table/textcheck.h"
#include "util/sjistext.h"
#include "windowplacement.h"

namespace kazoemi {
namespace {

// Lists where characters occur in the surveyed files and shows the chosen place in its text.
// WhereWindows turns a double-click or a menu choice on the grid into an OccurrenceWindow, either
// for one character or for a check against rules. That window searches on a thread of its own,
// which hands the rows and the end of the search back as queued calls, so the widgets and m_found
// are touched on the window's thread alone. Selecting a row makes TextViewer read the file again
// and mark the character. A new search, or the end of the window, first stops the search under
// way.
QString Utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Occurrences reach the list in batches of this many, so that a common character does not post
// one event per occurrence.
constexpr std::size_t kBatch = 256;

}  // namespace

// ---- TextViewer ---------------------------------------------------------------------------------

TextViewer::TextViewer(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("Ed_Viewer"));
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

// Walks the file to its end, not just to the place asked for, so the viewer holds the whole text.
// markAt and markLength record, in UTF-8 bytes, where the character at `line` and `column` landed.
// A place the walk does not meet leaves markAt at npos, and the text then shows without a mark.
void TextViewer::ShowPlace(const std::string& path, InputEncoding mode, std::int64_t line,
                           std::int64_t column, FileOpener& opener)
{
    // The text as the walk reads it, so that lines and columns are those of the list: a line feed
    // ends a line, a carriage return shows as nothing, a tab as a tab.
    std::string text;
    std::size_t markAt = std::string::npos;
    std::size_t markLength = 0;
    PlaceCounter place;
    CharWalker walker(mode, opener);
    try {
        walker.Walk(path, [&](std::span<const PackedChar> batch) {
            for (const PackedChar c : batch) {
                const std::size_t before = text.size();
                if (c == kPackedLineFeed) {
                    text += '\n';
                } else if (c == 0x0D) {
                } else if (c == 0x09) {
                    text += '\t';
                } else {
                    text += WalkedCharUtf8(Unpack(c));
                }
                // Compared before Advance, while `place` still names the position of c itself. A
                // carriage return adds nothing to the text, so a mark on one has length 0.
                if (place.line == line && place.column == column) {
                    markAt = before;
                    markLength = text.size() - before;
                }
                place.Advance(c);
            }
        });
    } catch (const std::exception&) {
        text.clear();  // a file that can no longer be read shows empty
        // The walk may have set the mark before it failed; kept, it would point into text that has
        // just been emptied.
        markAt = std::string::npos;
    }
    setPlainText(Utf8(text));
    QList<QTextEdit::ExtraSelection> marks;
    if (markAt != std::string::npos) {
        // QTextCursor counts UTF-16 units, not bytes, so the text before the mark is converted and
        // measured. In "あい" the い starts at byte 3, but "あ" is one unit, so `from` is 1. A
        // character beyond U+FFFF has four bytes and a `length` of 2.
        const qsizetype from =
            QString::fromUtf8(text.data(), static_cast<qsizetype>(markAt)).size();
        const qsizetype length = Utf8(text.substr(markAt, markLength)).size();
        QTextCursor cursor(document());
        cursor.setPosition(static_cast<int>(from));
        cursor.setPosition(static_cast<int>(from + length), QTextCursor::KeepAnchor);
        QTextEdit::ExtraSelection mark;
        mark.cursor = cursor;
        mark.format.setBackground(QColor(255, 220, 0));
        marks.append(mark);
        // The view's own cursor gets the position without a selection, so the character shows the
        // mark's yellow and not the selection colour. centerCursor scrolls to this cursor, which
        // is why it is set first.
        QTextCursor at(document());
        at.setPosition(static_cast<int>(from));
        setTextCursor(at);
        centerCursor();
    }
    // Set even when the list is empty, which removes the mark of the place shown before.
    setExtraSelections(marks);
}

// Reads the mark back from the extra selections, since the text cursor selects nothing; empty
// without a mark. QTextCursor gives a line break as U+2029, so a marked line feed comes back as
// that.
QString TextViewer::markedText() const
{
    const QList<QTextEdit::ExtraSelection> marks = extraSelections();
    return marks.isEmpty() ? QString() : marks.first().cursor.selectedText();
}

int TextViewer::markedLine() const
{
    const QList<QTextEdit::ExtraSelection> marks = extraSelections();
    return marks.isEmpty() ? 0 : marks.first().cursor.block().blockNumber() + 1;
}

// ---- OccurrenceWindow ---------------------------------------------------------------------------

OccurrenceWindow::OccurrenceWindow(Kind kind, const QString& title, WhereSource source,
                                   std::optional<CharMatcher> matcher,
                                   std::function<std::optional<QString>()> askExportPath,
                                   QWidget* parent)
    : QWidget(parent, Qt::Window), m_kind(kind), m_source(std::move(source)),
      m_askExportPath(std::move(askExportPath))
{
    setObjectName(kind == Kind::Check ? QStringLiteral("FmCheck") : QStringLiteral("FmWhere"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    if (kind == Kind::Check) {
        auto* rules = new QHBoxLayout;
        // Rules are numbered from 1 but m_rules is indexed from 0: the box of rule r is m_rules[r
        // - 1], and Bt_CheckClick adds the 1 back. Both depend on the rules running from 1 to
        // kCheckRuleCount without a gap.
        for (std::size_t r = 1; r <= kCheckRuleCount; ++r) {
            const auto rule = static_cast<CheckRule>(r);
            auto* box = new QCheckBox(Utf8(SjisToUtf8(CheckRuleLabel(rule))), this);
            box->setObjectName(QStringLiteral("Ck_Rule_") + Utf8(std::string(CheckRuleName(rule))));
            box->setChecked(true);
            rules->addWidget(box);
            m_rules.push_back(box);
        }
        rules->addStretch();
        m_check = new QPushButton(QStringLiteral("チェック(&C)"), this);
        m_check->setObjectName(QStringLiteral("Bt_Check"));
        m_export = new QPushButton(QStringLiteral("出力(&O)..."), this);
        m_export->setObjectName(QStringLiteral("Bt_Export"));
        rules->addWidget(m_check);
        rules->addWidget(m_export);
        layout->addLayout(rules);
        connect(m_check, &QPushButton::clicked, this, [this] { Bt_CheckClick(); });
        connect(m_export, &QPushButton::clicked, this, [this] { Bt_ExportClick(); });
    }
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("L_Status"));
    layout->addWidget(m_status);
    auto* split = new QSplitter(Qt::Vertical, this);
    // The number of columns and the labels below must agree with the cells addRows fills in: six
    // for a check, four otherwise.
    m_list = new QTableWidget(0, kind == Kind::Check ? 6 : 4, split);
    m_list->setObjectName(QStringLiteral("Lb_Occurrences"));
    m_list->setHorizontalHeaderLabels(
        kind == Kind::Check ? QStringList{QStringLiteral("ファイル"), QStringLiteral("行"),
                                          QStringLiteral("桁"), QStringLiteral("文字"),
                                          QStringLiteral("種類"), QStringLiteral("置き換え")}
                            : QStringList{QStringLiteral("ファイル"), QStringLiteral("行"),
                                          QStringLiteral("桁"), QStringLiteral("前後")});
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_viewer = new TextViewer(split);
    layout->addWidget(split);
    connect(m_list, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { showRow(row); });
    resize(760, 560);
    // Comes last because start() uses the list and the status label. Without a matcher the window
    // opens empty and waits for the check button.
    if (matcher) {
        start(std::move(*matcher));
    }
}

// The thread uses members of this window, so it must have ended before they go; destroying a
// std::thread that is still joinable would also end the program. Calls still queued for the window
// are discarded by Qt along with it.
OccurrenceWindow::~OccurrenceWindow()
{
    stop();
}

// Blocks the window's thread until the worker returns. The two cannot wait on each other, because
// the worker only posts queued calls. The flag is lowered after the join: any earlier and the old
// search could miss it, while left raised it would cancel the next search.
void OccurrenceWindow::stop()
{
    m_cancel = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_cancel = false;
}

void OccurrenceWindow::start(CharMatcher matcher)
{
    stop();
    // Emptied before the table, since removing rows can change the current cell; showRow then
    // finds no occurrence for the row reported.
    m_found.clear();
    m_list->setRowCount(0);
    m_done = false;
    m_status->setText(QStringLiteral("検索中…"));
    if (m_check != nullptr) {
        m_check->setEnabled(false);
    }
    // Rows of an earlier run still on their way are dropped.
    const int generation = ++m_generation;
    m_thread = std::thread([this, generation, matcher = std::move(matcher)] {
        ConcordanceOptions options;
        options.mode = m_source.mode;
        // A check's table has no column for the surrounding text, so none is asked for; the
        // occurrence list puts it on both sides of the 【】.
        options.context = m_kind == Kind::Check ? 0 : 20;
        // hardware_concurrency may return 0 when the number is not known, hence at least one job.
        options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        std::vector<Occurrence> batch;
        QString problems;
        const auto post = [this, generation](std::vector<Occurrence> rows) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, rows = std::move(rows)]() mutable {
                    // Tested when the call arrives, not when it is posted: calls the old thread
                    // queued before stop() joined it are delivered after start() has raised
                    // m_generation. The member is read on the window's thread here, so it needs no
                    // lock.
                    if (generation == m_generation) {
                        addRows(std::move(rows));
                    }
                },
                Qt::QueuedConnection);
        };
        try {
            RunConcordance(
                m_source.paths, matcher, options,
                [&](Occurrence&& o) {
                    batch.push_back(std::move(o));
                    // With 600 occurrences, two batches of 256 go out from here and the last 88
                    // after the search. The vector is assigned anew because a moved-from one has
                    // unspecified contents.
                    if (batch.size() >= kBatch) {
                        post(std::move(batch));
                        batch = {};
                    }
                },
                [&](const ConcordanceProblem& p) {
                    if (p.outcome == FileOutcome::Processed) {
                        problems = Utf8(p.path) + QStringLiteral(": ") + Utf8(SjisToUtf8(p.error));
                    }
                },
                &m_cancel, m_source.opener != nullptr ? *m_source.opener : DefaultFileOpener());
        } catch (const std::exception& e) {
            // An exception leaving the thread function would end the program. Its text replaces a
            // problem noted earlier, and the rows found so far are still posted below.
            problems = Utf8(SjisToUtf8(e.what()));
        }
        // Sends what did not fill a batch, possibly nothing. Qt delivers the queued calls from one
        // thread to one receiver in the order posted, so finished() runs after these rows and its
        // count includes them.
        post(std::move(batch));
        QMetaObject::invokeMethod(
            this,
            [this, generation, problems] {
                if (generation == m_generation) {
                    finished(problems);
                }
            },
            Qt::QueuedConnection);
    });
}

// Appends to the table and to m_found in the same order, so table row k is always m_found[k].
// showRow depends on that; sorting the table by itself would break it.
void OccurrenceWindow::addRows(std::vector<Occurrence> batch)
{
    const int first = m_list->rowCount();
    // The table grows once for the whole batch: with 256 rows present and 88 arriving, the new
    // ones are rows 256 to 343.
    m_list->setRowCount(first + static_cast<int>(batch.size()));
    for (std::size_t k = 0; k < batch.size(); ++k) {
        const Occurrence& o = batch[k];
        const int row = first + static_cast<int>(k);
        QStringList cells{Utf8(o.path), QString::number(o.line), QString::number(o.column)};
        if (m_kind == Kind::Check) {
            const auto rule = static_cast<CheckRule>(o.tag);
            cells << Utf8(o.text) << Utf8(SjisToUtf8(CheckRuleLabel(rule)))
                  << Utf8(CheckSuggestion(o.ch));
        } else {
            cells << Utf8(o.left) + QStringLiteral("【") + Utf8(o.text) + QStringLiteral("】") +
                         Utf8(o.right);
        }
        for (int column = 0; column < cells.size(); ++column) {
            m_list->setItem(row, column, new QTableWidgetItem(cells[column]));
        }
    }
    // Moved only now, because the loop above reads the strings through references into `batch`.
    m_found.insert(m_found.end(), std::make_move_iterator(batch.begin()),
                   std::make_move_iterator(batch.end()));
    m_status->setText(QStringLiteral("検索中… %1 件").arg(m_found.size()));
}

// Runs as the last queued call of a search, when the worker has nothing left to do but return, so
// the join is short. A search that a newer one has replaced does not get here, as its generation
// no longer matches.
void OccurrenceWindow::finished(const QString& problems)
{
    m_done = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    QString text = QStringLiteral("%1 件").arg(m_found.size());
    if (!problems.isEmpty()) {
        text += QStringLiteral("  (") + problems + QStringLiteral(")");
    }
    m_status->setText(text);
    if (m_check != nullptr) {
        m_check->setEnabled(true);
    }
    // Emitted last, so a receiver finds the status text and the check button already in their
    // final state.
    emit searchFinished(static_cast<int>(m_found.size()));
}

// A row of -1 means no current cell, as after the table is emptied. The file is read again with
// the mode and opener of the search, so line and column are counted the same way; if the file has
// changed since, the mark may fall on another character or be missing.
void OccurrenceWindow::showRow(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_found.size()) {
        return;
    }
    const Occurrence& o = m_found[static_cast<std::size_t>(row)];
    m_viewer->ShowPlace(o.path, m_source.mode, o.line, o.column,
                        m_source.opener != nullptr ? *m_source.opener : DefaultFileOpener());
}

// Collects the ticked rules in the order of their boxes: with the second and third ticked, r is 1
// and 2, and the rules are 2 and 3.
void OccurrenceWindow::Bt_CheckClick()
{
    std::vector<CheckRule> rules;
    for (std::size_t r = 0; r < m_rules.size(); ++r) {
        if (m_rules[r]->isChecked()) {
            rules.push_back(static_cast<CheckRule>(r + 1));
        }
    }
    start(CheckMatcher(rules));
}

// Gives one tab-separated line per finding, below a header line and in the order of the list. The
// label is held in Shift_JIS and is converted; the other fields are written as they are held. The
// tag is read as a rule number, which suits the findings of a check.
QByteArray OccurrenceWindow::FindingsText() const
{
    QByteArray out = "path\tline\tcolumn\tchar\trule\tlabel\tsuggestion\n";
    for (const Occurrence& o : m_found) {
        const auto rule = static_cast<CheckRule>(o.tag);
        const std::string line =
            o.path + "\t" + std::to_string(o.line) + "\t" + std::to_string(o.column) + "\t" +
            o.text + "\t" + std::string(CheckRuleName(rule)) + "\t" +
            SjisToUtf8(CheckRuleLabel(rule)) + "\t" + CheckSuggestion(o.ch) + "\n";
        out.append(line.data(), static_cast<qsizetype>(line.size()));
    }
    return out;
}

void OccurrenceWindow::Bt_ExportClick()
{
    if (!m_askExportPath || searching()) {
        return;
    }
    // Without a path nothing is written and the status text stays as it was.
    const std::optional<QString> path = m_askExportPath();
    if (!path) {
        return;
    }
    QFile file(*path);
    // The write is tried only after the file has opened, and errorString() then tells of whichever
    // step failed. Truncate drops the earlier contents of an existing file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(FindingsText()) < 0) {
        m_status->setText(QStringLiteral("出力できませんでした: ") + file.errorString());
        return;
    }
    m_status->setText(QStringLiteral("%1 件を出力しました").arg(m_found.size()));
}

// ---- WhereWindows -------------------------------------------------------------------------------

WhereWindows::WhereWindows(QTableView& grid, EntryOfRow entryOfRow, Files files,
                           std::function<std::optional<QString>()> askExportPath, QObject* parent)
    : QObject(parent), m_grid(grid), m_entryOfRow(std::move(entryOfRow)), m_files(std::move(files)),
      m_askExportPath(std::move(askExportPath))
{
    m_menu = new QMenu(&grid);
    m_menu->setObjectName(QStringLiteral("PopupMenuWhere"));
    QAction* where = m_menu->addAction(QStringLiteral("出現箇所を表示 (&W)"));
    where->setObjectName(QStringLiteral("PM_Where"));
    QAction* check = m_menu->addAction(QStringLiteral("チェック (&K)..."));
    check->setObjectName(QStringLiteral("PM_Check"));
    // Uses the grid's current row at the moment the item is chosen, not the position of the menu.
    // Without a current row this is -1, which ShowOccurrences declines.
    connect(where, &QAction::triggered, this,
            [this] { ShowOccurrences(m_grid.currentIndex().row()); });
    connect(check, &QAction::triggered, this, [this] { ShowCheck(); });
    grid.setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid sends this signal only under the CustomContextMenu policy set above. For a
    // scrolling view the position is relative to the viewport, so mapping it from the grid itself
    // would shift the menu by the headers.
    connect(&grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu->popup(m_grid.viewport()->mapToGlobal(pos)); });
    connect(&grid, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { ShowOccurrences(index.row()); });
}

// Deletes the windows still open, each of which first stops its search. A window closed earlier
// has deleted itself and left a null QPointer, and deleting null does nothing.
WhereWindows::~WhereWindows()
{
    for (const QPointer<OccurrenceWindow>& window : m_windows) {
        delete window.data();
    }
}

// Closing a window deletes it, which also ends its search and turns its QPointer null. Those null
// entries are dropped whenever a window is added, so the list does not grow with every window ever
// opened. Placing comes before show() so that the window does not appear in one spot and then
// jump.
OccurrenceWindow* WhereWindows::keep(OccurrenceWindow* window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    std::erase_if(m_windows, [](const QPointer<OccurrenceWindow>& w) { return w.isNull(); });
    m_windows.emplace_back(window);
    PlaceOnOwnersScreen(*window, m_grid.window());
    window->show();
    return window;
}

// Returns false and opens nothing when there is no row, no entry for the row, or no files to
// search.
bool WhereWindows::ShowOccurrences(int row)
{
    const CharEntry* entry = row >= 0 ? m_entryOfRow(row) : nullptr;
    const std::optional<WhereSource> files = m_files();
    if (entry == nullptr || !files) {
        return false;
    }
    // The row's own entry: as many occurrences as the row counts.
    CharMatcher matcher;
    QString title;
    // An entry with a code point is matched and titled by it; one whose codePoint is 0 goes by its
    // code and its label, which is converted from Shift_JIS.
    if (entry->codePoint != 0) {
        matcher.SetOutside(entry->codePoint, 1);
        title = Utf8(CodePointUtf8(entry->codePoint));
    } else {
        matcher.SetCode(entry->code, 1);
        title = Utf8(SjisToUtf8(entry->label()));
    }
    // The matcher makes the window search as soon as it is built. The window gets its own copy of
    // the source, so a later change to the grid's files leaves its list of paths as it was.
    keep(new OccurrenceWindow(OccurrenceWindow::Kind::Occurrences,
                              QStringLiteral("出現箇所 - ") + title, *files, matcher));
    return true;
}

// Needs no row, since a check goes over the files and not over one character. Each call opens a
// further window beside those already there, and false means there were no files.
bool WhereWindows::ShowCheck()
{
    const std::optional<WhereSource> files = m_files();
    if (!files) {
        return false;
    }
    keep(new OccurrenceWindow(OccurrenceWindow::Kind::Check, QStringLiteral("チェック"), *files,
                              std::nullopt, m_askExportPath));
    return true;
}

}  // namespace kazoemi
