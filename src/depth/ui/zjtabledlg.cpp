/*
 * A dialog with the drill table grid, the BHA and tolerance edits and five buttons. The
 * constructor builds the widgets and then calls OnInitDialog, which reloads the table from its
 * file and fills the grid and the edits. Save and Calculate first commit any open cell editor,
 * then check the edits and the grid through TakeNumbers. Save writes the file through StoreTable,
 * while Calculate only recomputes m_vecZJTable. Import reads a workbook off the GUI thread, and
 * TakeTable installs the result only after its file is written.
 */
#include "depth/ui/zjtabledlg.h"

#include "base/bilingualtext.h"
#include "base/controlid.h"
#include "base/numbertext.h"
#include "depth/depthengine.h"
#include "depth/depthfiles.h"
#include "depth/depthsheets.h"
#include "depth/typedentries.h"
#include "depth/ui/zjtable.h"
#include "kora/koraapp.h"
#include "kora/ui/readaside.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const BilingualText kSaved{QStringLiteral("保存成功!"), QStringLiteral("Save success!")};
const BilingualText kCalculated{QStringLiteral("钻具计算完成!"), QStringLiteral("Drill computing has been done!")};
const BilingualText kExported{QStringLiteral("钻具表已导出!"), QStringLiteral("Drill table has been export!")};
const BilingualText kImported{QStringLiteral("钻具表已导入更新成功!"),
                              QStringLiteral("Import the drill table successfully !")};
const BilingualText kExists{QStringLiteral("请输入不同文件名!"), QStringLiteral("Please enter a different file name!")};
const BilingualText kExportWords{QStringLiteral("导出钻具表数据"), QStringLiteral("Export drill table data")};
const BilingualText kImportWords{QStringLiteral("导入钻具表数据"), QStringLiteral("Import drill table data")};
const BilingualText kJoints{QStringLiteral("钻具表"), QStringLiteral("drill table rows")};
const BilingualText kBhaField{QStringLiteral("井底钻具组合"), QStringLiteral("BHA length")};
const BilingualText kToleranceField{QStringLiteral("调用误差"), QStringLiteral("Call tolerance")};
} // namespace

