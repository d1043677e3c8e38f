// SPDX-License-Identifier: MIT
#include "fmmain.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <new>
#include <optional>
#include <utility>

#include "beeper.h"
#include "chartwindow.h"
#include "comparepage.h"
#include "filedialogs.h"
#include "filenamelistmodel.h"
#include "gridcelldelegate.h"
#include "helpwindow.h"
#include "hinttracker.h"
#include "memoview.h"
#include "messageboxes.h"
#include "qtsjis.h"
#include "resulttablemodel.h"
#include "shell/appsettings.h"
#include "shell/progresslog.h"
#include "shell/surveyfile.h"
#include "startup.h"
#include "table/charsearch.h"
#include "table/exporttable.h"
#include "table/tablestats.h"
#include "ui_fmmain.h"
#include "util/linestore.h"
#include "util/outputfile.h"
#include "util/pathlist.h"
#include "util/sjistext.h"
#include "util/systemerror.h"
#include "util/thousandstext.h"
#include "util/versiontext.h"
#include "windowsurveyview.h"

namespace kazoemi {
namespace {

constexpr int kFirstFontSize = 5;   // item 0 of the font-size lists
constexpr int kLastFontSize = 30;
// Every column's width when the settings do not restore the stored ones.
constexpr int kUnrestoredColumnWidth = 60;
// The widest a grid column gets, by dragging or from the settings file. The window is 662 pixels
// wide, so a wider column only pushes the others out of sight; a stored width beyond it (typed by
// hand, or a number that was never a width) is taken as this. Qt would ignore it instead.
constexpr int kMaxColumnWidth = 4096;
// A window edge is applied as stored, off every screen too, but within the range of Qt's widget
// sizes: Qt adds the frame and the size to it, and an edge near the int limit wraps round to the
// far end of the range.
constexpr int kMaxWindowEdge = QWIDGETSIZE_MAX;
// What a window manager's frame may add to the window's inside: borders and a title bar.
constexpr QSize kFrameAllowance(16, 48);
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

std::string ExportTitleSjis()
{
    return Utf8ToSjis("出力");
}

// The system's English texts of the failures an export meets most, in Japanese as the rest of
// the window speaks (CP932 in and out); any other text is left as the system gave it.
std::string JapaneseReason(std::string text)
{
    static const std::pair<int, const char*> kReasons[] = {
        {ENOSPC, "ディスクの空き容量が足りません"},
        {EDQUOT, "ディスクの使用量の上限を超えました"},
        {EACCES, "書き込む権限がありません"},
        {EPERM, "この操作は許可されていません"},
        {EROFS, "読み取り専用のファイルシステムです"},
        {ENOENT, "ファイルまたはフォルダーがありません"},
        {ENOTDIR, "フォルダーではないものがパスの途中にあります"},
        {EISDIR, "フォルダーです"},
        {ENAMETOOLONG, "ファイル名が長すぎます"},
        {EIO, "入出力エラーが起きました"},
        {EFBIG, "ファイルが大きすぎます"},
        {EBUSY, "ファイルが使用中です"},
        {ETXTBSY, "ファイルが使用中です"},
        {EMFILE, "開いているファイルが多すぎます"},
    };
    for (const auto& [number, japanese] : kReasons) {
        const std::string english = SystemErrorText(number);
        if (const std::size_t at = text.find(english); at != std::string::npos) {
            text.replace(at, english.size(), Utf8ToSjis(japanese));
        }
    }
    return text;
}

const QString& DefaultFilterEntry()
{
    static const QString entry = QStringLiteral("テキスト (*.txt)|*.txt");
    return entry;
}

QFont FormFont(const QString& family, int pixelSize)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}

int RadioIndex(const QButtonGroup* group)
{
    return group->checkedId();  // -1 when no button is checked
}

// A radio group given an index below -1 takes -1 (no button checked); an index at or beyond its
// count checks the last button.
void SetRadioIndex(QButtonGroup* group, int index)
{
    const int count = static_cast<int>(group->buttons().size());
    if (index >= count) {
        index = count - 1;
    }
    if (index < 0) {
        // An exclusive group never lets its checked button go; lift that for the moment.
        group->setExclusive(false);
        for (QAbstractButton* button : group->buttons()) {
            button->setChecked(false);
        }
        group->setExclusive(true);
        return;
    }
    group->button(index)->setChecked(true);
}

// The item of a font-size list that shows `points`, or -1 (no item) for a size the list lacks.
// Compared before subtracting, since a stored size may be as low as INT32_MIN.
int FontSizeItem(std::int32_t points)
{
    return points >= kFirstFontSize && points <= kLastFontSize ? points - kFirstFontSize : -1;
}

// The items of Cb_InputCode in the form's order: the automatic choice first, then Shift_JIS and
// the other encodings as the settings file numbers them.
constexpr InputEncoding kInputCodeItems[] = {
    InputEncoding::Auto,    InputEncoding::Sjis,  InputEncoding::Utf8,      InputEncoding::Utf16Le,
    InputEncoding::Utf16Be, InputEncoding::EucJp, InputEncoding::Iso2022Jp,
};

// A combo box given an index outside its items is left with no item selected.
void SetComboIndex(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

void SetPointSize(QWidget* widget, int points)
{
    QFont font = widget->font();
    font.setPointSize(points);
    widget->setFont(font);
}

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
    // FormDestroy. The display list, the survey state and the view (which takes back a busy
    // cursor left by an interrupted run) go with their members; the help window is closed here.
    // A run still under way is ended first: it uses the catalogue and the view, and the calls it
    // is waiting on are let through (as nothing) so that it can end.
    if (m_runThread) {
        m_survey->cancel();
        m_view->detach();
        while (!m_runThread->wait(QDeadlineTimer(10))) {
            m_view->deliverPending();
        }
        m_runThread.reset();
    }
    m_help.reset();
    m_chart.reset();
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
    setUpGrid();

    m_hints = new HintTracker(this);
    qApp->installEventFilter(m_hints);

    m_catalogue = std::make_unique<CharCatalogue>();
    m_session = std::make_unique<SurveySession>(*m_catalogue);
    m_session->setLevels(m_kanji ? &*m_kanji : nullptr);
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
    actions.rebuildResultTable = [this] { buildResultTable(); };
    actions.saveProgressLog = [this](const LineStore& lines) { WriteProgressLog(lines); };
    m_view = std::make_unique<WindowSurveyView>(controls, std::move(actions));
    m_archives = std::make_unique<ArchiveOpener>(*m_opener);
    m_survey = std::make_unique<Survey>(*m_catalogue, *m_view, kDefaultChunkSize, *m_archives);
    // Every run is kept for 保存: a few hundred bytes a file besides its progress lines, which the
    // memo holds as well.
    m_survey->setKeepRecord(true);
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

    m_sortKey = new QButtonGroup(this);
    m_sortKey->addButton(ui->Rg_SortKey0, 0);
    m_sortKey->addButton(ui->Rg_SortKey1, 1);
    m_sortJyun = new QButtonGroup(this);
    m_sortJyun->addButton(ui->Rg_SortJyun0, 0);
    m_sortJyun->addButton(ui->Rg_SortJyun1, 1);
    m_houhou = new QButtonGroup(this);
    m_houhou->addButton(ui->Rg_Houhou0, 0);
    m_houhou->addButton(ui->Rg_Houhou1, 1);
    m_houhou->addButton(ui->Rg_Houhou2, 2);

    // The grid header's menu: the columns a user may add to the table.
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    const std::pair<const char*, QString> addedColumns[] = {
        {"PM_Ruiseki", QStringLiteral("累積(%) を表示 (&R)")},
        {"PM_Bunsyo", QStringLiteral("文書数を表示 (&D)")},
        {"PM_Unicode", QStringLiteral("Unicode を表示 (&U)")},
        {"PM_Kuten", QStringLiteral("区点を表示 (&K)")},
        {"PM_Kubun", QStringLiteral("区分 (KANJIDIC) を表示 (&L)")},
        {"PM_Sinbun", QStringLiteral("新聞順位 (KANJIDIC) を表示 (&N)")},
    };
    for (int i = 0; i < kAddedColumns; ++i) {
        QAction* action = PopupMenu2->addAction(addedColumns[i].second);
        action->setObjectName(QString::fromLatin1(addedColumns[i].first));
        action->setCheckable(true);
        m_addedColumnActions[static_cast<std::size_t>(i)] = action;
    }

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

void TFmMain::setUpGrid()
{
    m_model = new ResultTableModel(this);
    QTableView* grid = ui->SgList;
    grid->setModel(m_model);
    grid->setItemDelegate(new GridCellDelegate(grid));
    grid->setCornerButtonEnabled(false);

    QHeaderView* header = grid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(0);
    header->setMaximumSectionSize(kMaxColumnWidth);
    header->setStretchLastSection(false);
    // A click on 使用回数 or on a code's caption sorts as the sort controls do (which follow it).
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSectionsMovable(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setTextElideMode(Qt::ElideNone);
    header->setFixedHeight(GridCellDelegate::kMinRowHeight);
    header->setContextMenuPolicy(Qt::CustomContextMenu);

    QHeaderView* rows = grid->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(GridCellDelegate::kMinRowHeight);
    rows->setDefaultSectionSize(GridCellDelegate::kMinRowHeight);

    setDefaultColumnWidth(m_defaultColumnWidth);
    grid->setCurrentIndex(m_model->index(0, 0));
}

void TFmMain::connectHandlers()
{
    connect(m_hints, &HintTracker::hintChanged, this, &TFmMain::ApplicationHint);
    connect(ui->Sp_OpenFile, &QToolButton::clicked, this, [this] { guarded([this] { Sp_OpenFileClick(); }); });
    connect(ui->Sp_LoadSurvey, &QToolButton::clicked, this, [this] { guarded([this] { Sp_LoadSurveyClick(); }); });
    connect(ui->Sp_SaveSurvey, &QToolButton::clicked, this, [this] { guarded([this] { Sp_SaveSurveyClick(); }); });
    connect(ui->Sp_Exit, &QToolButton::clicked, this, [this] { Sp_ExitClick(); });
    connect(ui->Sp_Cancel, &QToolButton::clicked, this, [this] { cancelRun(); });
    connect(ui->Bt_Reread, &QPushButton::clicked, this, [this] { guarded([this] { Bt_RereadClick(); }); });
    connect(ui->Bt_CloseBar, &QToolButton::clicked, ui->Pn_EncodingBar, &QWidget::hide);
    connect(ui->Sp_Help, &QToolButton::clicked, this, [this] { guarded([this] { Sp_HelpClick(); }); });
    connect(ui->Sp_Tuika, &QToolButton::clicked, this, [this] { Sp_TuikaClick(); });
    connect(ui->Cb_FileFontSize, &QComboBox::currentIndexChanged, this, [this] { Cb_FileFontSizeChange(); });
    connect(ui->Cb_MojiFontSize, &QComboBox::currentIndexChanged, this, [this] { Cb_MojiFontSizeChange(); });
    connect(ui->LogWindow, &QWidget::customContextMenuRequested, this, &TFmMain::LogWindowContextMenu);
    connect(PM_AllCopy, &QAction::triggered, this, [this] { PM_AllCopyClick(); });
    connect(PM_SelectAll, &QAction::triggered, this, [this] { PM_SelectAllClick(); });
    connect(PM_Copy, &QAction::triggered, this, [this] { PM_CopyClick(); });
    connect(ui->SgList->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu2->popup(ui->SgList->horizontalHeader()->mapToGlobal(pos));
    });
    for (int i = 0; i < kAddedColumns; ++i) {
        // toggled: a change made by loading the settings shows or hides the column too.
        connect(m_addedColumnActions[static_cast<std::size_t>(i)], &QAction::toggled, this,
                [this, i] {
                    showAddedColumn(i);
                    tellOfMissingKanjidic();
                });
    }
    // toggled, not clicked: a change made by loading the settings runs the reaction too.
    connect(ui->Ck_Ascii, &QCheckBox::toggled, this, [this] { Ck_AsciiClick(); });
    connect(ui->Ck_Zenkaku, &QCheckBox::toggled, this, [this] { Ck_ZenkakuClick(); });
    connect(ui->Bt_Kousin, &QPushButton::clicked, this, [this] { guarded([this] { Bt_KousinClick(); }); });
    connect(m_houhou, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) {
            Rg_HouhouClick();
        }
    });
    connect(ui->Bt_Kensaku, &QPushButton::clicked, this, [this] { guarded([this] { Bt_KensakuClick(); }); });
    connect(ui->Bt_Syuturyoku, &QPushButton::clicked, this, [this] { guarded([this] { Bt_SyuturyokuClick(); }); });
    connect(ui->Bt_Graph, &QPushButton::clicked, this, [this] { guarded([this] { Bt_GraphClick(); }); });
    connect(m_model, &ResultTableModel::rankColumnVisibilityRequested, this, &TFmMain::setRankColumnVisible);
    connect(ui->SgList->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { guarded([this, column] { SgListHeaderClick(column); }); });
    connect(ui->Lb_InFiles, &QListView::clicked, this, [this](const QModelIndex& index) { Lb_InFilesClick(index.row()); });
    // Ctrl+C in the grid: the selected rows as tab-separated text.
    auto* copyRows = new QAction(QStringLiteral("行をコピー (&C)"), ui->SgList);
    copyRows->setObjectName(QStringLiteral("PM_CopyRows"));
    copyRows->setShortcut(QKeySequence::Copy);
    copyRows->setShortcutContext(Qt::WidgetShortcut);
    ui->SgList->addAction(copyRows);
    connect(copyRows, &QAction::triggered, this, [this] { SgListCopyRows(); });
    auto* findAction = new QAction(QStringLiteral("検索 (&F)"), ui->SgList);
    findAction->setObjectName(QStringLiteral("PM_Find"));
    connect(findAction, &QAction::triggered, this, [this] { SgListFindSelected(); });
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &TFmMain::rememberGridPosition);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TFmMain::restoreGridPosition);
    m_where = std::make_unique<WhereWindows>(
        *ui->SgList,
        [this](int row) -> const CharEntry* {
            const DisplayList& list = displayList();
            return row < list.Count && !m_running ? list.SortedOrder[static_cast<std::size_t>(row)] : nullptr;
        },
        [this]() -> std::optional<WhereSource> {
            if (m_running) {
                return std::nullopt;
            }
            WhereSource source{{}, m_survey->runEncoding()};
            for (std::size_t i = 0; i < m_survey->fileResults().size() && i < inputPaths().size(); ++i) {
                if (m_survey->fileResults()[i].outcome == FileOutcome::Processed) {
                    source.paths.push_back(inputPaths()[i]);
                }
            }
            return source;
        },
        [this] { return m_dialogs->saveFile(this, QString()); });
    // The grid's one context menu is the occurrences' one: copy and search come first in it.
    QMenu* gridMenu = m_where->menu();
    QAction* first = gridMenu->actions().isEmpty() ? nullptr : gridMenu->actions().first();
    gridMenu->insertAction(first, copyRows);
    gridMenu->insertAction(first, findAction);
    gridMenu->insertSeparator(first);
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
    LoadSettings();
    placeRestoredWindow();
    Rg_HouhouClick();
    Cb_FileFontSizeChange();
    Cb_MojiFontSizeChange();
}

