/*
 * Builds a one-edit dialog that shows the app's depth record interval to three decimals and, on
 * OK, parses the typed text, checks it with RecordInterval::Accepted and only then writes it back.
 * The constructor reads m_fDepthSaveInterval once, so the edit shows the value that was current
 * when the dialog was made.
 */
#include "depth/ui/inputdepthsavejiange.h"

#include "base/numbertext.h"
#include "base/typednumber.h"
#include "depth/recordinterval.h"
#include "depth/ui/smalldialogform.h"
#include "kora/koraapp.h"

#include <QLineEdit>

namespace {
const BilingualText kOutOfRange{QStringLiteral("请输入一个在0.001和0.2之间的数字"),
                                QStringLiteral("Please enter a number between 0.001 and 0.2!")};
const BilingualText kIntervalField{QStringLiteral("记录间隔"), QStringLiteral("Record interval")};
} // namespace

CInputDepthSaveJiange::CInputDepthSaveJiange(CKoraApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("CInputDepthSaveJiange"));
    const int lang = m_app.m_nLanguage;
    setWindowTitle(BilingualText{QStringLiteral("设置自动记录间隔"), QStringLiteral("Set auto record interval")}.For(lang));
    SmallDialogForm form(*this, lang);
    m_edit = form.AddEdit(kEdit, {QStringLiteral("记录间隔(单位：米)"), QStringLiteral("Record interval(unit: m)")});
    form.AddOkCancel([this] { OnOK(); }, [this] { reject(); });
    resize(280, 110);

    m_fInterval = m_app.m_fDepthSaveInterval;
    m_edit->setText(RoundTripNumber(m_fInterval, 3));
}

void CInputDepthSaveJiange::OnOK()
{
    // A text that is no number is refused on its own: the dialog stays open.
    const TypedField typed{kIntervalField, m_edit->text()};
    const std::optional<float> v = typed.Float();
    if (!v) {
        m_app.ShowMessage(typed.NotANumber());
        return;
    }
    if (!RecordInterval::Accepted(*v)) {
        m_app.ShowMessage(kOutOfRange);
        return;
    }
    // Both stores run only after both checks pass, so a refused entry leaves the app value
    // untouched.
    m_fInterval = *v;
    m_app.m_fDepthSaveInterval = m_fInterval;
    // The base accept is called directly because accept is overridden to call OnOK, which would
    // call itself again.
    QDialog::accept();
}
