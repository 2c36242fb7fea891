/*
 * Builds two single-edit dialogs on one layout helper. CInputDistance is prefilled from the app's
 * sensor offset and, on OK, keeps the typed value in m_fDistance for its caller, refusing text
 * that is no number, empty text and negative values. CBLXIK reloads the gamma parameters, shows K,
 * and on OK stores the typed number in the app and saves the parameters at once. A refused entry
 * shows a message and leaves the dialog open.
 */
#include "gamma/ui/gammalistdialogs.h"

#include "base/controlid.h"
#include "base/numbertext.h"
#include "base/typednumber.h"
#include "kora/koraapp.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

namespace {

// The names serve both as the edit labels and inside the not-a-number messages.
const BilingualText kDistanceName{QStringLiteral("井深偏移长度（米）"), QStringLiteral("Depth offset (m)")};
const BilingualText kScaleName{QStringLiteral("比例系数K"), QStringLiteral("Scale coefficient K")};

// An edit 1128 with its label, and OK (1) and Cancel (2) under them.
QLineEdit* LayOut(QDialog& dialog, CKoraApp& app, const BilingualText& title, const BilingualText& label)
{
    const int language = app.m_nLanguage;
    dialog.setWindowTitle(title.For(language));
    auto* edit = WithControlId(new QLineEdit, 1128);
    auto* ok = WithControlId(new QPushButton(BilingualText{QStringLiteral("确定"), QStringLiteral("OK")}.For(language)), 1);
    auto* cancel =
        WithControlId(new QPushButton(BilingualText{QStringLiteral("取消"), QStringLiteral("Cancel")}.For(language)), 2);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // The grid is installed on the dialog, so every widget added to it is reparented to the
    // dialog.
    auto* grid = new QGridLayout(&dialog);
    grid->addWidget(new QLabel(label.For(language)), 0, 0);
    grid->addWidget(edit, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 1, 0, 1, 2);
    return edit;
}

} // namespace

CInputDistance::CInputDistance(CKoraApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("CInputDistance"));
    m_edit =
        LayOut(*this, app, {QStringLiteral("井深合成"), QStringLiteral("Depth synthesis")}, kDistanceName);
    // The edit starts from the stored offset, not from the last m_fDistance.
    m_edit->setText(RoundTripNumber(app.m_fGammaSensorOffset, 2));
}

void CInputDistance::accept()
{
    const QString text = m_edit->text();
    // TypedFloat gives nullopt for text that does not parse as a number.
    const std::optional<float> value = TypedFloat(text);
    // A text that is no number is refused too: the synthesis never runs with a
    // distance the engineer did not type.
    if (!text.trimmed().isEmpty() && !value) {
        m_app.ShowMessage(NotANumberText(kDistanceName, text));
        return;
    }
    // Reaching here without a value means the text was empty or blank, e.g. "" or "  "; "-1.5"
    // parses and is refused here as negative, while "abc" was refused above.
    if (!value || *value < 0.0f) {
        m_app.ShowMessage({QStringLiteral("输入有误，请输入数字"), QStringLiteral("Entered incorrectly, enter the number!")});
        return;
    }
    // Only a value of 0 or more gets here.
    m_fDistance = *value;
    QDialog::accept();
}

CBLXIK::CBLXIK(CKoraApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("CBLXIK"));
    m_edit =
        LayOut(*this, app, {QStringLiteral("输入比例系数"), QStringLiteral("Enter the scale coefficient")},
               kScaleName);
    // Reloading first makes the shown K the job file's current value.
    app.LoadGammaParams();
    m_edit->setText(RoundTripNumber(app.m_fGammaScaleMul, 3));
}

void CBLXIK::accept()
{
    const std::optional<float> k = TypedFloat(m_edit->text());
    // Any number that parses is taken, zero and negative values included.
    if (!k) {
        m_app.ShowMessage(NotANumberText(kScaleName, m_edit->text()));
        return;
    }
    m_app.m_fGammaScaleMul = *k;
    // K is saved at once on OK.
    m_app.SaveGammaParams();
    QDialog::accept();
}
