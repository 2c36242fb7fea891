/*
 * Builds the gamma history window: a read-only table over the first n records of g_GammaHistTable,
 * a progress bar, a status label and fifteen buttons whose clicks go to CGammaHistManager, some
 * directly and some through the window's read helpers. The manager drives the window back through
 * the IGammaHistView calls and asks for link requests through IGammaHistLink, which the window
 * forwards to the app's link with itself as receiver; replies arrive in OnKoraMessage and go back
 * to the manager. Large file reads, merges and sheet imports run on a worker, and m_bReadingFile
 * leaves only Close enabled until the result or failure comes. Showing registers the window as
 * m_hGammaHistWnd and calls the manager's OnInitDialog; closing unregisters and hides it.
 */
#include "gamma/ui/gammahistodata.h"

#include "base/controlid.h"
#include "gamma/gammahistfile.h"
#include "gamma/gammamerge.h"
#include "kora/koraapp.h"
#include "kora/ui/readaside.h"
#include "store/backgroundread.h"
#include "store/depthrecords.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A header text and column width for each language; view column c takes kColumns[c].
struct Column {
    const char* zh;
    int zhWidth;
    const char* en;
    int enWidth;
};
// The first column has a blank header. Column 1 is the number column: ShowRows widens it and a
// double click reads the table index from it.
const Column kColumns[] = {
    {"   ", 35, "   ", 35},
    {"序号", 40, "NUM", 40},
    {"时间", 150, "TIME", 120},
    {"钻机模式", 80, "DRILLING MODEL", 120},
    {"测深", 80, "MD", 80},
    {"垂深", 80, "TVD", 120},
    {"Gamma 计数 /s", 100, "Gamma CPS", 100},
    {"Gamma API", 100, "Gamma API", 100},
    {"采样周期(秒)", 100, "SAMPLE INTERVAL", 100},
};
// std::size gives the nine entries of kColumns.
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

// Pairs a control id with its two labels; the array order also sets each button's place in the
// button grid.
struct ButtonText {
    int id;
    const char* zh;
    const char* en;
};
// English texts follow the style of the dialog's other English texts.
const ButtonText kButtonTexts[] = {
    {IDC_READ_MEMORY, "读gamma存储器", "Read Gamma Memory"},
    {IDC_CLEAR_MEMORY, "历史数据清空", "Clear History Records"},
    {IDC_READ_FILE, "读文件", "Read File"},
    {IDC_MERGE, "井深数据合成", "Merge Depth Data"},
    {IDC_FILTER, "有效数据筛选", "Filter Valid Data"},
    {IDC_SMOOTH, "数据平滑", "Smooth Data"},
    {IDC_MARK_INVALID, "选中数据无效", "Selected Invalid"},
    {IDC_MARK_VALID, "选中数据有效", "Selected Valid"},
    {IDC_SAVE_MERGED, "保存井深合成数据", "Save Merged Data"},
    {IDC_READ_MERGED, "读井深合成数据", "Read Merged Data"},
    {IDC_EXPORT_DEPTH, "井深数据导出", "Export Depth Data"},
    {IDC_IMPORT_DEPTH, "井深数据导入", "Import Depth Data"},
    {IDC_SAVE_REPORT, "保存文件", "Save File"},
    {IDC_PRINT_GAMMA, "打印gamma数据", "Print Gamma Data"},
    {IDC_CLOSE, "关闭", "Close"},
};

} // namespace

// --- Grid ---

GammaHistGridModel::GammaHistGridModel(const CKoraApp& app, QObject* parent) : QAbstractTableModel(parent), m_app(app)
{
}

// A model reset makes the view drop everything and query it afresh. n is clamped to the table
// size, e.g. n = 500 with 320 records shows 320 rows, and a negative n shows none.
void GammaHistGridModel::SetRows(int n)
{
    beginResetModel();
    m_rows = std::clamp(n, 0, static_cast<int>(g_GammaHistTable.Size()));
    endResetModel();
}

int GammaHistGridModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows and columns.
    return parent.isValid() ? 0 : m_rows;
}

int GammaHistGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant GammaHistGridModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const GammaData* g = g_GammaHistTable.At(static_cast<std::size_t>(index.row()));
    // A row with no record behind it shows empty cells.
    if (!g)
        return {};
    // Each cell builds its row's whole list of cell texts and picks one; value() gives an empty
    // QVariant for a column the list lacks.
    return GammaGridCells(*g, index.row(), m_app.m_nLanguage).value(index.column());
}

QVariant GammaHistGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // The vertical header numbers rows from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= kColumnCount)
        return {};
    // Language 1 selects English and any other value Chinese, the same test used throughout the
    // window.
    return QString::fromUtf8(m_app.m_nLanguage == 1 ? kColumns[section].en : kColumns[section].zh);
}

