/*
 * Runs the borehole-correction dialog: three combo boxes pick the collar, hole and mud weight in a
 * BoreholeLookup, and three read-only edits show the cell the lookup returns. A collar change
 * refills the hole list from the lookup before the cell is shown again; hole and mud changes only
 * show the new cell. OK reads the shown coefficient as a number, reports an unreadable one and
 * keeps the dialog open, and in TakeDivisor mode stores it in the app's m_fGammaScaleDiv before
 * closing.
 */
#include "gamma/ui/checktable.h"

#include "base/bilingualtext.h"
#include "base/controlid.h"
#include "base/typednumber.h"
#include "kora/koraapp.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace
{
// The field name in the message accept shows when the coefficient edit holds no number.
const BilingualText kCoefficientName{QStringLiteral("补偿系数(CPS/API)"),
                                     QStringLiteral("Coefficient (CPS/API)")};
} // namespace

CCheckTable::CCheckTable(CKoraApp& app, QWidget* parent, OnOk onOk) : QDialog(parent), m_app(app), m_onOk(onOk)
{
    setObjectName(QStringLiteral("CCheckTable"));
    const int language = app.m_nLanguage;
    // Picks the dialog's language half of a Chinese/English pair, so every label below is built in
    // one language.
    auto text = [language](const char* zh, const char* en) {
        return BilingualText{QString::fromUtf8(zh), QString::fromUtf8(en)}.For(language);
    };
    setWindowTitle(text("伽马井眼校正", "Gamma Borehole Correction"));

    // The hole list is left empty here because its items depend on the selected collar; FillHoles
    // fills it.
    m_collar = WithControlId(new QComboBox, 1134);
    m_hole = WithControlId(new QComboBox, 1135);
    m_mud = WithControlId(new QComboBox, 1136);
    m_collar->addItems(BoreholeCollars());
    m_mud->addItems(BoreholeMudWeights());
    // The outputs are read-only, so their text is always what ShowCell put there from the lookup,
    // and Coefficient reads the table's value rather than anything typed.
    auto output = [](int id) {
        auto* edit = WithControlId(new QLineEdit, id);
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignCenter);
        return edit;
    };
    m_coefficient = output(1128);
    m_rop95 = output(1129);
    m_rop67 = output(1130);

    auto* input = new QGroupBox(text("输入", "Input"));
    auto* inGrid = new QGridLayout(input);
    inGrid->addWidget(new QLabel(text("钻铤尺寸(英寸)", "Collar size (in)")), 0, 0);
    inGrid->addWidget(new QLabel(text("外径× 内径", "OD × ID")), 0, 1);
    inGrid->addWidget(m_collar, 0, 2);
    inGrid->addWidget(new QLabel(text("井眼直径(英寸)", "Hole diameter (in)")), 1, 0, 1, 2);
    inGrid->addWidget(m_hole, 1, 2);
    inGrid->addWidget(new QLabel(text("泥浆比重", "Mud weight (SG)")), 2, 0, 1, 2);
    inGrid->addWidget(m_mud, 2, 2);

    auto* out = new QGroupBox(text("输出", "Output"));
    auto* outGrid = new QGridLayout(out);
    outGrid->addWidget(new QLabel(text("补偿系数(CPS/API)", "Coefficient (CPS/API)")), 0, 0, 1, 2);
    outGrid->addWidget(m_coefficient, 0, 2);
    outGrid->addWidget(new QLabel(text("最高钻速(英尺/小时 )", "Highest ROP (ft/h)")), 1, 0, 2, 1);
    outGrid->addWidget(new QLabel(text("95%置信度-----------", "95% confidence-----")), 1, 1);
    outGrid->addWidget(m_rop95, 1, 2);
    outGrid->addWidget(new QLabel(text("67%置信度-----------", "67% confidence-----")), 2, 1);
    outGrid->addWidget(m_rop67, 2, 2);

    auto* ok = WithControlId(new QPushButton(text("确定", "OK")), 1);
    auto* cancel = WithControlId(new QPushButton(text("取消", "Cancel")), 2);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* all = new QVBoxLayout(this);
    all->addWidget(input);
    all->addWidget(out);
    all->addLayout(buttons);

    // The lists are filled and the first cell shown before the signals are connected, so the
    // filling never calls the lookup's Select methods.
    FillHoles();
    ShowCell();
    // The lookup learns the collar first, so FillHoles lists that collar's holes and selects the
    // hole the lookup now holds.
    connect(m_collar, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_lookup.SelectCollar(index);
        FillHoles();
        ShowCell();
    });
    connect(m_hole, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_lookup.SelectHole(index);
        ShowCell();
    });
    connect(m_mud, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_lookup.SelectMud(index);
        ShowCell();
    });
}

void CCheckTable::FillHoles()
{
    // Clearing and refilling would emit currentIndexChanged (first -1, then 0) and pass those
    // indices to SelectHole; blocking the signals keeps the lookup's own hole, which
    // setCurrentIndex then shows.
    const QSignalBlocker quiet(m_hole);
    m_hole->clear();
    m_hole->addItems(BoreholeHoles(m_lookup.Collar()));
    m_hole->setCurrentIndex(m_lookup.Hole());
}

void CCheckTable::ShowCell()
{
    const BoreholeCell& cell = m_lookup.Shown();
    m_coefficient->setText(QString::fromUtf8(cell.coefficient));
    m_rop95->setText(QString::fromUtf8(cell.rop95));
    m_rop67->setText(QString::fromUtf8(cell.rop67));
}

std::optional<float> CCheckTable::Coefficient() const
{
    return TypedFloat(m_coefficient->text());
}

void CCheckTable::accept()
{
    // Not range-checked: the divisor is whatever the table shows, but never an
    // empty or unreadable edit taken as 0.
    const std::optional<float> coefficient = Coefficient();
    if (!coefficient) {
        m_app.ShowMessage(NotANumberText(kCoefficientName, m_coefficient->text()));
        return;
    }
    // In OnlyShow mode the app's divisor stays as it was; the opening dialog reads Coefficient
    // itself.
    if (m_onOk == OnOk::TakeDivisor)
        m_app.m_fGammaScaleDiv = *coefficient;
    QDialog::accept();
}