CZJTableDlg::CZJTableDlg(CKoraApp& app, QWidget* parent, DepthEngine* engine)
    : QDialog(parent), m_app(app), m_engine(engine)
{
    setObjectName(QStringLiteral("CZJTableDlg"));
    // Every close, accepted or rejected, schedules the deletion of the dialog, so no caller may
    // use it after it finishes.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    const int lang = m_app.m_nLanguage;
    // Language 0 picks the Chinese text and any other value picks English.
    auto text = [lang](const char* zh, const char* en) { return QString::fromUtf8(lang == 0 ? zh : en); };
    setWindowTitle(text("钻具表", "Drill table"));

    m_grid = new CZJTable(m_app);
    m_grid->setMinimumSize(520, 300);
    m_bha = WithControlId(new QLineEdit, kBhaEdit);
    m_tolerance = WithControlId(new QLineEdit, kToleranceEdit);
    for (QLineEdit* e : {m_bha, m_tolerance})
        e->setMaximumWidth(100);

    auto button = [this](int id, const QString& caption, void (CZJTableDlg::*slot)()) {
        auto* b = WithControlId(new QPushButton(caption), id);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* save = button(1, text("保存", "Save"), &CZJTableDlg::OnSave);
    save->setDefault(true);

    auto* numbers = new QHBoxLayout;
    numbers->addWidget(new QLabel(text("井底钻具组合(米:)", "BHA length(m):")));
    numbers->addWidget(m_bha);
    numbers->addSpacing(20);
    numbers->addWidget(new QLabel(text("调用误差:", "Call tolerance:")));
    numbers->addWidget(m_tolerance);
    numbers->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(button(1240, text("计算", "Calculate"), &CZJTableDlg::OnCalculate));
    buttons->addWidget(button(1238, text("钻具表导出", "Export drill table"), &CZJTableDlg::OnExport));
    buttons->addWidget(button(1239, text("钻具表导入", "Import drill table"), &CZJTableDlg::OnImport));
    buttons->addStretch();
    buttons->addWidget(button(2, text("关闭", "Close"), &CZJTableDlg::OnClose));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(numbers);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    resize(560, 420);
    // OnInitDialog must run last, because it fills m_grid, m_bha and m_tolerance, which are
    // created above.
    OnInitDialog();
}

void CZJTableDlg::OnInitDialog()
{
    m_fBhaLength = 0.0f;
    m_fCallTolerance = 0.0f;
    // Through the panel's engine: a next joint's rows the file could not take yet stay used.
    if (m_engine) {
        m_engine->LoadDrillTable(true);
    } else {
        // Without an engine, the application's table is emptied before the load, so the load
        // starts from an empty table.
        m_app.m_vecZJTable.clear();
        DepthFiles::LoadDrillTable(m_app, true);
    }
    // The edits show what the application holds once the load is done.
    m_fBhaLength = m_app.m_fBhaLength;
    m_fCallTolerance = m_app.m_fCallTolerance;
    m_grid->Model().Load(m_app.m_vecZJTable);
    ShowNumbers();
}

bool CZJTableDlg::TakeNumbers(const std::optional<BilingualText>& gridRefusal)
{
    BilingualText refusal;
    const auto v = TypedEntries::Floats({{kBhaField, m_bha->text()}, {kToleranceField, m_tolerance->text()}},
                                        &refusal, {0, 1});
    // The edits are checked first. When both checks fail, the edits' refusal is the one shown, and
    // the grid's refusal shows only once both numbers parse. The members change only when both
    // checks pass.
    if (!v || gridRefusal) {
        m_app.ShowMessage(v ? *gridRefusal : refusal);
        return false;
    }
    m_fBhaLength = (*v)[0];
    m_fCallTolerance = (*v)[1];
    return true;
}

void CZJTableDlg::ShowNumbers()
{
    // The numbers are shown as the grid shows its lengths, so a value with more digits keeps them.
    m_bha->setText(RoundTripNumber(m_fBhaLength, 2));
    m_tolerance->setText(RoundTripNumber(m_fCallTolerance, 2));
}

bool CZJTableDlg::StoreTable(std::vector<ZJTableCell> rows)
{
    // The joint tracking takes its joints from the application's table: it holds only what the file holds.
    if (!m_app.SaveDrillToolTable(rows, m_fBhaLength, m_fCallTolerance))
        return false;
    // The application's table and numbers change only after the file is written, so a failed write
    // leaves them as they were.
    m_app.m_vecZJTable = std::move(rows);
    m_app.m_fCallTolerance = m_fCallTolerance;
    m_app.m_fBhaLength = m_fBhaLength;
    return true;
}

void CZJTableDlg::OnSave()
{
    // An open cell editor holds what was typed last: moving off its cell commits it.
    m_grid->setCurrentIndex(QModelIndex());
    // Save checks all three length columns and lets "---" stand in the drill length and depth
    // columns.
    if (!TakeNumbers(m_grid->Model().LengthRefusal(false)))
        return;
    if (StoreTable(m_grid->Model().TableFromGrid()))
        m_app.ShowMessage(kSaved);
}

void CZJTableDlg::OnCalculate()
{
    m_grid->setCurrentIndex(QModelIndex());
    // Calculate checks only the single lengths of rows not marked invalid, because it recomputes
    // the other two columns.
    if (!TakeNumbers(m_grid->Model().LengthRefusal(true)))
        return;
    // This updates the application's table but neither the file nor the application's BHA length
    // and tolerance.
    m_app.m_vecZJTable = m_grid->Model().Calculate(m_fBhaLength, m_app.m_fKellyLength);
    m_app.ShowMessage(kCalculated);
}

void CZJTableDlg::OnExport()
{
    DepthSheets::RunExport(
        m_app, kExportWords,
        [this](const QString& path, int language) {
            // The export writes m_vecZJTable, not the grid, so grid edits that were neither saved
            // nor calculated are not exported.
            return DepthSheets::ExportDrillTable(path, m_app.m_vecZJTable, language, kExists);
        },
        kExported);
}

void CZJTableDlg::OnImport()
{
    // A workbook or sheet that did not open, or of which no row converted, leaves
    // the table, the file and the grid as they were; so do edits that hold no number.
    if (!TakeNumbers(std::nullopt))
        return;
    // The grid's texts and the file's bytes are made with the read, off this thread.
    ReadSheetWithProgress<DepthSheets::DrillTableImport>(
        this, m_app, DepthSheets::ChooseImport(m_app, kImportWords),
        [bha = m_fBhaLength, tolerance = m_fCallTolerance](const QString& path, int language,
                                                            const ReadProgress& progress) {
            return DepthSheets::ImportDrillTableWhole(path, language, bha, tolerance, progress);
        },
        [this](DepthSheets::DrillTableImport read) { TakeTable(std::move(read)); });
}

void CZJTableDlg::TakeTable(DepthSheets::DrillTableImport whole)
{
    std::optional<DepthSheets::Import<ZJTableCell>> read =
        DepthSheets::TakeImport(m_app, kJoints, std::move(whole.sheet));
    // TakeImport gives nothing when the sheet is refused. The file is written before the
    // application's table is touched, so a failure at either step changes nothing.
    if (!read || !m_app.SaveDrillToolTable(whole.file))
        return;
    m_app.m_vecZJTable = std::move(read->rows);
    m_app.m_fCallTolerance = m_fCallTolerance;
    m_app.m_fBhaLength = m_fBhaLength;
    // The grid gets the rows built during the read; it is not rebuilt from read->rows.
    m_grid->Model().Load(std::move(whole.grid));
    ShowNumbers();
    m_app.ShowMessage(ImportDoneText(kImported, read->skipped));
}

void CZJTableDlg::OnClose()
{
    m_grid->Model().Clear();
    // This calls the base reject directly, because this class's reject override calls OnClose. It
    // clears only the grid and leaves the application's table as it is.
    QDialog::reject();
}