CMyGammaGrid::CMyGammaGrid(CKoraApp& app, QWidget* parent) : QTableView(parent), m_app(app)
{
    // The model is parented to the view and is deleted with it.
    m_model = new GammaHistGridModel(app, this);
    setModel(m_model);
    // Whole rows are selected, several at a time, so SelectedRows can pass them to the mark-valid
    // and mark-invalid commands.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Cells are computed from the table, so editing is off.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionsClickable(false);
    // The row height is the font height plus 6 px.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setFrameShape(QFrame::Box);
    SetupColumns();
}

void CMyGammaGrid::SetupColumns()
{
    for (int c = 0; c < kColumnCount; ++c)
        setColumnWidth(c, m_app.m_nLanguage == 1 ? kColumns[c].enWidth : kColumns[c].zhWidth);
}

void CMyGammaGrid::ShowRows(int n)
{
    m_model->SetRows(n);
    // Column 1 gets the language's width or the width of the text of rows - 1 plus two margins and
    // 4 px, whichever is larger: with 12000 rows, "11999" is measured. With no rows the language's
    // width stays.
    const int base = m_app.m_nLanguage == 1 ? kColumns[1].enWidth : kColumns[1].zhWidth;
    const int rows = m_model->rowCount();
    // The item view's text margin on both sides, and a little air.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int needed = rows > 0 ? fontMetrics().horizontalAdvance(QString::number(rows - 1)) + 2 * margin + 4 : 0;
    setColumnWidth(1, std::max(base, needed));
}

void CMyGammaGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QModelIndex current = currentIndex();
        if (current.isValid()) {
            bool ok = false;
            // The index comes from column 1's text, not from the view row; when that text is empty
            // or not a whole number, toInt fails and nothing is sent.
            const int tableIndex = m_model->index(current.row(), 1).data().toInt(&ok);
            if (ok)
                SendKoraMessage(m_app.m_hGammaHistWnd, WM_GRID_ROW_SELECTED, static_cast<quintptr>(tableIndex));
        }
    }
    // The base handler still runs, so the view's own double-click handling happens too.
    QTableView::mouseDoubleClickEvent(event);
}

// --- Window ---

CGAMMAHISTODATA::CGAMMAHISTODATA(CKoraApp& app, IWindowTimerSource& timers, QWidget* parent)
    : QDialog(parent), m_app(app), m_manager(app, timers)
{
    setObjectName(QStringLiteral("CGAMMAHISTODATA"));
    setWindowTitle(Text("伽马历史数据管理", "Gamma History Data Management"));
    m_grid = WithControlId(new CMyGammaGrid(app), 1);
    m_progress = WithControlId(new QProgressBar, 1062);
    // The bar uses the manager's range; a background read's progress is scaled into it in
    // ReadAside.
    m_progress->setRange(0, CGammaHistManager::kProgressRange);
    m_progress->setTextVisible(false);
    m_status = WithControlId(new QLabel, 1192);
    m_status->setMinimumWidth(120);

    auto* buttons = new QGridLayout;
    int n = 0;
    // The buttons go two to a row in table order: entry n lands in row n / 2, column n % 2, so
    // Close, the fifteenth, sits alone in row 7, column 0.
    for (const ButtonText& b : kButtonTexts) {
        auto* button = WithControlId(new QPushButton(Text(b.zh, b.en)), b.id);
        // With autoDefault off, Enter does not click whichever button has focus.
        button->setAutoDefault(false);
        // m_buttons is keyed by control id; ButtonsChanged walks it to set each button's state.
        m_buttons[b.id] = button;
        buttons->addWidget(button, n / 2, n % 2);
        ++n;
    }
    // Connects a button to a handler with the window as context, so the connection ends with the
    // window.
    const auto on = [this](int id, auto handler) { connect(m_buttons[id], &QPushButton::clicked, this, handler); };
    on(IDC_READ_MEMORY, [this] { m_manager.OnReadMemory(); });
    on(IDC_CLEAR_MEMORY, [this] { m_manager.OnClearMemory(); });
    on(IDC_READ_FILE, [this] { ReadFile(); });
    on(IDC_MERGE, [this] { Merge(); });
    on(IDC_FILTER, [this] { m_manager.OnFilter(); });
    on(IDC_SMOOTH, [this] { m_manager.OnSmooth(); });
    on(IDC_MARK_INVALID, [this] { m_manager.OnMarkInvalid(SelectedRows()); });
    on(IDC_MARK_VALID, [this] { m_manager.OnMarkValid(SelectedRows()); });
    on(IDC_SAVE_MERGED, [this] { m_manager.OnExportMerged(); });
    on(IDC_READ_MERGED, [this] { ImportMerged(); });
    on(IDC_EXPORT_DEPTH, [this] { m_manager.OnExportDepth(); });
    on(IDC_IMPORT_DEPTH, [this] { ImportDepth(); });
    on(IDC_SAVE_REPORT, [this] { m_manager.OnSaveReport(); });
    on(IDC_PRINT_GAMMA, [this] { m_manager.OnPrintGamma(); });
    // true marks the Close button as the cause; the close box and Escape pass false.
    on(IDC_CLOSE, [this] { Close(true); });

    auto* side = new QVBoxLayout;
    side->addLayout(buttons);
    side->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_progress, 1);
    bottom->addWidget(m_status);
    auto* left = new QVBoxLayout;
    left->addWidget(m_grid, 1);
    left->addLayout(bottom);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(side);
    resize(1180, 620);
    // The manager gets this window as both its view and its link; ButtonsChanged then gives the
    // buttons the manager's starting state.
    m_manager.Attach(this, this);
    ButtonsChanged();
}

