#include "probe/ui/decodedatarecord.h"

#include "base/controlid.h"
#include "kora/koraapp.h"
#include "probe/decodedview.h"
#include "probe/gbktextwriter.h"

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

void DecodedRecordModel::SetRecords(std::vector<DecodeRecord> records)
{
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
}

int DecodedRecordModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

int DecodedRecordModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kDecodedColumnCount;
}

QVariant DecodedRecordModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return DecodedCellText(m_records[static_cast<std::size_t>(index.row())], index.row(), index.column(), m_language);
}

QVariant DecodedRecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= kDecodedColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return DecodedColumns()[static_cast<std::size_t>(section)].title.For(m_language);
}

DeCodeDataRecord::DeCodeDataRecord(CKoraApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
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
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    for (int c = 0; c < kDecodedColumnCount; ++c)
        m_grid->setColumnWidth(c, DecodedColumns()[static_cast<std::size_t>(c)].width);

    auto* exportButton = WithControlId(new QPushButton(text("导出", "Export")), 1157);
    auto* exitButton = WithControlId(new QPushButton(text("退出", "Exit")), 1158);
    exportButton->setAutoDefault(false);
    exitButton->setAutoDefault(false);
    connect(exportButton, &QPushButton::clicked, this, &DeCodeDataRecord::OnExport);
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
    DecodedLoad load = LoadDecodedLog(m_app.m_dataRoot.ComDat(QStringLiteral("DeCode.dat")));
    m_model->SetRecords(std::move(load.records));
    if (!load.message.zh.isEmpty())
        m_app.ShowMessage(load.message, MessageKind::Error);
    if (!load.notice.zh.isEmpty())
        m_app.ShowMessage(load.notice);
}

void DeCodeDataRecord::OnExport()
{
    FileDialogRequest request;
    request.Save = true;
    request.Filter = m_app.m_nLanguage == 0 ? QStringLiteral("解码数据文件 (*.txt)")
                                            : QStringLiteral("Decode data files(*.txt)");
    request.DefaultSuffix = QStringLiteral("txt");
    const std::optional<QString> path = m_app.FileChooser().Choose(request);
    if (!path)
        return;
    const StoreStatus status =
        SaveTextExport(*path, DecodedExportText(*path, m_model->Records(), m_app.m_nLanguage));
    if (!status) {
        m_app.ShowMessage(status.message, MessageKind::Error);
        return;
    }
    m_app.ShowMessage({QStringLiteral("记录已导出!"), QStringLiteral("Record exported success!")});
}

void DeCodeDataRecord::done(int result)
{
    m_model->SetRecords({}); // the list is needed only while the viewer is open
    QDialog::done(result);
}
