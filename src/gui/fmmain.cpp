// SPDX-License-Identifier: MIT
#include "fmmain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <new>
#include <optional>
#include <utility>

#include "actiontable.h"
#include "beeper.h"
#include "comparepage.h"
#include "engine/archivesource.h"
#include "filedialogs.h"
#include "filenamelistmodel.h"
#include "formcontrols.h"
#include "helpwindow.h"
#include "hinttracker.h"
#include "japanesereason.h"
#include "memoview.h"
#include "messageboxes.h"
#include "qtsjis.h"
#include "settingsbinder.h"
#include "shell/progresslog.h"
#include "shell/surveyfile.h"
#include "startup.h"
#include "ui_fmmain.h"
#include "util/linestore.h"
#include "util/pathlist.h"
#include "util/sjistext.h"
#include "util/systemerror.h"
#include "util/versiontext.h"
#include "windowplacement.h"
#include "windowsurveyview.h"

namespace kazoemi {
namespace {

// The form's size, which the window opens with until it has been resized, and the least it can
// be made: small enough for a 1280 x 800 screen at twice the scale (640 x 400 pixels of the
// window's own), where the pages of fixed controls scroll.
constexpr QSize kFormSize(662, 471);
constexpr QSize kLeastWindowSize(480, 340);
// ヘルプ keeps the form's distance from the tool bar's right edge.
constexpr int kHelpButtonFromRight = 662 - 556;

// Puts the controls of `page`, placed by the form at fixed positions, on a sheet that scrolls
// inside it: a window made smaller than the form keeps every control within reach.
void ScrollPageWhenSmall(QWidget* page)
{
    auto* sheet = new QWidget;
    sheet->setObjectName(page->objectName() + QStringLiteral("Sheet"));
    QRect used;
    const QList<QWidget*> controls = page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) {
        used |= control->geometry();
        control->setParent(sheet);
    }
    sheet->setFixedSize(used.right() + 1 + 4, used.bottom() + 1 + 4);
    auto* area = new QScrollArea(page);
    area->setObjectName(page->objectName() + QStringLiteral("Scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(sheet);
    area->setWidgetResizable(false);
    area->setBackgroundRole(QPalette::Window);
    sheet->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
}

QFont FormFont(const QString& family, int pixelSize)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}

// The items of Cb_InputCode in the form's order: the automatic choice first, then Shift_JIS and
// the other encodings as the settings file numbers them.
constexpr InputEncoding kInputCodeItems[] = {
    InputEncoding::Auto,    InputEncoding::Sjis,  InputEncoding::Utf8,      InputEncoding::Utf16Le,
    InputEncoding::Utf16Be, InputEncoding::EucJp, InputEncoding::Iso2022Jp, InputEncoding::Sjis2004,
    InputEncoding::EucJis2004,
};

// The file-system bytes of a local file's URL. The desktop percent-encodes the name's bytes;
// decoding them directly keeps a name that is not UTF-8, which toLocalFile() would turn into
// U+FFFD and so into the name of a file that does not exist.
std::string LocalPathBytes(const QUrl& url)
{
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
        return PathBytes(url.toLocalFile());
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The busy cursor for the life of a scope, given back on every way out.
class BusyCursor {
public:
    explicit BusyCursor(WindowSurveyView& view) : m_view(view) { m_view.SetBusyCursor(true); }
    ~BusyCursor() { m_view.SetBusyCursor(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    WindowSurveyView& m_view;
};

}  // namespace

template <typename Action>
void TFmMain::guarded(Action&& action)
{
    try {
        action();
    } catch (const SystemError& error) {
        showUnhandledError(error.what());
    } catch (const std::bad_alloc&) {
        // Memory ran out (a huge survey read or saved): said as the system says it.
        showUnhandledError(SystemErrorText(ENOMEM));
    } catch (const std::exception& error) {
        showUnhandledError(error.what());
    }
}

TFmMain::TFmMain(const WindowOptions& options, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::FmMain>())
{
    InstallFontSubstitutions();
    ui->setupUi(this);

    if (options.messageBoxes == nullptr) {
        // Owned by this window: a box comes up over it, also when another program is active.
        m_ownBoxes = std::make_unique<QtMessageBoxes>(this);
    }
    if (options.fileDialogs == nullptr) {
        m_ownDialogs = std::make_unique<QtFileDialogs>();
    }
    if (options.beeper == nullptr) {
        m_ownBeeper = std::make_unique<QtBeeper>();
    }
    m_boxes = options.messageBoxes != nullptr ? options.messageBoxes : m_ownBoxes.get();
    m_dialogs = options.fileDialogs != nullptr ? options.fileDialogs : m_ownDialogs.get();
    m_beeper = options.beeper != nullptr ? options.beeper : m_ownBeeper.get();
    m_opener = options.opener != nullptr ? options.opener : &DefaultFileOpener();

    const QString program = QCoreApplication::applicationFilePath();
    m_helpPath = options.helpPath.isEmpty() ? DefaultHelpPath(program) : options.helpPath;
    // About 6,000 lines, read in a few milliseconds; without it only two optional columns stay empty.
    m_kanjidicPath = options.kanjidicPath.isEmpty() ? QString::fromLatin1(kDefaultKanjidicPath) : options.kanjidicPath;
    m_kanji = KanjiLevels::Load(PathBytes(m_kanjidicPath));
    m_paths = ComputeAppPaths(program, options.configDir);

    FormCreate();
}

TFmMain::~TFmMain()
{
    // FormDestroy. A run still under way is ended first, while the controls it reports to are
    // all there; then the table page with its chart and occurrence windows, and the help window.
    m_survey.reset();
    m_table.reset();
    m_help.reset();
    if (m_hints != nullptr) {
        qApp->removeEventFilter(m_hints);
    }
}

void TFmMain::FormCreate()
{
    ui->L_Address->setText(QStringLiteral("かぞえみ開発プロジェクト\n"
                                          "ご意見・不具合のご報告はプロジェクトの窓口までお寄せください"));
    ui->L_Comment->setText(QStringLiteral("MIT ライセンスのフリーソフトウェアです。無保証です。\n"
                                          "どなたでも自由に使用・複製・改変・再配布することができます。"));
    const std::string_view copyright = CopyrightLine();
    ui->L_Copy->setText(QString::fromUtf8(copyright.data(), static_cast<qsizetype>(copyright.size())));

    setUpControls();
    setUpLayout();

    m_hints = new HintTracker(this);
    qApp->installEventFilter(m_hints);
    setUpSurvey();
    // 比較, the last page: the survey shown against a reference survey. Its tab is as wide as its
    // caption, so that the form's four tabs of 140 pixels and it fit the form's width.
    m_compare = new ComparePage(*m_dialogs, *m_boxes, font(), ui->Pc_Page);
    ui->Pc_Page->setFixedTabCount(ui->Pc_Page->count());
    ui->Pc_Page->addTab(m_compare, QStringLiteral("比　較"));
    m_lastFilterIndex = 1;

    // Files dropped anywhere on the window reach dropEvent: the read-only memos ignore drops and
    // pass them up, and the edit fields are told not to take them as text.
    setAcceptDrops(true);
    connectHandlers();
}

void TFmMain::setUpSurvey()
{
    WindowSurveyView::Controls controls;
    controls.LogWindow = ui->LogWindow;
    controls.KeikaLog = ui->KeikaLog;
    // The list shows the names from a model of its own, which the view fills.
    m_fileNames = new FileNameListModel(ui->Lb_InFiles);
    ui->Lb_InFiles->setModel(m_fileNames);
    controls.Lb_InFiles = m_fileNames;
    controls.L_FilesTitle = ui->L_FilesTitle;
    controls.PBar = ui->PBar;
    controls.Lb_Filecount = ui->Lb_Filecount;
    controls.SBar = ui->SBar;
    controls.Pc_Page = ui->Pc_Page;
    controls.TabSheet3 = ui->TabSheet3;
    WindowSurveyView::Actions actions;
    actions.rebuildResultTable = [this] { m_table->rebuild(); };
    actions.saveProgressLog = [this](const LineStore& lines) { WriteProgressLog(lines); };
    m_survey = std::make_unique<SurveyController>(controls, std::move(actions), *m_opener,
                                                  m_kanji ? &*m_kanji : nullptr);
    m_survey->setRunEnded([this](const SurveyController::RunEnd& end) { endRun(end); });

    ResultTablePage::Services services{*m_boxes, *m_dialogs, [this] { beep(); },
                                       [this](int page, int sidePage) { showPage(page, sidePage); },
                                       [this] { showStudyOnComparePage(); }};
    m_table = std::make_unique<ResultTablePage>(*this, *ui, *m_survey, std::move(services),
                                                m_kanji ? &*m_kanji : nullptr, m_kanjidicPath);
    ResultTablePage* table = m_table.get();
    m_settings = std::make_unique<SettingsBinder>(
        *this, *ui->Cb_Filter,
        SettingsBinder::ColumnWidths{[table](int column) { return table->columnWidth(column); },
                                     [table](int column, int width) { table->setColumnWidth(column, width); },
                                     [table] { table->useUnrestoredWidths(); }});
}

void TFmMain::setUpControls()
{
    // A border that resizes, with the system menu, the close box and the buttons to minimize and
    // maximize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(kLeastWindowSize);
    resize(kFormSize);
    setWindowIcon(QIcon(AppPicture(64)));

    const QString gothic = QStringLiteral("ＭＳ ゴシック");
    setFont(FormFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));
    ui->LogWindow->setFont(FormFont(gothic, 13));
    ui->KeikaLog->setFont(FormFont(gothic, 13));
    ui->SgList->setFont(FormFont(gothic, 13));
    QFont title = FormFont(QStringLiteral("ＭＳ 明朝"), 21);
    title.setBold(true);
    ui->Label3->setFont(title);
    QPalette blue = ui->Label3->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    ui->Label3->setPalette(blue);
    ui->L_Copy->setFont(FormFont(QStringLiteral("Times New Roman"), 13));
    ui->Image1->setPixmap(AppPicture(64));

    QStyle* style = this->style();
    ui->Sp_OpenFile->setIcon(style->standardIcon(QStyle::SP_DialogOpenButton));
    ui->Sp_LoadSurvey->setIcon(style->standardIcon(QStyle::SP_DirOpenIcon));
    ui->Sp_SaveSurvey->setIcon(style->standardIcon(QStyle::SP_DialogSaveButton));
    ui->Sp_Exit->setIcon(style->standardIcon(QStyle::SP_DialogCloseButton));
    ui->Sp_Help->setIcon(style->standardIcon(QStyle::SP_DialogHelpButton));
    ui->Bt_Kousin->setIcon(style->standardIcon(QStyle::SP_BrowserReload));
    ui->Bt_Kensaku->setIcon(style->standardIcon(QStyle::SP_FileDialogContentsView));
    ui->Bt_Syuturyoku->setIcon(style->standardIcon(QStyle::SP_DialogSaveButton));

    for (int size = kFirstFontSize; size <= kLastFontSize; ++size) {
        const QString item = QStringLiteral("%1").arg(size, 2);
        ui->Cb_FileFontSize->addItem(item);
        ui->Cb_MojiFontSize->addItem(item);
    }
    ui->Cb_FileFontSize->setCurrentIndex(9 - kFirstFontSize);
    ui->Cb_MojiFontSize->setCurrentIndex(9 - kFirstFontSize);
    ui->Cb_Filter->lineEdit()->setAcceptDrops(false);
    // The form lists the input encodings with the automatic choice first; each item carries the
    // value the settings file and the run know it by.
    if (ui->Cb_InputCode->count() != static_cast<int>(std::size(kInputCodeItems))) {
        qFatal("The form's input-encoding list and the window's disagree");
    }
    for (int i = 0; i < ui->Cb_InputCode->count(); ++i) {
        ui->Cb_InputCode->setItemData(i, static_cast<int>(kInputCodeItems[static_cast<std::size_t>(i)]));
    }
    ui->Cb_InputCode->setCurrentIndex(ui->Cb_InputCode->findData(static_cast<int>(InputEncoding::Sjis)));

    // 開く opens files when clicked, and offers a folder from its menu.
    auto* openMenu = new QMenu(this);
    openMenu->setObjectName(QStringLiteral("PopupMenuOpen"));
    QAction* openFiles = openMenu->addAction(QStringLiteral("ファイルを開く (&F)..."));
    openFiles->setObjectName(QStringLiteral("PM_OpenFiles"));
    QAction* openFolder = openMenu->addAction(QStringLiteral("フォルダーを開く (&D)..."));
    openFolder->setObjectName(QStringLiteral("PM_OpenFolder"));
    ui->Sp_OpenFile->setMenu(openMenu);
    ui->Sp_OpenFile->setPopupMode(QToolButton::MenuButtonPopup);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PM_AllCopy = PopupMenu1->addAction(QStringLiteral("すべてコピー (&S)"));
    PM_AllCopy->setObjectName(QStringLiteral("PM_AllCopy"));
    PM_AllCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    PM_SelectAll = PopupMenu1->addAction(QStringLiteral("すべて選択 (&A)"));
    PM_SelectAll->setObjectName(QStringLiteral("PM_SelectAll"));
    PM_SelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    PM_Copy = PopupMenu1->addAction(QStringLiteral("コピー (&C)"));
    PM_Copy->setObjectName(QStringLiteral("PM_Copy"));
    PM_Copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // The shortcuts act while the report has the keyboard focus.
    for (QAction* action : {PM_AllCopy, PM_SelectAll, PM_Copy}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        ui->LogWindow->addAction(action);
    }
}

void TFmMain::setUpLayout()
{
    // Tool bar and status line keep their heights; the pages take the rest.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    ui->Panel1->setFixedHeight(ui->Panel1->height());
    ui->SBar->setFixedHeight(ui->SBar->height());
    outer->addWidget(ui->Panel1);
    outer->addWidget(ui->Pc_Page, 1);
    outer->addWidget(ui->SBar);
    ui->Panel1->installEventFilter(this);

    // The report takes the width and the height; the file list beside it the height and a
    // quarter of the width, as on the form.
    auto* files = new QGridLayout(ui->TabSheet1);
    files->setContentsMargins(5, 9, 8, 8);
    files->setHorizontalSpacing(11);
    files->setVerticalSpacing(6);
    files->addWidget(ui->Pn_EncodingBar, 0, 0, 1, 2);
    ui->Pn_EncodingBar->setBackgroundRole(QPalette::ToolTipBase);
    ui->Lb_EncodingNotice->setForegroundRole(QPalette::ToolTipText);
    ui->Pn_EncodingBar->hide();
    files->addWidget(ui->LogWindow, 1, 0, 2, 1);
    ui->L_FilesTitle->setMinimumWidth(0);
    ui->L_FilesTitle->setContentsMargins(4, 0, 0, 0);
    files->addWidget(ui->L_FilesTitle, 1, 1);
    ui->Lb_InFiles->setMinimumWidth(ui->Lb_InFiles->width());
    files->addWidget(ui->Lb_InFiles, 2, 1);
    files->setColumnStretch(0, 3);
    files->setColumnStretch(1, 1);
    files->setRowStretch(2, 1);

    for (QWidget* page : {ui->TabSheet4, ui->TabSheet5, ui->TabSheet6, ui->TabSheet7}) {
        ScrollPageWhenSmall(page);
    }
}

bool TFmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->Panel1 && event->type() == QEvent::Resize) {
        ui->Sp_Help->move(ui->Panel1->width() - kHelpButtonFromRight, ui->Sp_Help->y());
    }
    return QWidget::eventFilter(watched, event);
}

void TFmMain::connectHandlers()
{
    m_actions = std::make_unique<ActionTable>(
        *this, [this](const std::function<void()>& handler) { guarded(handler); });
    using F = ActionTable::Failures;
    ResultTablePage* table = m_table.get();
    m_actions->add({
        {"Sp_OpenFile", [this] { Sp_OpenFileClick(); }},
        {"PM_OpenFiles", [this] { Sp_OpenFileClick(); }},
        {"PM_OpenFolder", [this] { Sp_OpenFolderClick(); }, F::Shown, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {"Sp_LoadSurvey", [this] { Sp_LoadSurveyClick(); }},
        {"Sp_SaveSurvey", [this] { Sp_SaveSurveyClick(); }},
        {"Sp_Exit", [this] { Sp_ExitClick(); }, F::Own},
        {"Sp_Cancel", [this] { cancelRun(); }, F::Own},
        {"Bt_Reread", [this] { Bt_RereadClick(); }},
        {"Bt_CloseBar", [this] { ui->Pn_EncodingBar->hide(); }, F::Own},
        {"Sp_Help", [this] { Sp_HelpClick(); }},
        {"Sp_Tuika", [this] { Sp_TuikaClick(); }, F::Own},
        {"PM_AllCopy", [this] { ui->LogWindow->copyAll(); }, F::Own},
        {"PM_SelectAll", [this] { ui->LogWindow->selectAll(); }, F::Own},
        {"PM_Copy", [this] { ui->LogWindow->copy(); }, F::Own},
        {"Bt_Kousin", [table] { table->Bt_KousinClick(); }},
        {"Bt_Kensaku", [table] { table->Bt_KensakuClick(); }},
        {"Bt_Syuturyoku", [table] { table->Bt_SyuturyokuClick(); }},
        {"Bt_Graph", [table] { table->Bt_GraphClick(); }},
        {"PM_CopyRows", [table] { table->SgListCopyRows(); }, F::Own},
        {"PM_Find", [table] { table->SgListFindSelected(); }, F::Own},
    });

    // F1 anywhere in the program: the help about the area with the focus.
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    help->setObjectName(QStringLiteral("Sc_Help"));
    help->setContext(Qt::ApplicationShortcut);
    connect(help, &QShortcut::activated, this, [this] { showHelpFor(QApplication::focusWidget()); });

    // Signals that are no command: hints, choices and the lists.
    connect(m_hints, &HintTracker::hintChanged, this, &TFmMain::ApplicationHint);
    connect(ui->Cb_FileFontSize, &QComboBox::currentIndexChanged, this, [this] { Cb_FileFontSizeChange(); });
    connect(ui->Cb_MojiFontSize, &QComboBox::currentIndexChanged, this, [table] { table->Cb_MojiFontSizeChange(); });
    connect(ui->LogWindow, &QWidget::customContextMenuRequested, this, &TFmMain::LogWindowContextMenu);
    for (int i = 0; i < kGridColumns - kClassicGridColumns; ++i) {
        // toggled: a change made by loading the settings shows or hides the column too.
        connect(table->addedColumnAction(i), &QAction::toggled, this, [table, i] { table->addedColumnToggled(i); });
    }
    // toggled, not clicked: a change made by loading the settings runs the reaction too.
    connect(ui->Ck_Ascii, &QCheckBox::toggled, this, [table] { table->Ck_AsciiClick(); });
    connect(ui->Ck_Zenkaku, &QCheckBox::toggled, this, [table] { table->Ck_ZenkakuClick(); });
    connect(ui->SgList->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this, table](int column) { guarded([table, column] { table->SgListHeaderClick(column); }); });
    connect(ui->Lb_InFiles, &QListView::clicked, this, [this](const QModelIndex& index) { Lb_InFilesClick(index.row()); });
}

// ---- lifecycle ------------------------------------------------------------------------------

void TFmMain::showEvent(QShowEvent* event)
{
    // The first show event comes before the window appears on the screen.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QWidget::showEvent(event);
}

void TFmMain::FormShow()
{
    m_settings->load(PathBytes(m_paths.settingsPath));
    PlaceRestoredWindow(*this);
    m_table->Rg_HouhouClick();
    Cb_FileFontSizeChange();
    m_table->Cb_MojiFontSizeChange();
}

void TFmMain::closeEvent(QCloseEvent* event)
{
    if (m_closeSaved) {
        event->accept();
        return;
    }
    if (m_survey->running() && !MsgBox(Utf8ToSjis("調査中です。調査を中止して終了しますか？"), ToSjis(AppTitle()), mkYesNo)) {
        event->ignore();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    if (m_survey->running()) {
        // The run still uses the catalogue and the window: the settings are saved now, the run is
        // told to stop, and the window closes once it has.
        m_closeAfterRun = true;
        m_survey->cancel();
        event->ignore();
        return;
    }
    event->accept();
}

bool TFmMain::FormCloseQuery()
{
    try {
        m_settings->save(PathBytes(m_paths.settingsPath));
        return true;
    } catch (const std::exception& error) {
        // A settings file that cannot be written (read-only, on a full disk) would otherwise keep
        // the window open for good: the error box offers to end without the settings.
        std::string text = JapaneseReason(error.what());
        if (text.empty() || text.back() != '.') {
            text += '.';
        }
        return m_boxes->showWithChoice(ToQString(text), AppTitle(), mkError, QStringLiteral("保存せずに終了"));
    }
}

void TFmMain::Sp_ExitClick()
{
    close();
}

void TFmMain::showUnhandledError(const std::string& sjisText)
{
    std::string text = JapaneseReason(sjisText);
    if (text.empty() || text.back() != '.') {
        text += '.';
    }
    m_boxes->show(ToQString(text), AppTitle(), mkError);
}

bool TFmMain::MsgBox(const std::string& text, const std::string& title, MsgKind kind)
{
    return kazoemi::MsgBox(*m_boxes, text, title, kind);
}

void TFmMain::beep()
{
    m_beeper->beep();
}

// ---- settings and the log -----------------------------------------------------------------

void TFmMain::WriteProgressLog(const LineStore& lines)
{
    if (!ui->Ck_OutLog->isChecked()) {
        return;
    }
    // The run's clock, the one its report heading was stamped with (local time unless a test
    // replaced it).
    // Only a regular file is appended to: a FIFO put where the log goes is refused, never waited
    // on.
    kazoemi::WriteProgressLog(PathBytes(m_paths.logPath), lines, m_survey->survey().state().now());
}

// ---- files in -------------------------------------------------------------------------------

const LineStore& TFmMain::progressLines() const
{
    return m_survey->view().progressLines();
}

// The answer to a drop of files: a copy, or a link when the source offers no copy, never the
// move the source may propose (Shift, or a file manager's default between folders of one disk),
// after which the file manager would delete the user's file. IgnoreAction when neither is on
// offer: such a drop is refused.
Qt::DropAction TFmMain::DropAnswer(const QDropEvent& event)
{
    if (!event.mimeData()->hasUrls()) {
        return Qt::IgnoreAction;
    }
    if (event.possibleActions() & Qt::CopyAction) {
        return Qt::CopyAction;
    }
    if (event.possibleActions() & Qt::LinkAction) {
        return Qt::LinkAction;
    }
    return Qt::IgnoreAction;
}

void TFmMain::dragEnterEvent(QDragEnterEvent* event)
{
    const Qt::DropAction answer = DropAnswer(*event);
    if (answer != Qt::IgnoreAction) {
        event->setDropAction(answer);
        event->accept();
    }
}

void TFmMain::dragMoveEvent(QDragMoveEvent* event)
{
    const Qt::DropAction answer = DropAnswer(*event);
    if (answer != Qt::IgnoreAction) {
        event->setDropAction(answer);
        event->accept();
    } else {
        event->ignore();
    }
}

void TFmMain::dropEvent(QDropEvent* event)
{
    const Qt::DropAction answer = DropAnswer(*event);
    if (answer == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    if (m_survey->running()) {
        // A second run inside the first would reset the counts the first is still adding to.
        event->ignore();
        beep();
        return;
    }
    event->setDropAction(answer);
    event->accept();
    // The survey runs after the drop has been answered, so the program the files came from is
    // not kept waiting for the whole run.
    const QList<QUrl> urls = event->mimeData()->urls();
    QTimer::singleShot(0, this, [this, urls] { guarded([this, &urls] { FormDropFiles(urls); }); });
}

void TFmMain::FormDropFiles(const QList<QUrl>& urls)
{
    std::vector<std::string> paths;
    for (const QUrl& url : urls) {
        // Only local files have a name to open; the name is taken whole, never cut.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            paths.push_back(LocalPathBytes(url));
        }
    }
    if (paths.empty()) {
        static const std::string text = Utf8ToSjis("ファイル名を受け取れませんでした");
        MsgBox(text, "Drop Error", mkError);
        return;
    }
    SurveyPaths(paths);
}

void TFmMain::SurveyPaths(const std::vector<std::string>& paths)
{
    surveyPaths(paths, ui->Ck_SubDir->isChecked());
}

void TFmMain::surveyPaths(const std::vector<std::string>& paths, bool expand)
{
    if (m_survey->running()) {
        // The new files wait for the run under way to end, which they ask for.
        if (!m_closeAfterRun &&
            MsgBox(Utf8ToSjis("調査中です。調査を中止して、新しいファイルを調べますか？"), ToSjis(AppTitle()), mkYesNo)) {
            m_nextPaths = paths;
            m_survey->cancel();
        }
        return;
    }
    std::vector<std::string> listed = paths;
    if (expand) {
        // A folder stands for the files below it that the file type chosen in 開く takes; walking
        // a large tree takes a moment.
        const BusyCursor busy(m_survey->view());
        listed = ExpandFolders(paths, chosenPatterns());
    }
    // An archive stands for its members; listing a compressed one decompresses it.
    std::optional<BusyCursor> listing;
    if (std::any_of(listed.begin(), listed.end(), [](const std::string& p) { return HasArchiveName(p); })) {
        listing.emplace(m_survey->view());
    }
    m_survey->setPaths(m_survey->expandArchives(std::move(listed)));
    listing.reset();
    // Also an entry point of its own (files named on the command line): a failure that ends
    // the run is shown here rather than left to the event loop.
    guarded([this] { runSurvey(); });
}

void TFmMain::runSurvey(const QString* replayFile)
{
    // 数えない, 2 文字, 3 文字: n-grams of no, two or three characters, for the survey saved.
    const int ngramItem = ui->Cb_NGram->currentIndex();
    m_survey->survey().setNgrams(ngramItem > 0 ? ngramItem + 1 : 0);
    // そのまま, 青空文庫形式, HTML, 自動判別: the values of TextMode.
    m_survey->survey().setTextMode(static_cast<TextMode>(std::clamp(ui->Cb_TextMode->currentIndex(), 0, 3)));
    // A survey file that cannot be read is refused by replay() before the run starts.
    if (replayFile != nullptr) {
        m_survey->replay(*replayFile, chosenInputEncoding());
    } else {
        m_survey->start(chosenInputEncoding());
    }
    ui->Pn_EncodingBar->hide();
    updateSurveyButtons();
    ui->Sp_Cancel->setEnabled(true);
}

void TFmMain::Lb_InFilesClick(int row)
{
    // The report of the file clicked, at the top of the report: its section begins with the
    // line of "=" above the file's name. A path named twice has a section each, in order.
    const std::vector<std::string>& paths = m_survey->paths();
    if (m_survey->running() || row < 0 || static_cast<std::size_t>(row) >= paths.size()) {
        return;
    }
    const std::string& path = paths[static_cast<std::size_t>(row)];
    const auto earlier = std::count(paths.begin(), paths.begin() + row, path);
    const std::string heading = Utf8ToSjis("ファイル名  ： ") + PathText(path);
    const LineStore& lines = ui->LogWindow->lineStore();
    long long seen = 0;
    for (std::size_t k = 0; k < lines.lineCount(); ++k) {
        if (lines.line(k) == heading && seen++ == earlier) {
            const std::size_t top = k > 0 ? k - 1 : k;
            showPage(0);
            ui->LogWindow->setCursorPosition(MemoPosition{top, 0});
            ui->LogWindow->verticalScrollBar()->setValue(static_cast<int>(top));
            return;
        }
    }
    // A file that could not be read has no report of its own.
    m_survey->view().SetStatusText(Utf8ToSjis("このファイルの調査結果はありません（読めなかったファイルです）"));
}

void TFmMain::Bt_RereadClick()
{
    if (m_survey->running()) {
        beep();
        return;
    }
    ui->Pn_EncodingBar->hide();
    auto* combo = ui->Cb_InputCode;
    combo->setCurrentIndex(combo->findData(static_cast<int>(InputEncoding::Auto)));
    // The same files as the run that showed the bar.
    runSurvey();
}

void TFmMain::cancelRun()
{
    m_survey->cancel();
}

void TFmMain::endRun(const SurveyController::RunEnd& end)
{
    ui->Sp_Cancel->setEnabled(false);
    updateSurveyButtons();
    if (end.emptied) {
        // The counts of a run that processed nothing, or that was cancelled, belong to no
        // survey.
        m_survey->clearCounts();
        m_table->clear();
    }
    // A run that a failed read ended still shows what it made of the files before it.
    showFileOutcomes();
    if (end.failure) {
        guarded([&end] { std::rethrow_exception(end.failure); });
    }
    if (m_closeAfterRun) {
        m_closeSaved = true;
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    if (m_nextPaths) {
        std::vector<std::string> paths = std::move(*m_nextPaths);
        m_nextPaths.reset();
        SurveyPaths(paths);
    }
}

InputEncoding TFmMain::chosenInputEncoding() const
{
    const QVariant value = ui->Cb_InputCode->currentData();
    for (const InputEncoding choice : kInputEncodingChoices) {
        if (value.isValid() && value.toInt() == static_cast<int>(choice)) {
            return choice;
        }
    }
    return InputEncoding::Sjis;
}

void TFmMain::showFileOutcomes()
{
    m_fileNames->setPaths(m_survey->paths());
    // In Shift_JIS mode the list stays as it always was: every file is read that way.
    if (m_survey->survey().runEncoding() != InputEncoding::Sjis) {
        std::vector<InputEncoding> readAs;
        readAs.reserve(m_survey->survey().fileResults().size());
        for (const ScanResult& result : m_survey->survey().fileResults()) {
            readAs.push_back(result.outcome == FileOutcome::Processed ? result.encoding : InputEncoding::Auto);
        }
        m_fileNames->setEncodings(std::move(readAs));
    }
    // The end of the run's status line: why files could not be read, and what a wrong encoding
    // would have cost.
    if (const std::string reasons = m_survey->view().fileErrorNotice(); !reasons.empty()) {
        ui->SBar->setText(ui->SBar->text() + QStringLiteral("　") + ToQString(JapaneseReason(reasons)));
    }
    if (const std::string notice = LookalikeNotice(m_survey->survey().lookalikes()); !notice.empty()) {
        ui->SBar->setText(ui->SBar->text() + QStringLiteral("　") + ToQString(notice));
        // The status line changes with the next hint; the bar stays until it is dismissed or
        // the next run, so that the table full of wrong characters is explained.
        ui->Lb_EncodingNotice->setText(ToQString(notice));
        ui->Pn_EncodingBar->show();
    }
}

void TFmMain::Sp_OpenFileClick()
{
    if (m_survey->running()) {
        beep();
        return;
    }
    const std::optional<OpenChoice> choice = m_dialogs->openFiles(this, openFilters(), m_lastFilterIndex);
    if (!choice || choice->files.isEmpty()) {
        return;
    }
    m_lastFilterIndex = choice->filterIndex;
    std::vector<std::string> paths;
    for (const QString& file : choice->files) {
        paths.push_back(PathBytes(file));
    }
    SurveyPaths(paths);
}

QStringList TFmMain::openFilters() const
{
    QStringList entries;
    for (int i = 0; i < ui->Cb_Filter->count(); ++i) {
        entries << ui->Cb_Filter->itemText(i);
    }
    // Every file, after the entries of 設定: a text file need not end in .txt.
    QStringList filters = NameFiltersFromEntries(entries);
    filters << QStringLiteral("すべてのファイル (*)");
    return filters;
}

std::vector<std::string> TFmMain::chosenPatterns() const
{
    const QStringList filters = openFilters();
    // A number the list no longer reaches (an entry removed since) takes the first type.
    const QString chosen = filters.value(m_lastFilterIndex - 1, filters.first());
    std::vector<std::string> patterns;
    for (const QString& pattern : PatternsOfNameFilter(chosen)) {
        patterns.push_back(PathBytes(pattern));
    }
    return patterns;
}

void TFmMain::Sp_OpenFolderClick()
{
    if (m_survey->running()) {
        beep();
        return;
    }
    const std::vector<std::string>& last = m_survey->paths();
    const QString start = last.empty() ? QString() : QFileInfo(PathFromBytes(last.front())).absolutePath();
    const std::optional<QString> folder = m_dialogs->openFolder(this, start);
    if (!folder || folder->isEmpty()) {
        return;
    }
    // A folder chosen to be opened stands for its files whether or not drops of folders do.
    surveyPaths({PathBytes(*folder)}, true);
}

// ---- saved surveys --------------------------------------------------------------------------

void TFmMain::updateSurveyButtons()
{
    ui->Sp_SaveSurvey->setEnabled(m_survey->canSave());
}

QString TFmMain::proposedSurveyPath() const
{
    if (!m_survey->surveyFile().isEmpty()) {
        return m_survey->surveyFile();
    }
    const std::vector<std::string>& paths = m_survey->paths();
    const QFileInfo first(paths.empty() ? QString() : PathFromBytes(paths.front()));
    QString name = first.completeBaseName();
    if (name.isEmpty()) {
        name = QStringLiteral("kazoemi");
    }
    name += QLatin1Char('.') + QLatin1String(kSurveySuffix);
    const QString folder = !m_lastSurveyFolder.isEmpty() ? m_lastSurveyFolder
                           : paths.empty()               ? QString()
                                                         : first.absolutePath();
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

void TFmMain::Sp_SaveSurveyClick()
{
    if (!m_survey->canSave()) {
        beep();
        return;
    }
    const std::optional<QString> chosen = m_dialogs->saveSurvey(this, proposedSurveyPath());
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    QString file = *chosen;
    // The dialog adds the suffix itself; a desktop's own dialog may not.
    if (QFileInfo(file).suffix().isEmpty()) {
        file += QLatin1Char('.') + QLatin1String(kSurveySuffix);
    }
    try {
        // One of the files surveyed is refused before anything is asked, as an export's is.
        m_survey->refuseInputAsOutput(PathBytes(file));
        // Asked here rather than by the dialog: the suffix above may have made it another name,
        // and a survey put in the place of another may stand for hours of reading.
        if (QFileInfo(file).isFile() &&
            !MsgBox(ToSjis(file) + Utf8ToSjis(" は既にあります。置き換えますか？"), Utf8ToSjis("保存"), mkYesNo)) {
            return;
        }
        const BusyCursor busy(m_survey->view());
        // The dialog holds the window; a run cannot have started meanwhile.
        if (!m_survey->save(file)) {
            beep();
            return;
        }
    } catch (const SystemError& error) {
        // The name as well as the core's text, as an export failure is shown.
        m_boxes->show(file + QLatin1Char('\n') + ToQString(JapaneseReason(error.what())), QStringLiteral("保存エラー"),
                      mkError);
        return;
    }
    m_lastSurveyFolder = QFileInfo(file).absolutePath();
    m_survey->view().SetStatusText(Utf8ToSjis("・・・調査結果を保存しました"));
}

void TFmMain::Sp_LoadSurveyClick()
{
    if (m_survey->running()) {
        beep();
        return;
    }
    const std::optional<QString> file = m_dialogs->openSurvey(this, m_lastSurveyFolder);
    if (!file || file->isEmpty()) {
        return;
    }
    try {
        const BusyCursor busy(m_survey->view());
        runSurvey(&*file);
    } catch (const SystemError& error) {
        // Refused before anything of the window is touched: the survey shown stays.
        m_boxes->show(*file + QLatin1Char('\n') + ToQString(JapaneseReason(error.what())), QStringLiteral("読込エラー"),
                      mkError);
        return;
    }
    m_lastSurveyFolder = QFileInfo(*file).absolutePath();
}

void TFmMain::Sp_TuikaClick()
{
    const QString text = ui->Cb_Filter->currentText();
    if (text.isEmpty()) {
        return;
    }
    for (int i = 0; i < ui->Cb_Filter->count(); ++i) {
        if (ui->Cb_Filter->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            return;
        }
    }
    if (ui->Cb_Filter->count() >= 5) {
        ui->Cb_Filter->removeItem(0);
    }
    ui->Cb_Filter->addItem(text);
    ui->Cb_Filter->setEditText(text);
}

void TFmMain::showStudyOnComparePage()
{
    // The 比較 page follows the table as the charts do.
    if (m_compare != nullptr) {
        m_compare->setStudy(m_survey->catalogue(), static_cast<std::int64_t>(m_survey->paths().size()),
                            m_table->currentFilter(), m_kanji ? &*m_kanji : nullptr);
    }
}

// ---- small handlers -------------------------------------------------------------------------

void TFmMain::ApplicationHint(const QString& hint)
{
    ui->SBar->setText(hint);
}

void TFmMain::Sp_HelpClick()
{
    showHelp(QString());
}

void TFmMain::showHelp(const QString& anchor)
{
    if (!QFileInfo::exists(m_helpPath)) {
        MsgBox(ToSjis(QStringLiteral("ヘルプファイル %1 が見つかりません").arg(m_helpPath)), std::string(), mkError);
        return;
    }
    if (!m_help) {
        m_help = std::make_unique<HelpWindow>();
    }
    PlaceOnOwnersScreen(*m_help, this);
    m_help->showPage(m_helpPath, anchor);
}

QString TFmMain::helpAnchorFor(const QWidget* focus) const
{
    // The areas by their object names, the innermost first: the side pages of the table before
    // the table's page that holds them. Each names the section of kazoemi.html about it.
    static const std::pair<const char*, const char*> kAreas[] = {
        {"TabSheet5", "display"}, {"TabSheet6", "search"},   {"TabSheet7", "export"},
        {"TabSheet1", "fileinfo"}, {"TabSheet2", "table"},   {"TabSheet3", "log"},
        {"TabSheet4", "settings"}, {"Panel1", "start"},      {"FmChart", "chart"},
        {"FmWhere", "where"},      {"FmCheck", "where"},      {"TabSheetHikaku", "compare"},
    };
    // No focus in an area of its own (the window itself, a tab's caption): the page in front.
    const QWidget* area = focus != nullptr && focus != this ? focus : ui->Pc_Page->currentWidget();
    // A tab's caption stands for its page.
    if (qobject_cast<const QTabBar*>(area) != nullptr) {
        area = area->parentWidget();
    }
    if (const auto* pages = qobject_cast<const QTabWidget*>(area)) {
        area = pages->currentWidget();
    }
    for (const QWidget* widget = area; widget != nullptr; widget = widget->parentWidget()) {
        for (const auto& [name, anchor] : kAreas) {
            if (widget->objectName() == QLatin1String(name)) {
                return QString::fromLatin1(anchor);
            }
        }
    }
    return QStringLiteral("contents");
}

void TFmMain::showHelpFor(const QWidget* focus)
{
    // F1 in the help window itself leaves it where it is.
    if (m_help && focus != nullptr && focus->window() == m_help.get()) {
        return;
    }
    guarded([this, focus] { showHelp(helpAnchorFor(focus)); });
}

void TFmMain::Cb_FileFontSizeChange()
{
    const int points = ui->Cb_FileFontSize->currentIndex() + kFirstFontSize;
    SetPointSize(ui->LogWindow, points);
    SetPointSize(ui->KeikaLog, points);
    SetPointSize(ui->Lb_InFiles, points);
}

void TFmMain::LogWindowContextMenu(const QPoint& pos)
{
    PopupMenu1->popup(ui->LogWindow->viewport()->mapToGlobal(pos));
}

void TFmMain::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_survey->running()) {
        cancelRun();
        event->accept();
        return;
    }
    // Bt_Kensaku is the window's default button: Enter that no control took clicks it while the
    // search page is showing.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier && ui->Bt_Kensaku->isVisible() &&
        ui->Bt_Kensaku->isEnabled()) {
        ui->Bt_Kensaku->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFmMain::showPage(int page, int sidePage)
{
    ui->Pc_Page->setCurrentIndex(page);
    if (sidePage >= 0) {
        ui->PageControl2->setCurrentIndex(sidePage);
    }
}

}  // namespace kazoemi