CGAMMAHISTODATA::~CGAMMAHISTODATA()
{
    m_read.cancel(); // a read still running stops at its next piece
}

QString CGAMMAHISTODATA::Text(const char* zh, const char* en) const
{
    // Both literals are UTF-8; language 1 picks the English one.
    return QString::fromUtf8(m_app.m_nLanguage == 1 ? en : zh);
}

void CGAMMAHISTODATA::showEvent(QShowEvent* event)
{
    // Registered here so messages sent to m_hGammaHistWnd, such as the grid's double click, reach
    // this window; the column widths are set again in case the language changed while it was
    // hidden.
    m_app.m_hGammaHistWnd = this;
    m_grid->SetupColumns();
    m_manager.OnInitDialog();
    QDialog::showEvent(event);
}

template <class T, class Read, class Done> void CGAMMAHISTODATA::ReadAside(Read read, Done done)
{
    // The flag is set and the buttons updated before the worker starts, so only Close can be
    // clicked meanwhile.
    m_bReadingFile = true;
    ButtonsChanged();
    m_progress->setValue(0);
    m_read = ReadInBackground<T>(
        this, std::move(read),
        [this](int share) {
            // The share is in ReadProgress units; multiplying before dividing keeps the integer
            // result from truncating to 0.
            m_progress->setValue(share * CGammaHistManager::kProgressRange / ReadProgress::kRange);
        },
        [this, done = std::move(done)](T result) mutable {
            // The flag is cleared before done runs, and ButtonsChanged comes after it, so the
            // manager's state once the read is finished decides the buttons.
            m_bReadingFile = false;
            done(std::move(result));
            ButtonsChanged();
        },
        [this](const BilingualText& message) {
            // On failure the buttons come back before the message is shown.
            m_bReadingFile = false;
            ButtonsChanged();
            ShowReadFailed(m_app, message);
        });
}

void CGAMMAHISTODATA::ReadFile()
{
    const QString path = m_manager.HistFilePath();
    // A file at most kReadInPlaceBytes long is read on the GUI thread; a missing file has size 0
    // and also takes this path.
    if (QFileInfo(path).size() <= kReadInPlaceBytes) {
        m_manager.OnReadFile();
        return;
    }
    // BeginReadFile and EndReadFile pair up around the worker: EndReadFile receives the load
    // status and the records.
    m_manager.BeginReadFile();
    ReadAside<GammaHistRead>(
        [path](const ReadProgress& progress) {
            GammaHistRead read;
            read.status = GammaHistFile::Load(path, read.records, progress);
            return read;
        },
        [this](GammaHistRead read) { m_manager.EndReadFile(read.status, std::move(read.records)); });
}

void CGAMMAHISTODATA::Merge()
{
    // BeginMerge gives the paths of the depth and gamma files.
    const GammaMergeFiles files = m_manager.BeginMerge();
    const qint64 depthBytes = QFileInfo(files.depth).size();
    // A depth file beyond what a job keeps is refused unread: at once, in place.
    if (depthBytes > DepthRecords::kMaxFileBytes
        || depthBytes + QFileInfo(files.gamma).size() <= kReadInPlaceBytes) {
        // Otherwise, both files together at most kReadInPlaceBytes long are merged here at once,
        // without a progress report.
        m_manager.EndMerge(MergeGammaFiles(files));
        return;
    }
    ReadAside<GammaMergeRun>(
        [files](const ReadProgress& progress) { return MergeGammaFiles(files, progress); },
        [this](GammaMergeRun run) { m_manager.EndMerge(std::move(run)); });
}

