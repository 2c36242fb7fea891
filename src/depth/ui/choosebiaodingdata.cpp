/*
 * Table dialog listing calibration records from a CalibrationChooser built for the current
 * m_nMode. DoModal runs OnInitDialog before exec: it sets the headers, creates and opens a new
 * chooser, and fills the rows. OK and Delete pass the selected row, or none, to the chooser. OK
 * closes the dialog only when the chooser accepts, and Delete refills the table only when the
 * chooser reports a deletion. The accept override sends Enter and the default button through OnOK
 * as well.
 */
#include "depth/ui/choosebiaodingdata.h"

#include "base/controlid.h"
#include "kora/koraapp.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

CChooseBiaoDingData::CChooseBiaoDingData(CKoraApp& app, QWidget* parent)
    : CalibrationDialog(app, "CChooseBiaoDingData", parent)
{
    setWindowTitle(Text("选择标定数据", "Select calibration data"));
    // Three columns and no rows; Fill sets the rows from the chooser.
    m_list = WithControlId(new QTableWidget(0, 3), kList);
    m_list->verticalHeader()->hide();
    m_list->setShowGrid(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* ok = Button(1, "确定", "OK");
    auto* cancel = Button(2, "取消", "Cancel");
    auto* remove = Button(1205, "删除", "Delete");
    // Enter itself reaches OnEnter, whose accept() is overridden here to run OnOK.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CChooseBiaoDingData::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(remove, &QPushButton::clicked, this, &CChooseBiaoDingData::OnDelete);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    resize(420, 300);
}

int CChooseBiaoDingData::DoModal()
{
    OnInitDialog();
    return exec();
}

void CChooseBiaoDingData::OnInitDialog()
{
    const struct {
        const char* zh;
        const char* en;
        int width;
    } columns[] = {
        {"序号", "NO.", 50}, {"仪器号", "Instrument No.", 100}, {"标定日期", "Calibration date", 220}};
    // Old rows are cleared before the chooser is rebuilt, so a failed reopen cannot leave rows
    // from the previous mode.
    m_list->setRowCount(0);
    for (int c = 0; c < 3; ++c) {
        m_list->setHorizontalHeaderItem(c, new QTableWidgetItem(Text(columns[c].zh, columns[c].en)));
        m_list->setColumnWidth(c, columns[c].width);
    }
    // emplace replaces any chooser from an earlier DoModal, so a change to m_nMode between runs
    // takes effect.
    m_chooser.emplace(m_app, m_nMode);
    m_chooser->Open();
    Fill();
}

void CChooseBiaoDingData::Fill()
{
    const auto& rows = m_chooser->Rows();
    // Setting the count to the chooser's size also drops leftover rows after a deletion.
    m_list->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const CalibrationChooser::Row& row = rows[static_cast<std::size_t>(r)];
        const QString cells[] = {row.number, row.team, row.date};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignCenter);
            m_list->setItem(r, c, item);
        }
    }
}

std::optional<int> CChooseBiaoDingData::Selected() const
{
    const QList<QTableWidgetItem*> items = m_list->selectedItems();
    if (items.isEmpty())
        return std::nullopt;
    // Returns the lowest row among the selected cells; with whole-row single selection, the three
    // cells of row 2 give 2.
    int first = items.first()->row();
    for (const QTableWidgetItem* item : items)
        first = std::min(first, item->row());
    return first;
}

void CChooseBiaoDingData::OnOK()
{
    // Before OnInitDialog there is no chooser, and OK does nothing.
    if (m_chooser && m_chooser->Ok(Selected()))
        QDialog::accept();
}

void CChooseBiaoDingData::OnDelete()
{
    if (m_chooser && m_chooser->Delete(Selected()))
        Fill();
}
