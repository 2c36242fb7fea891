/*
 * Shows the decoded-value log in a read-only table and exports it to a text file.
 * DecodedRecordModel wraps DecodedLogPages: Open and Close bracket the change in a model reset,
 * and each cell asks the pages for its record only when the view draws it. DeCodeDataRecord builds
 * the window, opens the log through the model in its constructor, runs one export at a time in the
 * background and, when closing, cancels the export and closes the log.
 */
#include "probe/ui/decodedatarecord.h"

#include "base/controlid.h"
#include "kora/koraapp.h"
#include "kora/ui/readaside.h"
#include "probe/decodedview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

DecodedRecordModel::DecodedRecordModel(int language, QObject* parent)
    : QAbstractTableModel(parent), m_language(language)
{
}

DecodedLogPages::Opened DecodedRecordModel::Open(const QString& path)
{
    // The reset makes attached views drop their rows and reread the count and cells of the newly
    // opened log.
    beginResetModel();
    DecodedLogPages::Opened opened = m_pages.Open(path);
    endResetModel();
    return opened;
}

void DecodedRecordModel::Close()
{
    beginResetModel();
    m_pages.Close();
    endResetModel();
}

int DecodedRecordModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : m_pages.Count();
}

int DecodedRecordModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kDecodedColumnCount;
}

QVariant DecodedRecordModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    // A null record leaves the cell empty instead of failing.
    const DecodeRecord* rec = m_pages.At(index.row());
    return rec ? DecodedCellText(*rec, index.row(), index.column(), m_language) : QVariant();
}

QVariant DecodedRecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers, other roles and out-of-range sections fall back to Qt's default.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= kDecodedColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return DecodedColumns()[static_cast<std::size_t>(section)].title.For(m_language);
}

DeCodeDataRecord::DeCodeDataRecord(CKoraApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    // Language 0 picks the Chinese texts, any other value the English ones.
    const bool zh = app.m_nLanguage == 0;
    auto text = [zh](const char* cn, const char* en) { return QString::fromUtf8(zh ? cn : en); };
    setObjectName(QStringLiteral("DeCodeDataRecord"));
    setWindowTitle(text("解码数据记录", "Decoded data record"));

    // A title in blue on the dialog's old face colour; hidden as the dialog opens.
    m_title = WithControlId(new QLabel(text("解码数据记录", "Decoded data record")), 1155);
    QFont font(QStringLiteral("SimHei"));
    font.setPointSize(18);
    m_title->setFont(font);
    m_title->setStyleSheet(QStringLiteral("color: rgb(0,0,255); background-color: rgb(236,233,216);"));
    m_title->hide();

    m_model = new DecodedRecordModel(app.m_nLanguage, this);
    m_grid = WithControlId(new QTableView, 1159);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    // Rows are one font height plus 6 pixels tall, whatever the style's default.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    for (int c = 0; c < kDecodedColumnCount; ++c)
        m_grid->setColumnWidth(c, DecodedColumns()[static_cast<std::size_t>(c)].width);

    auto* exportButton = WithControlId(new QPushButton(text("导出", "Export")), 1157);
    auto* exitButton = WithControlId(new QPushButton(text("退出", "Exit")), 1158);
    // Neither button becomes the default when it takes focus, so Enter presses neither.
    exportButton->setAutoDefault(false);
    exitButton->setAutoDefault(false);
    connect(exportButton, &QPushButton::clicked, this, &DeCodeDataRecord::OnExport);
    // Exit rejects, which ends in done below like any other close.
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exportButton);
    buttons->addWidget(exitButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(780, 520);

    Load();
}

void DeCodeDataRecord::Load()
{
    // One open can give both an error and a notice; each is shown only when its Chinese text is
    // non-empty.
    const DecodedLogPages::Opened load = m_model->Open(m_app.m_dataRoot.ComDat(QStringLiteral("DeCode.dat")));
    if (!load.message.zh.isEmpty())
        m_app.ShowMessage(load.message, MessageKind::Error);
    if (!load.notice.zh.isEmpty())
        m_app.ShowMessage(load.notice);
}

void DeCodeDataRecord::OnExport()
{
    // A second click while an export runs is ignored.
    if (m_export.isRunning())
        return;
    FileDialogRequest request;
    request.Save = true;
    request.Filter = m_app.m_nLanguage == 0 ? QStringLiteral("解码数据文件 (*.txt)")
                                            : QStringLiteral("Decode data files(*.txt)");
    request.DefaultSuffix = QStringLiteral("txt");
    const std::optional<QString> path = m_app.FileChooser().Choose(request);
    // A cancelled file chooser ends the export before it starts.
    if (!path)
        return;
    const QString log = m_model->Path();
    const int count = m_model->rowCount();
    // These copies are what the background function captures, so it touches neither the model nor
    // the application; the row count times kRecordSize, taken in 64 bits so it cannot overflow
    // int, is compared with kReadInPlaceBytes for the flag passed to ReadWithProgress.
    const int language = m_app.m_nLanguage;
    const bool zh = language == 0;
    // A cancelled export stops at its next page and leaves no file.
    m_export = ReadWithProgress<StoreStatus>(
        this, count * static_cast<qint64>(DecodeLog::kRecordSize) <= kReadInPlaceBytes,
        QStringLiteral("DecodedExportProgress"),
        zh ? QStringLiteral("解码数据记录") : QStringLiteral("Decoded data record"),
        zh ? QStringLiteral("正在导出解码数据记录……") : QStringLiteral("Exporting the decoded records..."),
        zh ? QStringLiteral("取消") : QStringLiteral("Cancel"),
        [log, count, path = *path, language](const ReadProgress& p) {
            // Runs in the background with the progress object; the next two lambdas receive the
            // finished status and a failure's message.
            return ExportDecodedLog(log, count, path, language, p);
        },
        [this](const StoreStatus& status) { ShowExported(status); },
        [this](const BilingualText& message) { ShowReadFailed(m_app, message); });
}

void DeCodeDataRecord::ShowExported(const StoreStatus& status)
{
    // A StoreStatus that tests false carries the error to show.
    if (!status) {
        m_app.ShowMessage(status.message, MessageKind::Error);
        return;
    }
    m_app.ShowMessage({QStringLiteral("记录已导出!"), QStringLiteral("Record exported success!")});
}

// Every way of ending the dialog, Exit included, passes through here.
void DeCodeDataRecord::done(int result)
{
    m_export.cancel(); // an export still running is of no use once the list is gone
    m_model->Close();  // the log is needed only while the viewer is open
    QDialog::done(result);
}