template <class T, class Read, class Done>
void CGAMMAHISTODATA::ReadSheetAside(const std::optional<QString>& path, Read read, Done done)
{
    const int language = m_app.m_nLanguage;
    // The path is dereferenced unchecked, so callers must pass a set optional; ImportMerged and
    // ImportDepth both check first.
    if (ReadSheetInPlace(*path)) {
        // An in-place read gets a default ReadProgress.
        done(read(*path, language, ReadProgress()));
        return;
    }
    // The path is copied out of the optional and the language taken now, so the worker uses the
    // language of the moment of the click.
    ReadAside<T>([path = *path, language,
                  read](const ReadProgress& progress) { return read(path, language, progress); },
                 [this, done = std::move(done)](T result) mutable {
                     m_progress->setValue(CGammaHistManager::kProgressRange); // read whole
                     done(std::move(result));
                 });
}

void CGAMMAHISTODATA::ImportMerged()
{
    const std::optional<QString> path = m_manager.ChooseMergedImport();
    // With no file chosen, EndImportMerged still gets nullopt, so the manager finishes the step;
    // ImportDepth does nothing in that case.
    if (!path) {
        m_manager.EndImportMerged(std::nullopt);
        return;
    }
    ReadSheetAside<SheetRecords<GammaData>>(
        path, &CGammaHistManager::ReadMergedSheet,
        [this](SheetRecords<GammaData> read) { m_manager.EndImportMerged(std::move(read)); });
}

void CGAMMAHISTODATA::ImportDepth()
{
    if (const std::optional<QString> path = m_manager.ChooseDepthImport())
        ReadSheetAside<CGammaHistManager::DepthSheetRead>(
            path, &CGammaHistManager::ReadDepthSheet,
            [this](CGammaHistManager::DepthSheetRead read) { m_manager.EndImportDepth(std::move(read)); });
}

void CGAMMAHISTODATA::Close(bool closeButton)
{
    if (m_bReadingFile) { // the records would come to a closed window: dropped
        m_read.cancel();
        m_bReadingFile = false;
    }
    // The manager is told whether the Close button or another way closed the window.
    m_manager.OnClose(closeButton);
    m_app.m_hGammaHistWnd = nullptr;
    // Hidden, not destroyed: the window and its manager live on for the next showing.
    hide();
}

void CGAMMAHISTODATA::closeEvent(QCloseEvent* event)
{
    Close(false);
    // Close has already hidden the window; accepting the event lets the close go ahead.
    event->accept();
}

void CGAMMAHISTODATA::reject()
{
    Close(false); // Escape: as the close box
}

std::vector<int> CGAMMAHISTODATA::SelectedRows() const
{
    std::vector<int> rows;
    // With row selection, selectedRows gives one index per picked row; the view row numbers are
    // passed in the order the selection model lists them.
    for (const QModelIndex& i : m_grid->selectionModel()->selectedRows())
        rows.push_back(i.row());
    return rows;
}

qintptr CGAMMAHISTODATA::OnKoraMessage(unsigned msg, quintptr wParam, qintptr)
{
    switch (msg) {
    case WM_HISTORY_COUNT:
        // wParam is capped at INT32_MAX before the cast, so a very large value stays a positive
        // int.
        m_manager.OnHistoryCount(static_cast<int>(std::min<quintptr>(wParam, INT32_MAX)));
        break;
    case WM_GAMMA_HISTORY_RECORD:
        // KoraWParam gives the record for this message; a null record is skipped.
        if (const GammaData* g = KoraWParam<WM_GAMMA_HISTORY_RECORD>(wParam))
            m_manager.OnGammaHistoryRecord(*g);
        break;
    case WM_MEMORY_CLEARED:
        m_manager.OnMemoryCleared();
        break;
    case WM_GRID_ROW_SELECTED:
        m_manager.OnGridRowSelected(static_cast<int>(std::min<quintptr>(wParam, INT32_MAX)));
        break;
    default:
        break;
    }
    // Every message, handled or not, returns 0.
    return 0;
}

void CGAMMAHISTODATA::SetStatusText(const QString& text)
{
    m_status->setText(text);
}

void CGAMMAHISTODATA::SetProgress(int position)
{
    m_progress->setValue(position);
}

void CGAMMAHISTODATA::ShowRows(int n)
{
    m_grid->ShowRows(n);
}

void CGAMMAHISTODATA::ButtonsChanged()
{
    for (const auto& [id, button] : m_buttons)
        button->setEnabled(m_manager.IsButtonEnabled(id) && (!m_bReadingFile || id == IDC_CLOSE));
}

void CGAMMAHISTODATA::ReadGammaMemory()
{
    // The window is the receiver, so the link's replies come back to OnKoraMessage.
    m_app.m_link.ReadGammaMemory(this);
}

void CGAMMAHISTODATA::ClearGammaMemory()
{
    m_app.m_link.ClearGammaMemory(this);
}

void CGAMMAHISTODATA::ClearReceiveBuffer()
{
    m_app.m_link.ClearReceiveBuffer();
}
