/*
 * Fills a fixed four-by-four grid with four float members of CKoraApp, one row each, after
 * LoadDepthInitParams has run, and leaves only the value column editable. OK commits any open cell
 * editor and checks all four typed values together through TypedEntries::Floats. Only when every
 * row passes are the values written back through the rows' member pointers and saved; a refusal
 * shows its message and keeps the dialog open. Cancel, Escape and OK all clear the grid before the
 * dialog finishes, and finishing deletes the window.
 */
#include "depth/ui/depthinit.h"

#include "base/bilingualtext.h"
#include "base/controlid.h"
#include "base/numbertext.h"
#include "depth/typedentries.h"
#include "kora/koraapp.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// One grid row: its name, the CKoraApp member it reads and writes through a pointer to member, and
// its unit and explanation, each in both languages.
struct Row {
    BilingualText name;
    float CKoraApp::*member;
    BilingualText unit;
    BilingualText explain;
};

// The kelly length is a length; the other rows are loads.
constexpr std::size_t kKellyRow = 0;
// The order here is the grid's row order and the index into the values Floats returns, so
// kKellyRow must stay the kelly length's index.
const Row kRows[] = {
    {{QStringLiteral("方钻杆长"), QStringLiteral("Drill length")}, &CKoraApp::m_fKellyLength,
     {QStringLiteral("米"), QStringLiteral("Meter")},
     {QStringLiteral("请输入有效方钻杆长度"), QStringLiteral("Please enter a valid kelly length")}},
    {{QStringLiteral("钩载增量"), QStringLiteral("Load increment")}, &CKoraApp::m_fHookLoadPerMeter,
     {QStringLiteral("千牛/米"), QStringLiteral("KN/M")},
     {QStringLiteral("单位长度的钻杆重量"), QStringLiteral("Weight per unit length of drill")}},
    {{QStringLiteral("钻压阀值"), QStringLiteral("Pressure threshold")}, &CKoraApp::m_fWobThreshold,
     {QStringLiteral("千牛"), QStringLiteral("KN")},
     {QStringLiteral("钻进判断条件"), QStringLiteral("Drilling conditions")}},
    {{QStringLiteral("坐卡阀值"), QStringLiteral("Set slips conditions")}, &CKoraApp::m_fSlipsThreshold,
     {QStringLiteral("千牛"), QStringLiteral("KN")},
     {QStringLiteral("坐卡判断条件"), QStringLiteral("Card conditions")}},
};

// Header texts for the four columns, indexed like kWidths.
const BilingualText kHeaders[] = {
    {QStringLiteral("参数名"), QStringLiteral("Parameter")},
    {QStringLiteral("取值"), QStringLiteral("Value")},
    {QStringLiteral("单位"), QStringLiteral("Unit")},
    {QStringLiteral("说明"), QStringLiteral("Explain")},
};
// Minimum column widths; OnInitDialog may widen each one but never narrows it below these.
constexpr int kWidths[] = {100, 100, 70, 200};
constexpr int kValueColumn = 1;
} // namespace

CDepthInit::CDepthInit(CKoraApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("CDepthInit"));
    // The window goes when it closes; the panel keeps only a guarded pointer.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    const int lang = m_app.m_nLanguage;
    setWindowTitle(BilingualText{QStringLiteral("井深初始化"), QStringLiteral("Depth initialization")}.For(lang));
    // The loops below assume exactly four rows and four columns.
    m_grid = WithControlId(new QTableWidget(4, 4), kGrid);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* ok = WithControlId(new QPushButton(BilingualText{QStringLiteral("确定"), QStringLiteral("OK")}.For(lang)), 1);
    auto* cancel =
        WithControlId(new QPushButton(BilingualText{QStringLiteral("取消"), QStringLiteral("Cancel")}.For(lang)), 2);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDepthInit::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CDepthInit::OnCancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    resize(573, 275);
    // The grid is filled here in the constructor, before the dialog is shown.
    OnInitDialog();
}

void CDepthInit::OnInitDialog()
{
    const int lang = m_app.m_nLanguage;
    for (int c = 0; c < 4; ++c) {
        m_grid->setHorizontalHeaderItem(c, new QTableWidgetItem(kHeaders[c].For(lang)));
        m_grid->setColumnWidth(c, kWidths[c]);
    }
    m_app.LoadDepthInitParams();
    for (int r = 0; r < 4; ++r) {
        const Row& row = kRows[r];
        const QString cells[] = {row.name.For(lang), RoundTripNumber(m_app.*row.member, 2),
                                 row.unit.For(lang), row.explain.For(lang)};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Only column kValueColumn keeps ItemIsEditable; names, units and explanations stay
            // read-only.
            if (c != kValueColumn)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_grid->setItem(r, c, item);
        }
    }
    // The widths suit the Chinese texts; a longer English one widens its column.
    const QFontMetrics metrics = m_grid->fontMetrics();
    for (int c = 0; c < 4; ++c) {
        // A column is the largest of its kWidths entry, its header width plus 16 px and each
        // cell's text width plus 12 px. For example, an explanation text 250 px wide makes column
        // 3 262 px wide instead of 200.
        int width = std::max(kWidths[c], metrics.horizontalAdvance(kHeaders[c].For(lang)) + 16);
        for (int r = 0; r < 4; ++r)
            width = std::max(width, metrics.horizontalAdvance(m_grid->item(r, c)->text()) + 12);
        m_grid->setColumnWidth(c, width);
    }
}

void CDepthInit::OnOK()
{
    // An open editor holds what was typed last: moving off its cell commits it.
    m_grid->setCurrentIndex(QModelIndex());
    // All four checked before any is taken; a refusal leaves the dialog open.
    std::vector<TypedField> fields;
    for (int r = 0; r < 4; ++r) {
        const QTableWidgetItem* item = m_grid->item(r, kValueColumn);
        // A missing item is passed as empty text, so each row still yields its own field for the
        // check.
        fields.push_back({kRows[r].name, item ? item->text() : QString()});
    }
    BilingualText refusal;
    // {kKellyRow} marks the one field checked as a length; the others are checked as loads. Floats
    // returns all four values in row order, or nothing with `refusal` set.
    const auto v = TypedEntries::Floats(fields, &refusal, {kKellyRow});
    if (!v) {
        m_app.ShowMessage(refusal);
        return;
    }
    // Members are written only after all four values passed, so a refusal changes none of them.
    for (int r = 0; r < 4; ++r)
        m_app.*kRows[r].member = (*v)[static_cast<std::size_t>(r)];
    m_app.SaveDepthInitParams();
    m_grid->clearContents();
    accept();
}

void CDepthInit::OnCancel()
{
    m_grid->clearContents();
    // QDialog::reject is called explicitly because the reject override routes to OnCancel, and
    // calling it here would recurse.
    QDialog::reject();
}