QPoint TFmMain::OnScreenCorner(const QRect& frame)
{
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect available = screen->availableGeometry();
        if (available.contains(frame)) {
            return frame.topLeft();
        }
        const QRect common = available.intersected(frame);
        const qint64 area = common.isEmpty() ? 0 : qint64{common.width()} * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (best == nullptr) {
        best = QGuiApplication::primaryScreen();
    }
    if (best == nullptr) {
        return frame.topLeft();  // no screen at all: nothing to be on
    }
    const QRect available = best->availableGeometry();
    // Moved, it is given room for a title bar and borders as well, which the window manager has
    // not drawn yet. A window larger than the screen keeps its top left corner, and so its title
    // bar, on it.
    const QSize size = frame.size() + kFrameAllowance;
    const int x = std::clamp(frame.left(), available.left(),
                             std::max(available.left(), available.right() + 1 - size.width()));
    const int y = std::clamp(frame.top(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
}

void TFmMain::placeRestoredWindow()
{
    // Top and Left are the corner of the frame, as they are saved (x() and y() of a window).
    // A stored size larger than the screen the window opens on (saved on a larger monitor) is
    // brought within that screen's free area, frame included.
    QScreen* screen = QGuiApplication::screenAt(pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        const QSize room = screen->availableGeometry().size() - kFrameAllowance;
        resize(std::max(std::min(width(), room.width()), minimumWidth()),
               std::max(std::min(height(), room.height()), minimumHeight()));
    }
    // The window is on no screen yet, so its frame's size is not known; its inside's size stands
    // in for it, which can only make the test stricter than the frame.
    const QPoint corner = OnScreenCorner(QRect(pos(), size()));
    move(corner);
    // The native window exists by now, and move() would then put the inside of the frame at the
    // corner: the frame would open 20-odd pixels higher than it was saved, and a little more
    // each run. The window system is asked to place the frame's corner instead.
    if (QWindow* handle = windowHandle()) {
        handle->setFramePosition(corner);
    }
}

void TFmMain::closeEvent(QCloseEvent* event)
{
    if (m_closeSaved) {
        event->accept();
        return;
    }
    if (m_running && !MsgBox(Utf8ToSjis("調査中です。調査を中止して終了しますか？"), ToSjis(AppTitle()), mkYesNo)) {
        event->ignore();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    if (m_running) {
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
        SaveSettings();
        return true;
    } catch (const std::exception& error) {
        // A settings file that cannot be written (read-only, on a full disk) would otherwise keep
        // the window open for good: the error box offers to end without the settings.
        std::string text = error.what();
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
    std::string text = sjisText;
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

// ---- settings -------------------------------------------------------------------------------

void TFmMain::LoadSettings()
{
    const AppSettings s = ReadSettings(PathBytes(m_paths.settingsPath));
    for (const SettingKey& key : kSettingKeys) {
        // The stored widths are used only when the settings say they are to be restored.
        if (key.control == SettingControl::ColumnWidth && !s.SetSize) {
            continue;
        }
        applySetting(key, key.field.get(s));
    }
    if (!s.SetSize) {
        setDefaultColumnWidth(kUnrestoredColumnWidth);
    }
    ui->Cb_Filter->clear();
    // The file's entries, which reading leaves without empty ones.
    for (const std::string& entry : s.Filters) {
        ui->Cb_Filter->addItem(ToQString(entry));
    }
    if (ui->Cb_Filter->count() == 0) {
        ui->Cb_Filter->addItem(DefaultFilterEntry());
    }
    ui->Cb_Filter->setCurrentIndex(-1);  // the edit field starts empty
}

void TFmMain::SaveSettings()
{
    AppSettings s;
    for (const SettingKey& key : kSettingKeys) {
        key.field.set(s, settingOfControl(key));
    }
    for (int i = 0; i < ui->Cb_Filter->count(); ++i) {
        s.Filters.push_back(ToSjis(ui->Cb_Filter->itemText(i)));
    }
    WriteSettings(PathBytes(m_paths.settingsPath), s);
}

template <typename Control>
Control* TFmMain::settingControl(const SettingKey& key, QStringView suffix) const
{
    QString name = QString::fromLatin1(key.controlName.data(), static_cast<qsizetype>(key.controlName.size()));
    name.append(suffix);
    auto* control = findChild<Control*>(name);
    if (control == nullptr) {
        // The settings table and the form disagree: a fault of the program, never of the file.
        qFatal("The settings table names a control the form does not have: %s", qPrintable(name));
    }
    return control;
}

QButtonGroup* TFmMain::settingRadioGroup(const SettingKey& key) const
{
    // The buttons of radio group X are X0, X1, ... inside the group box X; the window joined them
    // in a QButtonGroup.
    return settingControl<QRadioButton>(key, u"0")->group();
}

void TFmMain::applySetting(const SettingKey& key, std::int32_t value)
{
    switch (key.control) {
    case SettingControl::WindowTop:
        move(x(), std::clamp(value, -kMaxWindowEdge, kMaxWindowEdge));
        break;
    case SettingControl::WindowLeft:
        move(std::clamp(value, -kMaxWindowEdge, kMaxWindowEdge), y());
        break;
    case SettingControl::WindowWidth:
        // No wider than a screen can show; placeRestoredWindow fits it to its screen.
        resize(std::clamp(value, minimumWidth(), kMaxWindowEdge), height());
        break;
    case SettingControl::WindowHeight:
        resize(width(), std::clamp(value, minimumHeight(), kMaxWindowEdge));
        break;
    case SettingControl::FontSizeList:
        SetComboIndex(settingControl<QComboBox>(key), FontSizeItem(value));
        break;
    case SettingControl::ComboIndex:
        SetComboIndex(settingControl<QComboBox>(key), value);
        break;
    case SettingControl::ComboData: {
        // A value no item carries leaves no item selected; the run then reads Shift_JIS.
        auto* combo = settingControl<QComboBox>(key);
        combo->setCurrentIndex(combo->findData(value));
        break;
    }
    case SettingControl::CheckBox:
        // A change runs the box's reaction (Ck_Ascii and Ck_Zenkaku enable their children).
        settingControl<QCheckBox>(key)->setChecked(value != 0);
        break;
    case SettingControl::MenuCheck:
        settingControl<QAction>(key)->setChecked(value != 0);
        break;
    case SettingControl::RadioGroup:
        SetRadioIndex(settingRadioGroup(key), value);
        break;
    case SettingControl::ColumnWidth:
        setColumnWidth(static_cast<int>(key.field.column()), value);
        break;
    }
}

std::int32_t TFmMain::settingOfControl(const SettingKey& key) const
{
    switch (key.control) {
    case SettingControl::WindowTop:
        return y();
    case SettingControl::WindowLeft:
        return x();
    // A maximized window keeps the size it goes back to.
    case SettingControl::WindowWidth:
        return isMaximized() || isFullScreen() ? normalGeometry().width() : width();
    case SettingControl::WindowHeight:
        return isMaximized() || isFullScreen() ? normalGeometry().height() : height();
    case SettingControl::FontSizeList:
        // No item selected reads as 4.
        return settingControl<QComboBox>(key)->currentIndex() + kFirstFontSize;
    case SettingControl::ComboIndex:
        return settingControl<QComboBox>(key)->currentIndex();
    case SettingControl::ComboData: {
        const QVariant value = settingControl<QComboBox>(key)->currentData();
        return value.isValid() ? value.toInt() : 0;
    }
    case SettingControl::CheckBox:
        return settingControl<QCheckBox>(key)->isChecked() ? 1 : 0;
    case SettingControl::MenuCheck:
        return settingControl<QAction>(key)->isChecked() ? 1 : 0;
    case SettingControl::RadioGroup:
        return RadioIndex(settingRadioGroup(key));
    case SettingControl::ColumnWidth:
        return columnWidth(static_cast<int>(key.field.column()));
    }
    return 0;
}

void TFmMain::refuseInputAsOutput(const std::string& path) const
{
    if (OutputAmongInputs({path}, m_survey->state().paths)) {
        throw SystemError(OutputIsInputText());
    }
}

void TFmMain::WriteProgressLog(const LineStore& lines)
{
    if (!ui->Ck_OutLog->isChecked()) {
        return;
    }
    // The run's clock, the one its report heading was stamped with (local time unless a test
    // replaced it).
    // Only a regular file is appended to: a FIFO put where the log goes is refused, never waited
    // on.
    kazoemi::WriteProgressLog(PathBytes(m_paths.logPath), lines, m_survey->state().now());
}

// ---- files in -------------------------------------------------------------------------------

const std::vector<std::string>& TFmMain::inputPaths() const
{
    return m_survey->state().paths;
}

const LineStore& TFmMain::progressLines() const
{
    return m_view->progressLines();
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
    if (m_running) {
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
    if (m_running) {
        // The new files wait for the run under way to end, which they ask for.
        if (!m_closeAfterRun &&
            MsgBox(Utf8ToSjis("調査中です。調査を中止して、新しいファイルを調べますか？"), ToSjis(AppTitle()), mkYesNo)) {
            m_nextPaths = paths;
            m_survey->cancel();
        }
        return;
    }
    std::vector<std::string> listed = paths;
    if (ui->Ck_SubDir->isChecked()) {
        // A folder stands for the files below it; walking a large tree takes a moment.
        const BusyCursor busy(*m_view);
        listed = ExpandFolders(paths);
    }
    // An archive stands for its members; listing a compressed one decompresses it.
    std::optional<BusyCursor> listing;
    if (std::any_of(listed.begin(), listed.end(), [](const std::string& p) { return HasArchiveName(p); })) {
        listing.emplace(*m_view);
    }
    m_survey->state().paths = m_archives->Expand(std::move(listed));
    listing.reset();
    // Also an entry point of its own (files named on the command line): a failure that ends
    // the run is shown here rather than left to the event loop.
    guarded([this] { runSurvey(); });
}

void TFmMain::runSurvey(const SurveyRecord* replay)
{
    m_running = true;
    ui->Pn_EncodingBar->hide();
    m_surveyPath.clear();
    updateSurveyButtons();
    ui->Sp_Cancel->setEnabled(true);
    // A played-back survey reads in its own mode; the choice stays for the next run.
    m_survey->setInputEncoding(chosenInputEncoding());
    m_survey->setTextMode(static_cast<TextMode>(std::clamp(ui->Cb_TextMode->currentIndex(), 0, 3)));
    m_survey->setJobs(SurveySession::DefaultJobs());
    // A cancel that came after the last run had gone through its files is no part of this one.
    m_survey->clearCancel();
    if (replay != nullptr) {
        m_replay = *replay;
    } else {
        m_replay.reset();
    }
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

void TFmMain::SgListHeaderClick(int column)
{
    // 使用回数 (and 頻度, 順位, 累積, which follow it) sorts by count; the character and its codes
    // by code. The key shown again turns the order round.
    const bool byCount = column == 1 || column == 3 || column == 4 || column == 7;
    const bool byCode = column == 2 || column == 5 || column == 6 || column == 9 || column == 10;
    if (!byCount && !byCode) {
        return;
    }
    const int key = byCount ? 0 : 1;
    if (RadioIndex(m_sortKey) == key) {
        SetRadioIndex(m_sortJyun, RadioIndex(m_sortJyun) == 0 ? 1 : 0);
    } else {
        SetRadioIndex(m_sortKey, key);
        SetRadioIndex(m_sortJyun, byCount ? 0 : 1);  // most used first; codes from the lowest
    }
    Bt_KousinClick();
}

void TFmMain::SgListCopyRows()
{
    const QModelIndexList rows = ui->SgList->selectionModel()->selectedRows();
    std::vector<int> numbers;
    for (const QModelIndex& index : rows) {
        numbers.push_back(index.row());
    }
    if (numbers.empty() && ui->SgList->currentIndex().isValid()) {
        numbers.push_back(ui->SgList->currentIndex().row());
    }
    std::sort(numbers.begin(), numbers.end());
    QString text;
    for (const int row : numbers) {
        QStringList cells;
        for (int column = 0; column < m_model->columnCount(); ++column) {
            if (!ui->SgList->isColumnHidden(column)) {
                cells << m_model->index(row, column).data().toString();
            }
        }
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    if (!text.isEmpty()) {
        QGuiApplication::clipboard()->setText(text);
    }
}

void TFmMain::SgListFindSelected()
{
    // The character of the current row into the search field, the search page in front.
    const QModelIndex current = ui->SgList->currentIndex();
    if (!current.isValid() || m_session->empty()) {
        beep();
        return;
    }
    SetRadioIndex(m_houhou, 0);
    ui->Ed_Goku->setText(m_model->index(current.row(), 2).data().toString());
    showPage(1, 1);
    ui->Ed_Goku->setFocus();
}

void TFmMain::Lb_InFilesClick(int row)
{
    // The report of the file clicked, at the top of the report: its section begins with the
    // line of "=" above the file's name. A path named twice has a section each, in order.
    const std::vector<std::string>& paths = m_survey->state().paths;
    if (m_running || row < 0 || static_cast<std::size_t>(row) >= paths.size()) {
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
    m_view->SetStatusText(Utf8ToSjis("このファイルの調査結果はありません（読めなかったファイルです）"));
}

void TFmMain::Bt_RereadClick()
{
    if (m_running) {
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
    if (m_running) {
        m_survey->cancel();
    }
}

void TFmMain::clearResultViews()
{
    // The counts of a run that processed nothing, or that was cancelled, belong to no survey:
    // nothing of them is shown, exported or charted, and 更新 finds nothing to show.
    m_catalogue->ResetCatalogue();
    m_session->clear();
    ResultTable none;
    none.rankColumnShown = !ui->SgList->isColumnHidden(1);
    m_model->setTable(std::move(none));
    ui->Lb_Stats->clear();
    updateChartWindow();
}

void TFmMain::endRun(std::exception_ptr failure)
{
    if (m_runThread) {
        m_runThread->wait();
        m_runThread.reset();
    }
    m_running = false;
    ++m_completedRuns;
    ui->Sp_Cancel->setEnabled(false);
    m_view->flushProgress();
    updateSurveyButtons();
    const bool playedBack = m_replay.has_value();
    m_replay.reset();

    bool cancelled = false;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const RunCancelled& cancel) {
            cancelled = true;
            m_view->AppendReport(cancel.what());
            m_view->SetStatusText(cancel.what());
        } catch (...) {
        }
    }
    if (cancelled || m_survey->processedFiles() == 0) {
        clearResultViews();
    }
    // A run that a failed read ended still shows what it made of the files before it.
    showFileOutcomes();
    if (failure && !cancelled) {
        guarded([&failure] { std::rethrow_exception(failure); });
    } else if (playedBack) {
        m_surveyPath = m_replaySource;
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
    m_fileNames->setPaths(m_survey->state().paths);
    // In Shift_JIS mode the list stays as it always was: every file is read that way.
    if (m_survey->runEncoding() != InputEncoding::Sjis) {
        std::vector<InputEncoding> readAs;
        readAs.reserve(m_survey->fileResults().size());
        for (const ScanResult& result : m_survey->fileResults()) {
            readAs.push_back(result.outcome == FileOutcome::Processed ? result.encoding : InputEncoding::Auto);
        }
        m_fileNames->setEncodings(std::move(readAs));
    }
    // The end of the run's status line: why files could not be read, and what a wrong encoding
    // would have cost.
    if (const std::string reasons = m_view->fileErrorNotice(); !reasons.empty()) {
        ui->SBar->setText(ui->SBar->text() + QStringLiteral("　") + ToQString(reasons));
    }
    if (const std::string notice = LookalikeNotice(m_survey->lookalikes()); !notice.empty()) {
        ui->SBar->setText(ui->SBar->text() + QStringLiteral("　") + ToQString(notice));
        // The status line changes with the next hint; the bar stays until it is dismissed or
        // the next run, so that the table full of wrong characters is explained.
        ui->Lb_EncodingNotice->setText(ToQString(notice));
        ui->Pn_EncodingBar->show();
    }
}

void TFmMain::Sp_OpenFileClick()
{
    if (m_running) {
        beep();
        return;
    }
    QStringList entries;
    for (int i = 0; i < ui->Cb_Filter->count(); ++i) {
        entries << ui->Cb_Filter->itemText(i);
    }
    // Every file, after the entries of 設定: a text file need not end in .txt.
    QStringList filters = NameFiltersFromEntries(entries);
    filters << QStringLiteral("すべてのファイル (*)");
    const std::optional<OpenChoice> choice = m_dialogs->openFiles(this, filters, m_lastFilterIndex);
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

// ---- saved surveys --------------------------------------------------------------------------

void TFmMain::updateSurveyButtons()
{
    ui->Sp_SaveSurvey->setEnabled(!m_running && m_survey->hasRecord());
}

QString TFmMain::proposedSurveyPath() const
{
    if (!m_surveyPath.isEmpty()) {
        return m_surveyPath;
    }
    const std::vector<std::string>& paths = m_survey->state().paths;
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
    if (m_running || !m_survey->hasRecord()) {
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
    // The dialog holds the window; a run cannot have started meanwhile, but the record is taken
    // only now, so a cancelled dialog costs no copy of it.
    const std::optional<SurveyRecord> record = m_survey->record();
    if (m_running || !record) {
        beep();
        return;
    }
    try {
        const BusyCursor busy(*m_view);
        refuseInputAsOutput(PathBytes(file));
        SaveSurvey(*record, PathBytes(file));
    } catch (const SystemError& error) {
        // The name as well as the core's text, as an export failure is shown.
        m_boxes->show(file + QLatin1Char('\n') + ToQString(error.what()), QStringLiteral("保存エラー"), mkError);
        return;
    }
    m_surveyPath = file;
    m_lastSurveyFolder = QFileInfo(file).absolutePath();
    m_view->SetStatusText(Utf8ToSjis("・・・調査結果を保存しました"));
}

void TFmMain::Sp_LoadSurveyClick()
{
    if (m_running) {
        beep();
        return;
    }
    const std::optional<QString> file = m_dialogs->openSurvey(this, m_lastSurveyFolder);
    if (!file || file->isEmpty()) {
        return;
    }
    SurveyRecord record;
    try {
        const BusyCursor busy(*m_view);
        record = LoadSurvey(PathBytes(*file));
    } catch (const SystemError& error) {
        // Refused before anything of the window is touched: the survey shown stays.
        m_boxes->show(*file + QLatin1Char('\n') + ToQString(error.what()), QStringLiteral("読込エラー"), mkError);
        return;
    }
    m_lastSurveyFolder = QFileInfo(*file).absolutePath();
    m_replaySource = *file;  // the survey shown comes from there once it has been played back
    runSurvey(&record);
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

// ---- the result table -----------------------------------------------------------------------

DisplayFilter TFmMain::currentFilter() const
{
    DisplayFilter filter;
    filter.Tab = ui->Ck_Tab->isChecked();
    filter.Space = ui->Ck_Space->isChecked();
    filter.Ascii = ui->Ck_Ascii->isChecked();
    filter.Kana = ui->Ck_Kana->isChecked();
    filter.ZSpace = ui->Ck_ZSpace->isChecked();
    filter.Dai1 = ui->Ck_Dai1->isChecked();
    filter.Dai2 = ui->Ck_Dai2->isChecked();
    filter.Sonota = ui->Ck_Sonota->isChecked();
    filter.Kyouiku = ui->Ck_Kyouiku->isChecked();
    filter.Jouyou = ui->Ck_Jouyou->isChecked();
    filter.Jinmei = ui->Ck_Jinmei->isChecked();
    filter.Hyougai = ui->Ck_Hyougai->isChecked();
    return filter;
}

SortSettings TFmMain::currentSort() const
{
    SortSettings sort;
    sort.SortKey = RadioIndex(m_sortKey);
    sort.SortJyun = RadioIndex(m_sortJyun);
    sort.Doujyun = ui->Cb_Doujyun->currentIndex();
    return sort;
}

void TFmMain::buildResultTable()
{
    const SurveyState& state = m_survey->state();
    m_session->setSummary({static_cast<std::int64_t>(state.paths.size()), m_survey->processedFiles(),
                           state.used.totalCount});
    if (!m_session->rebuild(currentFilter(), currentSort(), state.used.totalCount)) {
        // One empty row; the rank column stays as the last table left it.
        ResultTable none;
        none.rankColumnShown = !ui->SgList->isColumnHidden(1);
        m_model->setTable(std::move(none));
        ui->Lb_Stats->clear();
        updateChartWindow();
        m_view->SetStatusText(NoDisplayDataText());
        beep();
        return;
    }
    m_model->setTable(m_session->table());
    showTableStats();
    updateChartWindow();
    tellOfMissingKanjidic();
    beep();
}

void TFmMain::tellOfMissingKanjidic()
{
    std::array<bool, kGridColumns> shown{};
    shown[kGridLevel] = m_addedColumnActions[kGridLevel - kClassicGridColumns]->isChecked();
    shown[kGridNewsRank] = m_addedColumnActions[kGridNewsRank - kClassicGridColumns]->isChecked();
    if (SurveySession::KanjidicWanted(shown, currentFilter()) && !m_kanji) {
        m_view->SetStatusText(NoKanjidicText(PathBytes(m_kanjidicPath)));
    }
}

void TFmMain::showTableStats()
{
    const TableStats stats = m_session->stats();
    const auto number = [](std::int64_t value) { return ToQString(ThousandsText(value)); };
    QString first = QStringLiteral("延べ字数 %1　異なり字数 %2").arg(number(stats.tokens), number(stats.distinct));
    // Which encodings the files were read in, when there was more than one.
    const std::map<InputEncoding, int> read = EncodingsRead(m_survey->fileResults());
    if (read.size() > 1) {
        QStringList parts;
        for (const auto& [encoding, files] : read) {
            parts << ToQString(std::string(EncodingName(encoding))) + QLatin1Char(' ') + number(files);
        }
        first += QStringLiteral("　文字コード ") + parts.join(QStringLiteral(", "));
    }
    // Half-width separators, so that the line holds four-digit figures beside the グラフ button.
    QString text = first + QStringLiteral("\n上位の字数 ");
    for (std::size_t i = 0; i < kCoverageShares.size(); ++i) {
        text += QStringLiteral(" %1%:%2").arg(kCoverageShares[i]).arg(number(stats.coverage[i]));
    }
    // The kanji lists' shares, when KANJIDIC told the kanji apart.
    if (const std::string shares = KanjiSharesText(stats); !shares.empty()) {
        text += QStringLiteral("\n漢字の区分  ") + ToQString(shares);
    }
    ui->Lb_Stats->setText(text);
}

void TFmMain::Ck_AsciiClick()
{
    const bool on = ui->Ck_Ascii->isChecked();
    ui->Ck_Tab->setEnabled(on);
    ui->Ck_Space->setEnabled(on);
}

void TFmMain::Ck_ZenkakuClick()
{
    const bool on = ui->Ck_Zenkaku->isChecked();
    ui->Ck_Dai1->setEnabled(on);
    ui->Ck_Dai2->setEnabled(on);
    ui->Ck_ZSpace->setEnabled(on);
    ui->Ck_Sonota->setEnabled(on);
    ui->Ck_Kyouiku->setEnabled(on);
    ui->Ck_Jouyou->setEnabled(on);
    ui->Ck_Jinmei->setEnabled(on);
    ui->Ck_Hyougai->setEnabled(on);
}

void TFmMain::Bt_KousinClick()
{
    if (m_running) {
        // The counts are still being added to; the table is rebuilt at the end of the run.
        beep();
        return;
    }
    const BusyCursor busy(*m_view);
    buildResultTable();
}

void TFmMain::Rg_HouhouClick()
{
    ui->Lb_Mess->setText(ToQString(SearchPrompt(RadioIndex(m_houhou))));
}

void TFmMain::Bt_KensakuClick()
{
    ui->SBar->clear();
    if (m_session->empty()) {
        return;
    }
    const QByteArray utf8 = ui->Ed_Goku->text().toUtf8();
    const SearchAnswer answer = m_session->find(
        RadioIndex(m_houhou), std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    if (answer.outcome == SearchAnswer::Outcome::Invalid) {
        MsgBox(SearchErrorText(), SearchErrorTitle(), mkError);
        return;
    }
    const std::int64_t row = answer.row;
    if (row == 0) {
        m_view->SetStatusText(NotFoundText());
        beep();
        return;
    }
    QTableView* grid = ui->SgList;
    const int modelRow = static_cast<int>(row - 1);
    const int column = std::max(0, grid->columnAt(0));
    const QModelIndex found = m_model->index(modelRow, column);
    if (grid->currentIndex().row() != modelRow) {
        grid->selectionModel()->setCurrentIndex(
            found, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    grid->scrollTo(found, QAbstractItemView::PositionAtTop);
    m_view->SetStatusText(FoundText(row));
}

void TFmMain::Bt_SyuturyokuClick()
{
    struct BeepAtEnd {
        TFmMain* window;
        ~BeepAtEnd() { window->beep(); }
    } beepAtEnd{this};

    if (m_session->empty()) {
        m_view->SetStatusText(NoExportDataText());
        return;
    }
    const std::optional<QString> file = m_dialogs->saveFile(this, m_lastExportPath);
    if (!file || file->isEmpty()) {
        return;
    }
    m_lastExportPath = *file;

    ExportOptions options;
    options.format = ui->Cb_Keisiki->currentIndex();
    // No item chosen (a value the settings file had that the list lacks) writes Shift_JIS.
    options.encoding = static_cast<ExportEncoding>(std::max(ui->Cb_ExportCode->currentIndex(), 0));
    options.allRows = ui->Cb_Hani->currentIndex() == 0;
    if (!options.allRows) {
        // The rows of the selection from its top to its bottom; at least the current row.
        QTableView* grid = ui->SgList;
        int first = std::max(grid->currentIndex().row(), 0);
        int last = first;
        for (const QItemSelectionRange& range : grid->selectionModel()->selection()) {
            first = std::min(first, range.top());
            last = std::max(last, range.bottom());
        }
        options.firstRow = first + 1;
        options.lastRow = last + 1;
    }
    options.header = ui->Ck_Koumoku->isChecked();
    options.items = {ui->Ck_Bangou->isChecked(),  ui->Ck_Jyuni->isChecked(),  ui->Ck_Moji->isChecked(),
                     ui->Ck_Kaisuu->isChecked(),  ui->Ck_Hindo->isChecked(),  ui->Ck_SJCode->isChecked(),
                     ui->Ck_JCode->isChecked(),   ui->Ck_Ruiseki->isChecked(), ui->Ck_Bunsyo->isChecked(),
                     ui->Ck_Unicode->isChecked(), ui->Ck_Kuten->isChecked(),  ui->Ck_Kubun->isChecked(),
                     ui->Ck_Sinbun->isChecked()};
    try {
        // Only a regular file or a new name: a FIFO or a device chosen in the dialog is refused,
        // and so is one of the files surveyed.
        refuseInputAsOutput(PathBytes(*file));
        // The dialog does not ask (its own question would come before the refusals above).
        if (QFileInfo(*file).isFile() &&
            !MsgBox(ToSjis(*file) + Utf8ToSjis(" は既にあります。置き換えますか？"), ExportTitleSjis(), mkYesNo)) {
            return;
        }
        m_session->exportTo(PathBytes(*file), options);
    } catch (const SystemError& error) {
        // The file's name as well as the reason: the reason alone ("フォルダーです") does not say
        // which name it is about. The name stays a QString, so no character of it is lost to
        // CP932. The file that was there is left as it was: the export replaces it in one step.
        m_boxes->show(*file + QLatin1Char('\n') + ToQString(JapaneseReason(error.what())),
                      ToQString(ExportErrorTitle()), mkError);
        return;
    }
    m_view->SetStatusText(ExportedText());
}

void TFmMain::Bt_GraphClick()
{
    // Nothing to draw, or counts still being added to (the charts follow at the end of the run).
    if (m_session->empty() || m_running) {
        beep();
        return;
    }
    if (!m_chart) {
        m_chart = std::make_unique<ChartWindow>(*m_dialogs, *m_boxes, font());
    }
    updateChartWindow();
    m_chart->show();
    m_chart->raise();
    m_chart->activateWindow();
}

void TFmMain::updateChartWindow()
{
    // The 比較 page follows the table as the charts do.
    m_compare->setStudy(*m_catalogue, static_cast<std::int64_t>(m_survey->state().paths.size()), currentFilter(),
                        m_kanji ? &*m_kanji : nullptr);
    if (m_chart) {
        const SurveyState& state = m_survey->state();
        m_chart->showData(m_session->list(), state.totalHalf, state.totalFull);
    }
}

// ---- grid columns ---------------------------------------------------------------------------

int TFmMain::columnWidth(int column) const
{
    return ui->SgList->isColumnHidden(column) ? 0 : ui->SgList->columnWidth(column);
}

void TFmMain::setColumnWidth(int column, int width)
{
    // A column of no width is hidden, so it takes no room and cannot be dragged open by mistake.
    if (width <= 0) {
        ui->SgList->setColumnHidden(column, true);
        return;
    }
    ui->SgList->setColumnHidden(column, false);
    ui->SgList->setColumnWidth(column, std::min(width, kMaxColumnWidth));
}

void TFmMain::setDefaultColumnWidth(int width)
{
    m_defaultColumnWidth = width;
    ui->SgList->horizontalHeader()->setDefaultSectionSize(width);
    for (int column = 0; column < kClassicGridColumns; ++column) {
        setColumnWidth(column, width);
    }
    for (int i = 0; i < kAddedColumns; ++i) {
        showAddedColumn(i);
    }
}

void TFmMain::showAddedColumn(int i)
{
    // The Unicode of a voiced pair ("U+FF76 U+FF9E") needs about twice the room of the others.
    const int column = kGridCumulative + i;
    const int width = column == kGridUnicode ? 2 * m_defaultColumnWidth : m_defaultColumnWidth;
    const QAction* action = m_addedColumnActions[static_cast<std::size_t>(i)];
    setColumnWidth(column, action != nullptr && action->isChecked() ? width : 0);
}

void TFmMain::setRankColumnVisible(bool visible)
{
    setColumnWidth(1, visible ? m_defaultColumnWidth : 0);
}

void TFmMain::rememberGridPosition()
{
    m_savedCurrentRow = std::max(ui->SgList->currentIndex().row(), 0);
    m_savedTopValue = ui->SgList->verticalScrollBar()->value();
}

void TFmMain::restoreGridPosition()
{
    // A refilled table keeps its current row and scroll position where they still exist, as a
    // grid whose rows are rewritten in place would.
    const int rows = m_model->rowCount();
    if (rows <= 0) {
        return;
    }
    const int row = std::min(m_savedCurrentRow, rows - 1);
    ui->SgList->selectionModel()->setCurrentIndex(
        m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui->SgList->verticalScrollBar()->setValue(m_savedTopValue);
}

// ---- small handlers -------------------------------------------------------------------------

void TFmMain::ApplicationHint(const QString& hint)
{
    ui->SBar->setText(hint);
}

void TFmMain::Sp_HelpClick()
{
    if (!QFileInfo::exists(m_helpPath)) {
        MsgBox(ToSjis(QStringLiteral("ヘルプファイル %1 が見つかりません").arg(m_helpPath)), std::string(), mkError);
        return;
    }
    if (!m_help) {
        m_help = std::make_unique<HelpWindow>();
    }
    m_help->showPage(m_helpPath);
}

void TFmMain::Cb_FileFontSizeChange()
{
    const int points = ui->Cb_FileFontSize->currentIndex() + kFirstFontSize;
    SetPointSize(ui->LogWindow, points);
    SetPointSize(ui->KeikaLog, points);
    SetPointSize(ui->Lb_InFiles, points);
}

void TFmMain::Cb_MojiFontSizeChange()
{
    SetPointSize(ui->SgList, ui->Cb_MojiFontSize->currentIndex() + kFirstFontSize);
    // The rows follow the font, or large sizes would cut the text at the top and bottom.
    const int height = GridCellDelegate::RowHeight(ui->SgList->font());
    ui->SgList->verticalHeader()->setDefaultSectionSize(height);
    ui->SgList->horizontalHeader()->setFixedHeight(height);
}

void TFmMain::LogWindowContextMenu(const QPoint& pos)
{
    PopupMenu1->popup(ui->LogWindow->viewport()->mapToGlobal(pos));
}

void TFmMain::PM_AllCopyClick()
{
    ui->LogWindow->copyAll();
}

void TFmMain::PM_SelectAllClick()
{
    ui->LogWindow->selectAll();
}

void TFmMain::PM_CopyClick()
{
    ui->LogWindow->copy();
}

void TFmMain::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_running) {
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
